// The rows of the snippet list as its screen lays them out: one per snippet
// in list order, each with a height (measured once its card was made,
// estimated before) kept for the snippet's text revision and expansion, and
// the top of each row in the scrolled content. No widgets; the estimate is
// worked out from font metrics the screen measures.
#pragma once

#include "library/IdentifierHash.h"
#include "library/Snippet.h"

#include <QList>
#include <QUuid>

#include <functional>
#include <vector>

class SnippetListRows {
public:
    struct Row {
        QUuid id;
        int height = 0;
        bool measured = false;
        quint64 revision = 0;
        bool expanded = false;
    };

    // What an estimate of a card's height is worked out from.
    struct EstimateMetrics {
        double subtitleLine;
        double previewLine;
        double charWidth;
        int cardWidth;
    };
    // A card's height before it has been measured.
    static int estimatedHeight(const Snippet& snippet, bool expanded,
                               const EstimateMetrics& metrics);

    // The rows of `snippets` in order. A snippet that keeps its revision and
    // expansion keeps its height; the others are estimated. True when rows
    // came, went or moved.
    bool setRows(const QList<Snippet>& snippets,
                 const std::function<quint64(const QUuid&)>& revisionOf,
                 const std::function<bool(const QUuid&)>& isExpanded,
                 const EstimateMetrics& metrics);

    // Rows that came, went or moved, one change of the list at a time; the
    // other rows keep their heights. Tops are placed again by placeRows.
    void insertRows(int at, std::vector<Row> rows);
    void removeRows(int first, int last);
    // Rows `first` to `last` go in front of the row that stood at `before`
    // (after all of them: `count()`).
    void moveRows(int first, int last, int before);

    int count() const { return int(rows_.size()); }
    bool isEmpty() const { return rows_.empty(); }
    Row& operator[](int index) { return rows_[size_t(index)]; }
    const Row& operator[](int index) const { return rows_[size_t(index)]; }
    // -1 for a snippet without a row.
    int indexOf(const QUuid& id) const { return valueAt(index_, id, -1); }

    // Places the rows one below the other from `firstTop`, `gap` apart.
    void placeRows(int firstTop, int gap);
    int top(int index) const { return tops_[size_t(index)]; }
    // Where the last row ends; 0 without rows.
    int bottom() const;
    // The last row that starts at or above `y` (the first, above them all).
    int rowAt(int y) const;
    // Heights measured at another width are only a guess now.
    void forgetMeasurements();

private:
    // The index of every row from `from` on.
    void indexFrom(int from);

    std::vector<Row> rows_;
    std::vector<int> tops_;
    IdentifierMap<int> index_;
};
