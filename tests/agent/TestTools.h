// The tools' context the agent tests answer with: one snapshot store and one
// write coordinator for the test process, and no desktop for launches.
#pragma once

#include "agent/MCPToolHandlers.h"
#include "agent/MCPWriteCoordinator.h"
#include "library/DataFolder.h"
#include "library/LibrarySnapshotStore.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/linux/SystemClock.h"

struct TestTools {
    SystemClock clock;
    // Read before anything follows it, it holds the test process's library file.
    LibrarySnapshotStore snapshots{[] {
        return AppData::loadWithReport(*DataFolder::open(Paths::genericDataDirectory()),
                                       QDateTime::currentDateTime())
            .library;
    }};
    MCPWriteCoordinator writes{clock};
    const MCPToolHandlers::Context context{snapshots, writes, {}};
};

// Made on first use and kept for the process: requests still on a worker
// when a test ends read it.
inline TestTools& testServices()
{
    static auto* services = new TestTools;
    return *services;
}

inline const MCPToolHandlers::Context& testTools()
{
    return testServices().context;
}
