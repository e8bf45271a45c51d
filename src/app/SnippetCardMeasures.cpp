/*
 * Answers repeated measurements from two caches, measuring only when the key is not found.
 */
#include "app/SnippetCardMeasures.h"

#include "app/SnippetCardValues.h"

SnippetCardMeasures::LineKey SnippetCardMeasures::lineKey(const QString& text, double width,
                                                          double fontSize)
{
    // Two seeds give two separate hashes, so different texts are confused only when their length
    // and both hashes agree.
    return {text.size(), qHash(text, 0), qHash(text, size_t(0x9e3779b97f4a7c15ull)), width,
            fontSize};
}

int SnippetCardMeasures::visualLineCount(const QString& text, double width, double fontSize)
{
    LineKey key = lineKey(text, width, fontSize);
    if (const int* lines = lineCounts_.object(key))
        return *lines;
    const int lines = CardContent::measureVisualLineCount(text, width, fontSize);
    // The cache owns the new int and may delete it, so the local value is returned.
    lineCounts_.insert(std::move(key), new int(lines));
    return lines;
}

QSize SnippetCardMeasures::toolbarSize(const QString& key, const std::function<QSize()>& measure)
{
    if (const auto found = toolbarSizes_.constFind(key); found != toolbarSizes_.cend())
        return *found;
    return *toolbarSizes_.insert(key, measure());
}
