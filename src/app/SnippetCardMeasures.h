// What the cards of one list measure again and again, kept by the list screen
// that owns the cards and gone with it: the wrapped line count of a long
// card's preview (a card scrolled away and back, or shown again, measures the
// same text at the same width again), and the size of each kind of toolbar
// (most cards share a few: Edit alone, Edit and one launch chip). Used on the
// screen's thread only.
#pragma once

#include <QCache>
#include <QHash>
#include <QHashFunctions>
#include <QSize>
#include <QString>

#include <functional>

class SnippetCardMeasures {
public:
    // CardContent::measureVisualLineCount, answered from the latest 512 questions.
    int visualLineCount(const QString& text, double width, double fontSize);
    // What `measure` gives for the toolbar described by `key`, asked once per key.
    QSize toolbarSize(const QString& key, const std::function<QSize()>& measure);

private:
    // A text is known by its length and two hashes of it, not held: the
    // key of a long card's text would keep a copy of megabytes for as long
    // as the list lives.
    struct LineKey {
        qsizetype length;
        size_t hash;
        size_t otherHash;
        double width;
        double fontSize;
        bool operator==(const LineKey&) const = default;
        friend size_t qHash(const LineKey& key, size_t seed = 0)
        {
            return qHashMulti(seed, key.hash, key.width, key.fontSize);
        }
    };
    static LineKey lineKey(const QString& text, double width, double fontSize);

    QCache<LineKey, int> lineCounts_{512};
    QHash<QString, QSize> toolbarSizes_;
};
