// The Bin's rows and how a refresh turns into row signals.
#include "sidebar/BinRowsModel.h"

#include "sidebar/BinController.h"

#include <algorithm>
#include <functional>

// Builds the wanted rows afresh from the controller on every refresh and reports how they differ
// from the shown ones. wantedRows() flattens the trashed tree and the snippets into one list,
// refresh() picks the narrowest signals that lead from rows_ to that list, and reindex() then
// rebuilds the lookup tables. Those tables are positions into rows_, so they are valid only after
// reindex() has run, which comes after the row signals. The selection is not stored here: it is
// read from the controller each time, and selectionChanged() merely announces which rows to
// redraw.
struct BinRowsModel::Row {
    Kind kind = Kind::empty;
    TrashSelection entry;
    int depth = 0;
    bool isChild = false;
    bool expanded = false;
    // A folder's name or a list's title; a snippet's origin list.
    QString name;
    QString subtitle;
    // A snippet's title is made from these when the row is first drawn.
    QString description;
    CompactText content;
    // Filled by title(), which is const, hence mutable. An unset value means not made yet, which
    // differs from a title that came out empty.
    mutable std::optional<QString> title;

    bool isEntry() const
    {
        return kind == Kind::folder || kind == Kind::prompt || kind == Kind::snippet;
    }
    // The same row, perhaps showing something else.
    bool sameRow(const Row& other) const
    {
        // Depth is part of a row's identity, so an entry that moves to another level counts as one
        // row gone and another come. Rows that are no entries hold a default entry, which is not
        // compared.
        return kind == other.kind && isChild == other.isChild && depth == other.depth &&
               (!isEntry() || entry == other.entry);
    }
    bool sameLook(const Row& other) const
    {
        // The title is left out because it follows from the fields compared here, and one of the
        // two rows may not have made it yet.
        return expanded == other.expanded && name == other.name && subtitle == other.subtitle &&
               description == other.description && content == other.content;
    }
};

namespace {

// Index of a kind in the counts.
int slot(BinRowsModel::Kind kind)
{
    // The values run from 0 to 5 and index counts_, which has six places; a new kind needs a
    // longer array.
    return static_cast<int>(kind);
}

} // namespace

BinRowsModel::BinRowsModel(BinController& bin, SidebarLabels::PlainLine plainLine, QObject* parent)
    : QAbstractListModel(parent), bin_(bin), plainLine_(std::move(plainLine))
{
}

// Defined here because Row is incomplete in the header, and destroying the vector needs the whole
// type.
BinRowsModel::~BinRowsModel() = default;

