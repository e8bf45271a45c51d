// Markdown line rules, token re-colouring and filled values of the previews.
#include "editor/PreviewStyling.h"

#include "template/TripleQuoteSegment.h"
#include "text/Regex.h"
#include "text/TextUtil.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <functional>
#include <memory>

namespace SnippetHighlightedPreview {

namespace {

const Regex& tokenPattern()
{
    static const Regex re(QStringLiteral("\\{\\{([\\s\\S]*?)\\}\\}"));
    return re;
}

QStringList graphemes(const QString& s)
{
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    qsizetype from = 0;
    for (qsizetype next = finder.toNextBoundary(); next != -1; next = finder.toNextBoundary()) {
        if (next > from)
            out.append(s.mid(from, next - from));
        from = next;
    }
    return out;
}

// One Markdown step: every match of `re` in the current text, handled from the
// last to the first so that earlier ranges stay valid.
void eachMatchBackwards(StyledText& text, const Regex& re, bool guarded,
                        const std::function<StyledText(const Regex::Match&)>& replacement)
{
    const std::vector<Regex::Match> matches = re.matches(text.text());
    for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
        const TextRange whole = it->range();
        if (whole.end() > text.length())
            continue;
        if (guarded && rangeUsesFixedPitchFont(whole, text))
            continue;
        text.replace(whole, replacement(*it));
    }
}

struct EmphasisRule {
    const char* pattern;
    bool bold;
    bool italic;
    bool strikethrough;
};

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
    StyledText styled = text;
    styled.lineSpacing = previewLineSpacing;
    styled.lineHeight.reset();
    applyMarkdown(styled);
    return styled;
}

