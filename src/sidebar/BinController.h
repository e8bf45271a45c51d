// The Bin's state and actions, without widgets: whether its popover is open,
// its selection (click, Ctrl-click, Shift-click over the top-level entries),
// the trashed folders shown open, and restore, permanent delete and empty.
// Library changes go through the LibraryStore, one commit per user action.
#pragma once

#include "sidebar/BinOrder.h"

#include <QObject>

class Clock;
class LibraryStore;
class Preferences;

class BinController : public QObject {
    Q_OBJECT
public:
    // What a stateChanged() may have changed.
    enum class Part {
        // What the Bin holds.
        content = 0x1,
        selection = 0x2,
        expansion = 0x4,
        // Whether the popover is open.
        shown = 0x8,
    };
    Q_DECLARE_FLAGS(Parts, Part)
    Q_FLAG(Parts)

    // `clock` dates the list a restored snippet goes to when its own is gone.
    BinController(LibraryStore& store, Preferences& preferences, const Clock& clock,
                  QObject* parent = nullptr);

    const AppData& library() const;
    // The tree's order, which the Bin's folders and lists follow too.
    TreeOrder order() const;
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
    // The Bin's content, selection, expansion or popover changed, as `parts` says.
    void stateChanged(BinController::Parts parts);
    // Before stateChanged for a new selection: the entries that came into it
    // or left it, so that a view redraws those rows alone.
    void trashSelectionChanged(const TrashSelectionSet& changed);

private:
    void setTrashSelection(const TrashSelectionSet& entries);
    void removeFromTrashSelection(const TrashSelection& entry);
    bool binMayDiffer();

    LibraryStore& store_;
    Preferences& preferences_;
    const Clock& clock_;
    bool showTrash_ = false;
    QSet<QUuid> trashExpandedFolders_;
    TrashSelectionSet trashMultiSelection_;
    std::optional<TrashSelection> trashRangeAnchor_;
    // The Bin's lists as the last change found them, so that a change
    // elsewhere in the library costs the Bin nothing.
    QList<Folder> seenFolders_;
    QList<Prompt> seenPrompts_;
    QList<TrashedSnippet> seenSnippets_;
    bool seenBin_ = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(BinController::Parts)
