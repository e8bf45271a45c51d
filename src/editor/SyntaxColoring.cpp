// Segment, shell and token colouring and the finishing passes.
#include "editor/SyntaxColoring.h"

#include "template/SystemVariableNames.h"
#include "template/TokenScanner.h"
#include "template/VariableToken.h"
#include "text/TextUtil.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>

namespace SyntaxColoring {

// Colours snippet text in stages. highlightSegments joins prose and code segments into one
// StyledText, giving shell code to colorShellCommands and other languages to the colorer passed
// in, which CodeColoringMemo can wrap to reuse earlier results. finish then adjusts the whole text
// and lays the template token colours over it, in an order that matters because later steps read
// what earlier ones set. markProseRanges puts the prose mark back on a rendering from its source
// text.
QString coloringOffNote()
{
    return QCoreApplication::translate(
               "SyntaxColoring", "Colouring is off for a text this long (over %1 characters).")
        .arg(QLocale().toString(qlonglong(longestColoredText)));
}

} // namespace SyntaxColoring

namespace SyntaxColoring {

namespace {

// Ranges of complete tokens and of unclosed ones at line ends.
std::vector<TextRange> tokenRanges(const QString& text)
{
    std::vector<TextRange> ranges;
    for (const TokenMatch& m : TokenScanner::tokens(text))
        ranges.push_back(m.range);
    // The two lists may come in any order, since modifyAll changes each character once however the
    // ranges lie.
    for (const TokenMatch& m : TokenScanner::unclosedTokens(text))
        ranges.push_back(m.range);
    return ranges;
}

bool isTabOrSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Takes the text between the braces, and innerStart turns its offsets into offsets in the whole
// text. With innerStart 2 and a bar at index 4 of six characters, the name run is {2, 4} and the
// modifiers run {6, 2}, bar included.
void innerRuns(const QString& inner, qsizetype innerStart, const TokenColors& colors,
               std::vector<TokenColorRun>& runs)
{
    const std::optional<qsizetype> bar = VariableToken::topLevelBarIndex(inner);
    const QString namePart = bar ? inner.left(*bar) : inner;
    // The key is lowercased, so capitals in the written name do not affect the lookup.
    const QString key = tokenNameKey(VariableToken::parse(namePart).name).toLower();
    const bool system = systemVariableNames().contains(key);
    runs.push_back({innerStart, namePart.size(), system ? colors.systemName : colors.otherName});
    // Lies on top of the name run and must follow it, because the later paint wins.
    if (const std::optional<TextRange> type = VariableToken::typeRange(namePart))
        runs.push_back({innerStart + type->location, type->length, colors.type});
    if (bar)
        runs.push_back({innerStart + *bar, inner.size() - *bar, colors.modifiers});
}

} // namespace

// The values fill the struct by position, so their order must follow its fields. Any scheme but
// Dark gets the second set.
TokenColors tokenColors(ColorScheme scheme)
{
    if (scheme == ColorScheme::Dark)
        return {DisplayColor::srgb(0.95, 0.55, 0.75), DisplayColor::srgb(0.38, 0.68, 0.93),
                DisplayColor::hex(0xABB2BF), DisplayColor::hex(0xD19A66),
                DisplayColor::srgb(0.6, 0.76, 0.47)};
    return {DisplayColor::srgb(0.72, 0.25, 0.52), DisplayColor::srgb(0.15, 0.42, 0.8),
            DisplayColor::hex(0x74757A), DisplayColor::hex(0x986801),
            DisplayColor::srgb(0.31, 0.63, 0.31)};
}

ShellColors shellColors(ColorScheme scheme)
{
    if (scheme == ColorScheme::Dark)
        return {DisplayColor::srgb(0.4, 0.7, 1.0), DisplayColor::srgb(0.6, 0.76, 0.47),
                DisplayColor::srgb(0.62, 0.66, 0.72)};
    return {DisplayColor::srgb(0.1, 0.35, 0.85), DisplayColor::srgb(0.35, 0.55, 0.25),
            DisplayColor::srgb(0.35, 0.37, 0.42)};
}

// Compares exactly, so the language has to be lowercase already, as highlightSegments makes it.
bool isShellLanguage(const QString& language)
{
    return language == QLatin1String("bash") || language == QLatin1String("zsh") ||
           language == QLatin1String("sh") || language == QLatin1String("shell");
}

bool isPlainLanguage(const QString& language)
{
    return language == QLatin1String("text") || language == QLatin1String("plaintext") ||
           language == QLatin1String("plain") || language == QLatin1String("txt");
}

// The returned function holds `this` and the colorer by reference, so both must outlive it. It
// looks in the current pass, then the previous one, and only then calls the colorer.
CodeColorer CodeColoringMemo::wrap(const CodeColorer& colorer)
{
    return [this, &colorer](const QString& code, const QString& language,
                            ColorScheme scheme) -> Entry {
        // The language and the scheme cannot hold a line break; the code
        // after the first one is the rest of the key.
        const QString key =
            language + QLatin1Char('\n') + QString::number(int(scheme)) + QLatin1Char('\n') + code;
        if (const auto kept = current_.constFind(key); kept != current_.cend())
            return *kept;
        Entry entry;
        if (const auto kept = previous_.constFind(key); kept != previous_.cend())
            entry = *kept;
        else
            entry = colorer(code, language, scheme);
        // A result found in the previous pass is carried into this one, so it survives endPass. An
        // empty answer is kept as well and not asked for again.
        current_.insert(key, entry);
        return entry;
    };
}

// Call it after each pass. A result made in pass 1 and not used in pass 2 is dropped when pass 2
// ends, so the memo holds no more than two passes.
void CodeColoringMemo::endPass()
{
    previous_ = std::move(current_);
    // A moved-from container has unspecified contents, so it is emptied explicitly.
    current_.clear();
}

// The pieces are appended in order with their characters unchanged. Code that cannot be coloured
// still goes in, in the plain code style.
StyledText highlightSegments(const QList<TripleQuoteSegment>& segments, ColorScheme scheme,
                             double fontSize, double codeFontDelta, bool proportionalProse,
                             const DisplayColor& proseColor, const CodeColorer& colorer)
{
    TextStyle proseStyle;
    proseStyle.font = {!proportionalProse, fontSize, false, false};
    proseStyle.foreground = proseColor;
    proseStyle.isProse = true;
    TextStyle codeStyle;
    // The floor keeps the size positive: 12 with a delta of -1 gives 11, while 2 with a delta of
    // -3 gives 1.
    codeStyle.font = {true, std::max(fontSize + codeFontDelta, 1.0), false, false};
    codeStyle.foreground = proseColor;

    StyledText result;
    for (const TripleQuoteSegment& segment : segments) {
        if (!segment.isCode) {
            result.append(segment.content, proseStyle);
            continue;
        }
        // Each segment is coloured on its own and appended whole, so that long
        // code never edits the growing result run by run.
        const QString& content = segment.content;
        const std::optional<TextRange> codeRange = segment.codeRange;
        const QString language = segment.language ? segment.language->toLower() : QString();
        // A segment with no language, or whose code range is empty or reaches past its content, is
        // left plain.
        const bool colorable = codeRange && codeRange->length >= 1 &&
                               codeRange->end() <= content.size() && !language.isEmpty();
        if (colorable && isShellLanguage(language)) {
            StyledText piece(content, codeStyle);
            colorShellCommands(piece, *codeRange, scheme);
            result.append(piece);
            continue;
        }
        if (!colorable || isPlainLanguage(language) || !colorer) {
            result.append(content, codeStyle);
            continue;
        }
        const QString code = content.mid(codeRange->location, codeRange->length);
        const std::optional<HighlightTheme::Result> colored = colorer(code, language, scheme);
        if (!colored) {
            result.append(content, codeStyle);
            continue;
        }
        // The coloured text may differ in length from the code, so runs count only up to the
        // shorter one. With 10 characters of code and 8 coloured, a run {6, 5} is cut to 2.
        const qsizetype usable = std::min(code.size(), colored->text.size());
        StyledText piece(content.left(codeRange->location), codeStyle);
        qsizetype at = 0;
        for (const HighlightTheme::ColorRun& run : colored->runs) {
            if (run.start >= usable)
                break;
            // Characters between two runs keep the plain code style. `at` is how far the code has
            // been copied, so the runs must come in ascending order without overlap.
            if (run.start > at)
                piece.append(code.mid(at, run.start - at), codeStyle);
            const qsizetype length = std::min(run.length, usable - run.start);
            TextStyle style = codeStyle;
            style.foreground = run.color;
            piece.append(code.mid(run.start, length), style);
            at = run.start + length;
        }
        // Adds the code after the last run together with whatever follows the code range. With the
        // range at 4 and `at` at 8, copying resumes at 12.
        piece.append(content.mid(codeRange->location + at), codeStyle);
        result.append(piece);
    }
    return result;
}

// Works line by line inside the range. The first word and each word after an operator get the
// command colour; the rest up to and including the next operator gets the argument colour.
void colorShellCommands(StyledText& text, TextRange range, ColorScheme scheme)
{
    const ShellColors colors = shellColors(scheme);
    // The reference stays good during the loop because setForeground changes runs and not the
    // string.
    const QString& s = text.text();
    const qsizetype end = std::min(range.end(), text.length());
    qsizetype lineStart = std::max<qsizetype>(range.location, 0);
    while (lineStart <= end) {
        qsizetype lineEnd = s.indexOf(QLatin1Char('\n'), lineStart);
        // The last line may have no line feed, or one beyond the range, and then ends with the
        // range.
        if (lineEnd < 0 || lineEnd > end)
            lineEnd = end;
        qsizetype i = lineStart;
        while (i < lineEnd && isTabOrSpace(s[i]))
            ++i;
        // Only a # that is the first non-blank character makes a comment; one later in the line is
        // coloured with the words around it.
        if (i < lineEnd && s[i] == QLatin1Char('#')) {
            text.setForeground({i, lineEnd - i}, colors.comment);
        } else {
            // In "cd a && ls" the first turn paints [0, 2) as command and [2, 7) as argument, and
            // the second paints [8, 10) as command.
            while (i < lineEnd) {
                while (i < lineEnd && isTabOrSpace(s[i]))
                    ++i;
                if (i >= lineEnd)
                    break;
                qsizetype wordEnd = i;
                while (wordEnd < lineEnd && !isTabOrSpace(s[wordEnd]))
                    ++wordEnd;
                text.setForeground({i, wordEnd - i}, colors.command);
                i = wordEnd;
                if (i >= lineEnd)
                    break;
                qsizetype op = -1, opLength = 0;
                for (qsizetype j = i; j < lineEnd; ++j) {
                    if (s[j] == QLatin1Char(';')) {
                        op = j;
                        opLength = 1;
                        break;
                    }
                    // Only a doubled & or | separates commands, so a single pipe stays in the
                    // argument. The bound keeps s[j + 1] inside the line.
                    if (j + 1 < lineEnd && s[j] == s[j + 1] &&
                        (s[j] == QLatin1Char('&') || s[j] == QLatin1Char('|'))) {
                        op = j;
                        opLength = 2;
                        break;
                    }
                }
                // Without another operator the rest of the line is arguments and the line is done.
                if (op < 0) {
                    text.setForeground({i, lineEnd - i}, colors.argument);
                    break;
                }
                text.setForeground({i, op + opLength - i}, colors.argument);
                i = op + opLength;
            }
        }
        // Steps over the line feed. At the end of the range this goes past `end`, which stops the
        // loop.
        lineStart = lineEnd + 1;
    }
}

std::vector<TokenColorRun> variableTokenRuns(const QString& text, ColorScheme scheme)
{
    const TokenColors colors = tokenColors(scheme);
    std::vector<TokenColorRun> runs;
    for (const TokenMatch& m : TokenScanner::tokens(text)) {
        const TextRange whole = m.range;
        // A five-character token at 10 gets brace runs {10, 2} and {13, 2}, and its inner text is
        // the one character at 12.
        runs.push_back({whole.location, 2, colors.braces});
        runs.push_back({whole.end() - 2, 2, colors.braces});
        const QString inner = text.mid(whole.location + 2, whole.length - 4);
        if (!inner.isEmpty())
            innerRuns(inner, whole.location + 2, colors, runs);
    }
    // Only a "{{" that no "}}" follows anywhere is coloured as unclosed.
    const qsizetype lastClose = text.lastIndexOf(QStringLiteral("}}"));
    for (const TokenMatch& m : TokenScanner::unclosedTokens(text)) {
        const TextRange whole = m.range;
        // lastClose is -1 when there is no "}}", so nothing is skipped then. Otherwise a "}}" at
        // or after the end of this "{{" leaves it uncoloured.
        if (lastClose >= whole.location + 2)
            continue;
        runs.push_back({whole.location, 2, colors.braces});
        // Only the two opening braces are taken off, as there are none at the end.
        const QString inner = text.mid(whole.location + 2, whole.length - 2);
        if (!inner.isEmpty())
            innerRuns(inner, whole.location + 2, colors, runs);
    }
    return runs;
}

void applyTokenRuns(const std::vector<TokenColorRun>& runs, StyledText& text)
{
    // Collected in their given order and painted together, so a type run still wins over the name
    // run beneath it.
    std::vector<std::pair<TextRange, DisplayColor>> paints;
    for (const TokenColorRun& run : runs) {
        const qsizetype location = std::max<qsizetype>(run.location, 0);
        const qsizetype length = std::min(run.length, text.length() - location);
        if (length > 0)
            paints.push_back({{location, length}, run.color});
    }
    text.setForegrounds(paints);
}

void unmarkProseInTokens(StyledText& text)
{
    text.modifyAll(tokenRanges(text.text()), [](TextStyle& style) { style.isProse = false; });
}

// Cuts a name at its first parenthesis, so "date(short)" gives "date". Case is kept, and a name
// that begins with the parenthesis gives an empty key.
QString tokenNameKey(const QString& name)
{
    QString key = text::trimmed(name);
    const qsizetype paren = key.indexOf(QLatin1Char('('));
    if (paren >= 0)
        key = text::trimmedWhitespace(key.left(paren));
    return key;
}

void finish(StyledText& text, ColorScheme scheme)
{
    if (scheme != ColorScheme::Dark) {
        const DisplayColor grey = DisplayColor::srgb(0.35, 0.35, 0.35);
        text.modify({0, text.length()}, [&](TextStyle& style) {
            // Very bright text would vanish on a light background: white, with luminance 1, turns
            // dark grey. This runs before the token colours, so they are not tested against the
            // limit.
            if (style.foreground && style.foreground->srgbLuminance() > 0.88)
                style.foreground = grey;
        });
    }
    applyTokenRuns(variableTokenRuns(text.text(), scheme), text);
    // The token font and the prose mark taken off, in one pass over the
    // tokens found once: a long text is searched for them once, not twice.
    text.modifyAll(tokenRanges(text.text()), [](TextStyle& style) {
        style.font = {true, tokenFontSize, false, false};
        style.isProse = false;
    });
    // Has to come after the token pass, because it skips prose and tokens have only just lost that
    // mark.
    if (scheme == ColorScheme::Light) {
        const DisplayColor themeText = DisplayColor::hex(0x383A42);
        const DisplayColor paletteSource = DisplayColor::hex(0x74757A);
        text.modify({0, text.length()}, [&](TextStyle& style) {
            // A squared distance below 0.01 means within 0.1 of the theme's text colour, so close
            // shades change too.
            if (!style.isProse && style.foreground &&
                style.foreground->srgbDistanceSquared(themeText) < 0.01)
                style.foreground = paletteSource;
        });
    }
}

// Finds prose by adding up segment lengths, so the rendering must hold the same characters as the
// joined segments. It sets marks and clears them only inside tokens.
void markProseRanges(StyledText& rendering, const QString& text)
{
    if (rendering.isEmpty())
        return;
    qsizetype offset = 0;
    for (const TripleQuoteSegment& segment :
         finishCodeFenceSegments(parseCodeFenceSegments(text))) {
        const qsizetype n = segment.content.size();
        if (n == 0)
            continue;
        if (!segment.isCode) {
            // If the rendering is shorter than the segments, the range is cut, and one that starts
            // past its end is passed over.
            const qsizetype end = std::min(rendering.length(), offset + n);
            if (end > offset)
                rendering.modify({offset, end - offset},
                                 [](TextStyle& style) { style.isProse = true; });
        }
        // Code segments move the offset too, or later prose would be marked too early.
        offset += n;
    }
    // Comes last, because the loop has just marked the tokens inside prose along with the text
    // around them.
    unmarkProseInTokens(rendering);
}

} // namespace SyntaxColoring
