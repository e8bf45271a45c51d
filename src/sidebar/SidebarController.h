// The tree's state and actions, without widgets: the multi-selection kept in
// step with the window's selection, expansion, in-place rename, New List and
// New Folder, Move to Bin, and drops of tree rows and snippet cards. The
// selection, search text and expanded folders are the window's
// NavigationState, which this reads and changes; the Bin is BinController's.
// Library changes go through the LibraryStore, one commit per user action.
// The widgets draw from this state and forward input here.
#pragma once

#include "library/LibraryChange.h"
#include "sidebar/SidebarDisplay.h"
#include "sidebar/SidebarTree.h"

#include <QObject>

#include <functional>

class Clock;
class LibraryStore;
class NavigationState;
class Preferences;
struct SnippetDragPayload;

class SidebarController : public QObject {
    Q_OBJECT
public:
    // What a stateChanged() may have changed, so that a view redraws only
    // what it shows of that.
    enum class Part {
        // Which folders and lists are rows, their names and their order: the
        // library's outline, the search text and the order settings.
        rows = 0x1,
        expansion = 0x2,
        selection = 0x4,
        rename = 0x8,
        dropTarget = 0x10,
    };
    Q_DECLARE_FLAGS(Parts, Part)
    Q_FLAG(Parts)
    static constexpr Parts allParts = {Part::rows, Part::expansion, Part::selection, Part::rename,
                                       Part::dropTarget};

    // (snippet id, source list id, target list id): the main window's move.
    using MoveSnippetToPrompt = std::function<void(const QUuid&, const QUuid&, const QUuid&)>;

    SidebarController(LibraryStore& store, NavigationState& navigation, Preferences& preferences,
                      Clock& clock, QObject* parent = nullptr);

    const AppData& library() const;
    NavigationState& navigation() const { return navigation_; }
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

signals:
    void renamingChanged(bool renaming);
    // Any change of what the tree shows: library, selection, search,
    // expansion, rename field, drop target, order; `parts` says which.
    void stateChanged(SidebarController::Parts parts);

private:
    // A new selection, from the window or from the tree, flows back into the
    // multi-selection unless the tree holds several items.
    void handleSelectionChange(const OptionalSidebarSelection& selection);
    void setMultiSelection(const SidebarSelectionSet& items);
    void setEditing(const OptionalSidebarSelection& item, const QString& text);
    void commit(const AppData& draft, const LibraryChange& change);
    void movePrompt(AppData& draft, const QUuid& promptID, const std::optional<QUuid>& target);
    bool moveFolder(AppData& draft, const QUuid& folderID, const std::optional<QUuid>& target);
    void expandFolder(const QUuid& folderID);
    // Opens the folders around a new item and clears a search that would
    // hide it, so that its row is there to be named.
    void revealNewItem(const SidebarSelection& item, const std::optional<QUuid>& folderID);

    LibraryStore& store_;
    NavigationState& navigation_;
    Preferences& preferences_;
    Clock& clock_;
    MoveSnippetToPrompt moveSnippet_;

    bool appeared_ = false;
    SidebarSelectionSet multiSelection_;
    OptionalSidebarSelection dropTarget_;
    OptionalSidebarSelection editingSelection_;
    QString editingText_;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(SidebarController::Parts)
