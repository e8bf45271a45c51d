/*
 * Keeps the heights and tops of a vertical list, so that cards can be placed before they are
 * built. A row begins with a height guessed from its text, which the caller may overwrite with a
 * measured one. The rows, an id-to-index map and the tops work together: the methods that add,
 * drop or move rows keep the map in step but leave the tops stale, so placeRows must run before
 * top, bottom or rowAt is asked.
 */
#include "app/SnippetListRows.h"

#include "app/SnippetCard.h"
#include "app/SnippetCardButtonStyle.h"
#include "app/SnippetCardValues.h"

#include <algorithm>
#include <cmath>

namespace {

// How much taller a card with a bottom control is than one without.
constexpr int bottomControlStrip = 22;

} // namespace

int SnippetListRows::estimatedHeight(const Snippet& snippet, bool expanded,
                                     const EstimateMetrics& metrics)
{
    // The card's own lengths: shadow, surface padding and the button's padding.
    const QMargins pad = SnippetCardButtonStyle::padding;
    int height = 2 * SnippetCard::shadowMargin + 1 + pad.top() + pad.bottom() + 2 * 4;
    if (!snippet.description.trimmed().isEmpty())
        height += int(std::ceil(metrics.subtitleLine)) + 6;
    if (snippet.content.isEmpty())
        return height;
    // At least one character per line keeps the division below sound on a card narrower than 40. A
    // width of 440 with characters 8 wide gives 50 per line.
    const double perLine = std::max(1.0, (metrics.cardWidth - 40) / metrics.charWidth);
    int lines = 0;
    int nonEmptyLines = 0;
    int shownLines = 0;
    // Read in the form the text is held in: a list estimates every snippet.
    snippet.content.visit([&](auto text) {
        qsizetype length = 0;
        bool shown = false;
        const auto endLine = [&] {
            ++lines;
            nonEmptyLines += shown ? 1 : 0;
            // At 50 per line, 120 characters take ceil(2.4) = 3 lines.
            if (shown)
                shownLines += std::max(1, int(std::ceil(double(length) / perLine)));
            length = 0;
            shown = false;
        };
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c == u'\n') {
                endLine();
                continue;
            }
            ++length;
            shown = shown || !c.isSpace();
        }
        // The last line has no line break to end it, so it is closed here.
        endLine();
    });
    // The card's caps on wrapped lines (SnippetCardValues), and the strip
    // of its bottom control below the text.
    const int blankLines = lines - nonEmptyLines;
    const bool overflows = shownLines > SnippetCardValues::cappedMaxLines;
    // Blank lines count towards this cap but add nothing to previewLines.
    const bool readView = shownLines + blankLines > SnippetCardValues::expandedMaxLines;
    const bool capped = readView || (overflows && !expanded);
    const int previewLines =
        capped ? std::min(shownLines, SnippetCardValues::cappedMaxLines) : shownLines;
    if (overflows || expanded || readView)
        height += bottomControlStrip;
    return height + int(std::ceil(previewLines * metrics.previewLine));
}

bool SnippetListRows::setRows(const QList<Snippet>& snippets,
                              const std::function<quint64(const QUuid&)>& revisionOf,
                              const std::function<bool(const QUuid&)>& isExpanded,
                              const EstimateMetrics& metrics)
{
    std::vector<Row> rows;
    IdentifierMap<int> index;
    rows.reserve(size_t(snippets.size()));
    index.reserve(size_t(snippets.size()));
    bool orderChanged = false;
    for (const Snippet& s : snippets) {
        Row row{s.id, 0, false, revisionOf(s.id), isExpanded(s.id)};
        // indexOf still answers for the former rows, as both containers are replaced after the
        // loop.
        if (const int before = indexOf(s.id); before >= 0) {
            const Row& old = rows_[size_t(before)];
            if (old.revision == row.revision && old.expanded == row.expanded) {
                row.height = old.height;
                row.measured = old.measured;
            }
        }
        if (row.height == 0)
            row.height = estimatedHeight(s, row.expanded, metrics);
        // The size test comes first, so rows_ is not read past its end when the list grew.
        orderChanged = orderChanged || rows.size() >= rows_.size() || rows_[rows.size()].id != s.id;
        index.insert_or_assign(s.id, int(rows.size()));
        rows.push_back(std::move(row));
    }
    orderChanged = orderChanged || rows.size() != rows_.size();
    rows_ = std::move(rows);
    index_ = std::move(index);
    return orderChanged;
}

void SnippetListRows::insertRows(int at, std::vector<Row> rows)
{
    rows_.insert(rows_.begin() + at, std::make_move_iterator(rows.begin()),
                 std::make_move_iterator(rows.end()));
    indexFrom(at);
}

void SnippetListRows::removeRows(int first, int last)
{
    for (int i = first; i <= last; ++i) {
        // An entry goes only while it points at this row, so an id indexed at another place keeps
        // its entry.
        if (const auto it = index_.find(rows_[size_t(i)].id); it != index_.end() && it->second == i)
            index_.erase(it);
    }
    rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
    indexFrom(first);
}

void SnippetListRows::moveRows(int first, int last, int before)
{
    const auto begin = rows_.begin();
    // Moving up, row 3 before 1 turns A B C D into A D B C; moving down, row 0 before 3 gives B C
    // A D.
    if (before < first)
        std::rotate(begin + before, begin + first, begin + last + 1);
    else
        std::rotate(begin + first, begin + last + 1, begin + before);
    // Rows above the lower of the two places kept their index.
    indexFrom(std::min(first, before));
}

void SnippetListRows::indexFrom(int from)
{
    for (size_t i = size_t(from); i < rows_.size(); ++i)
        index_.insert_or_assign(rows_[i].id, int(i));
}

void SnippetListRows::placeRows(int firstTop, int gap)
{
    tops_.resize(rows_.size());
    int top = firstTop;
    for (size_t i = 0; i < rows_.size(); ++i) {
        tops_[i] = top;
        top += rows_[i].height + gap;
    }
}

int SnippetListRows::bottom() const
{
    return rows_.empty() || tops_.empty() ? 0 : tops_.back() + rows_.back().height;
}

int SnippetListRows::rowAt(int y) const
{
    // With tops 10, 110 and 210, a y of 150 finds 210 and steps back to row 1; a y of 5 is held at
    // row 0.
    const auto it = std::upper_bound(tops_.begin(), tops_.end(), y);
    return std::max(0, int(it - tops_.begin()) - 1);
}

void SnippetListRows::forgetMeasurements()
{
    for (Row& row : rows_)
        row.measured = false;
}
