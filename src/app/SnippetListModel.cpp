// Turning library changes into the shown list's row changes.
#include "app/SnippetListModel.h"

#include "library/LibraryStore.h"
#include "library/LibraryTree.h"

#include <algorithm>

namespace {

// The shown list without its snippets: its title and what else the pane shows.
bool sameListFields(const Prompt& a, const Prompt& b)
{
    return a.id == b.id && a.title == b.title && a.createdAt == b.createdAt;
}

// More rows than this coming at once (a restore from the Bin) reset the
// model: a reset costs what showing the list costs, where each row inserted
// on its own moves every row after it along, here and in the view.
constexpr qsizetype mostRowsInserted = 64;

} // namespace

SnippetListModel::SnippetListModel(LibraryStore& store, QObject* parent)
    : QAbstractListModel(parent), store_(store)
{
    connect(&store_, &LibraryStore::changed, this, &SnippetListModel::libraryChanged);
}

void SnippetListModel::showList(const std::optional<QUuid>& listID)
{
    if (listID == listID_)
        return;
    beginResetModel();
    listID_ = listID;
    const Prompt* list = listID ? LibraryTree::findList(store_.value(), *listID) : nullptr;
    page_ = list ? std::optional<Prompt>(*list) : std::nullopt;
    revisions_.clear();
    indexRows();
    endResetModel();
    emit pageChanged();
    emit rowsSettled();
}

int SnippetListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !page_ ? 0 : int(page_->snippets.size());
}

QVariant SnippetListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !page_ || index.row() >= page_->snippets.size())
        return {};
    const Snippet& snippet = page_->snippets[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return snippet.content.toString();
    case idRole:
        return QVariant::fromValue(snippet.id);
    case revisionRole:
        return QVariant::fromValue(revisionOf(snippet.id));
    default:
        return {};
    }
}

void SnippetListModel::indexRows()
{
    rows_.clear();
    if (!page_)
        return;
    rows_.reserve(size_t(page_->snippets.size()));
    for (int row = 0; row < page_->snippets.size(); ++row)
        rows_.insert_or_assign(page_->snippets[row].id, row);
}

void SnippetListModel::bump(const QUuid& snippetID)
{
    revisions_.insert_or_assign(snippetID, ++lastRevision_);
}

void SnippetListModel::libraryChanged(const LibraryChange& change)
{
    if (!listID_)
        return;
    if (change.movesSnippetsOf(*listID_)) {
        followList(change);
        emit rowsSettled();
        return;
    }
    // Edits of snippets where they are: one row each.
    QList<int> edited;
    for (const QUuid& id : change.snippets) {
        if (const int row = rowOf(id); row >= 0)
            edited.append(row);
    }
    if (edited.isEmpty())
        return;
    if (const Prompt* list = LibraryTree::findList(store_.value(), *listID_))
        page_->snippets = list->snippets;
    for (const int row : std::as_const(edited)) {
        bump(page_->snippets[row].id);
        emit dataChanged(index(row), index(row));
    }
    emit rowsSettled();
}

void SnippetListModel::followList(const LibraryChange& change)
{
    const Prompt* list = LibraryTree::findList(store_.value(), *listID_);
    if (!list) {
        if (!page_)
            return;
        if (!page_->snippets.isEmpty()) {
            beginRemoveRows({}, 0, int(page_->snippets.size()) - 1);
            page_->snippets.clear();
            rows_.clear();
            endRemoveRows();
        }
        page_.reset();
        emit pageChanged();
        return;
    }
    if (!page_) {
        beginResetModel();
        page_ = *list;
        indexRows();
        endResetModel();
        emit pageChanged();
        return;
    }
    const bool fieldsChanged = !sameListFields(*page_, *list);
    QList<Snippet>& shown = page_->snippets;
    const QList<Snippet>& stored = list->snippets;
    IdentifierSet storedIDs;
    storedIDs.reserve(size_t(stored.size()));
    for (const Snippet& snippet : stored)
        storedIDs.insert(snippet.id);
    const bool compareAll = change.kind == LibraryChange::Kind::replaced;
    const IdentifierSet named(change.snippets.cbegin(), change.snippets.cend());
    // Whether the row's snippet may differ from the one shown.
    const auto mayDiffer = [&](const QUuid& id) { return compareAll || named.contains(id); };

    const auto isNew = [&](const Snippet& snippet) { return rowOf(snippet.id) < 0; };
    if (std::count_if(stored.cbegin(), stored.cend(), isNew) > mostRowsInserted) {
        beginResetModel();
        for (const Snippet& snippet : stored) {
            // A new row, or one whose snippet changed, is read anew.
            const qsizetype at = rowOf(snippet.id);
            if (at < 0 || (mayDiffer(snippet.id) && !(shown[at] == snippet)))
                bump(snippet.id);
        }
        page_ = *list;
        indexRows();
        endResetModel();
        if (fieldsChanged)
            emit pageChanged();
        return;
    }

    // Rows that went, from the bottom up.
    for (int row = int(shown.size()) - 1; row >= 0; --row) {
        if (storedIDs.contains(shown[row].id))
            continue;
        beginRemoveRows({}, row, row);
        shown.removeAt(row);
        endRemoveRows();
    }
    indexRows();
    // Then each place in stored order: the row already there, one moved up
    // from further down, or a new one.
    for (int row = 0; row < stored.size(); ++row) {
        const QUuid& id = stored[row].id;
        if (row < shown.size() && shown[row].id == id)
            continue;
        const int from = rowOf(id);
        if (from > row) {
            beginMoveRows({}, from, from, {}, row);
            shown.move(from, row);
            endMoveRows();
        } else {
            // Whoever follows the rows reads the new row's revision as it comes.
            bump(id);
            beginInsertRows({}, row, row);
            shown.insert(row, stored[row]);
            endInsertRows();
        }
        indexRows();
    }
    // The rows now stand as stored; the ones whose snippet may differ say so.
    for (int row = 0; row < stored.size(); ++row) {
        if (!mayDiffer(stored[row].id) || shown[row] == stored[row])
            continue;
        shown[row] = stored[row];
        bump(stored[row].id);
        emit dataChanged(index(row), index(row));
    }
    page_ = *list;
    if (fieldsChanged)
        emit pageChanged();
}
