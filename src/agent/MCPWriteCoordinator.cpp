// The write coordinator's refusal without a window, its three entry points,
// the answers once the saves ended, the take-back of writes not saved, and
// the review mark.
#include "agent/MCPWriteCoordinator.h"

#include "library/LibraryTree.h"

#include <QSet>

#include <algorithm>

QString MCPWriteCoordinator::windowUnavailableMessage()
{
    return QStringLiteral("The Quillory window isn't open, so the library can't be modified. Open "
                          "the Quillory window and retry.");
}

void MCPWriteCoordinator::commitWrite(const AppData& before, AppData after,
                                      MCPLibraryWrite::WriteResult result, Saved saved)
{
    const LibraryChange change = result.change;
    auto write = std::make_shared<PendingWrite>(PendingWrite{
        ++committed_, library_, 0, before, after, std::move(result), std::move(saved)});
    pending_.push_back(write);
    library_->commit(after, change,
                     [this, alive = std::weak_ptr(alive_), write](const SaveResult& stored) {
                         if (!alive.expired())
                             saveEnded(write, stored);
                     });
    write->generation = write->store ? write->store->generation() : 0;
}

void MCPWriteCoordinator::saveEnded(const std::shared_ptr<PendingWrite>& write,
                                    const SaveResult& stored)
{
    const auto at = std::find(pending_.begin(), pending_.end(), write);
    // Taken back unanswered at a quit, or failed with a write it built on.
    if (at == pending_.end())
        return;
    if (stored) {
        pending_.erase(at);
        write->saved(write->result);
        return;
    }
    // A later write that changed a snippet a failed one created can't stand
    // without it: it fails too, as it would have had both been in one save.
    Pending failed{write};
    QSet<QUuid> created;
    const auto noteCreated = [&created](const PendingWrite& each) {
        if (!each.before.findSnippet(each.result.snippet.id))
            created.insert(each.result.snippet.id);
    };
    noteCreated(*write);
    for (auto later = at + 1; later != pending_.end(); ++later) {
        if ((*later)->store == write->store && created.contains((*later)->result.snippet.id)) {
            failed.push_back(*later);
            noteCreated(**later);
        }
    }
    std::erase_if(pending_, [&failed](const auto& each) {
        return std::find(failed.begin(), failed.end(), each) != failed.end();
    });
    takeBack(failed);
    for (const auto& each : failed)
        each->saved(failure(stored.error().message));
}

void MCPWriteCoordinator::takeBack(const Pending& failed)
{
    for (auto each = failed.rbegin(); each != failed.rend(); ++each) {
        const PendingWrite& write = **each;
        if (!write.store)
            continue;
        // A field a write still waiting for its save set again is that
        // write's now: it stands if that save goes through.
        unsigned setSince = 0;
        for (const auto& later : pending_) {
            if (later->order > write.order && later->store == write.store &&
                later->result.snippet.id == write.result.snippet.id)
                setSince |= later->result.fields;
        }
        AppData library = write.store->value();
        const LibraryChange undone =
            MCPLibraryWrite::takeBack(library, write.before, write.after, write.result, setSince);
        if (undone)
            write.store->commit(library, undone);
        // Should such a write fail too, it goes back to what was there
        // before both.
        for (const auto& later : pending_) {
            if (later->order > write.order && later->store == write.store)
                MCPLibraryWrite::takeBack(later->before, write.before, write.after, write.result);
        }
    }
}

void MCPWriteCoordinator::endWrites()
{
    library_ = nullptr;
    std::vector<QPointer<LibraryStore>> stores;
    for (const auto& write : pending_) {
        if (write->store && std::find(stores.begin(), stores.end(), write->store) == stores.end())
            stores.push_back(write->store);
    }
    for (const QPointer<LibraryStore>& store : stores) {
        if (!store)
            continue;
        // The writes no save holds yet are taken back before one does: the
        // next save is of the library without them.
        const std::optional<quint64> underWay = store->holdSaves();
        Pending unsaved;
        std::erase_if(pending_, [&](const auto& write) {
            const bool waits =
                write->store == store && (!underWay || write->generation > *underWay);
            if (waits)
                unsaved.push_back(write);
            return waits;
        });
        takeBack(unsaved);
        store->releaseSaves();
        // The save under way holds the others: how it ends answers them.
        const bool held = std::any_of(pending_.begin(), pending_.end(),
                                      [&](const auto& write) { return write->store == store; });
        if (held)
            store->finishSaveUnderWay();
    }
    takeBack(std::exchange(pending_, {}));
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
