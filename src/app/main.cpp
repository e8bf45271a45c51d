// Program entry point.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quillory"));
    QApplication::setApplicationName(QStringLiteral("Quillory"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quillory"));
    window.resize(1100, 720);
    window.show();
    return app.exec();
}
