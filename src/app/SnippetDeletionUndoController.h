// Undo and redo of moving a snippet to the Bin from the main window. Each
// step works on the library the window handed over when it was shown; steps
// left in the undo history after that library is gone do nothing.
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

    // Puts the snippet back in front of `following` (or at the end of its
    // list) and takes its entries out of the Bin. Nothing changes when the
    // list is gone, or when a snippet with that identifier is already back in
    // the library by other means. True when the snippet went back.
    bool undoMoveToBin(const Snippet& snippet, const QUuid& listID,
                       const std::optional<QUuid>& following);

    struct Moved {
        Snippet snippet; // as recorded in the Bin
        std::optional<QUuid> following;
    };
    // Moves the snippet to the Bin again; nothing when the list or the
    // snippet is gone.
    std::optional<Moved> redoMoveToBin(const QUuid& snippetID, const QUuid& listID);

private:
    QPointer<LibraryStore> store_;
    Clock& clock_;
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
    void undo() override;

private:
    SnippetDeletionUndoController& controller_;
    QUuid snippetID_;
    QUuid listID_;
    std::optional<SnippetDeletionUndoController::Moved> recorded_;
};
