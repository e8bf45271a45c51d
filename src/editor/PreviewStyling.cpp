// Markdown line rules, token re-colouring and filled values of the previews.
#include "editor/PreviewStyling.h"

#include "editor/MarkdownMatches.h"
#include "template/TokenScanner.h"
#include "template/TripleQuoteSegment.h"
#include "text/Regex.h"
#include "text/TextUtil.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace SnippetHighlightedPreview {

namespace {

// One Markdown step: each match, unless guarded and monospaced, gives way to
// its replacement. The replacements read the text as it was before the step
// (as when matches are replaced from the last to the first), and the new text
// is built in one pass.
void replaceMatches(StyledText& text, const std::vector<Regex::Match>& matches, bool guarded,
                    const std::function<StyledText(const Regex::Match&)>& replacement)
{
    // A new text starts with default line metrics, so the old ones are carried over.
    StyledText replaced;
    replaced.lineSpacing = text.lineSpacing;
    replaced.lineHeight = text.lineHeight;
    qsizetype copiedTo = 0;
    for (const Regex::Match& match : matches) {
        const TextRange whole = match.range();
        // Passes over a match that overlaps one already replaced or reaches past the text. A
        // skipped match leaves copiedTo alone, so its characters are copied unchanged with the
        // next stretch.
        if (whole.end() > text.length() || whole.location < copiedTo)
            continue;
        if (guarded && rangeUsesFixedPitchFont(whole, text))
            continue;
        // In "a **b** c" the match covers 2 to 7: "a " is copied, "b" is appended, copiedTo
        // becomes 7 and the last 2 characters follow after the loop, giving "a b c".
        replaced.append(text, {copiedTo, whole.location - copiedTo});
        replaced.append(replacement(match));
        copiedTo = whole.end();
    }
    // None of the patterns used here matches an empty range, so 0 means that nothing was replaced.
    if (copiedTo == 0)
        return;
    replaced.append(text, {copiedTo, text.length() - copiedTo});
    // The text is exchanged only now, because the replacement callbacks read it through a
    // reference at the positions of the matches.
    text = std::move(replaced);
}

void replaceMatches(StyledText& text, const Regex& re, bool guarded,
                    const std::function<StyledText(const Regex::Match&)>& replacement)
{
    replaceMatches(text, re.matches(text.text()), guarded, replacement);
}

// One emphasis marker: group 1 of the pattern is the text kept, and the flags are the traits it
// gains.
struct EmphasisRule {
    const char* pattern;
    bool bold;
    bool italic;
    bool strikethrough;
};

// Longer markers come before shorter ones. If the single-star row met "**b**" first, it would take
// "**b*", leave "*b*", and the bold row would find nothing.
constexpr EmphasisRule emphasisRules[] = {
    {"\\*\\*\\*(.+?)\\*\\*\\*", true, true, false},
    {"___(.+?)___", true, true, false},
    {"\\*\\*(.+?)\\*\\*", true, false, false},
    {"__(.+?)__", true, false, false},
    {"\\*(.+?)\\*", false, true, false},
    {"_(.+?)_", false, true, false},
    {"~~(.+?)~~", false, false, true},
};

} // namespace

StyledText styledPreviewText(const StyledText& text)
{
    // Works on a copy, so a cached rendering keeps its Markdown source and can be displayed again
    // with other values.
    StyledText styled = text;
    styled.lineSpacing = previewLineSpacing;
    styled.lineHeight.reset();
    applyMarkdown(styled);
    return styled;
}

