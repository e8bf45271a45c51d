// The tree of folders and lists. It shows the controller's rows, selection
// and expansion, and forwards clicks, keys, drags, drops and menus to it:
// selection changes as whole sets, Return to start a rename, a plain double
// click on a folder to open or close it, row drags as the sidebar drag text,
// drops of that text (on folders and the background) and of snippet cards
// (on lists), and the rows' and the background's context menus.
#pragma once

#include "sidebar/SidebarController.h"
#include "sidebar/SidebarSelection.h"

#include <QTreeView>

class SidebarIcons;
class SidebarTreeModel;
class QMenu;

class SidebarTreeView : public QTreeView {
    Q_OBJECT
public:
    SidebarTreeView(SidebarController& controller, SidebarIcons& icons, QWidget* parent = nullptr);

    SidebarTreeModel* treeModel() const { return model_; }
    // The rows, selection, expansion and rename field as the controller has
    // them; only `parts` may differ from what the view shows.
    void syncFromController(SidebarController::Parts parts = SidebarController::allParts);

    // The menus, built for the row at an index or the background; shown by
    // the context-menu event, exposed for tests.
    QMenu* rowMenu(const SidebarSelection& row, QWidget* parent);
    QMenu* backgroundMenu(QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void scheduleSync(SidebarController::Parts parts);
    void pushSelection();
    void pushExpansion(const QModelIndex& index, bool expanded);
    void syncExpansion(const QModelIndex& parent);
    void syncSelection();
    void syncEditor();
    // What a drag over a position may do: the row it targets (a folder taking
    // tree text, a list taking a snippet card), or the background.
    enum class DropKind { none, folderRow, promptRow, background };
    DropKind dropKindAt(const QPoint& pos, const QMimeData* data,
                        std::optional<SidebarSelection>& row) const;
    void updateDropTarget(const std::optional<SidebarSelection>& row);

    SidebarController& controller_;
    SidebarIcons& icons_;
    SidebarTreeModel* model_ = nullptr;
    bool syncing_ = false;
    // What changed since the last sync; a sync is scheduled while any did.
    SidebarController::Parts pendingSync_;
    std::optional<SidebarSelection> hoveredDropRow_;
    std::optional<SidebarSelection> pressedRow_;
    QPersistentModelIndex editorIndex_;
};
