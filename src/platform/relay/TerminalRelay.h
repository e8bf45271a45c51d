// The terminal relay: runs the user's login shell on a pseudo-terminal of
// its own inside the terminal window it was started in, and types one line
// into the shell's input once the shell waits for what is typed at its
// prompt, so that the line stands there, unrun, as if the user had typed
// it. No key, selection or window of the desktop's carries the line.
//
// Until the line is typed, what is typed into the window is dropped: the
// prompt line holds the line alone, and a Return typed for another window
// before this one came up runs nothing. From then on the relay passes bytes
// through both ways, with the window's size and the signals the window's
// end sends; the shell's own terminal does job control (Control-C,
// Control-Z) as a window's would. The relay ends with the shell, with its
// status, and ends the shell (SIGHUP) when the window goes.
#pragma once

#include "platform/relay/LaunchHandover.h"

#include <string>

namespace TerminalRelay {

// Runs `shell` for the window on standard input and output and types the
// line of `handover`; returns the status to end with.
int run(const std::string& shell, const LaunchHandover& handover);

} // namespace TerminalRelay
