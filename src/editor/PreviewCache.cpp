// Keys, storage and the palette step of the preview caches.
#include "editor/PreviewCache.h"

#include <QCache>
#include <QHashFunctions>
#include <QMutex>

#include <cmath>

namespace SnippetHighlightedPreview {

namespace {

struct Caches {
    QMutex lock;
    QCache<QString, StyledText> highlight{previewCacheLimit};
    QCache<QString, StyledText> render{previewCacheLimit};
};

Caches& caches()
{
    static Caches instance;
    return instance;
}

size_t seed()
{
    static const size_t value = QHashSeed::globalSeed() ^ size_t(0x9e3779b97f4a7c15ull);
    return value;
}

size_t hashSize(double fontSize)
{
    return qHash(fontSize == 0 ? 0.0 : fontSize, 0);
}

QString decimal(size_t hash)
{
    return QString::number(qint64(hash));
}

} // namespace

QString highlightCacheKey(const QString& content, ColorScheme scheme, double fontSize)
{
    const size_t h =
        qHashMulti(seed(), content, scheme == ColorScheme::Dark, hashSize(fontSize), 3);
    return QStringLiteral("hlbase:") + decimal(h);
}

QString renderCacheKey(const QString& content, ColorScheme scheme, const SyntaxPalette& palette,
                       double fontSize)
{
    auto scaled = [](double v) { return qint64(std::llround(v * 10000)); };
    const size_t h = qHashMulti(seed(), content, scheme == ColorScheme::Dark,
                                scaled(palette.intensity), scaled(palette.defaultTextIntensity),
                                scaled(palette.proseIntensity), hashSize(fontSize), 3);
    return decimal(h);
}

std::optional<StyledText> cachedHighlight(const QString& key)
{
    QMutexLocker locker(&caches().lock);
    if (const StyledText* text = caches().highlight.object(key))
        return *text;
    return std::nullopt;
}

bool hasHighlight(const QString& key)
{
    QMutexLocker locker(&caches().lock);
    return caches().highlight.contains(key);
}

void storeHighlight(const QString& key, const StyledText& text)
{
    QMutexLocker locker(&caches().lock);
    caches().highlight.insert(key, new StyledText(text));
}

std::optional<StyledText> cachedRender(const QString& key)
{
    QMutexLocker locker(&caches().lock);
    if (const StyledText* text = caches().render.object(key))
        return *text;
    return std::nullopt;
}

void storeRender(const QString& key, const StyledText& text)
{
    QMutexLocker locker(&caches().lock);
    caches().render.insert(key, new StyledText(text));
}

void storeHighlightAndRender(const QString& highlightKey, const StyledText& highlighted,
                             const QString& renderKey, const StyledText& rendered)
{
    QMutexLocker locker(&caches().lock);
    caches().highlight.insert(highlightKey, new StyledText(highlighted));
    caches().render.insert(renderKey, new StyledText(rendered));
}

void clearPreviewCaches()
{
    QMutexLocker locker(&caches().lock);
    caches().highlight.clear();
    caches().render.clear();
}

StyledText renderBase(const StyledText& highlighted, const SyntaxPalette& palette,
                      ColorScheme scheme)
{
    StyledText m = highlighted;
    if (m.isEmpty())
        return m;
    const DisplayColor prose = SyntaxPalette::proseColor(scheme, palette.proseIntensity);
    m.modify({0, m.length()}, [&](TextStyle& style) {
        if (style.isProse)
            style.foreground = prose;
    });
    palette.apply(m, scheme);
    return m;
}

} // namespace SnippetHighlightedPreview