// Each step searches the text the steps before it left, so their order is part of the result.
// Inline code goes first and turns monospaced; the later steps are guarded and leave alone any
// match touching it. "`*a*`" thus shows "*a*" with its stars.
void applyMarkdown(StyledText& m)
{
    const int lines = Regex::AnchorsMatchLines;
    // Takes single backticks only: in "``x``" a candidate either has another backtick before it or
    // has no text directly after it. Group 2 is the code without its ticks.
    static const Regex inlineCode(QStringLiteral("(?<!`)(`(?!``)([^`]+)`)(?!`)"));
    static const Regex heading(QStringLiteral("^(#{1,6})\\s+(.+)$"), lines);
    static const Regex quote(QStringLiteral("^(?:> ?)+"), lines);
    // The back-reference asks for three or more of the same character: "---" and "____" match,
    // "-*-" does not.
    static const Regex rule(QStringLiteral("^[ \\t]*([-*_])\\1{2,}[ \\t]*$"), lines);

    auto groupText = [&m](const Regex::Match& match, size_t group) {
        return match.captured(m.text(), group);
    };

    // Not guarded, so backticks are removed even where the text is already monospaced. Size 0
    // derives the code's size from the text it stands in.
    replaceMatches(m, inlineCode, false, [&](const Regex::Match& match) {
        return StyledText(groupText(match, 2),
                          inlineCodeAttributes(m.styleAt(match.range(2).location), 0));
    });
    // Has to run before the links step, whose pattern also fits the "[alt](address)" part and
    // would leave the "!" behind.
    replaceMatches(m, MarkdownMatches::images(m.text()), true, [&](const Regex::Match& match) {
        QString alt = groupText(match, 1);
        if (alt.isEmpty())
            alt = QStringLiteral("🖼");
        return StyledText(alt, m.styleAt(match.range().location));
    });
    auto underlined = [&](const Regex::Match& match) {
        TextStyle style = m.styleAt(match.range(1).location);
        style.underline = true;
        return StyledText(groupText(match, 1), style);
    };
    replaceMatches(m, MarkdownMatches::links(m.text()), true, underlined);
    // The matches are worked out anew from the current text, since replacing links has moved the
    // positions.
    replaceMatches(m, MarkdownMatches::bareAddresses(m.text()), true, underlined);
    replaceMatches(m, heading, true, [&](const Regex::Match& match) {
        // The number of "#" is the level: "## Title" gives 2 and keeps "Title".
        const int level = int(match.range(1).length);
        return StyledText(groupText(match, 2),
                          headingAttributes(m.styleAt(match.range(2).location), level));
    });
    // Comes before the bullets, which would otherwise take the "- " of "- [ ] a" and leave "• [ ]
    // a". Group 1 carries the indentation over.
    replaceMatches(m, MarkdownMatches::taskItems(m.text()), true, [&](const Regex::Match& match) {
        const bool open = groupText(match, 2) == QLatin1String(" ");
        return StyledText(groupText(match, 1) +
                              (open ? QStringLiteral("☐ ") : QStringLiteral("☑ ")),
                          m.styleAt(match.range().location));
    });
    replaceMatches(m, MarkdownMatches::bullets(m.text()), true, [&](const Regex::Match& match) {
        return StyledText(groupText(match, 1) + QStringLiteral("• "),
                          m.styleAt(match.range().location));
    });
    // A nested prefix such as "> > " becomes a single bar. The italic trait goes to the bar, not
    // to the quoted text after it.
    replaceMatches(m, quote, true, [&](const Regex::Match& match) {
        return StyledText(QStringLiteral("▎ "),
                          addingFontTraits(m.styleAt(match.range().location), false, true));
    });
    // Comes before emphasis: the bold row would read a divider of five stars as a single star
    // between two markers.
    replaceMatches(m, rule, true, [&](const Regex::Match& match) {
        TextStyle style = m.styleAt(match.range().location);
        style.horizontalRule = true;
        return StyledText(QString(QChar::ObjectReplacementCharacter), style);
    });
    // Compiled at the first call and shared by later ones. A function's static is initialised once
    // even when the GUI thread and the highlighter's thread arrive together.
    static const std::vector<std::unique_ptr<Regex>> emphasisPatterns = [] {
        std::vector<std::unique_ptr<Regex>> compiled;
        for (const EmphasisRule& row : emphasisRules)
            compiled.push_back(std::make_unique<Regex>(QString::fromUtf8(row.pattern)));
        return compiled;
    }();
    for (size_t r = 0; r < std::size(emphasisRules); ++r) {
        const EmphasisRule& row = emphasisRules[r];
        replaceMatches(m, *emphasisPatterns[r], true, [&](const Regex::Match& match) {
            // The kept text takes the style of its first character throughout. Rows build on each
            // other: in "**a _b_ c**" the bold row runs first, so the "b" that the underscore row
            // finds is already bold and ends up bold and italic.
            TextStyle style = m.styleAt(match.range(1).location);
            if (row.bold && row.italic) {
                style = addingFontTraits(style, true, true);
            } else if (row.bold) {
                style.font.bold = true;
                // Bold alone also grows by half a point; bold with italic keeps its size.
                style.font.pointSize += 0.5;
            } else if (row.italic) {
                style = addingFontTraits(style, false, true);
                // Italic text is dimmed to 82 percent of its opacity, so an alpha of 1 becomes
                // 0.82. A run without a colour of its own is left that way.
                if (style.foreground)
                    style.foreground =
                        style.foreground->withAlpha(std::min(1.0, style.foreground->alpha * 0.82));
            }
            if (row.strikethrough)
                style.strikethrough = true;
            return StyledText(groupText(match, 1), style);
        });
    }
}

