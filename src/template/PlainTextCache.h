// The memo of code-fence removal on the copy road: fence removal runs on
// every live segment of every copy, so its result is kept for the latest 128
// (text, variant) pairs. The composition root makes one for the run and hands
// it to every delivery; any thread may use it.
#pragma once

#include <QCache>
#include <QMutex>
#include <QString>

namespace StaticBlock {

class PlainTextCache {
public:
    PlainTextCache() = default;
    PlainTextCache(const PlainTextCache&) = delete;
    PlainTextCache& operator=(const PlainTextCache&) = delete;

    // contentWithoutCodeFences of the same arguments, memoised.
    QString cachedPlainText(const QString& text, bool forCard);

private:
    QMutex lock_;
    QCache<QString, QString> entries_{128};
};

} // namespace StaticBlock
