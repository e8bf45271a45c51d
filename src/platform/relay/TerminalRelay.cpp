#include "platform/relay/TerminalRelay.h"

#include "platform/relay/ShellInput.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace TerminalRelay {

namespace {

// How often the relay asks whether the shell waits at its prompt while the
// line is due, in milliseconds.
constexpr int lineCheckMs = 10;

// The signals the relay takes in its loop; the shell starts with none of
// them blocked.
constexpr int takenSignals[] = {SIGHUP,  SIGTERM, SIGINT,   SIGQUIT, SIGUSR1,
                                SIGUSR2, SIGCHLD, SIGWINCH, SIGCONT};

// Writes all of `data`; false once the other end has gone.
bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t wrote = ::write(fd, data, size);
        if (wrote > 0) {
            data += wrote;
            size -= size_t(wrote);
        } else if (wrote < 0 && errno == EAGAIN) {
            pollfd out{fd, POLLOUT, 0};
            ::poll(&out, 1, -1);
        } else if (!(wrote < 0 && errno == EINTR)) {
            return false;
        }
    }
    return true;
}

// A note of the program's in the window, on lines of its own.
void say(const std::string& text)
{
    const std::string line = "\r\nQuillory: " + text + "\r\n";
    writeAll(STDERR_FILENO, line.data(), line.size());
}

int exitStatus(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus))
        return 128 + WTERMSIG(waitStatus);
    return 1;
}

class Session {
public:
    Session(const LaunchHandover& handover, pid_t shell, int master, dev_t terminal)
        : handover_(handover), shell_(shell), master_(master), terminal_(terminal)
    {
    }

    // Relays until the shell ends or the window goes; the status to end with.
    int run(int signals)
    {
        for (;;) {
            pollfd fds[3] = {
                {signals, POLLIN, 0},
                {masterOpen_ ? master_ : -1, short(POLLIN | (toShell_.empty() ? 0 : POLLOUT)), 0},
                {STDIN_FILENO, POLLIN, 0},
            };
            if (::poll(fds, 3, lineDue_ ? lineCheckMs : -1) < 0 && errno != EINTR)
                return hangUp();
            if (fds[0].revents & POLLIN) {
                if (const auto ended = takeSignals(signals))
                    return *ended;
            }
            if (fds[2].revents & (POLLIN | POLLHUP | POLLERR) && !fromWindow())
                return hangUp();
            if (fds[1].revents & (POLLIN | POLLHUP | POLLERR))
                fromShell();
            if (fds[1].revents & POLLOUT)
                toShell();
            if (lineDue_)
                placeLineWhenAsked();
            if (shellStatus_)
                return end();
        }
    }

private:
    // The signals that came; the status to end with once the window has gone.
    std::optional<int> takeSignals(int signals)
    {
        signalfd_siginfo info{};
        while (::read(signals, &info, sizeof info) == ssize_t(sizeof info)) {
            const int signal = int(info.ssi_signo);
            switch (signal) {
            case SIGCHLD: {
                int status = 0;
                if (::waitpid(shell_, &status, WNOHANG) == shell_)
                    shellStatus_ = status;
                break;
            }
            case SIGWINCH: {
                winsize size{};
                if (::ioctl(STDIN_FILENO, TIOCGWINSZ, &size) == 0)
                    ::ioctl(master_, TIOCSWINSZ, &size);
                break;
            }
            case SIGHUP:
                return hangUp();
            case SIGINT:
            case SIGQUIT: {
                // As the window's own keys would: to the job in front.
                const pid_t front = ::tcgetpgrp(master_);
                ::kill(front > 0 ? -front : shell_, signal);
                break;
            }
            default:
                ::kill(shell_, signal);
                break;
            }
        }
        return std::nullopt;
    }

