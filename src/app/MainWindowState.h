// The main window's state without its widgets: its navigation (selection,
// search, expanded folders), which the sidebar shares, the selected list's
// memory across launches, whether the sidebar column is shown (also kept
// across launches), the editing state of the detail pane, and the library
// edits the pane asks for. Every edit commits the library once.
#pragma once

#include "app/SnippetDeletionUndoController.h"
#include "library/AppData.h"
#include "library/LibraryStore.h"
#include "library/LibraryTree.h"
#include "sidebar/NavigationState.h"
#include "sidebar/TreeOrder.h"

#include <QObject>
#include <QSet>
#include <QUndoStack>
#include <QUuid>

#include <optional>

class Clock;
class Preferences;

class MainWindowState : public QObject {
    Q_OBJECT
public:
    static inline const QString lastSelectedListKey = QStringLiteral("quillory.lastSelectedListID");
    static inline const QString columnVisibilityKey = QStringLiteral("quillory.columnVisibility");

    // Which columns the window shows, stored as "all" or "detailOnly".
    enum class ColumnVisibility { all, detailOnly };

    MainWindowState(LibraryStore& store, Preferences& preferences, Clock& clock,
                    QObject* parent = nullptr);

    LibraryStore& library() const { return store_; }
    QUndoStack& undoStack() { return undoStack_; }

    // Selection, search and expansion, shared with the sidebar. A new
    // selection is remembered across launches.
    NavigationState& navigation() { return navigation_; }
    const NavigationState& navigation() const { return navigation_; }

    // The list the detail pane works on: the selected list, else the last
    // selected one.
    std::optional<QUuid> selectedListID() const;
    // The selected list as it is in the library now, or null.
    const Prompt* selectedPage() const;
    // Only when the selected list exists: a snippet made for a list that is
    // gone would be lost.
    bool canCreateSnippet() const { return selectedPage() != nullptr; }

    ColumnVisibility columnVisibility() const { return columnVisibility_; }
    // Hides a shown sidebar or shows a hidden one, and remembers it.
    void toggleSidebar();

    // Editing state of the detail pane
    bool isEditingSnippet() const { return isEditingSnippet_; }
    const std::optional<Snippet>& editingSnippet() const { return editingSnippet_; }
    bool openEditorInViewMode() const { return openEditorInViewMode_; }
    void setOpenEditorInViewMode(bool viewMode);

    void showCreateSnippet();
    void finishEditing();
    QSet<int> takenAppPorts(const std::optional<QUuid>& snippetID) const;

    // Window life
    void restoreSelection();
    // Hands the library to the undo steps and makes the first selection.
    void handleAppear();
    // Replaces the library, leaving nothing of the old one selected, open or
    // being edited, and shows the list restoreSelection() picks; `saved`
    // hears how the restored library's save ended.
    void applyRestoredLibrary(const AppData& restored, LibraryStore::SaveCallback saved = {});

    // The first list the sidebar shows, in the user's tree order.
    static std::optional<QUuid> firstListInTreeOrder(const QList<Folder>& folders,
                                                     const QList<Prompt>& lists,
                                                     const TreeOrder& order);

    // Library edits of the detail pane
    std::optional<Snippet> createSnippet(const QString& content);
    // The snippet as stored, or nothing when nothing was stored. A blank
    // text takes the snippet out of the library at once (not to the Bin),
    // and closes the editor when it was opened from its card; text written
    // into it again puts it back where it was.
    std::optional<Snippet> autoSaveSnippet(const QUuid& snippetID, const QString& content,
                                           const QString& description);
    void editSnippet(const Snippet& snippet, bool openInViewMode);
    void deleteSnippet(const QUuid& snippetID);
    void moveSnippet(const QUuid& snippetID, const QUuid& fromListID, const QUuid& toListID,
                     const std::optional<QUuid>& before);
    void setLaunchTarget(const QUuid& snippetID, const std::optional<LaunchTarget>& target);
    void setAppRun(const QUuid& snippetID, const std::optional<AppRun>& appRun);
    void markReviewed(const QUuid& snippetID);
    // The variable a token names, with the token's input type, on the snippet
    // by its identifier: not by where it stands, as an agent may add snippets
    // to its list while it is being written.
    void registerCustomVariable(const QUuid& snippetID, const QString& tokenBody);

signals:
    void columnVisibilityChanged(MainWindowState::ColumnVisibility visibility);
    void editingChanged();
    // A snippet's text was stored and its preview should be rendered again.
    void snippetContentStored(const QUuid& snippetID, const QString& content);

private:
    void rememberSelection(const OptionalSidebarSelection& selection);
    void setEditing(std::optional<Snippet> snippet, bool viewMode, bool editing);
    void removeEmptiedSnippet(const QUuid& snippetID);
    std::optional<Snippet> putBackEmptied(const QString& content, const QString& description);
    // The emptied snippet's removal as one step of the undo history.
    void recordEmptiedRemoval();
    // A change that no undo step made leaves the redo steps out of date:
    // they would act on the library as it was before it.
    void endRedo();

    LibraryStore& store_;
    Preferences& preferences_;
    Clock& clock_;
    QUndoStack undoStack_;
    SnippetDeletionUndoController deletionUndo_;
    NavigationState navigation_;

    ColumnVisibility columnVisibility_ = ColumnVisibility::all;
    bool isEditingSnippet_ = false;
    std::optional<Snippet> editingSnippet_;
    bool openEditorInViewMode_ = false;
    // The snippet whose text the user emptied while editing it, as it was
    // before, out of the library. Typing into it again puts it back; when
    // the editing ends with it still empty, its removal becomes one undo
    // step, which brings it back with that text.
    std::optional<SnippetDeletionUndoController::Removed> emptied_;
    // Where the last autosave found its snippet: each keystroke stores the
    // same one again, and looking it up afresh walks every list before it.
    std::optional<LibraryTree::SnippetPlace> autoSavedPlace_;
};
