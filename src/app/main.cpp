// Program entry point: the data of the earlier names moved first, then one
// running instance per library, decided by the lock in the private data
// folder; a later start hands the files it was given to that instance and
// brings its window up, or, given --toggle-search, shows or hides that
// instance's search panel. A data folder that is not private, or an instance
// that holds the lock but can't be reached, ends the start with a message;
// the library is never opened twice. SIGTERM, SIGINT and SIGHUP, which
// can't ask whether to quit without saving, quit as the Quit command does
// once answered, and every quit ends the process within a few seconds,
// after the last save, even when the GUI thread never returns to its event
// loop; a last save that never ends is given up. A quit that leaves the
// library unsaved ends with status 1 and says why on stderr, also when the
// tear-down outlasts the quit's deadline.
#include "app/LibraryClaim.h"
#include "app/ProgramEnd.h"
#include "app/QuilloryApp.h"
#include "library/LibraryStore.h"
#include "platform/MemoryPolicy.h"
#include "platform/Paths.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/QuitSignals.h"
#include "platform/linux/SettingsPreferences.h"

#include <QApplication>
#include <QMessageBox>

namespace {
// Said on the terminal, and in a window where the user may have started the
// program from a menu or a shortcut.
int refuseToStart(const QString& why)
{
    qCritical().noquote() << why;
    if (LinuxPlatform::hasScreen())
        QMessageBox::critical(nullptr, QStringLiteral("Quillory can’t start"), why);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    MemoryPolicy::returnLargeBlocksWhenFreed();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quillory"));
    QApplication::setApplicationName(QStringLiteral("Quillory"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLORY_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quillory"));

    const QStringList files = app.arguments().mid(1);
    LibraryClaim claim = [&files] {
        // Written before the seams read the settings.
        SettingsPreferences settings;
        return LibraryClaim(settings, Paths::runtimeFolder(), files);
    }();
    switch (claim.outcome()) {
    case LibraryClaim::Outcome::running:
        if (!claim.problem().isEmpty())
            qWarning().noquote() << claim.problem();
        break;
    case LibraryClaim::Outcome::forwarded:
        return 0;
    case LibraryClaim::Outcome::refused:
        return refuseToStart(claim.problem());
    }

    // Made before the app, so that a signal during the wait for the last
    // library write at its end is still caught.
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    // From here the end comes within the deadline, whatever the tear-down waits for.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &quitSignals,
                     &QuitSignals::startDeadline);
    LinuxPlatform desktop;
    QuilloryApp quillory(desktop.seams(), claim.dataFolder());
    QObject::connect(&claim.instance(), &SingleInstance::argumentsReceived, &quillory,
                     [&quillory](const QStringList& arguments) {
                         if (!arguments.contains(QuilloryApp::toggleSearchOption))
                             quillory.showMainWindow();
                         quillory.handleArguments(arguments);
                     });
    quillory.launch(files, claim.migrationProblem());
    LibraryStore& library = quillory.library();
    quitSignals.setLastWords([&library, &quillory]() -> Result<void, QString> {
        // A quit that started late (the window busy when the signal came)
        // has still to answer agents, or is answering them: the saves it
        // takes their writes back with, or the answers, come first.
        quillory.waitWhileEndingAgentWrites();
        if (const SaveResult saved = library.finishSavesFromAnyThread(); !saved)
            return failure(ProgramEnd::unsavedLine(saved.error()));
        return {};
    });
    // Late last words end with what is on disk: no file takes the name from
    // then on, so a write is answered, or in no save, and "not saved" is
    // said only when the newest library is not on disk.
    quitSignals.setCutoff([&library] { return library.shutSaves(std::chrono::seconds(3)); });
    return ProgramEnd::afterEventLoop(library, quitSignals, app.exec());
}