    // What was typed into the window; false once the window has gone.
    bool fromWindow()
    {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0)
            return errno == EINTR || errno == EAGAIN;
        if (got == 0)
            return false;
        if (!lineDue_)
            toShell_.append(buffer, size_t(got));
        return true;
    }

    // What the shell wrote, to the window.
    void fromShell()
    {
        char buffer[65536];
        const ssize_t got = ::read(master_, buffer, sizeof buffer);
        if (got > 0) {
            writeAll(STDOUT_FILENO, buffer, size_t(got));
        } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
            // No process has the shell's terminal open any more: the shell
            // is about to end, which SIGCHLD tells.
            masterOpen_ = false;
        }
    }

    void toShell()
    {
        const ssize_t wrote = ::write(master_, toShell_.data(), toShell_.size());
        if (wrote > 0)
            toShell_.erase(0, size_t(wrote));
    }

    // Types the line once the shell waits at its prompt: its prompt has been
    // written by then, so the line's echo comes after it.
    void placeLineWhenAsked()
    {
        if (!handover_.pending()) {
            sayWithdrawn();
            return;
        }
        const ShellInput::Answer answer = ShellInput::waiting(shell_, terminal_);
        switch (answer.waiting) {
        case ShellInput::Waiting::otherwise:
            return;
        case ShellInput::Waiting::unknown:
            handover_.reportFailure("Quillory can\u2019t tell when your login shell waits at its "
                                    "prompt (" +
                                    answer.why + "), so it typed nothing.");
            lineDue_ = false;
            return;
        case ShellInput::Waiting::forTerminal:
            break;
        }
        // Keys that reached the window before the line are dropped, however
        // late the relay reads them.
        for (pollfd typed{STDIN_FILENO, POLLIN, 0}; ::poll(&typed, 1, 0) > 0;) {
            char buffer[4096];
            if (!(typed.revents & POLLIN) || ::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
                break;
        }
        if (!handover_.claimPlaced()) {
            sayWithdrawn();
            return;
        }
        lineDue_ = false;
        toShell_ = handover_.line();
        toShell();
    }

    void sayWithdrawn()
    {
        say(std::string("nothing was placed on the prompt line: ") + LaunchHandover::withdrawn +
            '.');
        lineDue_ = false;
    }

    // The shell has ended: what it wrote last goes to the window.
    int end()
    {
        if (lineDue_)
            handover_.reportFailure(
                "Your login shell ended before it asked for a command, with status " +
                std::to_string(exitStatus(*shellStatus_)) + '.');
        while (masterOpen_) {
            pollfd out{master_, POLLIN, 0};
            if (::poll(&out, 1, 0) <= 0)
                break;
            fromShell();
        }
        return exitStatus(*shellStatus_);
    }

    // The window has gone: so does the shell, as it would with the window's
    // own terminal.
    int hangUp()
    {
        if (lineDue_)
            handover_.reportFailure("The terminal window was closed before your login shell "
                                    "asked for a command.");
        lineDue_ = false;
        ::kill(shell_, SIGHUP);
        ::close(master_);
        int status = 0;
        while (!shellStatus_) {
            if (::waitpid(shell_, &status, 0) == shell_)
                shellStatus_ = status;
            else if (errno != EINTR)
                return 128 + SIGHUP;
        }
        return exitStatus(*shellStatus_);
    }

    const LaunchHandover& handover_;
    const pid_t shell_;
    const int master_;
    const dev_t terminal_;
    // Keys and the line on their way to the shell.
    std::string toShell_;
    bool lineDue_ = true;
    bool masterOpen_ = true;
    std::optional<int> shellStatus_;
};

} // namespace

int run(const std::string& shell, const LaunchHandover& handover)
{
    sigset_t taken, original;
    sigemptyset(&taken);
    for (const int signal : takenSignals)
        sigaddset(&taken, signal);
    sigprocmask(SIG_BLOCK, &taken, &original);
    struct sigaction ignore {};
    struct sigaction pipeAction {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &pipeAction);
    const auto restoreSignals = [&] {
        sigaction(SIGPIPE, &pipeAction, nullptr);
        sigprocmask(SIG_SETMASK, &original, nullptr);
    };

    termios window{};
    const bool onTerminal = ::tcgetattr(STDIN_FILENO, &window) == 0;
    winsize size{};
    const bool sized = ::ioctl(STDIN_FILENO, TIOCGWINSZ, &size) == 0;
    int master = -1;
    const pid_t child =
        ::forkpty(&master, nullptr, onTerminal ? &window : nullptr, sized ? &size : nullptr);
    if (child == 0) {
        restoreSignals();
        ::execl(shell.c_str(), shell.c_str(), static_cast<char*>(nullptr));
        const std::string why =
            "Quillory: " + shell + " could not be started: " + std::strerror(errno) + "\n";
        writeAll(STDERR_FILENO, why.data(), why.size());
        ::_exit(127);
    }
    if (child < 0) {
        const std::string why = std::strerror(errno);
        handover.reportFailure("No terminal could be opened for your login shell: " + why + '.');
        restoreSignals();
        ::execl(shell.c_str(), shell.c_str(), static_cast<char*>(nullptr));
        return 127;
    }
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    struct stat slave {};
    const char* slaveName = ::ptsname(master);
    if (!slaveName || ::stat(slaveName, &slave) != 0)
        slave.st_rdev = 0;
    const int signals = ::signalfd(-1, &taken, SFD_NONBLOCK | SFD_CLOEXEC);

    // The window's keys go to the shell's terminal as they are typed, which
    // interprets them as the window's own terminal would have.
    if (onTerminal) {
        termios raw = window;
        ::cfmakeraw(&raw);
        ::tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
    }
    const int status = Session(handover, child, master, slave.st_rdev).run(signals);
    if (onTerminal)
        ::tcsetattr(STDIN_FILENO, TCSADRAIN, &window);
    return status;
}

} // namespace TerminalRelay
