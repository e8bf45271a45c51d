// A file this process wrote, kept open under a read lease. The kernel breaks
// the lease as soon as any process opens the file for writing or truncates
// it, so while the lease holds, the file still has exactly the bytes that were
// written, however coarse the file system's time stamps are. The opener of a
// leased file waits until the holder lets the lease go; this process lets it
// go at once, from a signal handler installed with the first lease, so the
// other program goes on and the next look at the lease finds it gone.
#pragma once

#include <memory>

class KeptFile {
public:
    // Keeps nothing: unchanged() is false.
    KeptFile() = default;

    // Takes over `fd`, a read-only descriptor of a regular file that no one
    // has open for writing, and leases it. When the system grants no lease
    // (a file system without leases, or someone has the file open for
    // writing) the file is let go and nothing is kept.
    static KeptFile lease(int fd);

    // The descriptor of the kept file, -1 when none.
    int descriptor() const { return fd_ ? *fd_ : -1; }
    // Whether no process has opened the file for writing or truncated it
    // since it was leased.
    bool unchanged() const;

private:
    explicit KeptFile(int fd);

    std::shared_ptr<const int> fd_;
};
