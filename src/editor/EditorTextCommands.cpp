// Markdown-style editing of the snippet text: wraps, line prefixes, code
// fences, dividers, list continuation and token detection.
#include "editor/EditorTextCommands.h"

#include "template/SystemVariableNames.h"
#include "template/TripleQuoteSegment.h"
#include "text/TextUtil.h"

#include <limits>
#include <memory>
#include <vector>

namespace EditorTextCommands {

namespace {

const QString fence = QStringLiteral("```");
const QLatin1Char newline('\n');

// Heading, task, dash bullet, number and quote markers, tried in that order.
const std::vector<std::unique_ptr<Regex>>& linePrefixStripPatterns()
{
    // The list is built on the first call and reused after that. The task pattern has to come
    // before the dash pattern, because "- [ ] buy" matches both and the dash one would leave "[ ]
    // buy" behind.
    static const std::vector<std::unique_ptr<Regex>> patterns = [] {
        std::vector<std::unique_ptr<Regex>> list;
        for (const char* pattern :
             {R"(^[ \t]*#{1,6} +)", R"(^[ \t]*-[ \t]+\[[ xX]\][ \t]+)", R"(^[ \t]*-[ \t]+)",
              R"(^[ \t]*\d+\.[ \t]+)", R"(^[ \t]*>[ \t]?)"}) {
            auto regex = std::make_unique<Regex>(QString::fromLatin1(pattern));
            // A pattern that fails to compile is left out, so callers can match with each entry
            // without checking it.
            if (regex->isValid())
                list.push_back(std::move(regex));
        }
        return list;
    }();
    return patterns;
}

// Group 1 holds the indentation, which listMatch carries over to the next item. The number and
// bullet rules below use the same group for it.
const Regex& taskRule()
{
    static const Regex regex(QStringLiteral(R"(^([ \t]*)-[ \t]+\[[ xX]\][ \t]+)"));
    return regex;
}
const Regex& numberRule()
{
    static const Regex regex(QStringLiteral(R"(^([ \t]*)(\d+)\.[ \t]+)"));
    return regex;
}
const Regex& bulletRule()
{
    static const Regex regex(QStringLiteral(R"(^([ \t]*)[-*+][ \t]+)"));
    return regex;
}

// Removes at most one marker, together with the indentation before it: "  - [x] buy" becomes
// "buy", while "> - a" keeps its inner marker and becomes "- a". A line without a marker comes
// back unchanged, indentation included.
QString stripListMarker(const QString& line)
{
    for (const auto& pattern : linePrefixStripPatterns()) {
        if (const auto match = pattern->firstMatch(line)) {
            const TextRange range = match->range();
            return line.left(range.location) + line.mid(range.end());
        }
    }
    return line;
}

// `index` is the zero-based position of the line in the block, so numbering starts at 1. Body has
// an empty prefix, which makes that command a plain removal of markers.
QString prefixFor(LinePrefixKind kind, qsizetype index)
{
    switch (kind.kind) {
    case LinePrefixKind::Kind::heading:
        // The clamp keeps a level of 0 at one "#" and a level of 9 at six.
        return QString(qBound(1, kind.level, 6), QLatin1Char('#')) + QLatin1Char(' ');
    case LinePrefixKind::Kind::body:
        return {};
    case LinePrefixKind::Kind::bullet:
        return QStringLiteral("- ");
    case LinePrefixKind::Kind::numbered:
        return QString::number(index + 1) + QStringLiteral(". ");
    case LinePrefixKind::Kind::task:
        return QStringLiteral("- [ ] ");
    case LinePrefixKind::Kind::quote:
        return QStringLiteral("> ");
    }
    return {};
}

// Spaces and tabs at the start of `s`.
qsizetype indentationLength(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && (s[i] == QLatin1Char(' ') || s[i] == QLatin1Char('\t')))
        ++i;
    return i;
}

// The successor of a list number; a number too large to read counts as 1,
// and the largest one repeats instead of overflowing.
QString nextNumber(const QString& digits)
{
    bool ok = false;
    // Leading zeros do not survive the conversion: "007" gives "8".
    qint64 value = digits.toLongLong(&ok);
    if (!ok)
        value = 1;
    if (value == std::numeric_limits<qint64>::max())
        return QString::number(value);
    return QString::number(value + 1);
}

} // namespace