std::vector<BinRowsModel::Row> BinRowsModel::wantedRows() const
{
    const AppData& data = bin_.library();
    const TreeOrder order = bin_.order();
    const QSet<QUuid> expanded = bin_.trashExpandedFolders();
    std::vector<Row> out;
    // The 2 is for the divider and the section title. Contents of open folders are not counted, so
    // the vector may still grow.
    out.reserve(data.trashedFolders.size() + data.trashedPrompts.size() +
                data.trashedSnippets.size() + 2);

    const auto addPrompt = [&](const Prompt& prompt, int depth) {
        Row row;
        row.kind = Kind::prompt;
        row.entry = TrashSelection::prompt(prompt.id);
        row.depth = depth;
        row.isChild = depth > 0;
        row.name = prompt.title;
        out.push_back(std::move(row));
    };
    // One level of the Bin's tree, folders and lists in the sidebar's order;
    // an open folder's level follows its row.
    std::function<void(const SidebarDisplay::FolderList&, const SidebarDisplay::PromptList&, int)>
        addLevel;
    // addFolder and addLevel call each other, so addLevel is declared first as a std::function and
    // assigned below, before the first call. An open folder at depth 0 gives its own row, then its
    // contents at depth 1.
    const auto addFolder = [&](const Folder& folder, int depth) {
        Row row;
        row.kind = Kind::folder;
        row.entry = TrashSelection::folder(folder.id);
        row.depth = depth;
        row.isChild = depth > 0;
        row.expanded = expanded.contains(folder.id);
        row.name = folder.name;
        out.push_back(std::move(row));
        // A closed folder ends the descent, so an open folder inside it gives no rows until its
        // parent opens too.
        if (expanded.contains(folder.id))
            addLevel(folder.subfolders, folder.prompts, depth + 1);
    };
    addLevel = [&](const SidebarDisplay::FolderList& folders,
                   const SidebarDisplay::PromptList& prompts, int depth) {
        const auto addFolders = [&] {
            for (const Folder& folder : SidebarDisplay::sortedFolders(folders, order))
                addFolder(folder, depth);
        };
        const auto addPrompts = [&] {
            for (const Prompt& prompt : SidebarDisplay::sortedPrompts(prompts, order))
                addPrompt(prompt, depth);
        };
        if (order.foldersFirst()) {
            addFolders();
            addPrompts();
        } else {
            addPrompts();
            addFolders();
        }
    };
    addLevel(data.trashedFolders, data.trashedPrompts, 0);
    if (!data.trashedSnippets.isEmpty()) {
        // The divider needs something above it. One closed folder and two snippets give five rows:
        // folder, divider, title, snippet, snippet; without the folder there are three.
        if (!data.trashedFolders.isEmpty() || !data.trashedPrompts.isEmpty())
            out.push_back(Row{Kind::divider});
        out.push_back(Row{Kind::sectionTitle});
        for (const TrashedSnippet& trashed : sortTrashedSnippets(data.trashedSnippets)) {
            Row row;
            row.kind = Kind::snippet;
            row.entry = TrashSelection::snippet(trashed.snippet.id);
            row.subtitle = trashed.originPromptTitle;
            row.description = trashed.snippet.description;
            row.content = trashed.snippet.content;
            out.push_back(std::move(row));
        }
    }
    if (!bin_.hasTrashedItems())
        out.push_back(Row{Kind::empty});
    return out;
}