QString plainPreviewLine(const QString& line)
{
    // Tokens go through as monospaced runs, which no Markdown step enters:
    // the underscores of "{{first_name}}" are no emphasis.
    TextStyle prose;
    TextStyle token;
    token.font.monospaced = true;
    StyledText styled;
    qsizetype from = 0;
    while (from < line.size()) {
        const qsizetype open = line.indexOf(QLatin1String("{{"), from);
        // The search starts behind the opening braces, so the two pairs cannot share characters.
        const qsizetype close = open < 0 ? -1 : line.indexOf(QLatin1String("}}"), open + 2);
        // No complete token is left, so the rest is prose, an unclosed "{{" included. For "Hi
        // {{name}}!" the first round ends at 11, and this branch then adds the "!".
        if (close < 0) {
            styled.append(line.mid(from), prose);
            break;
        }
        styled.append(line.mid(from, open - from), prose);
        styled.append(line.mid(open, close + 2 - open), token);
        from = close + 2;
    }
    applyMarkdown(styled);
    // A divider is a glyph of its own in a preview; a row has no room for it.
    QString plain = styled.text();
    return plain.remove(QChar::ObjectReplacementCharacter);
}

// True as soon as one character of the range is monospaced. An empty or out-of-bounds range gives
// false, so the guard does not hold such a match back.
bool rangeUsesFixedPitchFont(TextRange range, const StyledText& text)
{
    if (range.location < 0 || range.length <= 0 || range.end() > text.length())
        return false;
    const std::vector<StyledText::Run>& runs = text.runs();
    // Finds the first run starting after the position; the one before it holds the position. With
    // runs starting at 0, 5 and 9 and position 6, the search gives 9 and the step back gives 5.
    auto run = std::upper_bound(runs.begin(), runs.end(), range.location,
                                [](qsizetype p, const StyledText::Run& r) { return p < r.start; });
    if (run != runs.begin())
        --run;
    for (; run != runs.end() && run->start < range.end(); ++run) {
        if (run->end() > range.location && run->style.font.monospaced)
            return true;
    }
    return false;
}

// Adds traits but removes none: passing false keeps what the style has.
TextStyle addingFontTraits(TextStyle style, bool bold, bool italic)
{
    style.font.bold = style.font.bold || bold;
    style.font.italic = style.font.italic || italic;
    return style;
}

TextStyle inlineCodeAttributes(TextStyle style, double size)
{
    const double s = size > 0 ? size : style.font.pointSize;
    // The font is replaced whole, so the traits of the surrounding text do not carry over, and the
    // guarded Markdown steps recognise the result by its fixed pitch. A size of 15 becomes 14.
    style.font = FontStyle{true, s - 1, false, false};
    style.background = DisplayColor::srgb(0.5, 0.5, 0.5, 0.12);
    return style;
}

