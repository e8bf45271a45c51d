// The application: the one library store and palette store of the run, the
// launch steps of the delegate, and the main window and the user guide's
// window, which can be closed and opened again while the program keeps running.
#pragma once

#include "app/QuilloryAppDelegate.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class ContentView;
class HelpWindowScene;
class LibraryStore;
class MainWindowDialogs;
class SettingsWindowScene;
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
    // Opens Settings, or brings the open window forward.
    void openSettings();
    // Arguments handed over by a later start of the program.
    void handleArguments(const QStringList& arguments);

    LibraryStore& library() { return *library_; }

private:
    void makeSettings();

    QuilloryAppDelegate delegate_;
    std::unique_ptr<LibraryStore> library_;
    std::unique_ptr<MainWindowDialogs> dialogs_;
    QPointer<ContentView> window_;
    HelpWindowScene* help_;
    SettingsWindowScene* settings_ = nullptr;
};
