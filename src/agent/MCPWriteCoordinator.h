// The agent's only way to change the library: runs a library write on a copy
// of the library the main window holds and commits the copy only when the
// write succeeded. The agent is answered once that library is on disk; when
// its save fails the agent hears the save's error once the write is out of
// the window's library again, so that no later save holds it, however the
// failures of several writes fall into saves. The window hands over a
// guarded handle when it is shown and withdraws it when it closes; without
// one every write fails.
#pragma once

#include "agent/MCPLibraryWrite.h"
#include "library/LibraryStore.h"
#include "platform/Clock.h"
#include "result/Result.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class MCPWriteCoordinator {
public:
    // What an agent is told when no window holds the library.
    static QString windowUnavailableMessage();

    // `clock` dates the lists and folders the writes make.
    explicit MCPWriteCoordinator(const Clock& clock) : clock_(clock) {}

    // The library the main window holds, or nullptr to withdraw it.
    void setAppDataBinding(LibraryStore* library) { library_ = library; }
    LibraryStore* appDataBinding() const { return library_; }

    // How a write ends: its result once the library it left is on disk, or
    // what the agent is told: no window, the write's refusal or the failed
    // save's message.
    using Saved = std::function<void(const Result<MCPLibraryWrite::WriteResult, QString>& written)>;

    // Nothing is committed unless the write succeeded. A write whose save
    // fails is taken back out of the window's library, and so is every other
    // write that save held (the store tells them newest first), while what
    // anybody else changed since stays. A write still waiting for its save
    // that built on a failed one is left as though that one had never been
    // made: taken back later, it goes back to what was there before both.
    // One that changed a snippet the failed write created fails with it.
    template <class Request>
    void perform(const Request& request,
                 MCPLibraryWrite::Written (*write)(const Request&, AppData&, const QDateTime&),
                 Saved saved)
    {
        if (!library_) {
            saved(failure(windowUnavailableMessage()));
            return;
        }
        const AppData before = library_->value();
        AppData after = before;
        MCPLibraryWrite::Written result = write(request, after, clock_.now());
        if (!result) {
            saved(failure(result.error().description()));
            return;
        }
        commitWrite(before, std::move(after), std::move(*result), std::move(saved));
    }

    // For a quit that can wait no longer for the saves to come: takes every
    // write that no save holds yet back out of the window's library, newest
    // first, and never answers them, so that a write that is not answered is
    // not saved either. The save under way, which holds the others (and the
    // user's changes before them), is waited for, and its writes answered
    // for how it ended; should the quit's deadline end the program first,
    // they are in no save. Takes no write from then on.
    void endWrites();

    // Clears the snippet's review mark in the window's library after the
    // user approved its launch; nothing without a window or such a snippet.
    void markReviewed(const QUuid& snippetID);
    // The snippet as the window's library holds it now; none without a
    // window or such a snippet.
    std::optional<Snippet> findSnippet(const QUuid& snippetID) const;

    void create(const MCPLibraryWrite::CreateRequest& request, Saved saved);
    void update(const MCPLibraryWrite::UpdateRequest& request, Saved saved);
    void move(const MCPLibraryWrite::MoveRequest& request, Saved saved);

private:
    // A write committed to `store` whose save hasn't been told yet.
    struct PendingWrite {
        // Rises with every write committed.
        quint64 order = 0;
        QPointer<LibraryStore> store;
        // The store's generation of its commit.
        quint64 generation = 0;
        // The library the write was made on, without the writes taken back
        // since that it built on.
        AppData before;
        AppData after;
        MCPLibraryWrite::WriteResult result;
        Saved saved;
    };
    using Pending = std::vector<std::shared_ptr<PendingWrite>>;

    void commitWrite(const AppData& before, AppData after, MCPLibraryWrite::WriteResult result,
                     Saved saved);
    void saveEnded(const std::shared_ptr<PendingWrite>& write, const SaveResult& stored);
    // Takes `failed` (in the order committed) back out of their store's
    // library, newest first, and out of what the writes still pending
    // after each were made on.
    void takeBack(const Pending& failed);

    const Clock& clock_;
    QPointer<LibraryStore> library_;
    // The writes whose saves haven't been told, in the order committed.
    Pending pending_;
    quint64 committed_ = 0;
    // Gone with the coordinator: a store that outlives it tells nobody.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};
