// The two process-wide in-memory caches every preview goes through:
// coloured text before the palette (`previewHighlightCache`, filled by the
// highlighter and by the disk cache) and after palette and prose colour
// (`previewRenderCache`), 80 entries each, one lock around every lookup and
// store. Keys are hashes seeded per process: valid within one run only.
// Markdown and filled values are never cached; they run on every display.
#pragma once

#include "editor/StyledText.h"
#include "editor/SyntaxPalette.h"
#include "platform/ColorScheme.h"

#include <QString>

#include <optional>

namespace SnippetHighlightedPreview {

constexpr int previewCacheLimit = 80;

// "hlbase:" + hash of (content, dark, font size, 3).
QString highlightCacheKey(const QString& content, ColorScheme scheme, double fontSize);
// Hash of (content, dark, the three strengths x 10000 rounded, font size, 3).
QString renderCacheKey(const QString& content, ColorScheme scheme, const SyntaxPalette& palette,
                       double fontSize);

std::optional<StyledText> cachedHighlight(const QString& key);
void storeHighlight(const QString& key, const StyledText& text);
std::optional<StyledText> cachedRender(const QString& key);
void storeRender(const QString& key, const StyledText& text);
// Both stores under one hold of the lock.
void storeHighlightAndRender(const QString& highlightKey, const StyledText& highlighted,
                             const QString& renderKey, const StyledText& rendered);
bool hasHighlight(const QString& key);
// Empties both caches (tests, benchmarks).
void clearPreviewCaches();

// The palette step: prose in the prose grey of `palette`, then the remap of
// code colours when a code strength is above 0.
StyledText renderBase(const StyledText& highlighted, const SyntaxPalette& palette,
                      ColorScheme scheme);

} // namespace SnippetHighlightedPreview
