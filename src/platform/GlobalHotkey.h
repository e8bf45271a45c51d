// Named key combinations that work whichever application has the keyboard:
// the search panel's shortcut. The combination of a name is stored in the
// preferences under that name in Qt's portable form ("Ctrl+Meta+Space", Meta
// being the Super key), its default given where the name is registered. The action runs when the
// keys are released, once per press however long they are held.
#pragma once

#include "result/Result.h"

#include <QKeySequence>
#include <QObject>
#include <QString>

class Preferences;

// The first combination of `keys` as the user reads it, the one name it has
// in every window and notice: Ctrl, Shift, Alt, Super, then the key
// ("Ctrl+Super+Space").
QString hotkeyText(const QKeySequence& keys);

// Why a named combination could not be registered.
struct HotkeyError {
    enum class Kind {
        taken,       // another program already holds the combination
        unsupported, // this desktop lets no program take global shortcuts
    };
    Kind kind = Kind::taken;
    QKeySequence keys;

    // The combination as the user reads it: "Ctrl+Super+Space".
    QString keysText() const { return hotkeyText(keys); }
    bool operator==(const HotkeyError&) const = default;
};

class GlobalHotkey : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Registers `name` with the combination stored under it, or
    // `defaultKeys` when none is stored. A name registered again takes its
    // combination anew; when the new one can't be had, the old one stays.
    virtual Result<void, HotkeyError> registerShortcut(const QString& name,
                                                       const QKeySequence& defaultKeys) = 0;

    // The combination stored under `name`, or `defaultKeys`.
    static QKeySequence storedKeys(const Preferences& preferences, const QString& name,
                                   const QKeySequence& defaultKeys);

signals:
    // The named combination was pressed and its keys released.
    void released(const QString& name);
};

// Where the program has no screen (offscreen, tests of other parts): no
// combination can be taken.
class NoGlobalHotkey final : public GlobalHotkey {
public:
    using GlobalHotkey::GlobalHotkey;
    Result<void, HotkeyError> registerShortcut(const QString& name,
                                               const QKeySequence& defaultKeys) override;
};