HeadingMetrics headingFontMetrics(int level, double baseSize)
{
    HeadingMetrics metrics{false, baseSize};
    // With a base of 15 the levels give 24, 21, 19, 17 and 16, the first two bold; level 6 stays
    // at 15. Levels below 1 count as 1.
    switch (level <= 1 ? 1 : level) {
    case 1:
        metrics = {true, baseSize + 9};
        break;
    case 2:
        metrics = {true, baseSize + 6};
        break;
    case 3:
        metrics.size = baseSize + 4;
        break;
    case 4:
        metrics.size = baseSize + 2;
        break;
    case 5:
        metrics.size = baseSize + 1;
        break;
    default:
        break;
    }
    // The cap holds for the base size too: level 1 on 24 would be 33 and becomes 30, and level 6
    // on 32 shrinks to 30.
    metrics.size = std::min(metrics.size, 30.0);
    return metrics;
}

TextStyle headingAttributes(TextStyle style, int level)
{
    const HeadingMetrics metrics = headingFontMetrics(level, style.font.pointSize);
    style.font.pointSize = metrics.size;
    // Levels without bold of their own leave the weight as it was, so text that is already bold
    // stays bold.
    if (metrics.bold)
        style.font.bold = true;
    return style;
}

// Changes colours only, never characters, so the positions found by the scan hold until all paints
// are applied together at the end.
void styleVariableTokens(StyledText& m, ColorScheme scheme, const SyntaxPalette& palette)
{
    const bool dark = scheme == ColorScheme::Dark;
    DisplayColor brace =
        dark ? DisplayColor::srgb(0.95, 0.55, 0.75) : DisplayColor::srgb(0.72, 0.25, 0.52);
    DisplayColor modifier =
        dark ? DisplayColor::srgb(0.6, 0.76, 0.47) : DisplayColor::srgb(0.31, 0.63, 0.31);
    // At intensity 0 the fixed colours for the scheme are used unblended.
    if (palette.intensity > 0) {
        brace = SyntaxPalette::blend(
            brace, dark ? DisplayColor::p3(1.0, 0.52, 0.92) : DisplayColor::p3(0.95, 0.35, 0.88),
            palette.intensity);
        modifier =
            SyntaxPalette::blend(modifier, DisplayColor::p3(0.4, 0.95, 0.55), palette.intensity);
    }
    static const Regex modifierPattern(QStringLiteral("\\|\\s*([A-Za-z_][A-Za-z0-9_]*)"));
    std::vector<std::pair<TextRange, DisplayColor>> paints;
    for (const TokenMatch& match : TokenScanner::tokens(m.text())) {
        const TextRange whole = match.range;
        // Four characters are the least in which the opening and the closing pair do not overlap.
        if (whole.length >= 4) {
            paints.push_back({{whole.location, 2}, brace});
            paints.push_back({{whole.end() - 2, 2}, brace});
        }
        const TextRange inner = match.body;
        if (inner.length == 0)
            continue;
        const QString body = m.text().mid(inner.location, inner.length);
        // Match positions count from the body's start and are shifted by it. In "{{name|upper}}"
        // with the body at 2, the bar is at 4 in the body and so at 6 in the text, and the name
        // starts at 7. Whitespace between them keeps its colour.
        for (const Regex::Match& mod : modifierPattern.matches(body)) {
            paints.push_back({{inner.location + mod.range().location, 1}, modifier});
            const TextRange name = mod.range(1);
            paints.push_back({{inner.location + name.location, name.length}, modifier});
        }
    }
    m.setForegrounds(paints);
}

