// The library's saves after a test has taken away what made them fail.
#pragma once

#include "library/LibraryStore.h"
#include "support/TestEnvironment.h"

#include <source_location>

// Waits until a save has gone through. A try that began before the repair
// may still fail, and waitForSaves() counts it as the try it waits for; the
// next one begins after the repair.
inline void saveAfterRepair(LibraryStore& store,
                            std::source_location where = std::source_location::current())
{
    const testenv::Awaiting awaiting(where);
    store.waitForSaves();
    while (!store.lastSave())
        store.waitForSaves();
}
