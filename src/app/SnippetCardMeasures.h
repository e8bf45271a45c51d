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
    struct LineKey {
        QString text;
        double width;
        double fontSize;
        bool operator==(const LineKey&) const = default;
        friend size_t qHash(const LineKey& key, size_t seed = 0)
        {
            return qHashMulti(seed, key.text, key.width, key.fontSize);
        }
    };

    QCache<LineKey, int> lineCounts_{512};
    QHash<QString, QSize> toolbarSizes_;
};
