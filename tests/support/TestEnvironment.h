// Every test process runs against private, empty XDG folders so that no test
// reads or writes the user's real settings or library.
#pragma once

#include <QString>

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

// `msecs` stretched by QUILLORY_TEST_TIME_SCALE (a number, default 1): the
// one factor by which a slow or loaded machine gives every wait more time.
int deadline(int msecs);

// Runs the event loop until everything posted to the main thread before the
// call has been handled (a marker posted now has run); false if the deadline
// passed first. Whether something did not happen is decided after this, once
// what other threads post has been waited for by its own means.
bool handlePostedEvents();

// The body of every test executable's main(): private XDG folders, the
// offscreen platform, a QApplication for the widget tests, and `environment`
// (owned by gtest) set up around all tests when given.
int runTests(int argc, char** argv, testing::Environment* environment = nullptr);

} // namespace testenv
