// The terminal relay as a terminal window runs it: the test holds the
// window's side of a pseudo-terminal, types into it, reads what it shows,
// resizes and closes it, and plays the program's side of the launch folder.
// Every login shell without a line editor the program can hand a text to,
// with start-up files that print and take their time where the shell reads
// any. Every wait ends on what the window shows, a file or a process's end.
#include "platform/Paths.h"
#include "platform/relay/RelayFiles.h"
#include "platform/relay/ShellInput.h"
#include "support/TerminalScreen.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

QString s(const char* text)
{
    return QString::fromUtf8(text);
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A login shell of the paste route, whether it reads a start-up file and
// whether it has job control.
struct Shell {
    const char* name;
    bool readsStartupFile;
    // posh has none.
    bool jobControl = true;
};
const Shell pasteShells[] = {{"dash", true}, {"sh", true},  {"ksh93", true},        {"mksh", true},
                             {"tcsh", true}, {"csh", true}, {"posh", false, false}, {"yash", true}};

const QString prompt = s("qy-prompt$ ");

// A home whose shells' start-up files print a line, set the prompt and then
// wait at a gate (a named pipe) until the test opens it: a start that takes
// as long as the test wants.
class Home {
public:
    Home()
    {
        const QByteArray posix = "echo rc says hello\nPS1='qy-prompt$ '\n"
                                 "cat \"$HOME/gate\" > /dev/null\n";
        write(".rc", posix);
        write(".yashrc", ". \"$HOME/.rc\"\n");
        write(".tcshrc", "echo rc says hello\nset prompt='qy-prompt$ '\n"
                         "cat \"$HOME/gate\" > /dev/null\n");
        ::mkfifo(QFile::encodeName(path(s("gate"))).constData(), 0600);
    }
    QString path(const QString& name) const { return dir_.filePath(name); }
    bool has(const char* name) const { return QFile::exists(path(s(name))); }
    // Opens the gate once a start-up file waits at it.
    void openGate() const
    {
        const QByteArray gate = QFile::encodeName(path(s("gate")));
        int fd = -1;
        testenv::waitFor(
            [&] { return (fd = ::open(gate.constData(), O_WRONLY | O_NONBLOCK)) >= 0; });
        ::close(fd);
    }

private:
    void write(const char* name, const QByteArray& text) const
    {
        QFile file(path(s(name)));
        file.open(QIODevice::WriteOnly);
        file.write(text);
    }
    QTemporaryDir dir_;
};

// A launch folder as the program makes it for `line`.
PrivateFolder launchFolder(const QByteArray& line)
{
    auto folder = Paths::newRuntimeFolder(s("quillory-launch"));
    EXPECT_TRUE(folder);
    EXPECT_TRUE(folder->writeNewFile(s(RelayFiles::text), line));
    EXPECT_TRUE(folder->writeNewFile(s(RelayFiles::pending), {}));
    return *folder;
}

// The window's side of the relay's terminal.
class Window {
public:
    Window(const QString& shell, const Home& home, const QString& folder)
    {
        winsize size{24, 80, 0, 0};
        int slave = -1;
        EXPECT_EQ(::openpty(&master_, &slave, nullptr, nullptr, &size), 0);
        termios modes{};
        ::tcgetattr(slave, &modes);
        modes.c_iflag |= IUTF8;
        ::tcsetattr(slave, TCSANOW, &modes);
        // Made before the fork: the child calls only what is safe there.
        const std::vector<QByteArray> arguments{
            QByteArray(QUILLORY_RELAY), QFile::encodeName(folder), QFile::encodeName(shell)};
        const std::vector<QByteArray> environment{
            "HOME=" + QFile::encodeName(home.path({})), "PATH=/usr/bin:/bin", "TERM=xterm",
            "LANG=C.UTF-8", "ENV=" + QFile::encodeName(home.path(s(".rc")))};
        std::vector<char*> argv, envp;
        for (const QByteArray& a : arguments)
            argv.push_back(const_cast<char*>(a.constData()));
        for (const QByteArray& e : environment)
            envp.push_back(const_cast<char*>(e.constData()));
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        const QByteArray where = QFile::encodeName(home.path({}));
        relay_ = ::fork();
        if (relay_ == 0) {
            ::setsid();
            ::ioctl(slave, TIOCSCTTY, 0);
            ::dup2(slave, 0);
            ::dup2(slave, 1);
            ::dup2(slave, 2);
            ::close(slave);
            ::close(master_);
            if (::chdir(where.constData()) == 0)
                ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(slave);
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~Window()
    {
        if (!status_) {
            ::kill(relay_, SIGKILL);
            ::waitpid(relay_, nullptr, 0);
        }
        if (master_ >= 0)
            ::close(master_);
    }

    // All the relay has written to the window so far.
    const QByteArray& shown()
    {
        char buffer[65536];
        ssize_t got = 0;
        while (master_ >= 0 && (got = ::read(master_, buffer, sizeof buffer)) > 0)
            shown_.append(buffer, got);
        return shown_;
    }
    QString lastLine() { return lastTerminalLine(shown()); }
    void type(const QByteArray& keys)
    {
        EXPECT_EQ(::write(master_, keys.constData(), keys.size()), keys.size());
    }
    // Waits until `condition` holds, reading what the window is shown
    // meanwhile, as a window does: a relay whose output nobody reads stops.
    void waitUntil(const std::function<bool()>& condition,
                   std::source_location where = std::source_location::current())
    {
        testenv::waitFor(
            [&] {
                shown();
                return condition();
            },
            where);
    }
    // Runs `command` at the prompt and waits for the file it makes.
    void run(const QByteArray& command, const QString& made)
    {
        type(command + "\r");
        waitUntil([&] { return QFile::exists(made); });
    }
    void resize(unsigned short rows, unsigned short columns)
    {
        const winsize size{rows, columns, 0, 0};
        ::ioctl(master_, TIOCSWINSZ, &size);
    }
    // The window goes, as when the user closes it.
    void close()
    {
        shown();
        ::close(master_);
        master_ = -1;
    }
    // The relay's exit status, once it has ended.
    int status()
    {
        waitUntil([&] {
            int raw = 0;
            if (::waitpid(relay_, &raw, WNOHANG) == relay_)
                status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            return status_.has_value();
        });
        return *status_;
    }

private:
    int master_ = -1;
    pid_t relay_ = -1;
    QByteArray shown_;
    std::optional<int> status_;
};

// How the launch folder answered: "placed", "failed" or "" while it waits.
QString answer(const PrivateFolder& folder)
{
    struct stat info {};
    for (const char* name : {RelayFiles::placed, RelayFiles::failed}) {
        if (folder.entryStatus(s(name), info))
            return s(name);
    }
    return {};
}

QString reason(const PrivateFolder& folder)
{
    return QString::fromUtf8(fileBytes(folder.filePath(s(RelayFiles::reason))));
}

// The process's state letter (R, S, T, Z), '?' once it has gone.
char processState(pid_t pid)
{
    const QByteArray stat = fileBytes(s("/proc/%1/stat").arg(pid));
    const qsizetype end = stat.lastIndexOf(')');
    return end >= 0 && end + 2 < stat.size() ? stat[end + 2] : '?';
}

bool gone(pid_t pid)
{
    const char state = processState(pid);
    return state == '?' || state == 'Z';
}

// Whether the shell waits at its prompt for what is typed: keys typed
// before then may go to the job that is ending, or be dropped by a shell
// that has just taken a signal, as in any terminal.
bool atPrompt(pid_t shell)
{
    // The controlling terminal's device, the seventh field of the process's stat.
    const QByteArray stat = fileBytes(s("/proc/%1/stat").arg(shell));
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 5)
        return false;
    const unsigned terminal = fields[4].toUInt();
    const dev_t device =
        makedev((terminal >> 8) & 0xfff, (terminal & 0xff) | ((terminal >> 12) & 0xfff00));
    return ShellInput::waiting(shell, device).waiting == ShellInput::Waiting::forTerminal;
}

// Whether the job runs `sleep` in front, and the shell waits for it: then
// the shell has the job in hand, as it has when a user presses a key for it.
bool sleepsInFront(pid_t job, pid_t shell)
{
    return fileBytes(s("/proc/%1/comm").arg(job)) == "sleep\n" && processState(job) == 'S' &&
           processState(shell) == 'S' && !atPrompt(shell);
}

pid_t pidIn(Window& window, const QString& path)
{
    window.waitUntil([&] { return fileBytes(path).endsWith('\n'); });
    return pid_t(fileBytes(path).trimmed().toInt());
}

QString shellPath(const char* name)
{
    const QString path = QStandardPaths::findExecutable(s(name));
    EXPECT_FALSE(path.isEmpty()) << "scripts/install-deps.sh installs " << name;
    return path;
}

} // namespace

// The line stands alone on the prompt line once the shell asks for its
// first command, after all its start-up file printed and however long that
// took, and runs on Return. What was typed before it (while the window came
// up, and while the start-up file ran) is dropped. The relay ends with the
// shell's status.
TEST(TerminalRelay, TypesTheLineOnceEachShellAsksForACommand)
{
    for (const Shell& shell : pasteShells) {
        SCOPED_TRACE(shell.name);
        Home home;
        const PrivateFolder folder = launchFolder("touch ran");
        Window window(shellPath(shell.name), home, folder.path());
        window.type("touch typed\r");
        if (shell.readsStartupFile) {
            window.waitUntil([&] { return window.shown().contains("rc says hello"); });
            window.type("touch typed-2\r");
            EXPECT_EQ(answer(folder), QString());
            home.openGate();
        }
        window.waitUntil([&] { return !answer(folder).isEmpty(); });
        ASSERT_EQ(answer(folder), s("placed")) << reason(folder).toStdString();
        EXPECT_FALSE(QFile::exists(folder.filePath(s(RelayFiles::text))));
        window.waitUntil([&] { return window.lastLine().endsWith(s("touch ran")); });
        const QString shownPrompt = shell.readsStartupFile ? prompt : window.lastLine().left(2);
        EXPECT_EQ(window.lastLine(), shownPrompt + s("touch ran"));
        EXPECT_FALSE(home.has("ran")) << "the line ran without Return";

        window.run("", home.path(s("ran")));
        window.run("touch synced", home.path(s("synced")));
        EXPECT_TRUE(home.has("ran"));
        EXPECT_FALSE(home.has("typed"));
        EXPECT_FALSE(home.has("typed-2"));
        window.type("exit 3\r");
        EXPECT_EQ(window.status(), 3);
    }
}

// In the relayed shell a terminal works as a window's own does: the size
// follows the window, Control-C ends the job in front, Control-Z stops it
// and fg brings it back (in shells with job control), a full-screen program
// gets every key as typed and its screen switches, and the window's close
// ends the shell.
TEST(TerminalRelay, TheShellsTerminalWorksAsTheWindowsOwn)
{
    for (const Shell& shell : pasteShells) {
        SCOPED_TRACE(shell.name);
        Home home;
        const PrivateFolder folder = launchFolder("echo $$ > shell.pid");
        Window window(shellPath(shell.name), home, folder.path());
        if (shell.readsStartupFile)
            home.openGate();
        window.waitUntil([&] { return answer(folder) == s("placed"); });
        window.type("\r");
        const pid_t shellPid = pidIn(window, home.path(s("shell.pid")));

        window.resize(30, 100);
        window.run("stty size > size", home.path(s("size")));
        window.waitUntil([&] { return fileBytes(home.path(s("size"))).endsWith('\n'); });
        EXPECT_EQ(fileBytes(home.path(s("size"))), QByteArray("30 100\n"));

        const QByteArray job = "sh -c 'echo $$ > job.pid; exec sleep 600'";
        window.type(job + "\r");
        pid_t sleeper = pidIn(window, home.path(s("job.pid")));
        window.waitUntil([&] { return sleepsInFront(sleeper, shellPid); });
        window.type("\x03");
        window.waitUntil([&] { return gone(sleeper) && atPrompt(shellPid); });
        QFile::remove(home.path(s("job.pid")));
        if (shell.jobControl) {
            window.type(job + "\r");
            sleeper = pidIn(window, home.path(s("job.pid")));
            window.waitUntil([&] { return sleepsInFront(sleeper, shellPid); });
            window.type("\x1a");
            window.waitUntil([&] { return processState(sleeper) == 'T' && atPrompt(shellPid); });
            window.type("fg\r");
            window.waitUntil([&] { return sleepsInFront(sleeper, shellPid); });
            window.type("\x03");
            window.waitUntil([&] { return gone(sleeper) && atPrompt(shellPid); });
        }

        window.type("sh -c 'stty raw -echo; printf \"\\033[?1049h\"; head -c 3 > keys; "
                    "stty sane; printf \"\\033[?1049l\"'\r");
        window.waitUntil([&] { return window.shown().contains("\x1b[?1049h"); });
        window.type("\x03\x1a\x1b");
        window.waitUntil([&] { return window.shown().contains("\x1b[?1049l"); });
        EXPECT_EQ(fileBytes(home.path(s("keys"))), QByteArray("\x03\x1a\x1b"));

        window.run("touch synced", home.path(s("synced")));
        window.close();
        window.status();
        EXPECT_TRUE(gone(shellPid)) << "the shell outlived its window";
    }
}

// A line the relay can't type is never typed, and the window goes on with
// the login shell: the program hears why where the relay took the launch.
TEST(TerminalRelay, ALineItCantTypeIsNeverTyped)
{
    enum class Meanwhile { nothing, windowClosed, withdrawn, withdrawnFirst };
    struct Case {
        const char* what;
        const char* shell;
        Meanwhile meanwhile;
        const char* reason; // none: the program withdrew the launch
    };
    const Case cases[] = {
        {"a login shell that ends before it asks", "false", Meanwhile::nothing,
         "Your login shell ended before it asked for a command, with status 1."},
        {"a window closed before the shell asks", "dash", Meanwhile::windowClosed,
         "The terminal window was closed before your login shell asked for a command."},
        {"withdrawn by the program as the shell starts", "dash", Meanwhile::withdrawn, nullptr},
        {"withdrawn before the window came up", "dash", Meanwhile::withdrawnFirst, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Home home;
        const PrivateFolder folder = launchFolder("touch ran");
        if (c.meanwhile == Meanwhile::withdrawnFirst)
            folder.removeWithFiles();
        Window window(shellPath(c.shell), home, folder.path());
        switch (c.meanwhile) {
        case Meanwhile::nothing:
            break;
        case Meanwhile::windowClosed:
            window.waitUntil([&] { return window.shown().contains("rc says hello"); });
            window.close();
            break;
        case Meanwhile::withdrawn:
            window.waitUntil([&] { return window.shown().contains("rc says hello"); });
            folder.removeFile(s(RelayFiles::pending));
            home.openGate();
            break;
        case Meanwhile::withdrawnFirst:
            home.openGate();
            break;
        }
        if (c.reason) {
            window.waitUntil([&] { return !answer(folder).isEmpty(); });
            EXPECT_EQ(answer(folder), s("failed"));
            EXPECT_EQ(reason(folder), s(c.reason));
            window.status();
        } else {
            // Keys typed once the relay has said so reach the shell.
            window.waitUntil([&] {
                return window.shown().contains(
                    "Quillory: nothing was placed on the prompt line: the launch was withdrawn, "
                    "as this window took too long to start.");
            });
            window.run("touch synced", home.path(s("synced")));
            window.type("exit\r");
            EXPECT_EQ(window.status(), 0);
        }
        EXPECT_FALSE(home.has("ran")) << "the line was typed";
    }
}

// Whether a process waits for its terminal, told by the call it is blocked
// in: a read of the terminal, or a poll or select that waits for it to be
// readable, with the terminal among other descriptors too; not a read of a
// pipe, a poll that waits on the terminal for no input, or a sleep.
TEST(TerminalRelay, WaitingForTheTerminalIsToldByTheCallAProcessIsBlockedIn)
{
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    struct stat terminal {};
    ASSERT_EQ(::fstat(slave, &terminal), 0);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    enum class Call {
        readTerminal,
        readPipe,
        pollTerminal,
        pollTerminalForNoInput,
        selectBoth,
        sleep
    };
    const std::pair<Call, ShellInput::Waiting> cases[] = {
        {Call::readTerminal, ShellInput::Waiting::forTerminal},
        {Call::readPipe, ShellInput::Waiting::otherwise},
        {Call::pollTerminal, ShellInput::Waiting::forTerminal},
        {Call::pollTerminalForNoInput, ShellInput::Waiting::otherwise},
        {Call::selectBoth, ShellInput::Waiting::forTerminal},
        {Call::sleep, ShellInput::Waiting::otherwise},
    };
    for (const auto& [call, expected] : cases) {
        SCOPED_TRACE(int(call));
        const pid_t child = ::fork();
        if (child == 0) {
            char byte = 0;
            switch (call) {
            case Call::readTerminal:
                static_cast<void>(::read(slave, &byte, 1));
                break;
            case Call::readPipe:
                static_cast<void>(::read(pipeEnds[0], &byte, 1));
                break;
            case Call::pollTerminal: {
                pollfd fds[2] = {{pipeEnds[0], POLLIN, 0}, {slave, POLLIN, 0}};
                ::poll(fds, 2, -1);
                break;
            }
            case Call::pollTerminalForNoInput: {
                pollfd fds[1] = {{slave, 0, 0}};
                ::poll(fds, 1, -1);
                break;
            }
            case Call::selectBoth: {
                fd_set readable;
                FD_ZERO(&readable);
                FD_SET(pipeEnds[0], &readable);
                FD_SET(slave, &readable);
                ::select(std::max(pipeEnds[0], slave) + 1, &readable, nullptr, nullptr, nullptr);
                break;
            }
            case Call::sleep:
                ::pause();
                break;
            }
            ::_exit(0);
        }
        testenv::waitFor([&] { return processState(child) == 'S'; });
        EXPECT_EQ(ShellInput::waiting(child, terminal.st_rdev).waiting, expected);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    ::close(master);
    ::close(slave);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}
