// The snippets of the list the detail pane shows, as rows of a list model that
// follows the library's changes: a snippet edited is one row's dataChanged, a
// snippet created, deleted or dragged is a row inserted, removed or moved. Only
// a change that names the shown list (or replaces the whole library) looks at
// the list again, and then only at that list. Each row carries a text
// revision that grows with every edit of its snippet, so views can key what
// they measured by it instead of keeping the texts to compare.
#pragma once

#include "library/IdentifierHash.h"
#include "library/LibraryChange.h"
#include "library/Prompt.h"

#include <QAbstractListModel>
#include <QUuid>

#include <optional>

class LibraryStore;

class SnippetListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { idRole = Qt::UserRole + 1, revisionRole };

    explicit SnippetListModel(LibraryStore& store, QObject* parent = nullptr);

    // Shows the list with the id (none: no list); a different list resets
    // the rows.
    void showList(const std::optional<QUuid>& listID);
    // The shown list as the library holds it now; none when no list is
    // chosen or it is gone.
    const std::optional<Prompt>& page() const { return page_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const Snippet& snippetAt(int row) const { return page_->snippets[row]; }
    // -1 when the snippet is not shown.
    int rowOf(const QUuid& snippetID) const { return valueAt(rows_, snippetID, -1); }
    // Grows with every edit of the snippet while it is shown.
    quint64 revisionOf(const QUuid& snippetID) const { return valueAt(revisions_, snippetID); }

signals:
    // The shown list came, went, or took another title; its rows are
    // announced by the model's own signals.
    void pageChanged();
    // After the row signals of one change of the library or of the shown
    // list: the rows stand as they will until the next.
    void rowsSettled();

private:
    void libraryChanged(const LibraryChange& change);
    // Brings the rows in line with the list's snippets as stored now.
    void followList(const LibraryChange& change);
    void indexRows();
    void bump(const QUuid& snippetID);

    LibraryStore& store_;
    std::optional<QUuid> listID_;
    std::optional<Prompt> page_;
    IdentifierMap<int> rows_;
    IdentifierMap<quint64> revisions_;
    quint64 lastRevision_ = 0;
};
