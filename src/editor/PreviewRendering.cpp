// Cache lookups and background renders of previews.
#include "editor/PreviewRendering.h"

#include "editor/DisplayCache.h"
#include "editor/PreviewCache.h"
#include "editor/SharedHighlighter.h"
#include "template/StaticBlock.h"
#include "template/TripleQuoteSegment.h"

#include <QCoreApplication>

namespace SnippetHighlightedPreview {

std::optional<StyledText> cachedRendering(const PreviewRequest& r)
{
    DisplayCache::cachedPreview(r.content, r.scheme, r.fontSize);
    const QString rk = renderCacheKey(r.content, r.scheme, r.palette, r.fontSize);
    if (std::optional<StyledText> rendered = cachedRender(rk))
        return rendered;
    const QString hk = highlightCacheKey(r.content, r.scheme, r.fontSize);
    if (std::optional<StyledText> base = cachedHighlight(hk)) {
        StyledText rendered = renderBase(*base, r.palette, r.scheme);
        storeRender(rk, rendered);
        return rendered;
    }
    return std::nullopt;
}

StyledText displayedText(const StyledText& rendering, const PreviewRequest& r)
{
    if (!r.variableOverride)
        return styledPreviewText(rendering);
    return styledPreviewText(applyFilledValues(rendering, r.content, *r.variableOverride, r.scheme,
                                               r.palette, r.fillStates));
}

StyledText preliminaryText(const PreviewRequest& r)
{
    TextStyle style;
    style.font.pointSize = r.fontSize;
    style.foreground = SyntaxPalette::proseColor(r.scheme, r.palette.proseIntensity).withAlpha(0);
    return styledPreviewText(StyledText(contentWithoutCodeFences(r.content, true), style));
}

void startBackgroundRender(const PreviewRequest& r, std::shared_ptr<int> generation, int expected,
                           CacheWrites writes, std::function<void(const StyledText&)> show)
{
    SharedHighlighter::shared()
        .highlightedText(StaticBlock::cardText(r.content), r.scheme, r.fontSize,
                         r.palette.proseIntensity)
        .then(QCoreApplication::instance(),
              [r, generation, expected, writes, show](std::optional<StyledText> base) {
                  if (!base || *generation != expected)
                      return;
                  const QString hk = highlightCacheKey(r.content, r.scheme, r.fontSize);
                  const QString rk = renderCacheKey(r.content, r.scheme, r.palette, r.fontSize);
                  const StyledText rendered = renderBase(*base, r.palette, r.scheme);
                  if (writes == CacheWrites::HighlightDiskAndRender) {
                      storeHighlight(hk, *base);
                      DisplayCache::storePreview(r.content, r.scheme, *base, r.fontSize);
                      storeRender(rk, rendered);
                  } else {
                      storeHighlightAndRender(hk, *base, rk, rendered);
                  }
                  show(rendered);
              });
}

} // namespace SnippetHighlightedPreview
