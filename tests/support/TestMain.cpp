// gtest entry point of every test executable but the X11 ones.
#include "TestEnvironment.h"

int main(int argc, char** argv)
{
    return testenv::runTests(argc, argv);
}
