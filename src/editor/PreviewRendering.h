// The render path the card preview and the read-only document view share: a
// lookup in the highlighter's two in-memory caches that answers at once on the GUI thread,
// and a background render on the shared highlighter's thread (disk cache,
// then colouring, palette and Markdown) whose result is used only while the
// caller's generation counter still has the value it had when the render
// started. No file is read or written on the GUI thread.
#pragma once

#include "editor/PreviewStyling.h"
#include "editor/SharedHighlighter.h"
#include "editor/StyledText.h"
#include "editor/SyntaxPalette.h"
#include "platform/ColorScheme.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace SnippetHighlightedPreview {

// Texts longer than this, in UTF-16 units, are styled on the highlighter's
// thread only, cache hit or not: Markdown over a long text would hold up the
// GUI thread. Until their rendering arrives their stand-in is the plain text.
constexpr qsizetype longTextLength = 16384;

struct PreviewRequest {
    QString content; // the template text; its card text is what gets coloured
    SyntaxPalette palette;
    ColorScheme scheme = ColorScheme::Light;
    double fontSize = 15;
    std::optional<QString> variableOverride;
    std::optional<QList<FillState>> fillStates;
    // SyntaxColoring::coloursCode of the whole snippet, of which `content`
    // may be only a part (a card's text).
    bool codeColoured = true;
    bool operator==(const PreviewRequest&) const = default;
};

// The two cache keys of a request.
struct PreviewKeys {
    QString highlight;
    QString render;
};

// A view's keys, worked out again only when the content, scheme, palette or
// font size changed: hashing a long text on every update would cost what
// the update itself costs.
class PreviewKeyMemo {
public:
    const PreviewKeys& keysFor(const PreviewRequest& request);

private:
    std::optional<PreviewRequest> of_; // without override and fill states
    PreviewKeys keys_;
};

// The render cache, then the highlight cache (whose hit is rendered with the
// palette and stored). Nothing when both miss; never reads a file.
std::optional<StyledText> cachedRendering(PreviewCache& caches, const PreviewRequest& request,
                                          const PreviewKeys& keys);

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

using Generation = std::shared_ptr<std::atomic<int>>;
// (rendering after the palette, what to show), on the GUI thread.
using ShowRendering = std::function<void(const StyledText& rendering, const StyledText& shown)>;

// Queues the render of `request` under `key` on `highlighter`'s thread,
// replacing one of that key still waiting: the base comes from the disk
// cache or is coloured there. While `*generation` still equals `expected`
// the result is cached and, back on the GUI thread, handed to `show`.
void startBackgroundRender(SharedHighlighter& highlighter, SharedHighlighter::Key key,
                           const PreviewRequest& request, const PreviewKeys& keys,
                           Generation generation, int expected, CacheWrites writes,
                           ShowRendering show);

} // namespace SnippetHighlightedPreview
