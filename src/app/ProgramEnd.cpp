#include "app/ProgramEnd.h"

#include "library/LibraryStore.h"
#include "platform/linux/QuitSignals.h"

#include <QDebug>

QString ProgramEnd::unsavedLine(const SaveError& error)
{
    return QStringLiteral("Quillory: the last save failed; quitting without it. ") + error.message;
}

int ProgramEnd::afterEventLoop(LibraryStore& library, QuitSignals& quitSignals, int loopStatus)
{
    // The last save goes first; what the tear-down then waits for (work
    // under way on other threads) can only cost time.
    library.waitForSaves();
    const SaveResult& saved = library.lastSave();
    const int status = saved ? loopStatus : 1;
    quitSignals.forgetLastWords(status);
    if (!saved)
        qCritical().noquote() << unsavedLine(saved.error());
    return status;
}
