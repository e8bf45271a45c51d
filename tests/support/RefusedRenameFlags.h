// A filter on the calling thread's own system calls that refuses renameat2
// with any of the given flags (RENAME_NOREPLACE, RENAME_EXCHANGE) with
// EINVAL, as a FUSE mount, NFS or eCryptfs do: how the tests put a file
// system that can't rename without replacing under the code, which needs no
// such mount.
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
    const sock_fprog program{std::size(refuseFlags), refuseFlags};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

} // namespace testenv
