// Finding, starting and bringing forward desktop applications, and opening
// files and pages with the user's default applications. The desktop's is
// SystemDesktopApps (platform/linux).
#pragma once

#include "platform/DesktopError.h"
#include "result/Result.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

// How the helper that opens a page or file (xdg-open) ended. Only a normal
// exit 0 hands it over; 3 and 4 say that no application takes it; any other
// end (a wrong call, a missing file, a signal) is a failure of its own.
struct OpenerEnd {
    enum class Kind { handedOver, noApplication, failed };
    Kind kind = Kind::handedOver;
    // For `failed`: how it ended, as a clause ("it ended with status 1").
    QString detail;

    bool operator==(const OpenerEnd&) const = default;
};

// A top-level window as the window manager lists it.
struct AppWindow {
    quint64 id = 0;
    QString windowClass;  // WM_CLASS class part
    QString instanceName; // WM_CLASS instance part
    qint64 pid = 0;       // _NET_WM_PID, 0 when unknown
    QRect bounds;         // in root-window pixels
    bool hidden = false;  // unmapped or minimised
};

class DesktopApps {
public:
    virtual ~DesktopApps() = default;

    // The path of the first installed entry among `desktopIds` ("foo.desktop").
    virtual std::optional<QString> findDesktopEntry(const QStringList& desktopIds) const = 0;
    // Starts the entry's Exec line; the message to show when it can't.
    virtual Result<void, QString> launch(const QString& desktopEntryPath) = 0;
    // Top-level application windows, bottom to top.
    virtual QList<AppWindow> windows() const = 0;
    virtual std::optional<AppWindow> activeWindow() const = 0;
    // Asks the window manager to raise and focus the window.
    virtual Result<void, DesktopError> activate(quint64 windowId) = 0;
    // Asks the window manager to put one of this program's windows above
    // every other without giving it the keyboard; `unavailable` where there
    // is nobody to ask.
    virtual Result<void, DesktopError> raise(quint64 windowId)
    {
        Q_UNUSED(windowId);
        return failure(DesktopError::unavailable);
    }
    // Tells the window manager one of this program's windows takes the
    // keyboard only as its input hint says, so that one that says it takes
    // none is passed over when the user cycles through the windows;
    // `unavailable` where there is nobody to tell.
    virtual Result<void, DesktopError> takeFocusOnlyAsHinted(quint64 windowId)
    {
        Q_UNUSED(windowId);
        return failure(DesktopError::unavailable);
    }
    // Hands a page or file to the user's default application (xdg-open).
    // `ended`, when given, hears later how xdg-open ended. Without a desktop
    // of its own to ask, xdg-open runs the application in its own place and
    // so ends only with it.
    using OpenerEnded = std::function<void(const OpenerEnd& end)>;
    virtual Result<void, DesktopError> openUrl(const QUrl& url, OpenerEnded ended = {}) = 0;
    // How long xdg-open may work on what it opens before it counts as having
    // opened it.
    static constexpr int openerWait = 3000;
    // `ended`, told only of an opener that ends within `waitMs` from now: an
    // end after that is the end of the application xdg-open ran in its own
    // place (closed at logout, say), not of the opening.
    static OpenerEnded endedWithin(int waitMs, OpenerEnded ended);
    // Asks the window manager to show one of this program's windows on every
    // workspace; `unavailable` where there is nobody to ask.
    virtual Result<void, DesktopError> showOnEveryWorkspace(quint64 windowId)
    {
        Q_UNUSED(windowId);
        return failure(DesktopError::unavailable);
    }

    // An X11 session that accepts synthetic input: DISPLAY set and not Wayland.
    static bool isX11Session();
    // The kernel's name of a process (/proc/<pid>/comm), empty when unknown.
    static QString processName(qint64 pid);
    // Whether the window's class or instance is one of `classes` (any case).
    static bool hasClass(const AppWindow& window, const QStringList& classes);
};

// The program and arguments of a .desktop Exec value, field codes removed;
// empty when the value can't be read.
QStringList desktopExecArguments(const QString& exec);
