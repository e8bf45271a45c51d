// Global shortcuts on an X server: a passive grab of the combination's key on
// the root window, once for every state of Caps Lock and Num Lock, on the
// program's one X connection. The keyboard's auto-repeat is made detectable
// (XKB), so a key held down gives one release, and the shortcut fires on it.
// When the keyboard mapping changes the keys are grabbed again, since the key
// codes of the combination may have moved.
#pragma once

#include "platform/GlobalHotkey.h"

#include <QList>

#include <memory>

class X11Connection;
class Preferences;

class X11GlobalHotkey final : public GlobalHotkey {
    Q_OBJECT
public:
    X11GlobalHotkey(X11Connection& x11, Preferences& preferences, QObject* parent = nullptr);
    ~X11GlobalHotkey() override;

    Result<void, HotkeyError> registerShortcut(const QString& name,
                                               const QKeySequence& defaultKeys) override;

    // The X keysym of a Qt key; 0 when the key has none here.
    static quint32 keysym(Qt::Key key);

private:
    struct State;

    X11Connection& x11_;
    Preferences& preferences_;
    // Read and written on the connection's thread only.
    std::unique_ptr<State> state_;
};