// Tries the cases from narrow to wide: the same rows, rows only removed, rows only inserted, and
// otherwise a reset. Going from A B C to A C removes B, while going from A B to B A fits neither
// direction and resets the model.
void BinRowsModel::refresh()
{
    std::vector<Row> wanted = wantedRows();
    const size_t had = rows_.size();
    auto same = [&](size_t i, size_t j) { return rows_[i].sameRow(wanted[j]); };

    // The rows that stay keep their place in the view, and the titles made
    // for them; only those that came or went are announced.
    auto matchesIn = [&](bool removals) {
        size_t i = 0, j = 0;
        const size_t longer = removals ? had : wanted.size();
        const size_t shorter = removals ? wanted.size() : had;
        if (longer < shorter)
            return false;
        // i moves on every step and j only on a match, so the shorter list fits in order when j
        // reaches its end. For A B C D against A C, j becomes 1 at A, stays at B and becomes 2 at
        // C.
        while (i < longer && j < shorter) {
            if (removals ? same(i, j) : same(j, i))
                ++j;
            ++i;
        }
        return j == shorter;
    };
    // Equal looks mean that the title was made from the same text, so it can be carried over.
    // After a change the fresh row's title stays unset and is made again when asked for.
    auto keepLooks = [&](Row& kept, Row& fresh) {
        if (kept.sameLook(fresh))
            fresh.title = std::move(kept.title);
    };

    // With equal counts a match in order means that each row meets its own counterpart, so only
    // looks can differ.
    if (had == wanted.size() && matchesIn(true)) {
        int first = -1, last = -1;
        for (size_t i = 0; i < had; ++i) {
            if (!rows_[i].sameLook(wanted[i])) {
                first = first < 0 ? int(i) : first;
                last = int(i);
            }
            keepLooks(rows_[i], wanted[i]);
        }
        rows_ = std::move(wanted);
        // One range spans the first to the last changed row: changes in rows 2 and 7 announce 2 to
        // 7. The signal follows the assignment, so that views read the new rows.
        if (first >= 0)
            emit dataChanged(index(first), index(last));
    } else if (matchesIn(true)) {
        // Rows went: from the bottom up, each run of them at once.
        std::vector<bool> kept(had, false);
        size_t j = 0;
        for (size_t i = 0; i < had && j < wanted.size(); ++i) {
            if (same(i, j)) {
                kept[i] = true;
                keepLooks(rows_[i], wanted[j]);
                ++j;
            }
        }
        // Working upwards leaves the indexes of the rows still to be checked untouched. If only
        // rows 0 and 3 of five are kept, row 4 goes first and then rows 1 to 2 together.
        for (size_t end = had; end > 0;) {
            if (kept[end - 1]) {
                --end;
                continue;
            }
            size_t begin = end - 1;
            while (begin > 0 && !kept[begin - 1])
                --begin;
            // end is one past the run, while Qt expects the last row itself, hence the minus one.
            beginRemoveRows({}, int(begin), int(end) - 1);
            rows_.erase(rows_.begin() + qsizetype(begin), rows_.begin() + qsizetype(end));
            kept.erase(kept.begin() + qsizetype(begin), kept.begin() + qsizetype(end));
            endRemoveRows();
            end = begin;
        }
        int first = -1, last = -1;
        // What is left now pairs with the wanted rows index by index. Closing a folder comes this
        // way: its contents leave, and its own row changes its expanded flag.
        for (size_t i = 0; i < rows_.size(); ++i) {
            if (!rows_[i].sameLook(wanted[i])) {
                first = first < 0 ? int(i) : first;
                last = int(i);
            }
        }
        rows_ = std::move(wanted);
        if (first >= 0)
            emit dataChanged(index(first), index(last));
    } else if (matchesIn(false)) {
        // Rows came: each run of them at once, from the top down.
        int first = -1, last = -1;
        size_t i = 0;
        // At the top of the loop the rows before i already equal the wanted rows before j. For A C
        // becoming A B C, A matches, B is inserted at row 1, and C then matches at row 2.
        for (size_t j = 0; j < wanted.size();) {
            if (i < rows_.size() && rows_[i].sameRow(wanted[j])) {
                if (!rows_[i].sameLook(wanted[j])) {
                    // Later insertions happen below this row, so the index noted here stays right
                    // until the signal is sent.
                    first = first < 0 ? int(i) : first;
                    last = int(i);
                }
                keepLooks(rows_[i], wanted[j]);
                rows_[i] = std::move(wanted[j]);
                ++i;
                ++j;
                continue;
            }
            size_t end = j;
            // The run ends where the next shown row turns up among the wanted ones, or at the end
            // of the list when no shown rows are left.
            while (end < wanted.size() && (i >= rows_.size() || !rows_[i].sameRow(wanted[end])))
                ++end;
            beginInsertRows({}, int(i), int(i + (end - j)) - 1);
            rows_.insert(rows_.begin() + qsizetype(i),
                         std::make_move_iterator(wanted.begin() + qsizetype(j)),
                         std::make_move_iterator(wanted.begin() + qsizetype(end)));
            endInsertRows();
            i += end - j;
            j = end;
        }
        if (first >= 0)
            emit dataChanged(index(first), index(last));
    } else {
        beginResetModel();
        rows_ = std::move(wanted);
        endResetModel();
    }
    // Has to come after the last change to rows_, in every branch. Handlers of the signals above
    // still get the earlier answers from rowOf() and count().
    reindex();
}

void BinRowsModel::reindex()
{
    rowOfEntry_.clear();
    rowOfEntry_.reserve(qsizetype(rows_.size()));
    topPlace_.assign(rows_.size(), -1);
    topRows_.clear();
    std::fill(std::begin(counts_), std::end(counts_), 0);
    snippetsWithSubtitle_ = 0;
    for (size_t i = 0; i < rows_.size(); ++i) {
        const Row& row = rows_[i];
        ++counts_[slot(row.kind)];
        if (row.kind == Kind::snippet && !row.subtitle.isEmpty())
            ++snippetsWithSubtitle_;
        if (!row.isEntry())
            continue;
        rowOfEntry_.insert(row.entry, int(i));
        // Contents of a folder can be looked up but get no place. Rows folder, child, list give
        // topPlace_ 0, -1, 1 and topRows_ 0, 2.
        if (!row.isChild) {
            topPlace_[i] = int(topRows_.size());
            topRows_.push_back(int(i));
        }
    }
}

