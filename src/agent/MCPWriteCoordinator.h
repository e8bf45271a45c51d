// The agent's only way to change the library: runs a library write on a copy
// of the library the main window holds and commits the copy only when the
// write succeeded. The window hands over a guarded handle when it is shown
// and withdraws it when it closes; without one every write fails.
#pragma once

#include "agent/MCPLibraryWrite.h"
#include "library/LibraryStore.h"

#include <QPointer>

#include <stdexcept>

class MCPWriteCoordinator {
public:
    class CoordinatorError : public std::runtime_error {
    public:
        enum class Kind { windowUnavailable };
        explicit CoordinatorError(Kind kind = Kind::windowUnavailable);
        Kind kind;
        QString description() const;
        friend bool operator==(const CoordinatorError&, const CoordinatorError&) { return true; }
    };

    // The one coordinator, for the whole run.
    static MCPWriteCoordinator& shared();

    // The library the main window holds, or nullptr to withdraw it.
    void setAppDataBinding(LibraryStore* library) { library_ = library; }
    LibraryStore* appDataBinding() const { return library_; }

    template <class Request>
    MCPLibraryWrite::WriteResult
    perform(const Request& request, MCPLibraryWrite::WriteResult (*write)(const Request&, AppData&))
    {
        if (!library_)
            throw CoordinatorError();
        AppData copy = library_->value();
        const MCPLibraryWrite::WriteResult result = write(request, copy);
        library_->commit(copy);
        return result;
    }

    MCPLibraryWrite::WriteResult create(const MCPLibraryWrite::CreateRequest& request);
    MCPLibraryWrite::WriteResult update(const MCPLibraryWrite::UpdateRequest& request);
    MCPLibraryWrite::WriteResult move(const MCPLibraryWrite::MoveRequest& request);

private:
    QPointer<LibraryStore> library_;
};