// Only the selected characters decide between wrapping and unwrapping. A non-empty `guard` names a
// longer marker that begins with the same characters and must not be taken apart.
std::optional<TextEdit> toggleWrap(const QString& text, TextRange selection, const QString& marker,
                                   const QString& guard)
{
    const qsizetype m = marker.size();
    if (selection.length == 0) {
        // With "**" at offset 5, "****" is inserted and the caret lands at 7, between the two
        // halves.
        return TextEdit{{selection.location, 0}, marker + marker, {selection.location + m, 0}};
    }
    const QString selected = text.mid(selection.location, selection.length);
    // For italic, "**bold**" also starts and ends with "*", so without this test one star would
    // come off each side and leave "*bold*". The length test stops one marker from counting as
    // both ends.
    if (!guard.isEmpty() && selected.startsWith(guard) && selected.endsWith(guard) &&
        selected.size() >= 2 * guard.size())
        return std::nullopt;
    // A lone "*" starts and ends with the marker too; requiring two full markers sends it on to be
    // wrapped instead.
    if (selected.startsWith(marker) && selected.endsWith(marker) && selected.size() >= 2 * m) {
        const QString inner = selected.mid(m, selected.size() - 2 * m);
        return TextEdit{selection, inner, {selection.location, inner.size()}};
    }
    // The new selection covers the original text between the markers, shifted right by one marker
    // length.
    return TextEdit{
        selection, marker + selected + marker, {selection.location + m, selected.size()}};
}

std::optional<TextEdit> formatWrap(const QString& text, TextRange selection,
                                   FormatAction::Kind kind)
{
    switch (kind) {
    case FormatAction::Kind::toggleBold:
        return toggleWrap(text, selection, QStringLiteral("**"));
    case FormatAction::Kind::toggleItalic:
        // Italic is the one wrap that needs a guard, since its marker is a part of the bold one.
        return toggleWrap(text, selection, QStringLiteral("*"), QStringLiteral("**"));
    case FormatAction::Kind::toggleInlineCode:
        return toggleWrap(text, selection, QStringLiteral("`"));
    default:
        return std::nullopt;
    }
}

// Works on whole lines: each loses its old marker and then gets the new one, so switching from
// bullets to numbers does not stack them. For "a\n- b\n" the numbered kind gives "1. a\n2. b\n".
TextEdit applyLinePrefix(const QString& text, TextRange selection, LinePrefixKind kind)
{
    const TextRange block = text::lineRange(text, selection);
    QString lines = text.mid(block.location, block.length);
    const bool endsWithNewline = lines.endsWith(newline);
    // Without this the split would end in an empty piece, which would get a prefix of its own on
    // the line after the block.
    if (endsWithNewline)
        lines.chop(1);

    QStringList result;
    const QStringList split = lines.split(newline);
    for (qsizetype i = 0; i < split.size(); ++i)
        result.append(prefixFor(kind, i) + stripListMarker(split[i]));

    QString replacement = result.join(newline);
    if (endsWithNewline)
        replacement += newline;
    // If the block ended with a newline, the caret ends up after it, at the start of the following
    // line.
    return {block, replacement, {block.location + replacement.size(), 0}};
}

