// The steps around launch and quit: the pen-drag filter, the search panel's
// global shortcut, starting the agent server when it is switched on, and
// stopping it at quit. (The move of data and settings from the earlier
// product names comes before, with the library's claim: LibraryClaim.)
#pragma once

#include "delivery/AlertPresenter.h"

#include <QKeySequence>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class GlobalHotkey;
class MCPServerController;
class Preferences;
struct HotkeyError;
class TabletDragEventFilter;

class QuilloryAppDelegate : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The search panel's shortcut and its default, Ctrl+Super+Space.
    static inline const QString searchHotKeyName = QStringLiteral("toggleSearchPanel");
    static inline const QKeySequence searchHotKeyDefault{Qt::CTRL | Qt::META | Qt::Key_Space};
    // Set once the user was told that this desktop has no global shortcuts.
    static inline const QString shortcutUnsupportedToldKey =
        QStringLiteral("quillory.toggleSearchPanel.unsupportedTold");

    // Starts `agentServer` when it is switched on; quitting stops it.
    void completeLaunch(MCPServerController& agentServer);
    void aboutToQuit();

    // Registers the search panel's shortcut, whose release runs `toggle`.
    // What to tell the user when it could not be taken; a desktop without
    // global shortcuts is mentioned until the user has seen it once.
    std::optional<AlertPresenter::Notice> registerSearchHotKey(GlobalHotkey& hotkey,
                                                               Preferences& preferences,
                                                               std::function<void()> toggle);
    // Whether the program took the search panel's shortcut at launch.
    bool holdsSearchHotKey() const { return holdsSearchHotKey_; }
    // The words for a shortcut that could not be taken.
    static AlertPresenter::Alert searchHotKeyAlert(const HotkeyError& error);

private:
    TabletDragEventFilter* tabletDragMonitor_ = nullptr;
    QPointer<MCPServerController> agentServer_;
    bool holdsSearchHotKey_ = false;
};
