// The application and composition root: it makes the desktop seams and the
// run's services once and hands them down; it runs the launch steps of the
// delegate, and owns the main window and the user guide's window, which can
// be closed and opened again while the program keeps running.
#pragma once

#include "app/QuilloryAppDelegate.h"
#include "platform/Platform.h"
#include "platform/linux/PackageManagerUpdater.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class AppServices;
class ContentView;
class HelpWindowScene;
class LibraryStore;
class MainWindowDialogs;
class SyntaxPaletteStore;

class QuilloryApp : public QObject {
    Q_OBJECT
public:
    explicit QuilloryApp(QObject* parent = nullptr);
    ~QuilloryApp() override;

    // Runs the launch steps and opens the main window; `arguments` may name
    // archives to restore.
    void launch(const QStringList& arguments);
    // Shows the main window, making a new one when the last was closed.
    ContentView& showMainWindow();
    // Arguments handed over by a later start of the program.
    void handleArguments(const QStringList& arguments);

    LibraryStore& library() { return *library_; }

private:
    PackageManagerUpdater updater_;
    Platform platform_;
    QuilloryAppDelegate delegate_;
    std::unique_ptr<LibraryStore> library_;
    std::unique_ptr<AppServices> services_;
    std::unique_ptr<MainWindowDialogs> dialogs_;
    QPointer<ContentView> window_;
    HelpWindowScene* help_;
};