// Tries three cases in order: a single line that is itself a fence is unwrapped, lines directly
// between two fence lines lose them, and anything else that is not blank is fenced.
std::optional<MonospaceBlockEdit> monospaceBlockEdit(const QString& text, TextRange selection)
{
    const TextRange lines = text::lineRange(text, selection);
    QString block = text.mid(lines.location, lines.length);
    // The final newline stays outside the edit, so `length` never counts it and the line break
    // survives each replacement.
    if (block.endsWith(newline))
        block.chop(1);
    const qsizetype start = lines.location;
    const qsizetype length = block.size();

    if (!block.contains(newline)) {
        if (const auto inner = isOneLineCodeFence(text::trimmedWhitespace(block)))
            return TextEdit{{start, length}, *inner, {start + inner->size(), 0}};
    }

    // Both a line above and a line break after the block must exist before its neighbours can be
    // read.
    if (start > 0 && start + length < text.size()) {
        // `start - 1` is the newline that ends the line above, and `start + length + 1` is the
        // first position after the block's own newline.
        const TextRange before = text::lineRange(text, start - 1);
        const TextRange after = text::lineRange(text, start + length + 1);
        const QString opening = text::trimmed(text.mid(before.location, before.length));
        QString closingLine = text.mid(after.location, after.length);
        // A bare fence or one marked "text" counts as an opening. With another language name the
        // code falls through and wraps the lines.
        const bool isOpening = opening == fence || opening == fence + QStringLiteral("text");
        if (isOpening && after.location > start + length && text::trimmed(closingLine) == fence) {
            // The newline after the closing fence is kept. In "```\nfoo\n```\n" with the caret in
            // "foo", the block starts at 4 and the closing line ends at 12, so offsets 0 to 11 are
            // replaced by "foo" and the caret goes to 3.
            qsizetype closingEnd = after.end();
            if (closingLine.endsWith(newline))
                --closingEnd;
            return TextEdit{{before.location, closingEnd - before.location},
                            block,
                            {before.location + length, 0}};
        }
    }

    // This comes after the fence checks so that a blank line between two fences can still lose
    // them.
    if (text::isBlank(block))
        return std::nullopt;
    QStringList split = block.split(newline);
    for (QString& line : split) {
        const QString trimmedLine = text::trimmedWhitespace(line);
        // Takes inline code marks off a line before it goes into the fence: "`ls`" becomes "ls". A
        // lone backtick and lines that start with two or more are left alone.
        if (trimmedLine.size() > 1 && trimmedLine.startsWith(QLatin1Char('`')) &&
            trimmedLine.endsWith(QLatin1Char('`')) && !trimmedLine.startsWith(QStringLiteral("``")))
            line = trimmedLine.mid(1, trimmedLine.size() - 2);
    }
    QString replacement;
    if (split.size() > 1) {
        replacement = fence + newline + split.join(newline) + newline + fence;
    } else {
        const QString& line = split.first();
        const qsizetype indent = indentationLength(line);
        // A single line gets its fence on the same line, after the indentation: "  ls" becomes "
        // ```ls```".
        replacement = line.left(indent) + fence + line.mid(indent) + fence;
    }
    return TextEdit{{start, length}, replacement, {start + replacement.size(), 0}};
}

// Nothing is removed, so selected text moves below the divider. In "ab" with the caret at 1 the
// result is "a\n---\nb" and the caret goes to 6.
TextEdit insertDivider(const QString& text, TextRange selection)
{
    const qsizetype at = selection.location;
    QString inserted = QStringLiteral("---\n");
    if (at > 0 && text[at - 1] != newline)
        inserted.prepend(newline);
    return {{at, 0}, inserted, {at + inserted.size(), 0}};
}

std::optional<ListMatch> listMatch(const QString& line)
{
    // Tasks are tested before bullets, which would also match and drop the checkbox. The next item
    // starts unchecked even after a checked one.
    if (const auto match = taskRule().firstMatch(line))
        return ListMatch{match->range().length,
                         match->captured(line, 1) + QStringLiteral("- [ ] ")};
    // "  9. x" gives a prefix length of 5 and "  10. " for the next item.
    if (const auto match = numberRule().firstMatch(line))
        return ListMatch{match->range().length, match->captured(line, 1) +
                                                    nextNumber(match->captured(line, 2)) +
                                                    QStringLiteral(". ")};
    // The "*" and "+" bullets are accepted too, but the next item starts with "-".
    if (const auto match = bulletRule().firstMatch(line))
        return ListMatch{match->range().length, match->captured(line, 1) + QStringLiteral("- ")};
    return std::nullopt;
}