void BinRowsModel::selectionChanged(const TrashSelectionSet& changed)
{
    int first = -1, last = -1;
    auto touch = [&](int row) {
        first = first < 0 ? row : std::min(first, row);
        last = std::max(last, row);
    };
    // Entries without a row, such as those inside a closed folder, are skipped. Neighbours are
    // found by place and not by row: with topRows_ 0 and 2, a change in row 2 also touches row 0,
    // and rows 0 to 2 are announced.
    for (const TrashSelection& entry : changed) {
        const auto found = rowOfEntry_.constFind(entry);
        if (found == rowOfEntry_.constEnd())
            continue;
        const int row = *found;
        touch(row);
        if (const int place = topPlace_[size_t(row)]; place >= 0) {
            if (place > 0)
                touch(topRows_[size_t(place - 1)]);
            if (size_t(place + 1) < topRows_.size())
                touch(topRows_[size_t(place + 1)]);
        }
    }
    if (first >= 0)
        emit dataChanged(index(first), index(last), {selectedRole, topFreeRole, bottomFreeRole});
}

SidebarDisplay::SelectionRun BinRowsModel::selectionRun(int row) const
{
    // Asked for while rows come and go too, before the places are counted again.
    const int place = size_t(row) < topPlace_.size() ? topPlace_[size_t(row)] : -1;
    const TrashSelectionSet selection = bin_.trashMultiSelection();
    if (place < 0 || !selection.contains(rows_[size_t(row)].entry))
        return {};
    // A place beyond either end counts as not selected, so the first and last entries have a free
    // outer side. With places 1 and 2 of four selected, place 1 is free only at the top and place
    // 2 only at the bottom.
    auto selected = [&](int p) {
        return p >= 0 && size_t(p) < topRows_.size() &&
               size_t(topRows_[size_t(p)]) < rows_.size() &&
               selection.contains(rows_[size_t(topRows_[size_t(p)])].entry);
    };
    return {!selected(place - 1), !selected(place + 1)};
}

QString BinRowsModel::title(const Row& row) const
{
    if (row.kind != Kind::snippet)
        return row.name;
    // The content is expanded to a full string only here, once for each row, and the result is
    // kept.
    if (!row.title)
        row.title =
            SidebarLabels::trashedSnippetTitle(row.description, row.content.toString(), plainLine_);
    return *row.title;
}

BinRowsModel::Kind BinRowsModel::kindAt(int row) const
{
    // at() throws for a row out of range; a negative row turns into a huge index and throws as
    // well.
    return rows_.at(size_t(row)).kind;
}

std::optional<TrashSelection> BinRowsModel::entryAt(int row) const
{
    const Row& r = rows_.at(size_t(row));
    return r.isEntry() ? std::optional(r.entry) : std::nullopt;
}

bool BinRowsModel::isChildAt(int row) const
{
    return rows_.at(size_t(row)).isChild;
}

std::optional<int> BinRowsModel::rowOf(const TrashSelection& entry) const
{
    const auto found = rowOfEntry_.constFind(entry);
    return found == rowOfEntry_.constEnd() ? std::nullopt : std::optional(*found);
}

int BinRowsModel::count(Kind kind) const
{
    return counts_[slot(kind)];
}

int BinRowsModel::snippetsWithSubtitle() const
{
    return snippetsWithSubtitle_;
}

int BinRowsModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row of this flat list, and rows have no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant BinRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= rows_.size())
        return {};
    const Row& row = rows_[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        switch (row.kind) {
        case Kind::sectionTitle:
            return tr("Snippets");
        case Kind::empty:
            return tr("Bin is empty");
        case Kind::divider:
            return QString();
        default:
            return title(row);
        }
    case kindRole:
        return static_cast<int>(row.kind);
    case subtitleRole:
        return row.subtitle;
    case depthRole:
        return row.depth;
    case childRole:
        return row.isChild;
    case expandedRole:
        return row.expanded;
    case selectedRole:
        // Contents of a trashed folder never show as selected, even if the selection holds them.
        return row.isEntry() && !row.isChild && bin_.trashMultiSelection().contains(row.entry);
    case topFreeRole:
        return selectionRun(index.row()).topFree;
    case bottomFreeRole:
        return selectionRun(index.row()).bottomFree;
    default:
        return {};
    }
}

Qt::ItemFlags BinRowsModel::flags(const QModelIndex& index) const
{
    // Rows are not selectable for the view itself, since the selection belongs to the controller.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}
