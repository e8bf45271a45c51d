// A store's saves, held where they write their file until the test lets
// them go: a save that takes longer than the quit waits for answers,
// however quick the machine.
#pragma once

#include "library/LibraryWriter.h"

#include <condition_variable>
#include <limits>
#include <mutex>

class HeldSaves {
public:
    LibraryWriter::Write write()
    {
        return [this, written = LibraryWriter::dataFileWrite()](const LibraryWriter::Save& save) {
            {
                std::unique_lock lock(mutex_);
                ++started_;
                changed_.notify_all();
                changed_.wait(lock, [this] { return let_ > 0; });
                --let_;
            }
            return written(save);
        };
    }
    int started()
    {
        const std::lock_guard lock(mutex_);
        return started_;
    }
    // Lets the next `writes` go, or every one.
    void release(int writes = std::numeric_limits<int>::max() / 2)
    {
        const std::lock_guard lock(mutex_);
        let_ += writes;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int started_ = 0;
    int let_ = 0;
};
