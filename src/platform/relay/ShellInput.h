// Whether a process sits waiting for what is typed on its terminal: blocked
// in a read of the terminal, or in a select or poll that waits for the
// terminal to become readable. The kernel's account of the system call the
// process is blocked in (/proc/PID/syscall) says which call and on which
// descriptor, and its memory (/proc/PID/mem) the sets a select or poll
// waits on. A shell at its prompt is there, with or without a line editor,
// and only there: while its start-up files run commands it waits for them,
// and a command substitution is read from a pipe.
#pragma once

#include <string>

#include <sys/types.h>

namespace ShellInput {

enum class Waiting {
    forTerminal,
    otherwise,
    unknown, // the kernel doesn't tell this process
};

struct Answer {
    Waiting waiting = Waiting::otherwise;
    // For `unknown`: why, as a clause ("/proc/12/syscall: Permission denied").
    std::string why;
};

// Whether `pid` waits for input from the terminal device `terminal` (or from
// /dev/tty, which stands for it).
Answer waiting(pid_t pid, dev_t terminal);

} // namespace ShellInput
