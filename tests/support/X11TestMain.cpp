// gtest entry point of the X11 test executables: their tests share one
// private X server, started before the first test and stopped after the last.
// Their waits are bounded: a key, a window or an answer lost on the way fails
// the test that waits for it, with the place it waited at, and the entry goes
// on with the next test.
#include "TestEnvironment.h"
#include "XvfbServer.h"

int main(int argc, char** argv)
{
    testenv::boundWaits(std::chrono::seconds(60));
    return testenv::runTests(argc, argv, new XvfbEnvironment);
}
