#include "app/SnippetDeletionUndoController.h"

#include "library/LibraryStore.h"
#include "library/LibraryTree.h"
#include "platform/Clock.h"

#include <QCoreApplication>

SnippetDeletionUndoController::SnippetDeletionUndoController(Clock& clock) : clock_(clock) {}

bool SnippetDeletionUndoController::undoMoveToBin(const Snippet& snippet, const QUuid& listID,
                                                  const std::optional<QUuid>& following)
{
    if (!store_)
        return false;
    AppData library = store_->value();
    // Restored from the Bin some other way meanwhile: a second copy would
    // give two snippets one identifier.
    if (library.findSnippet(snippet.id))
        return false;
    if (!LibraryTree::insertSnippet(library, snippet, listID, following))
        return false;
    library.trashedSnippets.removeIf(
        [&](const TrashedSnippet& entry) { return entry.snippet.id == snippet.id; });
    store_->commit(library);
    return true;
}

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
    const std::optional<TrashedSnippet> entry =
        LibraryTree::moveSnippetToBin(library, snippetID, listID, clock_.now());
    if (!entry)
        return std::nullopt;
    store_->commit(library);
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
    if (auto moved = controller_.redoMoveToBin(snippetID_, listID_))
        recorded_ = std::move(moved);
    else
        setObsolete(true);
}

void MoveToBinCommand::undo()
{
    if (recorded_)
        controller_.undoMoveToBin(recorded_->snippet, listID_, recorded_->following);
}
