// Turning library changes into the shown list's row changes.
#include "app/SnippetListModel.h"

#include "library/LibraryStore.h"
#include "library/LibraryTree.h"

namespace {

// The shown list without its snippets: its title and what else the pane shows.
bool sameListFields(const Prompt& a, const Prompt& b)
{
    return a.id == b.id && a.title == b.title && a.createdAt == b.createdAt;
}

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
    const bool compareAll = change.kind == LibraryChange::Kind::replaced;
    for (int row = 0; row < stored.size(); ++row) {
        const bool named = change.snippets.contains(stored[row].id);
        if (!(named || compareAll) || shown[row] == stored[row])
            continue;
        shown[row] = stored[row];
        bump(stored[row].id);
        emit dataChanged(index(row), index(row));
    }
    page_ = *list;
    if (fieldsChanged)
        emit pageChanged();
}
