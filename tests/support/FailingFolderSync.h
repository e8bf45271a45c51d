// Filters on the calling thread's own system calls that make the file system
// fail as no real one does on demand: fsync of one descriptor fails with EIO,
// which is how the tests make a folder's entries not reach the disk after a
// rename; renameat2 with given flags is refused with EINVAL, as a FUSE mount,
// NFS or eCryptfs refuse it, which needs no such mount.
#pragma once

#include <cerrno>
#include <cstddef>
#include <iterator>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testenv {

// False where the system lets no thread filter its own calls. The filter goes
// with this thread and the threads it starts afterwards, and can't be taken
// off: call it on a thread of the test's own.
inline bool filterThisThread(const sock_fprog& program)
{
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

inline bool failFsyncOnThisThread(int descriptor)
{
    sock_filter failSync[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_fsync, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, unsigned(descriptor), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EIO & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    return filterThisThread({std::size(failSync), failSync});
}

// `flags` among RENAME_NOREPLACE and RENAME_EXCHANGE.
inline bool refuseRenameFlagsOnThisThread(unsigned flags)
{
    // The flags are an unsigned int: the low half of the argument, which
    // comes first on the little-endian machines this runs on.
    sock_filter refuseFlags[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat2, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[4])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, flags, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EINVAL & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    return filterThisThread({std::size(refuseFlags), refuseFlags});
}

} // namespace testenv
