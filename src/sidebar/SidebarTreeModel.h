// The rows the tree shows, as the sidebar filters and orders the library:
// folders (with their visible children) and lists, each row carrying the
// SidebarSelection that names it. An item model over its own small tree of
// rows: an update compares the rows it shows with the rows wanted now, level
// by level, and says what differs as rows removed, moved, inserted and
// changed, so the view keeps its open folders, selection and rename field
// across it. Snippets are not rows: the sidebar updates only for changes of
// the outline, the search or the order.
#pragma once

#include "sidebar/SidebarDisplay.h"

#include <QAbstractItemModel>
#include <QDateTime>

#include <memory>
#include <vector>

class SidebarIcons;

class SidebarTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    static constexpr int kindRole = Qt::UserRole + 1;
    static constexpr int idRole = Qt::UserRole + 2;
    // When the folder or list was made: an order key of the rows.
    static constexpr int createdRole = Qt::UserRole + 3;

    // Rows are decorated with `icons`.
    explicit SidebarTreeModel(SidebarIcons& icons, QObject* parent = nullptr);
    ~SidebarTreeModel() override;

    // Brings the rows in line with the folders and lists `library` shows
    // under `state`; true when any row came, went, moved or changed.
    bool update(const AppData& library, const SidebarDisplay::DisplayState& state);

    static std::optional<SidebarSelection> selectionAt(const QModelIndex& index);
    QModelIndex indexOf(const SidebarSelection& item) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override;

private:
    struct Row;
    // A row as the library and the display state want it, with its children.
    struct Wanted;

    QList<Wanted> wantedChildren(const SidebarDisplay::FolderList& folders,
                                 const SidebarDisplay::PromptList& prompts,
                                 const SidebarDisplay::DisplayState& state) const;
    bool reconcile(Row& parent, const QModelIndex& parentIndex, const QList<Wanted>& wanted);
    std::unique_ptr<Row> makeRow(const Wanted& wanted, Row* parent) const;
    Row* rowAt(const QModelIndex& index) const;
    QModelIndex indexOfRow(const Row* row) const;

    SidebarIcons& icons_;
    std::unique_ptr<Row> root_;
};
