// The agent's only way to change the library: runs a library write on a copy
// of the library the main window holds and commits the copy only when the
// write succeeded. The agent is answered once that library is on disk; when
// its save fails the agent hears the save's error once the write is out of
// the window's library again, so that no later save holds it. The window
// hands over a guarded handle when it is shown and withdraws it when it
// closes; without one every write fails.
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
    // anybody else changed since stays.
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
        const LibraryChange change = result->change;
        auto pending =
            std::make_shared<PendingWrite>(PendingWrite{library_, before, after, change, false});
        std::erase_if(pending_, [](const auto& each) { return each.expired(); });
        pending_.push_back(pending);
        library_->commit(after, change,
                         [pending, result = std::move(*result),
                          saved = std::move(saved)](const SaveResult& stored) {
                             if (pending->withdrawn)
                                 return;
                             pending->withdrawn = true;
                             if (stored) {
                                 saved(result);
                                 return;
                             }
                             pending->takeBack();
                             saved(failure(stored.error().message));
                         });
    }

    // Takes every write whose save hasn't ended back out of the window's
    // library, newest first; they are never answered. For a quit that can no
    // longer answer them: a write that is not answered is not saved either.
    void withdrawUnanswered();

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
        QPointer<LibraryStore> store;
        AppData before;
        AppData after;
        LibraryChange change;
        // Answered, or taken back unanswered: nothing more is done for it.
        bool withdrawn = false;

        void takeBack() const;
    };

    const Clock& clock_;
    QPointer<LibraryStore> library_;
    // In the order committed; each lives as long as the store may still tell it.
    std::vector<std::weak_ptr<PendingWrite>> pending_;
};
