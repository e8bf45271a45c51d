#include "platform/relay/ShellInput.h"

#include "platform/Descriptor.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace ShellInput {

namespace {

// More descriptors than any shell waits on; a larger count is not read.
constexpr unsigned long maxDescriptors = 1 << 16;

std::string procPath(pid_t pid, const std::string& entry)
{
    return "/proc/" + std::to_string(pid) + '/' + entry;
}

bool isTerminal(pid_t pid, unsigned long fd, dev_t terminal)
{
    struct stat info {};
    if (::stat(procPath(pid, "fd/" + std::to_string(fd)).c_str(), &info) != 0 ||
        !S_ISCHR(info.st_mode))
        return false;
    // /dev/tty is the process's controlling terminal, which is `terminal`.
    return info.st_rdev == terminal || info.st_rdev == makedev(5, 0);
}

// `size` bytes of the process's memory at `address`.
bool readMemory(pid_t pid, unsigned long address, void* into, size_t size)
{
    const Descriptor memory(::open(procPath(pid, "mem").c_str(), O_RDONLY | O_CLOEXEC));
    return memory.fd >= 0 && ::pread(memory.fd, into, size, off_t(address)) == ssize_t(size);
}

// A select's read set of `count` descriptors at `address`.
bool selectReadsTerminal(pid_t pid, unsigned long count, unsigned long address, dev_t terminal)
{
    if (address == 0 || count == 0 || count > maxDescriptors)
        return false;
    constexpr unsigned long bits = 8 * sizeof(unsigned long);
    std::vector<unsigned long> set((count + bits - 1) / bits);
    if (!readMemory(pid, address, set.data(), set.size() * sizeof(unsigned long)))
        return false;
    for (unsigned long fd = 0; fd < count; ++fd) {
        if ((set[fd / bits] >> (fd % bits)) & 1UL && isTerminal(pid, fd, terminal))
            return true;
    }
    return false;
}

// A poll's `count` entries at `address`.
bool pollReadsTerminal(pid_t pid, unsigned long address, unsigned long count, dev_t terminal)
{
    if (address == 0 || count == 0 || count > maxDescriptors)
        return false;
    std::vector<pollfd> entries(count);
    if (!readMemory(pid, address, entries.data(), entries.size() * sizeof(pollfd)))
        return false;
    return std::any_of(entries.begin(), entries.end(), [&](const pollfd& entry) {
        return entry.fd >= 0 && (entry.events & POLLIN) &&
               isTerminal(pid, unsigned(entry.fd), terminal);
    });
}

} // namespace

Answer waiting(pid_t pid, dev_t terminal)
{
    const std::string path = procPath(pid, "syscall");
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    char text[256] = {};
    const ssize_t length = file.fd >= 0 ? ::read(file.fd, text, sizeof text - 1) : -1;
    if (length < 0) {
        // A process that has gone waits for nothing; its parent hears of it.
        if (errno == ENOENT || errno == ESRCH)
            return {};
        return {Waiting::unknown, path + ": " + std::strerror(errno)};
    }
    // "running", or the call's number and six arguments (then the stack
    // and the program counter); -1 for a process blocked outside a call.
    char* next = text;
    const long call = std::strtol(next, &next, 10);
    if (next == text || call < 0)
        return {};
    unsigned long argument[2] = {};
    for (unsigned long& value : argument)
        value = std::strtoul(next, &next, 16);
    switch (call) {
#ifdef SYS_read
    case SYS_read:
#endif
#ifdef SYS_readv
    case SYS_readv:
#endif
        return {isTerminal(pid, argument[0], terminal) ? Waiting::forTerminal : Waiting::otherwise,
                {}};
#ifdef SYS_select
    case SYS_select:
#endif
#ifdef SYS_pselect6
    case SYS_pselect6:
#endif
        return {selectReadsTerminal(pid, argument[0], argument[1], terminal) ? Waiting::forTerminal
                                                                             : Waiting::otherwise,
                {}};
#ifdef SYS_poll
    case SYS_poll:
#endif
#ifdef SYS_ppoll
    case SYS_ppoll:
#endif
        return {pollReadsTerminal(pid, argument[0], argument[1], terminal) ? Waiting::forTerminal
                                                                           : Waiting::otherwise,
                {}};
    default:
        return {};
    }
}

} // namespace ShellInput