std::optional<TextEdit> continueList(const QString& text, qsizetype caret)
{
    const TextRange lineRange = text::lineRange(text, caret);
    QString line = text.mid(lineRange.location, lineRange.length);
    if (line.endsWith(newline))
        line.chop(1);
    const auto match = listMatch(line);
    if (!match)
        return std::nullopt;
    // Text after the marker means the item is in use, so a new one starts at the caret. The rules
    // take in trailing blanks, so a marker followed only by spaces has equal lengths and counts as
    // empty.
    if (match->prefixLength < line.size()) {
        const QString inserted = newline + match->nextPrefix;
        return TextEdit{{caret, 0}, inserted, {caret + inserted.size(), 0}};
    }
    // Only the line's characters go; its newline stays and the caret returns to the line start.
    return TextEdit{{lineRange.location, line.size()}, {}, {lineRange.location, 0}};
}

ClosedToken closedTokenBeforeCaret(const QString& text, qsizetype caret)
{
    // Four is the length of "{{}}", the shortest text that could match, and it keeps `caret - 4`
    // from going negative.
    if (caret < 4 || caret > text.size() || QStringView(text).mid(caret - 2, 2) != u"}}")
        return {};
    // Starting at `caret - 4` keeps the opening braces from overlapping the closing ones. For
    // "{{name}}" with the caret at 8, `open` is 0 and the name is the 4 characters from offset 2.
    const qsizetype open = text.lastIndexOf(QStringLiteral("{{"), caret - 4);
    if (open < 0)
        return {};
    const QString name = text.mid(open + 2, caret - 2 - open - 2);
    if (name.isEmpty())
        return {};
    const QString trimmedName = text::trimmedWhitespace(name);
    // A body with a filter or a parenthesis gives the default result, which neither names a
    // variable nor closes the panel.
    if (trimmedName.isEmpty() || trimmedName.contains(QLatin1Char('|')) ||
        trimmedName.contains(QLatin1Char('(')))
        return {};
    ClosedToken closed;
    closed.dismissesAutocomplete = true;
    // The lookup ignores case, while a custom name keeps the case it was typed in. A system name
    // still closes the panel.
    if (!systemVariableNames().contains(trimmedName.toLower()))
        closed.customVariable = trimmedName;
    return closed;
}

std::optional<qsizetype> openVariableLocation(const QString& text, qsizetype caret)
{
    if (caret < 2 || caret > text.size())
        return std::nullopt;
    const qsizetype open = text.lastIndexOf(QStringLiteral("{{"), caret - 2);
    if (open < 0)
        return std::nullopt;
    const qsizetype close = text.indexOf(QStringLiteral("}}"), open + 2);
    // Braces that close at or after the caret do not count, so in "{{name}}" offset 4 is still
    // inside the token, while at offset 7 the "}}" at 6 has already begun and the answer is none.
    if (close >= 0 && close < caret)
        return std::nullopt;
    return open;
}

TextEdit variableOpenerInsertion(TextRange selection)
{
    return {{selection.location, 0}, QStringLiteral("{{"), {selection.location + 2, 0}};
}

