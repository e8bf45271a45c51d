#include "template/PlainTextCache.h"

#include "template/TripleQuoteSegment.h"

#include <QMutexLocker>

namespace StaticBlock {
namespace {

// The key holds the whole text, so two texts can never share an entry.
QString cacheKey(const QString& text, bool forCard)
{
    return (forCard ? QStringLiteral("card:") : QStringLiteral("plain:")) + text;
}

} // namespace

QString PlainTextCache::cachedPlainText(const QString& text, bool forCard)
{
    const QString key = cacheKey(text, forCard);
    {
        QMutexLocker locker(&lock_);
        if (const QString* hit = entries_.object(key))
            return *hit;
    }
    const QString plain = contentWithoutCodeFences(text, forCard);
    QMutexLocker locker(&lock_);
    entries_.insert(key, new QString(plain));
    return plain;
}

} // namespace StaticBlock
