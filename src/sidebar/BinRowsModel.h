// The rows of the Bin popover, top to bottom, as a list model: trashed
// folders (with what they hold when open) and lists, a divider, the
// "Snippets" title and the trashed snippets, or "Bin is empty". A refresh
// compares the rows it shows with the rows wanted now and says what differs
// as rows removed, inserted or changed; a new selection redraws the rows it
// changed. What a row shows is worked out when the row is drawn, so a large
// Bin costs no more than the rows on screen.
#pragma once

#include "sidebar/SidebarDisplay.h"
#include "sidebar/SidebarLabels.h"
#include "sidebar/TrashSelection.h"

#include <QAbstractListModel>

#include <optional>
#include <vector>

class BinController;

class BinRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Kind { folder, prompt, snippet, divider, sectionTitle, empty };
    enum Role {
        kindRole = Qt::UserRole + 1,
        subtitleRole,
        depthRole,
        childRole,
        expandedRole,
        selectedRole,
        // Whether a selected row begins or ends a run of selected rows.
        topFreeRole,
        bottomFreeRole,
    };

    BinRowsModel(BinController& bin, SidebarLabels::PlainLine plainLine, QObject* parent = nullptr);
    ~BinRowsModel() override;

    // Brings the rows in line with the Bin, its order and its open folders.
    void refresh();
    // Redraws the rows of entries that came into the selection or left it,
    // and their neighbours, whose corners follow the run.
    void selectionChanged(const TrashSelectionSet& changed);

    Kind kindAt(int row) const;
    // The entry a row stands for; none for the divider and the titles.
    std::optional<TrashSelection> entryAt(int row) const;
    bool isChildAt(int row) const;
    // The row of a top-level entry or of one inside an open trashed folder.
    std::optional<int> rowOf(const TrashSelection& entry) const;
    // How many rows of a kind there are, and of snippets with a subtitle:
    // enough to know the height of all the rows without measuring each.
    int count(Kind kind) const;
    int snippetsWithSubtitle() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Row;

    std::vector<Row> wantedRows() const;
    void reindex();
    SidebarDisplay::SelectionRun selectionRun(int row) const;
    QString title(const Row& row) const;

    BinController& bin_;
    SidebarLabels::PlainLine plainLine_;
    std::vector<Row> rows_;
    QHash<TrashSelection, int> rowOfEntry_;
    // For each row, its place among the top-level entries (-1 for others),
    // and the rows of those entries in order: neighbours in a run of
    // selected rows are neighbours among the top-level entries.
    std::vector<int> topPlace_;
    std::vector<int> topRows_;
    int counts_[6] = {};
    int snippetsWithSubtitle_ = 0;
};
