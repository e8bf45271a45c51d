// quillory-relay LAUNCH-FOLDER SHELL: the command a terminal window of a
// launch runs. It types the launch's line into SHELL's input (see
// TerminalRelay.h); without a line to type, the window runs SHELL as it is.
#include "platform/relay/LaunchHandover.h"
#include "platform/relay/TerminalRelay.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: quillory-relay LAUNCH-FOLDER SHELL\n", stderr);
        return 2;
    }
    const char* shell = argv[2];
    std::string why;
    const auto handover = LaunchHandover::take(argv[1], why);
    if (!handover) {
        std::fprintf(stderr, "Quillory: nothing was placed on the prompt line: %s.\n", why.c_str());
        ::execl(shell, shell, static_cast<char*>(nullptr));
        std::fprintf(stderr, "Quillory: %s could not be started: %s\n", shell,
                     std::strerror(errno));
        return 127;
    }
    return TerminalRelay::run(shell, *handover);
}
