// The lease on a kept file and the signal handler that gives leases up when
// another process asks for the file.
#include "platform/KeptFile.h"

#include <cerrno>
#include <csignal>
#include <mutex>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// A break of the lease is handed over with the descriptor it concerns, so
// the handler knows what to let go. The handler touches nothing but that
// descriptor: at worst it lets go a lease this process would have dropped
// anyway, which only costs a copy.
extern "C" void letLeaseGo(int, siginfo_t* info, void*)
{
    const int savedErrno = errno;
    if (info->si_code == POLL_MSG)
        ::fcntl(info->si_fd, F_SETLEASE, F_UNLCK);
    errno = savedErrno;
}

// The signal lease breaks arrive by, or 0 when it can't be had: its default
// action would end the process, and one that someone else handles is
// theirs.
int breakSignal()
{
    static int taken = 0;
    static std::once_flag once;
    std::call_once(once, [] {
        const int signal = SIGRTMIN + 3;
        struct sigaction old {};
        if (::sigaction(signal, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) ||
            old.sa_handler != SIG_DFL)
            return;
        struct sigaction action {};
        action.sa_sigaction = letLeaseGo;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        if (::sigaction(signal, &action, nullptr) == 0)
            taken = signal;
    });
    return taken;
}

} // namespace

KeptFile::KeptFile(int fd)
    : fd_(new int(fd), [](const int* descriptor) {
          ::close(*descriptor);
          delete descriptor;
      })
{
}

KeptFile KeptFile::lease(int fd)
{
    const int signal = breakSignal();
    if (fd < 0)
        return {};
    struct statfs fileSystem {};
    if (signal == 0 || ::fstatfs(fd, &fileSystem) != 0 ||
        !seesEveryWriter(quint32(fileSystem.f_type)) || ::fcntl(fd, F_SETSIG, signal) != 0 ||
        ::fcntl(fd, F_SETLEASE, F_RDLCK) != 0) {
        ::close(fd);
        return {};
    }
    return KeptFile(fd);
}

bool KeptFile::seesEveryWriter(quint32 fileSystemType)
{
    // File systems on a disk or in memory of this machine alone, which no
    // other view of the same files writes past. Ext2 and ext3 share ext4's
    // number.
    switch (fileSystemType) {
    case EXT4_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
        return true;
    default:
        return false;
    }
}

bool KeptFile::unchanged() const
{
    // A break under way already reads as the lease it is going to: none.
    return fd_ && ::fcntl(*fd_, F_GETLEASE) == F_RDLCK;
}
