/*
 * Carries out steps at both ends of the program's run. Launch installs an application-wide drag
 * filter and starts the agent server if it is enabled; quit stops that server through the pointer
 * launch kept. The search shortcut is set up separately, and a failure comes back as a notice for
 * the caller to show.
 */
#include "app/QuilloryAppDelegate.h"

#include "agent/MCPServerController.h"
#include "app/TabletDragFilter.h"
#include "platform/GlobalHotkey.h"
#include "platform/Preferences.h"

#include <QApplication>

void QuilloryAppDelegate::completeLaunch(MCPServerController& agentServer)
{
    // A repeated call must not install a second filter.
    if (!tabletDragMonitor_) {
        tabletDragMonitor_ = new TabletDragEventFilter(this);
        qApp->installEventFilter(tabletDragMonitor_);
    }
    // Kept even while the server is disabled, so that one started later is still stopped at quit.
    agentServer_ = &agentServer;
    if (agentServer.isEnabled())
        agentServer.start();
}

void QuilloryAppDelegate::aboutToQuit()
{
    // Null when launch was never completed or the server is already destroyed.
    if (agentServer_)
        agentServer_->stop();
}

std::optional<AlertPresenter::Notice>
QuilloryAppDelegate::registerSearchHotKey(GlobalHotkey& hotkey, Preferences& preferences,
                                          std::function<void()> toggle)
{
    // Connected whatever the registration gives, so a combination registered later under this name
    // runs the toggle too.
    connect(&hotkey, &GlobalHotkey::released, this,
            [toggle = std::move(toggle)](const QString& name) {
                if (name == searchHotKeyName)
                    toggle();
            });
    const auto registered = hotkey.registerShortcut(searchHotKeyName, searchHotKeyDefault);
    holdsSearchHotKey_ = bool(registered);
    if (registered)
        return std::nullopt;
    if (registered.error().kind != HotkeyError::Kind::unsupported)
        return AlertPresenter::Notice{searchHotKeyAlert(registered.error()), {}};
    if (preferences.boolean(shortcutUnsupportedToldKey))
        return std::nullopt;
    // The flag is only read here; the notice carries its key.
    return AlertPresenter::Notice{searchHotKeyAlert(registered.error()),
                                  shortcutUnsupportedToldKey};
}

AlertPresenter::Alert QuilloryAppDelegate::searchHotKeyAlert(const HotkeyError& error)
{
    if (error.kind == HotkeyError::Kind::unsupported)
        return {QStringLiteral("The quick-search shortcut is not available on this desktop."),
                QStringLiteral("To open quick search from any application, add a keyboard "
                               "shortcut in your desktop's settings that runs:\n\n"
                               "quillory --toggle-search"),
                {}};
    return {QStringLiteral("Quillory could not take the shortcut %1 for quick search.")
                .arg(error.keysText()),
            QStringLiteral("Another program already uses %1. Free it there, or give quick "
                           "search another combination in Settings > General, which takes it "
                           "at once.")
                .arg(error.keysText()),
            {}};
}
