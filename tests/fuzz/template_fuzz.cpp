// The snippet text language on arbitrary text: fenced blocks and segments,
// the form scan and the answers applied to it, token parsing, system
// variables (with an arbitrary clipboard, RTF included), the copy text and
// the autocomplete at every open "{{". Input: snippet text, then optionally
// '\0' and the clipboard's contents, whose first byte picks the flavour and
// whose bytes also pick the form's answers.
#include "FuzzInput.h"

#include "delivery/ExpansionSources.h"
#include "support/FixedClock.h"
#include "support/MemoryClipboard.h"
#include "support/MemoryPreferences.h"
#include "template/ApplySelections.h"
#include "template/PlainTextCache.h"
#include "template/StaticBlock.h"
#include "template/SystemVariableExpander.h"
#include "template/TripleQuoteSegment.h"
#include "template/VariableAutocomplete.h"
#include "template/VariableOptionScanner.h"
#include "template/VariableToken.h"

#include <QHash>
#include <QUuid>

namespace {

MemoryClipboard clipboard;
MemoryPreferences preferences;
const FixedClock clock(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58), Qt::UTC));

bool withinText(const TextRange& range, const QString& text)
{
    return range.location >= 0 && range.length >= 0 && range.end() <= text.size();
}

void checkScan(const QString& text, const QByteArray& choices)
{
    const QList<VariableOptionScanner::Found> founds = VariableOptionScanner::scan(text);
    for (const auto& found : founds) {
        FUZZ_CHECK(withinText(found.range, text));
        const QStringView token = QStringView(text).mid(found.range.location, found.range.length);
        FUZZ_CHECK(token.startsWith(u"{{") && token.endsWith(u"}}"));
    }
    const auto grouping = VariableOptionScanner::groups(founds, text);
    for (const VariableOptionGroup& group : grouping.groups) {
        FUZZ_CHECK(!group.options.isEmpty());
        for (const VariableOption& option : group.options)
            FUZZ_CHECK(withinText(option.range, text));
    }
    VariableOptionScanner::fillSheetBlocks(text);
    VariableOptionScanner::hasChoices(text);

    ChoiceAnswers answers;
    for (qsizetype i = 0; i < grouping.groups.size() && i < choices.size(); ++i) {
        const auto size = grouping.groups[i].options.size();
        answers[static_cast<int>(i)].insert(static_cast<uint8_t>(choices[i]) % (size + 1));
    }
    VariableOptionScanner::applySelections(text, answers);
    VariableOptionScanner::applySelections(text, {});
}

void checkCopyText(const QString& text)
{
    const QUuid id = QUuid::fromString(QStringLiteral("6B3D1E0A-7C1F-4E0E-9F52-2D0C8D1E4A11"));
    for (const bool forCard : {false, true}) {
        StaticBlock::segments(text, forCard);
        contentWithoutCodeFences(text, forCard);
    }
    StaticBlock::extractDescription(text);
    StaticBlock::staticLineIndexes(text);
    finishCodeFenceSegments(parseCodeFenceSegments(text));

    QHash<QString, QString> values;
    for (const QString& body : StaticBlock::tokenBodies(text)) {
        const VariableToken token = VariableToken::parse(body);
        const QString key = normalizeVariableKey(token.name);
        labelForVariableKey(key);
        values.insert(key, token.name + QStringLiteral("{{x}}"));
        for (const QString& modifier : token.modifiers)
            StaticBlock::applyCaseModifier(modifier, token.name);
    }
    // The values come from the clipboard (its RTF read as text) as a copy reads them.
    const ExpansionContext context = ExpansionSources::context(clipboard, clock, preferences, id);
    StaticBlock::PlainTextCache plainTexts;
    StaticBlock::resolvedCopyText(text, context, std::nullopt, plainTexts);
    StaticBlock::resolvedCopyText(text, context, values, plainTexts);
    StaticBlock::substituteCustomValues(text, values);

    for (const auto& [range, body] : SystemVariableExpander::systemTokenRanges(text))
        FUZZ_CHECK(withinText(range, text));
    SystemVariableExpander::expand(text, context);
}

// The editor asks for one fragment per keystroke, from an open "{{" to the
// caret and never across a line. Asking at every open of a long line would
// make this harness, not the code under test, quadratic in the input: it asks
// at the first opens only.
void checkAutocomplete(const QString& text)
{
    constexpr int opensAskedAt = 64;
    const QList<AutocompleteVariable> variables{
        {QStringLiteral("client_name"), QStringLiteral("Client name")}};
    int asked = 0;
    for (qsizetype open = text.indexOf(QLatin1String("{{")); open >= 0 && asked < opensAskedAt;
         open = text.indexOf(QLatin1String("{{"), open + 2), ++asked) {
        const qsizetype close = text.indexOf(QLatin1String("}}"), open + 2);
        const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), open + 2);
        const qsizetype end =
            std::min(close < 0 ? text.size() : close, lineEnd < 0 ? text.size() : lineEnd);
        variableAutocompleteSuggestions(text.mid(open + 2, end - open - 2), variables);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const QByteArray bytes = input.rest();
    const qsizetype nul = bytes.indexOf('\0');
    const QString text = QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul));
    const QByteArray extra = nul < 0 ? QByteArray() : bytes.mid(nul + 1);

    ClipboardContents contents;
    const uint8_t flavour = extra.isEmpty() ? 0 : static_cast<uint8_t>(extra[0]) % 3;
    const QByteArray payload = extra.mid(1);
    if (flavour == 0)
        contents.plainText = QString::fromUtf8(payload);
    else if (flavour == 1)
        contents.html = QString::fromUtf8(payload);
    else
        contents.rtf = payload;
    clipboard.setContents(contents);

    checkScan(text, payload);
    checkCopyText(text);
    checkAutocomplete(text);
    return 0;
}
