// The render path the card preview and the read-only document view share:
// a lookup through the disk cache and the two in-memory caches that answers
// at once, and a background render through the shared highlighter whose
// result is used only while the caller's generation counter still has the
// value it had when the render started.
#pragma once

#include "editor/PreviewStyling.h"
#include "editor/StyledText.h"
#include "editor/SyntaxPalette.h"
#include "platform/ColorScheme.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace SnippetHighlightedPreview {

struct PreviewRequest {
    QString content; // the template text; its card text is what gets coloured
    SyntaxPalette palette;
    ColorScheme scheme = ColorScheme::Light;
    double fontSize = 15;
    std::optional<QString> variableOverride;
    std::optional<QList<FillState>> fillStates;
    bool operator==(const PreviewRequest&) const = default;
};

// Disk cache lookup, then the render cache, then the highlight cache (whose
// hit is rendered with the palette and stored). Nothing when both miss.
std::optional<StyledText> cachedRendering(const PreviewRequest& request);

// What is shown for a rendering: filled values when an override is present,
// then the preview's paragraph style and Markdown.
StyledText displayedText(const StyledText& rendering, const PreviewRequest& request);

// The invisible stand-in with the layout of the final text, for a preview
// that has nothing to show yet.
StyledText preliminaryText(const PreviewRequest& request);

enum class CacheWrites {
    HighlightDiskAndRender, // card previews: also keep the base on disk
    HighlightAndRender,     // document view: both in-memory caches under one lock
};

// Colours the card text on the highlighter thread; on the GUI thread, when
// `*generation` still equals `expected`, caches the result and hands the
// rendering to `show` (which may be gone: nothing is then shown).
void startBackgroundRender(const PreviewRequest& request, std::shared_ptr<int> generation,
                           int expected, CacheWrites writes,
                           std::function<void(const StyledText& rendering)> show);

} // namespace SnippetHighlightedPreview
