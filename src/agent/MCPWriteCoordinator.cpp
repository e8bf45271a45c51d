// The write coordinator's refusal without a window, its three entry points,
// the take-back of writes not saved, and the review mark.
#include "agent/MCPWriteCoordinator.h"

#include "library/LibraryTree.h"

QString MCPWriteCoordinator::windowUnavailableMessage()
{
    return QStringLiteral("The Quillory window isn't open, so the library can't be modified. Open "
                          "the Quillory window and retry.");
}

void MCPWriteCoordinator::PendingWrite::takeBack() const
{
    if (!store)
        return;
    AppData library = store->value();
    const LibraryChange undone = MCPLibraryWrite::takeBack(library, before, after, change);
    if (undone)
        store->commit(library, undone);
}

void MCPWriteCoordinator::withdrawUnanswered()
{
    for (auto each = pending_.rbegin(); each != pending_.rend(); ++each) {
        const std::shared_ptr<PendingWrite> pending = each->lock();
        if (!pending || pending->withdrawn)
            continue;
        pending->withdrawn = true;
        pending->takeBack();
    }
    pending_.clear();
}

void MCPWriteCoordinator::markReviewed(const QUuid& snippetID)
{
    if (!library_)
        return;
    library_->edit([&](AppData& library) {
        return LibraryTree::changeSnippet(library, snippetID,
                                          [](Snippet& s) { s.needsReview = false; });
    });
}

std::optional<Snippet> MCPWriteCoordinator::findSnippet(const QUuid& snippetID) const
{
    if (!library_)
        return std::nullopt;
    if (const auto found = library_->value().findSnippet(snippetID))
        return found->snippet;
    return std::nullopt;
}

void MCPWriteCoordinator::create(const MCPLibraryWrite::CreateRequest& r, Saved saved)
{
    perform(r, &MCPLibraryWrite::create, std::move(saved));
}

void MCPWriteCoordinator::update(const MCPLibraryWrite::UpdateRequest& r, Saved saved)
{
    perform(r, &MCPLibraryWrite::update, std::move(saved));
}

void MCPWriteCoordinator::move(const MCPLibraryWrite::MoveRequest& r, Saved saved)
{
    perform(r, &MCPLibraryWrite::move, std::move(saved));
}
