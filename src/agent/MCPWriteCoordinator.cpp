// The write coordinator's error and its three entry points.
#include "agent/MCPWriteCoordinator.h"

MCPWriteCoordinator::CoordinatorError::CoordinatorError(Kind k)
    : std::runtime_error(
          "The Quillory window isn't open, so the library can't be modified. Open the Quillory "
          "window and retry."),
      kind(k)
{
}

QString MCPWriteCoordinator::CoordinatorError::description() const
{
    return QString::fromUtf8(what());
}

MCPWriteCoordinator& MCPWriteCoordinator::shared()
{
    static MCPWriteCoordinator coordinator;
    return coordinator;
}

MCPLibraryWrite::WriteResult MCPWriteCoordinator::create(const MCPLibraryWrite::CreateRequest& r)
{
    return perform(r, &MCPLibraryWrite::create);
}

MCPLibraryWrite::WriteResult MCPWriteCoordinator::update(const MCPLibraryWrite::UpdateRequest& r)
{
    return perform(r, &MCPLibraryWrite::update);
}

MCPLibraryWrite::WriteResult MCPWriteCoordinator::move(const MCPLibraryWrite::MoveRequest& r)
{
    return perform(r, &MCPLibraryWrite::move);
}
