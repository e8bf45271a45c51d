// The two in-memory caches the previews of one highlighter go through:
// coloured text before the palette (the highlight cache, filled by the
// highlighter and by the disk cache) and after palette and prose colour (the
// render cache), 80 entries each, one lock around every lookup and store (the
// GUI thread and the highlighter's thread both use them). The highlighter
// owns them, so they live as long as it does and nothing else shares them.
// Keys are hashes seeded per process: valid within one run only. Markdown and
// filled values are never cached; they run on every display.
#pragma once

#include "editor/StyledText.h"
#include "editor/SyntaxPalette.h"
#include "platform/ColorScheme.h"

#include <QCache>
#include <QMutex>
#include <QString>

#include <optional>

namespace SnippetHighlightedPreview {

constexpr int previewCacheLimit = 80;

// "hlbase:" + hash of (content, dark, font size, 3). The rendering of a
// snippet too long to colour (`codeColoured` false) has keys of its own: the
// same text may be the card of a shorter snippet.
QString highlightCacheKey(const QString& content, ColorScheme scheme, double fontSize,
                          bool codeColoured = true);
// Hash of (content, dark, the three strengths x 10000 rounded, font size, 3).
QString renderCacheKey(const QString& content, ColorScheme scheme, const SyntaxPalette& palette,
                       double fontSize, bool codeColoured = true);

// The palette step: prose in the prose grey of `palette`, then the remap of
// code colours when a code strength is above 0.
StyledText renderBase(const StyledText& highlighted, const SyntaxPalette& palette,
                      ColorScheme scheme);

} // namespace SnippetHighlightedPreview

class PreviewCache {
public:
    PreviewCache() = default;
    PreviewCache(const PreviewCache&) = delete;
    PreviewCache& operator=(const PreviewCache&) = delete;

    std::optional<StyledText> cachedHighlight(const QString& key);
    bool hasHighlight(const QString& key);
    void storeHighlight(const QString& key, const StyledText& text);
    std::optional<StyledText> cachedRender(const QString& key);
    void storeRender(const QString& key, const StyledText& text);
    // Both stores under one hold of the lock.
    void storeHighlightAndRender(const QString& highlightKey, const StyledText& highlighted,
                                 const QString& renderKey, const StyledText& rendered);
    // Empties both caches, as after a restart (tests, benchmarks).
    void clear();

private:
    QMutex lock_;
    QCache<QString, StyledText> highlight_{SnippetHighlightedPreview::previewCacheLimit};
    QCache<QString, StyledText> render_{SnippetHighlightedPreview::previewCacheLimit};
};
