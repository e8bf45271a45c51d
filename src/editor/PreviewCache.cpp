// Keys, storage and the palette step of the preview caches.
#include "editor/PreviewCache.h"

#include <QHashFunctions>

#include <cmath>

namespace SnippetHighlightedPreview {

namespace {

size_t seed()
{
    // The static keeps one seed for the whole run, so a key worked out later still finds an entry
    // stored earlier.
    static const size_t value = QHashSeed::globalSeed() ^ size_t(0x9e3779b97f4a7c15ull);
    return value;
}

size_t hashSize(double fontSize)
{
    // Both zeros compare equal, so -0.0 becomes 0.0 here and the two share one hash.
    return qHash(fontSize == 0 ? 0.0 : fontSize, 0);
}

QString decimal(size_t hash)
{
    // The cast prints hashes from the upper half of a 64-bit range as negative numbers: one with
    // all bits set gives "-1".
    return QString::number(qint64(hash));
}

QString plainSuffix(bool codeColoured)
{
    return codeColoured ? QString() : QStringLiteral(":plain");
}

} // namespace

QString highlightCacheKey(const QString& content, ColorScheme scheme, double fontSize,
                          bool codeColoured)
{
    // The palette has no part in this key, so a change of its strengths misses in the render cache
    // alone and the coloured base can be reused.
    const size_t h =
        qHashMulti(seed(), content, scheme == ColorScheme::Dark, hashSize(fontSize), 3);
    return QStringLiteral("hlbase:") + decimal(h) + plainSuffix(codeColoured);
}

QString renderCacheKey(const QString& content, ColorScheme scheme, const SyntaxPalette& palette,
                       double fontSize, bool codeColoured)
{
    // Strengths that round alike share a key: 0.5 and 0.50004 both give 5000.
    auto scaled = [](double v) { return qint64(std::llround(v * 10000)); };
    const size_t h = qHashMulti(seed(), content, scheme == ColorScheme::Dark,
                                scaled(palette.intensity), scaled(palette.defaultTextIntensity),
                                scaled(palette.proseIntensity), hashSize(fontSize), 3);
    return decimal(h) + plainSuffix(codeColoured);
}

StyledText renderBase(const StyledText& highlighted, const SyntaxPalette& palette,
                      ColorScheme scheme)
{
    StyledText m = highlighted;
    if (m.isEmpty())
        return m;
    const DisplayColor prose = SyntaxPalette::proseColor(scheme, palette.proseIntensity);
    // Runs not marked as prose keep their colours here, for the palette step below to work on.
    m.modify({0, m.length()}, [&](TextStyle& style) {
        if (style.isProse)
            style.foreground = prose;
    });
    palette.apply(m, scheme);
    return m;
}

} // namespace SnippetHighlightedPreview

std::optional<StyledText> PreviewCache::cachedHighlight(const QString& key)
{
    QMutexLocker locker(&lock_);
    // The cache owns the object and a later insert may delete it, so it is copied while the lock
    // is still held.
    if (const StyledText* text = highlight_.object(key))
        return *text;
    return std::nullopt;
}

bool PreviewCache::hasHighlight(const QString& key)
{
    QMutexLocker locker(&lock_);
    // Unlike object(), contains() does not mark the entry as recently used, so asking does not
    // delay its eviction.
    return highlight_.contains(key);
}

void PreviewCache::storeHighlight(const QString& key, const StyledText& text)
{
    QMutexLocker locker(&lock_);
    // The cache takes ownership of the copy. An entry has the default cost of 1, so the limit
    // counts entries, and the least recently used ones go first.
    highlight_.insert(key, new StyledText(text));
}

std::optional<StyledText> PreviewCache::cachedRender(const QString& key)
{
    QMutexLocker locker(&lock_);
    if (const StyledText* text = render_.object(key))
        return *text;
    return std::nullopt;
}

void PreviewCache::storeRender(const QString& key, const StyledText& text)
{
    QMutexLocker locker(&lock_);
    render_.insert(key, new StyledText(text));
}

void PreviewCache::storeHighlightAndRender(const QString& highlightKey,
                                           const StyledText& highlighted, const QString& renderKey,
                                           const StyledText& rendered)
{
    QMutexLocker locker(&lock_);
    highlight_.insert(highlightKey, new StyledText(highlighted));
    render_.insert(renderKey, new StyledText(rendered));
}

void PreviewCache::clear()
{
    QMutexLocker locker(&lock_);
    highlight_.clear();
    render_.clear();
}