void applyMarkdown(StyledText& m)
{
    const int lines = Regex::AnchorsMatchLines;
    static const Regex inlineCode(QStringLiteral("(?<!`)(`(?!``)([^`]+)`)(?!`)"));
    static const Regex image(QStringLiteral("!\\[([^\\]]*)\\]\\([^)]+\\)"));
    static const Regex link(QStringLiteral("\\[([^\\]]+)\\]\\([^)]+\\)"));
    static const Regex bareAddress(QStringLiteral("<(https?://[^>]+)>"));
    static const Regex heading(QStringLiteral("^(#{1,6})\\s+(.+)$"), lines);
    static const Regex task(QStringLiteral("^(\\s*)- \\[([ xX])\\] "), lines);
    static const Regex bullet(QStringLiteral("^(\\s*)[-*+] "), lines);
    static const Regex quote(QStringLiteral("^(?:> ?)+"), lines);
    static const Regex rule(QStringLiteral("^[ \\t]*([-*_])\\1{2,}[ \\t]*$"), lines);

    auto groupText = [&m](const Regex::Match& match, size_t group) {
        return match.captured(m.text(), group);
    };

    eachMatchBackwards(m, inlineCode, false, [&](const Regex::Match& match) {
        return StyledText(groupText(match, 2),
                          inlineCodeAttributes(m.styleAt(match.range(2).location), 0));
    });
    eachMatchBackwards(m, image, true, [&](const Regex::Match& match) {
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
    eachMatchBackwards(m, link, true, underlined);
    eachMatchBackwards(m, bareAddress, true, underlined);
    eachMatchBackwards(m, heading, true, [&](const Regex::Match& match) {
        const int level = int(match.range(1).length);
        return StyledText(groupText(match, 2),
                          headingAttributes(m.styleAt(match.range(2).location), level));
    });
    eachMatchBackwards(m, task, true, [&](const Regex::Match& match) {
        const bool open = groupText(match, 2) == QLatin1String(" ");
        return StyledText(groupText(match, 1) +
                              (open ? QStringLiteral("☐ ") : QStringLiteral("☑ ")),
                          m.styleAt(match.range().location));
    });
    eachMatchBackwards(m, bullet, true, [&](const Regex::Match& match) {
        return StyledText(groupText(match, 1) + QStringLiteral("• "),
                          m.styleAt(match.range().location));
    });
    eachMatchBackwards(m, quote, true, [&](const Regex::Match& match) {
        return StyledText(QStringLiteral("▎ "),
                          addingFontTraits(m.styleAt(match.range().location), false, true));
    });
    eachMatchBackwards(m, rule, true, [&](const Regex::Match& match) {
        TextStyle style = m.styleAt(match.range().location);
        style.horizontalRule = true;
        return StyledText(QString(QChar::ObjectReplacementCharacter), style);
    });
    static const std::vector<std::unique_ptr<Regex>> emphasisPatterns = [] {
        std::vector<std::unique_ptr<Regex>> compiled;
        for (const EmphasisRule& row : emphasisRules)
            compiled.push_back(std::make_unique<Regex>(QString::fromUtf8(row.pattern)));
        return compiled;
    }();
    for (size_t r = 0; r < std::size(emphasisRules); ++r) {
        const EmphasisRule& row = emphasisRules[r];
        eachMatchBackwards(m, *emphasisPatterns[r], true, [&](const Regex::Match& match) {
            TextStyle style = m.styleAt(match.range(1).location);
            if (row.bold && row.italic) {
                style = addingFontTraits(style, true, true);
            } else if (row.bold) {
                style.font.bold = true;
                style.font.pointSize += 0.5;
            } else if (row.italic) {
                style = addingFontTraits(style, false, true);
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

bool rangeUsesFixedPitchFont(TextRange range, const StyledText& text)
{
    if (range.location < 0 || range.length <= 0 || range.end() > text.length())
        return false;
    for (const StyledText::Run& run : text.runs()) {
        if (run.end() <= range.location || run.start >= range.end())
            continue;
        if (run.style.font.monospaced)
            return true;
    }
    return false;
}

TextStyle addingFontTraits(TextStyle style, bool bold, bool italic)
{
    style.font.bold = style.font.bold || bold;
    style.font.italic = style.font.italic || italic;
    return style;
}

TextStyle inlineCodeAttributes(TextStyle style, double size)
{
    const double s = size > 0 ? size : style.font.pointSize;
    style.font = FontStyle{true, s - 1, false, false};
    style.background = DisplayColor::srgb(0.5, 0.5, 0.5, 0.12);
    return style;
}

HeadingMetrics headingFontMetrics(int level, double baseSize)
{
    HeadingMetrics metrics{false, baseSize};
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
    metrics.size = std::min(metrics.size, 30.0);
    return metrics;
}

TextStyle headingAttributes(TextStyle style, int level)
{
    const HeadingMetrics metrics = headingFontMetrics(level, style.font.pointSize);
    style.font.pointSize = metrics.size;
    if (metrics.bold)
        style.font.bold = true;
    return style;
}

void styleVariableTokens(StyledText& m, ColorScheme scheme, const SyntaxPalette& palette)
{
    const bool dark = scheme == ColorScheme::Dark;
    DisplayColor brace =
        dark ? DisplayColor::srgb(0.95, 0.55, 0.75) : DisplayColor::srgb(0.72, 0.25, 0.52);
    DisplayColor modifier =
        dark ? DisplayColor::srgb(0.6, 0.76, 0.47) : DisplayColor::srgb(0.31, 0.63, 0.31);
    if (palette.intensity > 0) {
        brace = SyntaxPalette::blend(
            brace, dark ? DisplayColor::p3(1.0, 0.52, 0.92) : DisplayColor::p3(0.95, 0.35, 0.88),
            palette.intensity);
        modifier =
            SyntaxPalette::blend(modifier, DisplayColor::p3(0.4, 0.95, 0.55), palette.intensity);
    }
    static const Regex modifierPattern(QStringLiteral("\\|\\s*([A-Za-z_][A-Za-z0-9_]*)"));
    for (const Regex::Match& match : tokenPattern().matches(m.text())) {
        const TextRange whole = match.range();
        if (whole.length >= 4) {
            m.setForeground({whole.location, 2}, brace);
            m.setForeground({whole.end() - 2, 2}, brace);
        }
        const TextRange inner = match.range(1);
        if (!inner.isValid() || inner.length == 0)
            continue;
        const QString body = m.text().mid(inner.location, inner.length);
        for (const Regex::Match& mod : modifierPattern.matches(body)) {
            m.setForeground({inner.location + mod.range().location, 1}, modifier);
            const TextRange name = mod.range(1);
            m.setForeground({inner.location + name.location, name.length}, modifier);
        }
    }
}

StyledText applyFilledValuesToCardText(const StyledText& base, const QString& placeholderCardText,
                                       const QString& filledCardText, ColorScheme scheme,
                                       const SyntaxPalette& palette,
                                       const std::optional<QList<FillState>>& fillStates)
{
    const std::vector<Regex::Match> placeholders = tokenPattern().matches(placeholderCardText);
    const std::vector<Regex::Match> filled = tokenPattern().matches(filledCardText);
    if (placeholders.empty() || placeholders.size() != filled.size() ||
        base.text() != placeholderCardText)
        return base;

    StyledText m = base;
    qsizetype shift = 0;
    for (size_t j = 0; j < placeholders.size(); ++j) {
        const Regex::Match& a = placeholders[j];
        if (fillStates && qsizetype(j) < fillStates->size()) {
            const FillState& st = fillStates->at(qsizetype(j));
            const QStringList ph =
                graphemes(QStringLiteral("{{") + st.placeholderInner + QStringLiteral("}}"));
            const QStringList d = graphemes(st.displayInner);
            const qsizetype placeholderCount = text::characterCount(st.placeholderInner);
            const qsizetype maxN = std::max<qsizetype>(d.size(), placeholderCount + 4);
            const qsizetype lead = std::max(0, st.leadingPlaceholderCharCount);
            if (lead >= maxN)
                continue;
            const QString tokenText =
                ph.mid(0, lead).join(QString()) + d.mid(std::min(lead, d.size())).join(QString());
            if (m.isEmpty())
                continue;
            const qsizetype start = a.range().location + shift;
            auto clampPos = [&](qsizetype p) {
                return std::clamp<qsizetype>(p, 0, m.length() - 1);
            };
            const TextStyle startStyle = m.styleAt(clampPos(start));
            const std::optional<DisplayColor> innerColor =
                m.styleAt(clampPos(a.range(1).location + shift)).foreground;
            if (start < 0 || start + a.range().length > m.length())
                continue;
            m.replace({start, a.range().length}, tokenText, startStyle);
            shift += tokenText.size() - a.range().length;
            if (startStyle.foreground && innerColor && !tokenText.isEmpty()) {
                for (qsizetype i = 2; i < tokenText.size(); ++i) {
                    if (i < lead && i < placeholderCount + 2)
                        m.setForeground({start + i, 1}, *innerColor);
                }
            }
        } else {
            const QString value = filled[j].captured(filledCardText, 1);
            const TextRange group = a.range(1);
            const qsizetype pos = group.location + shift;
            if (pos < 0 || pos + group.length > m.length() || m.isEmpty())
                continue;
            const TextStyle style = m.styleAt(std::min(pos, m.length() - 1));
            m.replace({pos, group.length}, value, style);
            shift += value.size() - group.length;
        }
    }
    styleVariableTokens(m, scheme, palette);
    return m;
}

StyledText applyFilledValues(const StyledText& base, const QString& content,
                             const QString& override, ColorScheme scheme,
                             const SyntaxPalette& palette,
                             const std::optional<QList<FillState>>& fillStates)
{
    return applyFilledValuesToCardText(base, contentWithoutCodeFences(content, true),
                                       contentWithoutCodeFences(override, true), scheme, palette,
                                       fillStates);
}

} // namespace SnippetHighlightedPreview
