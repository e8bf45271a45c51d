// Undo and redo of taking a snippet out of the main window's library: moving
// it to the Bin, and removing a snippet the user left empty. Each step works
// on the library the window handed over when it was shown; steps left in the
// undo history after that library is gone do nothing.
#pragma once

#include "library/LibraryStore.h"
#include "library/Snippet.h"

#include <QPointer>
#include <QUndoCommand>
#include <QUuid>

#include <optional>

class Clock;

class SnippetDeletionUndoController {
public:
    explicit SnippetDeletionUndoController(Clock& clock);

    void setLibrary(LibraryStore* store) { store_ = store; }
    LibraryStore* library() const { return store_; }
    // Whether the library changes now because a step is being done or
    // undone: what changes otherwise is news to the steps.
    bool isCommitting() const { return committing_; }

    // Puts the snippet back in front of `following` (or at the end of its
    // list) and takes its entries out of the Bin. Nothing changes when the
    // list is gone, or when a snippet with that identifier is already back in
    // the library by other means. True when the snippet went back.
    bool undoMoveToBin(const Snippet& snippet, const QUuid& listID,
                       const std::optional<QUuid>& following);

    struct Removed {
        Snippet snippet;
        QUuid listID;
        std::optional<QUuid> following;
    };
    // Takes the snippet out of whatever list holds it now, for good (no Bin
    // entry); nothing when it is nowhere.
    std::optional<Removed> removeSnippet(const QUuid& snippetID);
    // Puts a removed snippet back where removeSnippet took it from, under the
    // same conditions as undoMoveToBin.
    bool putBack(const Removed& removed);

    struct Moved {
        Snippet snippet; // as recorded in the Bin
        std::optional<QUuid> following;
    };
    // Moves the snippet to the Bin again; nothing when the list or the
    // snippet is gone.
    std::optional<Moved> redoMoveToBin(const QUuid& snippetID, const QUuid& listID);

private:
    // Inserts the snippet into `library`; false when its list is gone or the
    // snippet is already there.
    static bool insertBack(AppData& library, const Snippet& snippet, const QUuid& listID,
                           const std::optional<QUuid>& following);
    void commit(const AppData& library, const LibraryChange& change);

    QPointer<LibraryStore> store_;
    Clock& clock_;
    bool committing_ = false;
};

// The "Move to Bin" step of the window's undo stack. Pushing it performs the
// move; undo and redo then alternate through the controller.
class MoveToBinCommand : public QUndoCommand {
public:
    MoveToBinCommand(SnippetDeletionUndoController& controller, const QUuid& snippetID,
                     const QUuid& listID);

    // False when the first move found nothing to move (then the command is
    // not worth keeping).
    bool moved() const { return recorded_.has_value(); }

    void redo() override;
    // A snippet that can't go back leaves the history: a redo after it would
    // take away a snippet the undo never returned.
    void undo() override;

private:
    SnippetDeletionUndoController& controller_;
    QUuid snippetID_;
    QUuid listID_;
    std::optional<SnippetDeletionUndoController::Moved> recorded_;
};

// The step that records the removal of a snippet the user emptied and left
// empty when the editing ended: the snippet is already out when it is
// pushed, as `removed` says. Undo brings it back with the last text it held.
class RemoveEmptiedSnippetCommand : public QUndoCommand {
public:
    RemoveEmptiedSnippetCommand(SnippetDeletionUndoController& controller,
                                SnippetDeletionUndoController::Removed removed);

    // Takes the snippet out again once an undo has put it back; leaves the
    // history when it is gone by other means.
    void redo() override;
    // Leaves the history when the snippet can't go back, as a Move to Bin does.
    void undo() override;

private:
    SnippetDeletionUndoController& controller_;
    SnippetDeletionUndoController::Removed removed_;
    bool pushed_ = false;
};