StyledText applyFilledValuesToCardText(const StyledText& base, const QString& placeholderCardText,
                                       const QString& filledCardText, ColorScheme scheme,
                                       const SyntaxPalette& palette,
                                       const std::optional<QList<FillState>>& fillStates)
{
    const std::vector<TokenMatch> placeholders = TokenScanner::tokens(placeholderCardText);
    const std::vector<TokenMatch> filled = TokenScanner::tokens(filledCardText);
    // Tokens are paired by index and their ranges are applied to the base, so the counts must
    // agree and the base must hold exactly the placeholder text. Otherwise the base is returned as
    // it is.
    if (placeholders.empty() || placeholders.size() != filled.size() ||
        base.text() != placeholderCardText)
        return base;

    // Each token's replacement reads the styles of its own characters in
    // `base`; the new text is built in one pass.
    StyledText m;
    m.lineSpacing = base.lineSpacing;
    m.lineHeight = base.lineHeight;
    qsizetype copiedTo = 0;
    for (size_t j = 0; j < placeholders.size(); ++j) {
        const TokenMatch& a = placeholders[j];
        // A token with a fill state shows a stage of the typing; one beyond the list, or without
        // any list, gets its finished value.
        if (fillStates && qsizetype(j) < fillStates->size()) {
            const FillState& st = fillStates->at(qsizetype(j));
            const QString braced =
                QStringLiteral("{{") + st.placeholderInner + QStringLiteral("}}");
            const qsizetype placeholderCount = text::characterCount(st.placeholderInner);
            // A negative count is treated as 0, which shows the value alone, without braces.
            const qsizetype lead = std::max(0, st.leadingPlaceholderCharCount);
            // The placeholder's first `lead` characters, then the value's
            // from there on: a long value is read for characters only as far
            // as `lead` reaches. Done once the placeholder, with four more
            // steps, and the value are both typed over.
            const qsizetype valueFrom = text::charactersEnd(st.displayInner, lead);
            // Since copiedTo stays where it is, the token is copied from the base, braces and
            // colours included, with the next stretch.
            if (lead >= placeholderCount + 4 && valueFrom == st.displayInner.size())
                continue;
            // With placeholder "name", value "Robert" and a lead of 4 this is "{{na" plus "rt", so
            // the placeholder overwrites the value from the left.
            const QString tokenText =
                braced.left(text::charactersEnd(braced, lead)) + st.displayInner.mid(valueFrom);
            const TextStyle startStyle = base.styleAt(a.range.location);
            const std::optional<DisplayColor> innerColor = base.styleAt(a.body.location).foreground;
            // The typed-back name, after the two opening braces, takes the
            // token's inner colour.
            qsizetype innerEnd = 2;
            // The clamp keeps the three slices below in order and inside the text. In the example
            // above innerEnd is 4, so "na" takes the inner colour; with a lead of 0 it is 2 and
            // the middle slice is empty.
            if (startStyle.foreground && innerColor)
                innerEnd = std::clamp<qsizetype>(std::min(lead, placeholderCount + 2), 2,
                                                 std::max<qsizetype>(tokenText.size(), 2));
            TextStyle innerStyle = startStyle;
            innerStyle.foreground = innerColor;
            m.append(base, {copiedTo, a.range.location - copiedTo});
            m.append(tokenText.left(2), startStyle);
            m.append(tokenText.mid(2, innerEnd - 2), innerStyle);
            m.append(tokenText.mid(innerEnd), startStyle);
            copiedTo = a.range.end();
        } else {
            const QString value =
                filledCardText.mid(filled[j].body.location, filled[j].body.length);
            // Only the body is exchanged; the braces come over from the base with their own
            // styles.
            m.append(base, {copiedTo, a.body.location - copiedTo});
            m.append(value, base.styleAt(a.body.location));
            copiedTo = a.body.end();
        }
    }
    m.append(base, {copiedTo, base.length() - copiedTo});
    // Scans the new text, because the base's token positions no longer hold once values of other
    // lengths are in.
    styleVariableTokens(m, scheme, palette);
    return m;
}

StyledText applyFilledValues(const StyledText& base, const QString& content,
                             const QString& override, ColorScheme scheme,
                             const SyntaxPalette& palette,
                             const std::optional<QList<FillState>>& fillStates)
{
    // Content and override go through the same fence removal, so that the ranges fit the card text
    // the base was made from and the tokens of both can be paired.
    return applyFilledValuesToCardText(base, contentWithoutCodeFences(content, true),
                                       contentWithoutCodeFences(override, true), scheme, palette,
                                       fillStates);
}

} // namespace SnippetHighlightedPreview
