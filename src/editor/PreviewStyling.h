// The last steps of every preview, run on each display and never cached:
// one paragraph style and a fixed subset of Markdown rendered by rewriting the
// coloured text in place (markers removed or replaced by glyphs, fonts,
// underlines and strikethrough applied; never inside monospaced code or
// tokens), and, after a copy, the filled-in values shown in the `{{ }}`
// tokens with their typing-back animation. Pure functions of their arguments.
#pragma once

#include "editor/StyledText.h"
#include "editor/SyntaxPalette.h"
#include "platform/ColorScheme.h"

#include <QList>
#include <QString>

#include <optional>

namespace SnippetHighlightedPreview {

// Line spacing between the lines of every preview.
constexpr double previewLineSpacing = 7;

// What the card shows of one `{{ }}` token while its value is typed back into
// the placeholder (entry j belongs to the j-th token of the card text).
struct FillState {
    QString placeholderInner;        // the token's body as written
    QString displayInner;            // the value shown before anything is typed back
    int leadingPlaceholderCharCount; // leading characters of "{{body}}" typed back so far
    bool operator==(const FillState&) const = default;
};

// A copy of `text` with the preview's paragraph style and Markdown applied.
StyledText styledPreviewText(const StyledText& text);
// The ten Markdown steps, in order, in place.
void applyMarkdown(StyledText& text);
// One line of snippet text as a row of plain text shows it: the Markdown the
// previews render, without its markers ("Press **Start**" reads "Press
// Start"); `{{ }}` tokens stay as written.
QString plainPreviewLine(const QString& line);

// Shows the values of the last copy (`override`, the content with its tokens
// filled) in the tokens of `base`, the coloured card text of `content`, or the
// typing-back animation when fill states are given. `base` comes back
// unchanged whenever the two cannot be lined up exactly.
StyledText applyFilledValues(const StyledText& base, const QString& content,
                             const QString& override, ColorScheme scheme,
                             const SyntaxPalette& palette,
                             const std::optional<QList<FillState>>& fillStates);
// The same on card texts without fence lines: the values of `filledCardText` in the tokens of
// `base`, whose text must be exactly `placeholderCardText` (both are card texts without fence
// lines); `base` unchanged when the token counts differ or the texts don't line up.
StyledText applyFilledValuesToCardText(const StyledText& base, const QString& placeholderCardText,
                                       const QString& filledCardText, ColorScheme scheme,
                                       const SyntaxPalette& palette,
                                       const std::optional<QList<FillState>>& fillStates);
// Re-colours token braces and "| modifier" names in place.
void styleVariableTokens(StyledText& text, ColorScheme scheme, const SyntaxPalette& palette);

// Font helpers on one run's style.
TextStyle addingFontTraits(TextStyle style, bool bold, bool italic);
TextStyle inlineCodeAttributes(TextStyle style, double size);
TextStyle headingAttributes(TextStyle style, int level);
struct HeadingMetrics {
    bool bold;
    double size;
};
HeadingMetrics headingFontMetrics(int level, double baseSize);
// True when any run inside `range` is monospaced; false for an empty or
// out-of-bounds range.
bool rangeUsesFixedPitchFont(TextRange range, const StyledText& text);

} // namespace SnippetHighlightedPreview
