// Cache lookups and background renders of previews.
#include "editor/PreviewRendering.h"

#include "editor/DisplayCache.h"
#include "editor/PreviewCache.h"
#include "template/StaticBlock.h"
#include "template/TripleQuoteSegment.h"

#include <QCoreApplication>
#include <QPointer>

namespace SnippetHighlightedPreview {

// Override and fill states are dropped before comparing because neither enters a key, so filling
// in values does not cause a new hash. The result refers to the memo's own member, which a later
// call with another request overwrites.
const PreviewKeys& PreviewKeyMemo::keysFor(const PreviewRequest& request)
{
    PreviewRequest of = request;
    of.variableOverride.reset();
    of.fillStates.reset();
    if (of_ && *of_ == of)
        return keys_;
    keys_.highlight =
        highlightCacheKey(request.content, request.scheme, request.fontSize, request.codeColoured);
    keys_.render = renderCacheKey(request.content, request.scheme, request.palette,
                                  request.fontSize, request.codeColoured);
    of_ = std::move(of);
    return keys_;
}

std::optional<StyledText> cachedRendering(PreviewCache& caches, const PreviewRequest& r,
                                          const PreviewKeys& keys)
{
    // A hit here already has its palette, so it is tried before the base, which still needs the
    // palette step.
    if (std::optional<StyledText> rendered = caches.cachedRender(keys.render))
        return rendered;
    if (std::optional<StyledText> base = caches.cachedHighlight(keys.highlight)) {
        StyledText rendered = renderBase(*base, r.palette, r.scheme);
        // Stored so that the next lookup with the same strengths is answered by the render cache.
        caches.storeRender(keys.render, rendered);
        return rendered;
    }
    return std::nullopt;
}

StyledText displayedText(const StyledText& rendering, const PreviewRequest& r)
{
    if (!r.variableOverride)
        return styledPreviewText(rendering);
    // Values go in before Markdown: applyFilledValues compares the rendering's text with the card
    // text and changes nothing when they differ, and Markdown removes markers from that text.
    return styledPreviewText(applyFilledValues(rendering, r.content, *r.variableOverride, r.scheme,
                                               r.palette, r.fillStates));
}

StyledText preliminaryText(const PreviewRequest& r)
{
    TextStyle style;
    style.font.pointSize = r.fontSize;
    // Zero alpha leaves the text taking up its space without being seen.
    style.foreground = SyntaxPalette::proseColor(r.scheme, r.palette.proseIntensity).withAlpha(0);
    StyledText plain(contentWithoutCodeFences(r.content, true), style);
    if (r.content.size() <= longTextLength)
        return styledPreviewText(plain);
    plain.lineSpacing = previewLineSpacing;
    return plain;
}

void startBackgroundRender(SharedHighlighter& highlighter, SharedHighlighter::Key key,
                           const PreviewRequest& r, const PreviewKeys& keys, Generation generation,
                           int expected, CacheWrites writes, ShowRendering show)
{
    // Request and keys are copied, since the work runs after this call has returned. The caches
    // are taken by reference because they belong to the highlighter.
    auto work = [folder = highlighter.previewCacheFolder(), &caches = highlighter.previewCache(), r,
                 keys, generation, expected, writes,
                 show = std::move(show)](const SyntaxColoring::CodeColorer& colorer) {
        // Work that waited in the queue until it was outdated ends here, before any disk access or
        // colouring.
        if (generation->load() != expected)
            return;
        // The card preview looks in the disk cache first; the document view
        // reads it too but never writes it. The disk holds coloured
        // renderings only.
        if (r.codeColoured)
            DisplayCache::cachedPreview(caches, folder, r.content, r.scheme, r.fontSize);
        std::optional<StyledText> base = caches.cachedHighlight(keys.highlight);
        // Tells a base made in this run from one found in a cache, which is not stored again on
        // the card preview's path.
        const bool coloured = !base;
        // A card text that shows nothing (a text all in hidden blocks) is
        // the empty rendering, shown and cached as any other: the view
        // must not keep the text it showed before.
        if (!base)
            base = SharedHighlighter::highlightedTextNow(StaticBlock::cardText(r.content), r.scheme,
                                                         r.fontSize, r.palette.proseIntensity,
                                                         r.codeColoured, colorer)
                       .value_or(StyledText());
        // A newer render started meanwhile: this one is neither cached nor shown.
        if (generation->load() != expected)
            return;
        const StyledText rendered = renderBase(*base, r.palette, r.scheme);
        if (writes == CacheWrites::HighlightDiskAndRender) {
            // Only a newly coloured base with content goes to the disk cache; a plain or empty one
            // is kept in memory alone.
            if (coloured && r.codeColoured && !base->isEmpty())
                DisplayCache::storePreview(caches, folder, r.content, r.scheme, *base, r.fontSize);
            else if (coloured)
                caches.storeHighlight(keys.highlight, *base);
            caches.storeRender(keys.render, rendered);
        } else {
            caches.storeHighlightAndRender(keys.highlight, *base, keys.render, rendered);
        }
        // Filled values and Markdown are applied on this thread too, so the GUI thread receives
        // finished text.
        const StyledText shown = displayedText(rendered, r);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [generation, expected, show, rendered, shown] {
                // Checked again on the GUI thread, as the generation may have moved on while the
                // call was queued. The shared pointer keeps the counter alive until then, whatever
                // became of the view.
                if (generation->load() == expected)
                    show(rendered, shown);
            },
            Qt::QueuedConnection);
    };
    highlighter.queue(key, SharedHighlighter::Lane::visible, std::move(work));
}

} // namespace SnippetHighlightedPreview
