// Program entry point: one running instance per user session; a later start
// hands the files it was given to that instance and brings its window up, or,
// given --toggle-search, shows or hides that instance's search panel. SIGTERM,
// SIGINT and SIGHUP quit as the Quit command does.
#include "app/QuilloryApp.h"
#include "platform/MemoryPolicy.h"
#include "platform/SingleInstance.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/QuitSignals.h"

#include <QApplication>

int main(int argc, char** argv)
{
    MemoryPolicy::returnLargeBlocksWhenFreed();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quillory"));
    QApplication::setApplicationName(QStringLiteral("Quillory"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLORY_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quillory"));

    const QStringList files = app.arguments().mid(1);
    SingleInstance instance;
    if (!instance.claimOrForward(files))
        return 0;

    // Made before the app, so that a signal during the wait for the last
    // library write at its end is still caught.
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    LinuxPlatform desktop;
    QuilloryApp quillory(desktop);
    QObject::connect(&instance, &SingleInstance::argumentsReceived, &quillory,
                     [&quillory](const QStringList& arguments) {
                         if (!arguments.contains(QuilloryApp::toggleSearchOption))
                             quillory.showMainWindow();
                         quillory.handleArguments(arguments);
                     });
    quillory.launch(files);
    return app.exec();
}
