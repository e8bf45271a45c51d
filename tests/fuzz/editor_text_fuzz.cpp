// The editor's text commands and the previews' Markdown styling on arbitrary
// text. Input: three bytes placing the selection's start, its end and the
// caret (as fractions of the text), one byte of choices, then the text; after
// a '\0', the filled-in card text of a last copy. Every edit must lie inside
// the text and leave a selection inside the result, and styled text must stay
// covered by its runs.
#include "FuzzInput.h"

#include "editor/EditorTextCommands.h"
#include "editor/PreviewStyling.h"
#include "template/StaticBlock.h"
#include "template/TripleQuoteSegment.h"

namespace {

// Turns one input into a text, a selection and a caret, and gives each command that same unchanged
// text; an edit is applied to a copy only to measure its result. The preview path splits the card
// text into segments, styles them and passes the styled text on, a second time with filled-in
// values if there are any. The helpers keep no state between inputs, and a broken rule aborts the
// run.
qsizetype offsetIn(const QString& text, uint8_t fraction)
{
    // Multiplying first keeps the precision: in a text of 10, byte 128 gives 1280 / 255 = 5. Byte
    // 255 gives the very end, never past it.
    return text.size() * fraction / 255;
}

void checkEdit(const QString& text, const std::optional<TextEdit>& edit)
{
    // No edit is a valid answer: the command had nothing to do.
    if (!edit)
        return;
    FUZZ_CHECK(edit->range.location >= 0 && edit->range.length >= 0 &&
               edit->range.end() <= text.size());
    QString after = text;
    after.replace(edit->range.location, edit->range.length, edit->replacement);
    // Measured against the edited text, since an edit may lengthen it: replacing the "b" of "ab"
    // with "xyz" allows a selection ending at 4.
    FUZZ_CHECK(edit->selection.location >= 0 && edit->selection.length >= 0 &&
               edit->selection.end() <= after.size());
}

void checkCommands(const QString& text, TextRange selection, qsizetype caret, uint8_t choice)
{
    using Kind = FormatAction::Kind;
    for (const Kind kind : {Kind::toggleBold, Kind::toggleItalic, Kind::toggleInlineCode})
        checkEdit(text, EditorTextCommands::formatWrap(text, selection, kind));
    // One byte sets both values, so 13 gives kind 1 and number 5.
    const LinePrefixKind prefix{static_cast<LinePrefixKind::Kind>(choice % 6), choice % 8};
    checkEdit(text, EditorTextCommands::applyLinePrefix(text, selection, prefix));
    checkEdit(text, EditorTextCommands::monospaceBlockEdit(text, selection));
    checkEdit(text, EditorTextCommands::insertDivider(text, selection));
    checkEdit(text, EditorTextCommands::continueList(text, caret));
    checkEdit(text, EditorTextCommands::codeBlockInsertion(
                        text, selection, EditorTextCommands::codeBlockText(text.left(8), text)));
    EditorTextCommands::closedTokenBeforeCaret(text, caret);

    const auto open = EditorTextCommands::openVariableLocation(text, caret);
    if (!open)
        return;
    // With the whole "{{" before the caret, the fragment's length below cannot be negative, which
    // mid would read as "to the end". For "{{cl" with the caret at 4, the fragment is "cl".
    FUZZ_CHECK(*open >= 0 && *open + 2 <= caret && text.mid(*open, 2) == QLatin1String("{{"));
    const AutocompleteResult offered = variableAutocompleteSuggestions(
        text.mid(*open + 2, caret - *open - 2),
        {{QStringLiteral("client_name"), QStringLiteral("Client name")}});
    // Also keeps the modulo below from dividing by zero.
    if (offered.suggestions.isEmpty())
        return;
    const AutocompleteSuggestion& chosen = offered.suggestions[choice % offered.suggestions.size()];
    checkEdit(text,
              EditorTextCommands::suggestionInsertion(text, *open, caret, chosen, offered.level));
}

void checkCovered(const StyledText& styled)
{
    qsizetype end = 0;
    for (const StyledText::Run& run : styled.runs()) {
        // Runs must join without gaps, overlaps or empty ones: 0 to 3, then 3 to 5, covers a
        // length of 5. An empty text passes with no runs.
        FUZZ_CHECK(run.start == end && run.length > 0);
        end = run.end();
    }
    FUZZ_CHECK(end == styled.length());
}

// A card text as the highlighter colours it: code in a monospaced font.
StyledText colouredCard(const QString& content)
{
    StyledText styled;
    for (const TripleQuoteSegment& segment :
         finishCodeFenceSegments(parseCodeFenceSegments(StaticBlock::cardText(content)))) {
        TextStyle style;
        style.font.monospaced = segment.isCode;
        style.isProse = !segment.isCode;
        styled.append(segment.content, style);
    }
    return styled;
}

void checkPreview(const QString& content, const QString& filled, uint8_t choice)
{
    using namespace SnippetHighlightedPreview;
    const StyledText base = colouredCard(content);
    checkCovered(styledPreviewText(base));
    if (filled.isEmpty())
        return;
    const SyntaxPalette palette;
    const ColorScheme scheme = choice % 2 ? ColorScheme::Dark : ColorScheme::Light;
    std::optional<QList<FillState>> states;
    // The lowest bit picked the scheme and this one picks whether states are passed. Without
    // tokens the list is present but empty, which differs from no list at all.
    if (choice & 2) {
        states.emplace();
        for (const QString& body : StaticBlock::tokenBodies(content))
            states->append({body, filled.left(choice % 16), choice % 32});
    }
    checkCovered(
        styledPreviewText(applyFilledValues(base, content, filled, scheme, palette, states)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    // Separate statements fix the order in which the bytes are read. Missing bytes read as 0, so
    // an empty input still runs the commands, on an empty text.
    const uint8_t from = input.byte();
    const uint8_t to = input.byte();
    const uint8_t at = input.byte();
    const uint8_t choice = input.byte();
    const auto [text, filled] = splitAtNul(input.restAsText());

    // Ordering the two bytes keeps the length from going negative: with 10 characters, bytes 200
    // and 50 give start 1, end 7 and length 6. The caret is placed independently and may lie
    // outside the selection.
    const qsizetype start = offsetIn(text, std::min(from, to));
    const TextRange selection{start, offsetIn(text, std::max(from, to)) - start};
    checkCommands(text, selection, offsetIn(text, at), choice);
    checkPreview(text, filled, choice);
    return 0;
}
