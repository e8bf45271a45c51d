// Program entry point: one running instance per user session; a later start
// hands the files it was given to that instance and brings its window up, or,
// given --toggle-search, shows or hides that instance's search panel.
#include "app/QuilloryApp.h"
#include "platform/SingleInstance.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quillory"));
    QApplication::setApplicationName(QStringLiteral("Quillory"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLORY_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quillory"));

    const QStringList files = app.arguments().mid(1);
    SingleInstance instance;
    if (!instance.claimOrForward(files))
        return 0;

    QuilloryApp quillory;
    QObject::connect(&instance, &SingleInstance::argumentsReceived, &quillory,
                     [&quillory](const QStringList& arguments) {
                         if (!arguments.contains(QuilloryApp::toggleSearchOption))
                             quillory.showMainWindow();
                         quillory.handleArguments(arguments);
                     });
    quillory.launch(files);
    return app.exec();
}
