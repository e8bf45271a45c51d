// The sidebar's state and every action of the tree and the Bin, without
// widgets: selection (single and multiple, kept in step), search, expansion,
// in-place rename, New List and New Folder, Move to Bin, drops of tree rows
// and snippet cards, and the Bin's selection, restore, delete and empty.
// Library changes go through the LibraryStore, one commit per user action.
// The widgets draw from this state and forward input here.
#pragma once

#include "sidebar/BinOrder.h"
#include "sidebar/SidebarDisplay.h"

#include <QObject>

#include <functional>

class Clock;
class LibraryStore;
class Preferences;
struct SnippetDragPayload;

class SidebarController : public QObject {
    Q_OBJECT
public:
    // (snippet id, source list id, target list id): the main window's move.
    using MoveSnippetToPrompt = std::function<void(const QUuid&, const QUuid&, const QUuid&)>;

    SidebarController(LibraryStore& store, Preferences& preferences, Clock& clock,
                      QObject* parent = nullptr);

    const AppData& library() const;

    // The main window's side: its single selection, the list it last showed,
    // its search text and the expanded folders.
    OptionalSidebarSelection selection() const { return selection_; }
    void setSelection(const OptionalSidebarSelection& selection);
    OptionalSidebarSelection lastSelection() const { return lastSelection_; }
    void setLastSelection(const OptionalSidebarSelection& selection);
    QString searchText() const { return searchText_; }
    void setSearchText(const QString& text);
    QSet<QUuid> expandedFolders() const { return expandedFolders_; }
    void setExpandedFolders(const QSet<QUuid>& folders);
    void setOnMoveSnippetToPrompt(MoveSnippetToPrompt move) { moveSnippet_ = std::move(move); }
    // True exactly while an in-place rename is open.
    bool isRenaming() const { return editingSelection_.has_value(); }

    // Order settings, read from the preferences each time so that a change
    // made elsewhere re-orders the tree at once.
    TreeOrder order() const;
    void setSortBy(TreeSortBy value);
    void setSortOrder(TreeSortOrder value);
    void setFolderPosition(TreeFolderPosition value);
    SidebarDisplay::DisplayState displayState() const;

    // Tree selection.
    SidebarSelectionSet multiSelection() const { return multiSelection_; }
    void applyListSelection(const SidebarSelectionSet& items);
    void select(const SidebarSelection& item);
    // The column came on screen; the second half runs one event-loop turn later.
    void handleAppear();
    SidebarSelectionSet highlightedSelection() const;
    QList<SidebarSelection> visibleRowOrder() const;
    SidebarDisplay::SelectionRun selectionRun(const SidebarSelection& row) const;

    // Expansion. While a search is active every folder shows open and writes
    // are ignored.
    bool isExpanded(const QUuid& folderID) const;
    void setExpanded(const QUuid& folderID, bool expanded);
    void toggleFolderExpansion(const QUuid& folderID);

    // Rename.
    OptionalSidebarSelection editingSelection() const { return editingSelection_; }
    QString editingText() const { return editingText_; }
    void setEditingText(const QString& text);
    // True when the key was taken (a rename was started).
    bool handleReturnKey();
    void beginRename(const OptionalSidebarSelection& item);
    void commitRename();
    void cancelRename();

    // Create.
    std::optional<QUuid> targetFolderForNewItem() const;
    void addPrompt(const std::optional<QUuid>& folderID);
    void addFolder(const std::optional<QUuid>& folderID);
    void newListHere() { addPrompt(targetFolderForNewItem()); }
    void newFolderHere() { addFolder(targetFolderForNewItem()); }

    // Move to Bin.
    void moveToBin(const SidebarSelectionSet& items);
    void moveItemToBin(const SidebarSelection& item);
    QString moveToBinLabel(const SidebarSelection& item) const;
    // The tree background's menu.
    QString backgroundDeleteLabel() const;
    void backgroundDelete();

    // Drag and drop of rows.
    QString dragPayload(const SidebarSelection& row) const;
    SidebarTree::DragPreviewLabel dragPreviewLabel(const SidebarSelection& row) const;
    OptionalSidebarSelection dropTarget() const { return dropTarget_; }
    void setDropTarget(const SidebarSelection& row, bool targeted);
    // A drop on the tree background: ignored while a row is the drop target.
    bool rootDrop(const QString& text);
    bool handleRootDrop(const QString& text);
    bool handleFolderDrop(const QString& text, const QUuid& folderID);
    // A snippet card dropped on a list row, handed to the main window's move.
    bool dropSnippetOnPrompt(const SnippetDragPayload& payload, const QUuid& promptID);

    // The Bin.
    bool hasTrashedItems() const;
    bool showTrash() const { return showTrash_; }
    void setShowTrash(bool shown);
    TrashSelectionSet trashMultiSelection() const { return trashMultiSelection_; }
    std::optional<TrashSelection> trashRangeAnchor() const { return trashRangeAnchor_; }
    QSet<QUuid> trashExpandedFolders() const { return trashExpandedFolders_; }
    QList<TrashSelection> visibleTrashEntries() const;
    SidebarDisplay::SelectionRun trashSelectionRun(const TrashSelection& entry) const;
    bool isTopLevelTrashItem(const TrashSelection& entry) const;
    // How many selected entries the footer's and menus' counted texts name.
    int selectedTopLevelTrashCount() const;
    void selectTrashItem(const TrashSelection& entry);
    void toggleTrashItem(const TrashSelection& entry);
    void extendTrashSelection(const TrashSelection& entry);
    void toggleTrashFolderExpansion(const QUuid& folderID);
    void restoreSelectedTrashItems();
    void deleteSelectedTrashItems();
    void restoreSnippetFromBin(const QUuid& snippetID);
    void restoreTrashedFolder(const QUuid& folderID);
    void restoreTrashedList(const QUuid& promptID);
    void deleteTrashedFolder(const QUuid& folderID);
    void deleteTrashedList(const QUuid& promptID);
    void deleteTrashedSnippet(const QUuid& snippetID);
    void emptyBin();

signals:
    void selectionChanged(const OptionalSidebarSelection& selection);
    void renamingChanged(bool renaming);
    // Any other change of what the sidebar shows: multi-selection, search,
    // expansion, rename field, drop target, order, Bin state.
    void stateChanged();

private:
    void setSelectionInternal(const OptionalSidebarSelection& selection);
    void setMultiSelection(const SidebarSelectionSet& items);
    void setEditing(const OptionalSidebarSelection& item, const QString& text);
    void commit(const AppData& draft);
    void movePrompt(AppData& draft, const QUuid& promptID, const std::optional<QUuid>& target);
    bool moveFolder(AppData& draft, const QUuid& folderID, const std::optional<QUuid>& target);
    void expandFolder(const QUuid& folderID);
    void setTrashSelection(const TrashSelectionSet& entries);
    void removeFromTrashSelection(const TrashSelection& entry);

    LibraryStore& store_;
    Preferences& preferences_;
    Clock& clock_;
    MoveSnippetToPrompt moveSnippet_;

    OptionalSidebarSelection selection_;
    OptionalSidebarSelection lastSelection_;
    QString searchText_;
    QSet<QUuid> expandedFolders_;
    bool appeared_ = false;

    SidebarSelectionSet multiSelection_;
    OptionalSidebarSelection dropTarget_;
    bool showTrash_ = false;
    QSet<QUuid> trashExpandedFolders_;
    TrashSelectionSet trashMultiSelection_;
    std::optional<TrashSelection> trashRangeAnchor_;
    OptionalSidebarSelection editingSelection_;
    QString editingText_;
};
