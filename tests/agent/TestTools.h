// The tools' context the agent tests answer with: the process's snapshot
// store and write coordinator, and no desktop for launches.
#pragma once

#include "agent/MCPToolHandlers.h"
#include "agent/MCPWriteCoordinator.h"
#include "library/LibrarySnapshotStore.h"

inline const MCPToolHandlers::Context& testTools()
{
    static const MCPToolHandlers::Context tools{
        LibrarySnapshotStore::shared(), MCPWriteCoordinator::shared(), {}};
    return tools;
}
