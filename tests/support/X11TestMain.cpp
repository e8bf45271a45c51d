// gtest entry point of the X11 test executables: their tests share one
// private X server, started before the first test and stopped after the last.
#include "TestEnvironment.h"
#include "XvfbServer.h"

int main(int argc, char** argv)
{
    return testenv::runTests(argc, argv, new XvfbEnvironment);
}
