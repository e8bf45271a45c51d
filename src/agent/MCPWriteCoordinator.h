// The agent's only way to change the library: runs a library write on a copy
// of the library the main window holds and commits the copy only when the
// write succeeded. The agent is answered once that library is on disk; when
// its save fails the agent hears the save's error, and the write is taken
// back out of the window's library unless something changed it since. The
// window hands over a guarded handle when it is shown and withdraws it when
// it closes; without one every write fails.
#pragma once

#include "agent/MCPLibraryWrite.h"
#include "library/LibraryStore.h"
#include "platform/Clock.h"
#include "result/Result.h"

#include <QPointer>

#include <functional>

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

    // Nothing is committed unless the write succeeded; a write whose save
    // fails is taken back out of the window's library unless something
    // changed it since.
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
        QPointer<LibraryStore> store = library_;
        const LibraryChange change = result->change;
        library_->commit(after, change,
                         [store, before, after, change, result = std::move(*result),
                          saved = std::move(saved)](const SaveResult& stored) {
                             if (stored) {
                                 saved(result);
                                 return;
                             }
                             // Taken back: the same places change again.
                             if (store && store->value() == after)
                                 store->commit(before, change);
                             saved(failure(stored.error().message));
                         });
    }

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
    const Clock& clock_;
    QPointer<LibraryStore> library_;
};
