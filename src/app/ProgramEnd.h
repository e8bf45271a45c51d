// How the program ends once its event loop has returned: the last library
// save first, then the status, which says whether the newest library is on
// disk (1 when it is not), whether main returns it or the quit's deadline
// ends the process during a tear-down that outlasts it.
#pragma once

#include <QString>

class LibraryStore;
class QuitSignals;
struct SaveError;

namespace ProgramEnd {

// What a quit says on stderr when the newest library is not on disk.
QString unsavedLine(const SaveError& error);

// Waits for the last save and answers the status the process ends with:
// `loopStatus`, or 1, with unsavedLine() on stderr, when the library is not
// saved. From then on the quit's deadline ends the process with that status.
int afterEventLoop(LibraryStore& library, QuitSignals& quitSignals, int loopStatus);

} // namespace ProgramEnd
