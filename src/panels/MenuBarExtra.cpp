/*
 * Ties one tray icon to two views of the same content, a popup panel and a context menu. The
 * constructor makes all three and fills the menu, which is then refilled on the content's change
 * signal; the icon stays unseen until install is called. Entries in the menu call the content's
 * choose methods, and Quit runs the function handed to the constructor.
 */
#include "panels/MenuBarExtra.h"

#include "panels/MenuBarContent.h"
#include "panels/MenuBarPanel.h"
#include "panels/PanelIcons.h"
#include "platform/Preferences.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

MenuBarExtra::MenuBarExtra(MenuBarContent& content, std::function<void()> quit, QObject* parent)
    : QObject(parent), content_(content), quit_(std::move(quit)),
      tray_(new QSystemTrayIcon(PanelIcons::menuBarIcon(), this)),
      panel_(new MenuBarPanel(content)), menu_(new QMenu)
{
    tray_->setToolTip(QStringLiteral("Quillory"));
    tray_->setContextMenu(menu_);
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) {
                // Only the plain click toggles the panel; other activations, such as the request
                // for the context menu, pass by here.
                if (why == QSystemTrayIcon::Trigger)
                    togglePanel();
            });
    // Hosts that show the menu themselves read it ahead of time, so it
    // follows the content rather than being made when it opens.
    connect(&content_, &MenuBarContent::changed, this, &MenuBarExtra::rebuildMenu);
    // The signal reports later changes only, so the first fill is made by hand.
    rebuildMenu();
}

MenuBarExtra::~MenuBarExtra()
{
    // The panel and the menu are made without a parent, and setContextMenu takes no ownership, so
    // they are deleted here; the tray icon is a child and goes with the base class.
    delete panel_;
    delete menu_;
}

bool MenuBarExtra::install()
{
    tray_->show();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void MenuBarExtra::togglePanel()
{
    if (panel_->isVisible())
        panel_->hide();
    else
        panel_->popup(tray_->geometry());
}

std::optional<AlertPresenter::Notice> MenuBarExtra::noTrayAlert(const Preferences& preferences)
{
    if (preferences.boolean(noTrayToldKey))
        return std::nullopt;
    return AlertPresenter::Notice{
        {QStringLiteral("This desktop shows no system tray, so Quillory has no tray icon."),
         QStringLiteral("Closing the window leaves Quillory running: start Quillory again to "
                        "bring the window back."),
         {}},
        noTrayToldKey};
}

void MenuBarExtra::rebuildMenu()
{
    menu_->clear();
    const QList<MenuBarContent::RecentRow> recent = content_.recentRows();
    for (const MenuBarContent::RecentRow& row : recent) {
        // A single ampersand would be taken as a shortcut mark and vanish: "Q&A" is passed as
        // "Q&&A" and shows as "Q&A".
        QAction* action =
            menu_->addAction(QString(row.title).replace(QLatin1Char('&'), QStringLiteral("&&")));
        if (!row.description.isEmpty())
            action->setToolTip(row.description);
        // The id is copied because the row ends with the loop. chooseRecent looks it up anew, so
        // an entry that is no longer among the recent snippets copies nothing.
        connect(action, &QAction::triggered, &content_,
                [content = &content_, id = row.id] { content->chooseRecent(id); });
    }
    if (recent.isEmpty())
        menu_->addAction(QStringLiteral("No recent snippets"))->setEnabled(false);
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("Search…"), &content_, &MenuBarContent::chooseSearch);
    menu_->addAction(QStringLiteral("Settings…"), &content_, &MenuBarContent::chooseSettings);
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("Quit"), this, [this] { quit_(); });
}
