// The colouring steps every coloured view of a snippet shares: prose and
// fenced code segments (code by highlight.js through a `CodeColorer`, shell
// code by the program's own rules), the `{{ }}` token colours and font, the
// finishing passes that prepare a result for the palette, and prose marking.
// Pure functions: the colour scheme and strengths are arguments of each call,
// so concurrent calls never share state. Safe on any thread.
//
// The editor's live colouring runs `highlightSegments` + `finish` on its own
// segments; the previews go through SharedHighlighter::highlightedText.
#pragma once

#include "editor/HighlightTheme.h"
#include "editor/StyledText.h"
#include "platform/ColorScheme.h"
#include "template/TripleQuoteSegment.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace SyntaxColoring {

// In characters: the longest snippet text whose code is coloured, in the
// editor, the read view and the card alike. Past it every view shows the
// text without code colours, and the editor and the read view say so
// (`coloringOffNote`): colouring it would hold the window for seconds.
inline constexpr qsizetype longestColoredText = 500'000;
// The one count that decides it, of the whole snippet (hidden blocks
// included), whatever part of it a view shows: a snippet looks the same in
// the editor, the read view and its card.
inline bool coloursCode(const QString& snippetContent)
{
    return snippetContent.size() <= longestColoredText;
}
QString coloringOffNote();

// Colours `code` in a highlight.js `language` for `scheme`; nothing when the
// language is unknown or the highlighter failed.
using CodeColorer = std::function<std::optional<HighlightTheme::Result>(
    const QString& code, const QString& language, ColorScheme scheme)>;

struct TokenColorRun {
    qsizetype location = 0;
    qsizetype length = 0;
    DisplayColor color;
    bool operator==(const TokenColorRun&) const = default;
};

// Token colours of a scheme.
struct TokenColors {
    DisplayColor braces, systemName, otherName, type, modifiers;
};
TokenColors tokenColors(ColorScheme scheme);

// Shell colours of a scheme: command word, arguments and operators, comment.
struct ShellColors {
    DisplayColor command, argument, comment;
};
ShellColors shellColors(ColorScheme scheme);

// Fonts: prose proportional (or monospaced), code monospaced at
// max(fontSize + codeFontDelta, 1), tokens monospaced 15 points.
constexpr double tokenFontSize = 15;

bool isShellLanguage(const QString& lowerCasedLanguage);
bool isPlainLanguage(const QString& lowerCasedLanguage);

// The code colourings of one pass over a text, kept for the next pass over
// the same text after an edit: a code block whose language and text are
// unchanged is not coloured again. What a pass did not use is forgotten when
// it ends, so the memo never holds more than one text's code. Not shared
// between threads.
class CodeColoringMemo {
public:
    // `colorer` through the memo; valid while both live.
    CodeColorer wrap(const CodeColorer& colorer);
    // Forgets the colourings this pass did not use.
    void endPass();

private:
    using Entry = std::optional<HighlightTheme::Result>;
    QHash<QString, Entry> previous_;
    QHash<QString, Entry> current_;
};

// Prose in `proseColor` marked isProse, code in the code font coloured by
// language. `colorer` may be empty (no highlight.js colouring).
StyledText highlightSegments(const QList<TripleQuoteSegment>& segments, ColorScheme scheme,
                             double fontSize, double codeFontDelta, bool proportionalProse,
                             const DisplayColor& proseColor, const CodeColorer& colorer);

// Command words, arguments/operators and comment lines of shell code in `range`.
void colorShellCommands(StyledText& text, TextRange range, ColorScheme scheme);

// Complete tokens first (braces, name, type, modifiers each), then unclosed ones.
std::vector<TokenColorRun> variableTokenRuns(const QString& text, ColorScheme scheme);
void applyTokenRuns(const std::vector<TokenColorRun>& runs, StyledText& text);
void unmarkProseInTokens(StyledText& text);
// Trimmed; the part before a "(" when there is one.
QString tokenNameKey(const QString& name);

// The finishing passes in order: bright colours greyed (not dark), token
// colours, token font, prose unmarked inside tokens, Atom One Light's text
// colour turned into the palette's default-text source (light).
void finish(StyledText& text, ColorScheme scheme);

// Marks the prose of a stored rendering of `text` again (the mark is not
// stored), then unmarks it inside tokens.
void markProseRanges(StyledText& rendering, const QString& text);

} // namespace SyntaxColoring
