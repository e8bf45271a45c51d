// The final copy text, and the process-wide memo of code-fence removal.
#include "template/StaticBlock.h"

#include "template/TripleQuoteSegment.h"

#include <QCache>
#include <QMutex>
#include <QMutexLocker>

namespace StaticBlock {
namespace {

struct PlainTextCache {
    QMutex lock;
    QCache<QString, QString> entries{128};
};

PlainTextCache& plainTextCache()
{
    static PlainTextCache cache;
    return cache;
}

// The key holds the whole text, so two texts can never share an entry.
QString cacheKey(const QString& text, bool forCard)
{
    return (forCard ? QStringLiteral("card:") : QStringLiteral("plain:")) + text;
}

} // namespace

QString cachedPlainText(const QString& text, bool forCard)
{
    PlainTextCache& cache = plainTextCache();
    const QString key = cacheKey(text, forCard);
    {
        QMutexLocker locker(&cache.lock);
        if (const QString* hit = cache.entries.object(key))
            return *hit;
    }
    const QString plain = contentWithoutCodeFences(text, forCard);
    QMutexLocker locker(&cache.lock);
    cache.entries.insert(key, new QString(plain));
    return plain;
}

ExpandedText resolvedCopyText(const QString& text, const ExpansionContext& context,
                              const std::optional<QHash<QString, QString>>& values)
{
    ExpandedText result;
    QStringList parts;
    for (const Segment& segment : segments(text, false)) {
        if (segment.isStatic) {
            if (!segment.text.isEmpty())
                parts.append(segment.text);
            continue;
        }
        const QString substituted =
            values ? substituteCustomValues(segment.text, *values) : segment.text;
        const ExpandedText expanded =
            SystemVariableExpander::expand(cachedPlainText(substituted, false), context);
        result.tokens += expanded.tokens;
        if (!expanded.text.isEmpty())
            parts.append(expanded.text);
    }
    result.text = parts.join(QLatin1Char('\n'));
    return result;
}

} // namespace StaticBlock
