// The windows that come up on their own and wait for the user (an agent's
// approval and fill window, a launch's alert; ButtonArming): where they stand
// among the program's windows, and the deliberate way in by keyboard.
// - An approval blocks the program's other windows itself, not through the
//   toolkit's modality, which hands a modal window the keyboard as it maps
//   wherever no window manager arbitrates (twm, none). While it is shown,
//   the user's clicks, keys, wheel and closes in the other windows go
//   nowhere, and a click in one of them, or its activation (Alt+Tab), brings
//   the approval forward above it, whatever the window manager's own rules.
//   Menus, the approval's own dialogs, a question the toolkit makes modal
//   itself (the quit's) and the windows that came up on their own after it
//   stay open to the user.
// - An approval or an alert stands as a dialog of the main window while
//   that is on screen, which window managers keep above it.
// - The window manager is told that such a window takes the keyboard only
//   as its input hint says, so that Alt+Tab passes it by while it waits.
// - The program's global shortcut, while such a window waits, brings it
//   forward with the keyboard, armed; each such window names the shortcut.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class ButtonArming;
class DesktopApps;
class QWidget;

class WaitingWindows : public QObject {
    Q_OBJECT
public:
    enum class Stance {
        // Blocks the program's other windows until it is answered.
        blocksTheProgram,
        // A dialog of the main window that blocks nothing.
        overTheMainWindow,
        // Placed by its own rules.
        ofItsOwn,
    };

    // `mainWindow` gives the program's main window while it is on screen,
    // else none; `wayInKeys` the global shortcut the program holds ("Ctrl+Super+Space"),
    // empty when it holds none.
    WaitingWindows(DesktopApps& desktop, std::function<QWidget*()> mainWindow,
                   std::function<QString()> wayInKeys, QObject* parent = nullptr);

    // `window`, watched by `arming`, is about to come up on its own.
    void comeUp(QWidget* window, ButtonArming& arming, Stance stance);

    // The deliberate way in: the window the program waits on (a blocking
    // one first, else the newest that waits) comes forward with the
    // keyboard, armed. False when none waits.
    bool bringForward();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Shown {
        QPointer<QWidget> window;
        QPointer<ButtonArming> arming;
        Stance stance = Stance::ofItsOwn;
    };
    // The newest blocking window on screen.
    QWidget* blocker() const;
    void bringAbove(QWidget* window);

    DesktopApps& desktop_;
    std::function<QWidget*()> mainWindow_;
    std::function<QString()> wayInKeys_;
    // In the order they came up.
    QList<Shown> shown_;
};
