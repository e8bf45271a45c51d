// The tray item: Quillory's icon in the desktop's system tray (through a
// StatusNotifierItem host where the desktop has one, else the XEmbed tray).
// A left click opens MenuBarPanel at the icon, and closes it again; the
// context menu, which hosts that show only menus offer on any click, lists
// the same entries plus Quit.
#pragma once

#include "delivery/AlertPresenter.h"

#include <QObject>

#include <functional>
#include <optional>

class MenuBarContent;
class MenuBarPanel;
class Preferences;
class QMenu;
class QSystemTrayIcon;

class MenuBarExtra : public QObject {
    Q_OBJECT
public:
    MenuBarExtra(MenuBarContent& content, std::function<void()> quit, QObject* parent = nullptr);
    ~MenuBarExtra() override;

    // Puts the icon into the tray; false when the desktop shows no tray now
    // (the icon still appears should one start later).
    bool install();

    QSystemTrayIcon& trayIcon() { return *tray_; }
    MenuBarPanel& panel() { return *panel_; }
    QMenu& contextMenu() { return *menu_; }

    // What a left click does: the panel at the icon, or, while it is open
    // (the click reached the icon instead of closing the panel), closes it.
    void togglePanel();

    static inline const QString noTrayToldKey = QStringLiteral("quillory.noTrayTold");
    // That this desktop shows no tray and how to reach the window instead;
    // nothing once the user has seen it.
    static std::optional<AlertPresenter::Notice> noTrayAlert(const Preferences& preferences);

private:
    void rebuildMenu();

    MenuBarContent& content_;
    std::function<void()> quit_;
    QSystemTrayIcon* tray_ = nullptr;
    MenuBarPanel* panel_ = nullptr;
    QMenu* menu_ = nullptr;
};
