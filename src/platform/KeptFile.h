// A file this process wrote, kept open under a read lease. The kernel breaks
// the lease as soon as any process opens the file for writing or truncates
// it, so while the lease holds, the file still has the bytes it had when it
// was leased, however coarse the file system's time stamps are. The opener of
// a leased file waits until the holder lets the lease go; this process lets
// it go at once, from a signal handler installed with the first lease, so the
// other program goes on and the next look at the lease finds it gone.
//
// A lease sees only the writers that go through this kernel's view of the
// file. On a file system that passes writes on to files elsewhere (a FUSE or
// overlay mount over a folder that others write in directly) or that other
// machines share, the kernel grants the lease, yet a change made beneath it
// never breaks it. So a file is leased only on the few local file systems
// where every write goes through the one view.
#pragma once

#include <QtGlobal>

#include <memory>

class KeptFile {
public:
    // Keeps nothing: unchanged() is false.
    KeptFile() = default;

    // Takes over `fd`, a read-only descriptor of a regular file that no one
    // has open for writing, and leases it. When the system grants no lease
    // (a file system without leases, or someone has the file open for
    // writing), or the file lies on a file system whose leases may miss a
    // writer, the file is let go and nothing is kept.
    static KeptFile lease(int fd);

    // Whether a lease on a file of the file system of that type (the magic
    // number statfs gives) sees every process that writes the file.
    static bool seesEveryWriter(quint32 fileSystemType);

    // The descriptor of the kept file, -1 when none.
    int descriptor() const { return fd_ ? *fd_ : -1; }
    // Whether no process has opened the file for writing or truncated it
    // since it was leased.
    bool unchanged() const;

private:
    explicit KeptFile(int fd);

    std::shared_ptr<const int> fd_;
};
