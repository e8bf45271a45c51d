// The desktop's applications: XDG .desktop entries, and the X server's
// windows through EWMH.
#pragma once

#include "platform/DesktopApps.h"

class X11Connection;

// XDG application entries, and the X server's windows through the one X
// connection (any thread may use it).
class SystemDesktopApps final : public DesktopApps {
public:
    explicit SystemDesktopApps(X11Connection& x11) : x11_(x11) {}

    std::optional<QString> findDesktopEntry(const QStringList& desktopIds) const override;
    Result<void, QString> launch(const QString& desktopEntryPath) override;
    QList<AppWindow> windows() const override;
    std::optional<AppWindow> activeWindow() const override;
    Result<void, DesktopError> activate(quint64 windowId) override;
    Result<void, DesktopError> raise(quint64 windowId) override;
    Result<void, DesktopError> takeFocusOnlyAsHinted(quint64 windowId) override;
    Result<void, DesktopError> openUrl(const QUrl& url, OpenerEnded ended = {}) override;
    Result<void, DesktopError> showOnEveryWorkspace(quint64 windowId) override;

private:
    X11Connection& x11_;
};
