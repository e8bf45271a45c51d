// Every test process runs against private, empty XDG folders so that no test
// reads or writes the user's real settings or library. Tests wait for events,
// never against a clock: a wait lasts until what it waits for has happened, or
// until it can no longer happen. One that goes on unusually long says on
// stderr where it waits. In a process whose waits are bounded (the X11 test
// executables, where a key, a window or an answer can be lost), a wait that
// lasts the bound fails its test with a message that says where it waited;
// elsewhere the ctest TIMEOUT of the test entry ends a wait that never ends,
// and the output of the killed test names what it waited for.
#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <source_location>
#include <stdexcept>
#include <string>

class QProcess;
class QSignalSpy;
class QWidget;

namespace testing {
class Environment;
}

namespace testenv {

// The temporary root that holds this process's XDG folders.
QString root();

// A temporary root on a file system where a lease sees every writer, so that
// a save there may copy from the file it wrote last: the temporary folder's
// own file system, else the one in memory at /dev/shm. Where neither is one,
// the temporary root.
QString leaseRoot();

// For a time limit of the program's own that a test must never see run out
// (how long a terminal is given to take a command): longer than any test runs.
constexpr int outlastsTheTestMs = 24 * 60 * 60 * 1000;

// Bounds every wait of this process from now on: see Awaiting::givenUp.
void boundWaits(std::chrono::seconds bound);

// What a wait that lasted its bound throws: gtest fails the test with it.
class WaitGaveUp : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Marks the calling thread as waiting at `where` for as long as this lives.
// A wait that has lasted 30 s is reported on stderr with the running test's
// name and the wait's place, again at 60, 120 and 240 s. waitFor and the
// other waits here mark themselves; a test names a wait that blocks the
// thread in a call of its own (a future, a socket) with one, and a wait of
// its own that can be taken up again in turns asks givenUp between turns.
class Awaiting {
public:
    explicit Awaiting(std::source_location where = std::source_location::current());
    ~Awaiting();
    Awaiting(const Awaiting&) = delete;
    Awaiting& operator=(const Awaiting&) = delete;

    // Whether the wait has lasted the process's bound: it then throws
    // WaitGaveUp, which ends the test as failed with the wait's place, or,
    // while the test is already ending so (a destructor that waits), says so
    // on stderr and answers true: the wait is to end.
    bool givenUp() const;

    // The longest turn of a wait taken up again in turns, in ms.
    static constexpr int turnMs = 1000;

private:
    std::uint64_t id_ = 0;
    std::chrono::steady_clock::time_point since_;
    std::string where_;
};

// Runs the event loop until `condition` holds (or the wait has given up).
void waitFor(const std::function<bool()>& condition,
             std::source_location where = std::source_location::current());

// Runs the event loop until `condition` holds (true), or until `ended` holds
// and `condition` still does not (false): what would have brought it is gone,
// such as a process that has exited.
[[nodiscard]] bool waitFor(const std::function<bool()>& condition,
                           const std::function<bool()>& ended,
                           std::source_location where = std::source_location::current());

// Runs the event loop until `spy` has caught one more signal than now.
void waitForSignal(QSignalSpy& spy, std::source_location where = std::source_location::current());

// Runs the event loop until the widget's window is exposed, or active.
void waitForExposed(QWidget* widget, std::source_location where = std::source_location::current());
void waitForActive(QWidget* widget, std::source_location where = std::source_location::current());

// Blocks until `process` has exited: false when it was not running.
bool waitForExit(QProcess& process, std::source_location where = std::source_location::current());

// Blocks until `process` has written more: false once it has ended without.
bool waitForReadyRead(QProcess& process,
                      std::source_location where = std::source_location::current());

// Blocks until the descriptor has something to read (true), or the wait has
// given up (false).
bool waitReadable(int fd, std::source_location where = std::source_location::current());

// Runs the event loop until everything posted to the main thread before the
// call has been handled (a marker posted now has run). Whether something did
// not happen is decided after this, once what other threads post has been
// waited for by its own means.
void handlePostedEvents(std::source_location where = std::source_location::current());

// The body of every test executable's main(): private XDG folders, the
// offscreen platform, a QApplication for the widget tests, and `environment`
// (owned by gtest) set up around all tests when given.
int runTests(int argc, char** argv, testing::Environment* environment = nullptr);

} // namespace testenv