// Trims the shared start and end, then maps both ends of the selection through the change. From
// "abcd" to "abXYd" the prefix is 2 and the suffix 1, so "c" is replaced by "XY" and a caret at 4
// moves to 5.
TextEdit replacementEdit(const QString& from, const QString& to, TextRange selection)
{
    const qsizetype shorter = std::min(from.size(), to.size());
    qsizetype prefix = 0;
    while (prefix < shorter && from[prefix] == to[prefix])
        ++prefix;
    // A shared high half means the low halves differ, so it goes back into the replaced part to
    // keep the pair whole. The suffix does the same for a shared low half.
    if (prefix > 0 && from[prefix - 1].isHighSurrogate())
        --prefix;
    qsizetype suffix = 0;
    // The bound keeps the suffix from reusing characters of the prefix: "aa" to "aaa" has prefix 2
    // and suffix 0, and inserts one "a" at the end.
    while (suffix < shorter - prefix &&
           from[from.size() - 1 - suffix] == to[to.size() - 1 - suffix])
        ++suffix;
    if (suffix > 0 && from[from.size() - suffix].isLowSurrogate())
        --suffix;
    const qsizetype removedEnd = from.size() - suffix;
    const QString replacement = to.mid(prefix, to.size() - suffix - prefix);
    const auto moved = [&](qsizetype position) {
        // Tested first, so a caret exactly at a pure insertion stays in front of it. A position
        // inside the removed text goes to the end of the replacement.
        if (position <= prefix)
            return position;
        if (position >= removedEnd)
            return position + to.size() - from.size();
        return prefix + replacement.size();
    };
    const qsizetype start = moved(selection.location);
    return {{prefix, removedEnd - prefix}, replacement, {start, moved(selection.end()) - start}};
}

std::optional<TextEdit> codeBlockInsertion(const QString& text, TextRange selection,
                                           const QString& block)
{
    if (block.isEmpty())
        return std::nullopt;
    const qsizetype at = selection.location;
    QString inserted = block;
    // An opening fence has to start its line, so a break is added when the caret is not at a line
    // start.
    if (at > 0 && text[at - 1] != newline)
        inserted.prepend(newline);
    return TextEdit{{at, 0}, inserted, {at + inserted.size(), 0}};
}

// A blank language becomes "plaintext", and " Swift " becomes "swift". The code goes in unchanged,
// and no newline follows the closing fence.
QString codeBlockText(const QString& language, const QString& code)
{
    QString name = text::trimmed(language).toLower();
    if (name.isEmpty())
        name = QStringLiteral("plaintext");
    return fence + name + newline + code + newline + fence;
}

std::optional<TextEdit> suggestionInsertion(const QString& text, qsizetype openLocation,
                                            qsizetype caret,
                                            const AutocompleteSuggestion& suggestion,
                                            const AutocompleteLevel& level)
{
    // Also guarantees that the fragment length below is not negative.
    if (caret < openLocation + 2 || caret > text.size())
        return std::nullopt;
    const QString fragment = text.mid(openLocation + 2, caret - openLocation - 2);
    QString inserted;
    switch (level.kind()) {
    case AutocompleteLevel::Kind::modifierOptions:
    case AutocompleteLevel::Kind::modifierCategories: {
        // The piece after the last "|" is the filter being typed, so it is dropped and the rest
        // kept: "name | upper | tr" with the suggestion "trim" becomes "name | upper | trim". An
        // empty base gets no leading separator.
        QStringList parts = fragment.split(QLatin1Char('|'));
        parts.removeLast();
        const QString base = text::trimmedWhitespace(parts.join(QLatin1Char('|')));
        inserted = base.isEmpty() ? suggestion.insertText
                                  : base + QStringLiteral(" | ") + suggestion.insertText;
        break;
    }
    case AutocompleteLevel::Kind::complete:
        return std::nullopt;
    case AutocompleteLevel::Kind::rootVariables:
    case AutocompleteLevel::Kind::subVariants:
    case AutocompleteLevel::Kind::inputTypes:
        inserted = suggestion.insertText;
        break;
    }
    if (suggestion.closesExpression)
        inserted += QStringLiteral("}}");
    const qsizetype from = openLocation + 2;
    // The edit stops at the caret, so text after it is kept.
    return TextEdit{{from, caret - from}, inserted, {from + inserted.size(), 0}};
}

bool containsNewline(const QString& text)
{
    for (const QChar c : text) {
        if (text::isLineTerminator(c) || c == QChar(0x0B) || c == QChar(0x0C))
            return true;
    }
    return false;
}

} // namespace EditorTextCommands
