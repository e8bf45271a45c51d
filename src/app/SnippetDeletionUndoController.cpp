/*
 * Takes snippets out of the library and puts them back for the undo stack. Each controller step
 * edits its own copy of the stored library and commits it with a change naming the snippet and its
 * list, so a step that gives up early leaves the store as it was. The two commands keep what a
 * step returned and feed it to the opposite step. A step that reports failure makes its command
 * obsolete, and QUndoStack then drops it.
 */
#include "app/SnippetDeletionUndoController.h"

#include "library/LibraryStore.h"
#include "library/LibraryTree.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QScopedValueRollback>

SnippetDeletionUndoController::SnippetDeletionUndoController(Clock& clock) : clock_(clock) {}

bool SnippetDeletionUndoController::insertBack(AppData& library, const Snippet& snippet,
                                               const QUuid& listID,
                                               const std::optional<QUuid>& following)
{
    // Put back some other way meanwhile: a second copy would give two
    // snippets one identifier.
    if (library.findSnippet(snippet.id))
        return false;
    return bool(LibraryTree::insertSnippet(library, snippet, listID, following));
}

void SnippetDeletionUndoController::commit(const AppData& library, const LibraryChange& change)
{
    // Set before the store commits, so that code called during the commit sees isCommitting() as
    // true. The rollback restores the earlier value however this function is left.
    const QScopedValueRollback committing(committing_, true);
    store_->commit(library, change);
}

bool SnippetDeletionUndoController::undoMoveToBin(const Snippet& snippet, const QUuid& listID,
                                                  const std::optional<QUuid>& following)
{
    if (!store_)
        return false;
    AppData library = store_->value();
    if (!insertBack(library, snippet, listID, following))
        return false;
    // Every Bin entry with this identifier goes, not just the first, so the snippet doesn't end up
    // both in its list and in the Bin.
    library.trashedSnippets.removeIf(
        [&](const TrashedSnippet& entry) { return entry.snippet.id == snippet.id; });
    commit(library, LibraryChange::snippetsMoved({snippet.id}, {listID}));
    return true;
}

std::optional<SnippetDeletionUndoController::Removed>
SnippetDeletionUndoController::removeSnippet(const QUuid& snippetID)
{
    if (!store_)
        return std::nullopt;
    AppData library = store_->value();
    const std::optional<FoundSnippet> found = library.findSnippet(snippetID);
    if (!found)
        return std::nullopt;
    // The neighbour has to be read before takeSnippet changes the list. With snippets A, B, C,
    // removing B records C; removing C records nothing, since the loop stops one short of the end,
    // and an empty `following` means the end of the list.
    const Prompt* list = LibraryTree::findList(library, found->listID);
    std::optional<QUuid> following;
    for (qsizetype i = 0; list && i + 1 < list->snippets.size(); ++i) {
        if (list->snippets[i].id == snippetID) {
            following = list->snippets[i + 1].id;
            break;
        }
    }
    LibraryTree::takeSnippet(library, snippetID, found->listID);
    commit(library, LibraryChange::snippetsMoved({snippetID}, {found->listID}));
    return Removed{found->snippet, found->listID, following};
}

// The Bin is left alone here, since removeSnippet made no entry in it.
bool SnippetDeletionUndoController::putBack(const Removed& removed)
{
    if (!store_)
        return false;
    AppData library = store_->value();
    if (!insertBack(library, removed.snippet, removed.listID, removed.following))
        return false;
    commit(library, LibraryChange::snippetsMoved({removed.snippet.id}, {removed.listID}));
    return true;
}

// Looks only in the given list, unlike removeSnippet: a snippet that has since moved to another
// list counts as gone.
std::optional<SnippetDeletionUndoController::Moved>
SnippetDeletionUndoController::redoMoveToBin(const QUuid& snippetID, const QUuid& listID)
{
    if (!store_)
        return std::nullopt;
    AppData library = store_->value();
    const Prompt* list = LibraryTree::findList(library, listID);
    if (!list)
        return std::nullopt;
    std::optional<QUuid> following;
    // Kept apart from `following`, because the last snippet of the list is present and yet has
    // none after it.
    bool present = false;
    for (qsizetype i = 0; i < list->snippets.size(); ++i) {
        if (list->snippets[i].id == snippetID) {
            present = true;
            if (i + 1 < list->snippets.size())
                following = list->snippets[i + 1].id;
            break;
        }
    }
    if (!present)
        return std::nullopt;
    // The entry gets the time of this call, so a redo doesn't bring back the time of the first
    // move.
    const std::optional<TrashedSnippet> entry =
        LibraryTree::moveSnippetToBin(library, snippetID, listID, clock_.now());
    if (!entry)
        return std::nullopt;
    commit(library, LibraryChange::snippetsMoved({snippetID}, {listID}));
    return Moved{entry->snippet, following};
}

MoveToBinCommand::MoveToBinCommand(SnippetDeletionUndoController& controller,
                                   const QUuid& snippetID, const QUuid& listID)
    : QUndoCommand(QCoreApplication::translate("MoveToBinCommand", "Move to Bin")),
      controller_(controller), snippetID_(snippetID), listID_(listID)
{
}

void MoveToBinCommand::redo()
{
    // Each successful redo replaces the record, so the next undo uses the snippet and neighbour as
    // they were at this move, not at the first one.
    if (auto moved = controller_.redoMoveToBin(snippetID_, listID_))
        recorded_ = std::move(moved);
    else
        setObsolete(true);
}

void MoveToBinCommand::undo()
{
    if (!recorded_ || !controller_.undoMoveToBin(recorded_->snippet, listID_, recorded_->following))
        setObsolete(true);
}

RemoveEmptiedSnippetCommand::RemoveEmptiedSnippetCommand(
    SnippetDeletionUndoController& controller, SnippetDeletionUndoController::Removed removed)
    : QUndoCommand(QCoreApplication::translate("RemoveEmptiedSnippetCommand", "Delete Snippet")),
      controller_(controller), removed_(std::move(removed))
{
}

void RemoveEmptiedSnippetCommand::redo()
{
    // The push: the snippet is out already.
    if (!pushed_) {
        // QUndoStack::push calls redo itself. Without this flag that call would look for a snippet
        // already removed, find nothing and make the command obsolete.
        pushed_ = true;
        return;
    }
    // The fresh record replaces the old one, so the next undo restores the text, list and position
    // the snippet had just now.
    if (auto removed = controller_.removeSnippet(removed_.snippet.id))
        removed_ = std::move(*removed);
    else
        setObsolete(true);
}

void RemoveEmptiedSnippetCommand::undo()
{
    if (!controller_.putBack(removed_))
        setObsolete(true);
}
