// The recorder behind Settings' "Quick search:" field: a new key combination
// for a named global shortcut is stored and taken at once; one that cannot be
// taken is refused with the reason, and the earlier one is stored and taken
// again.
#pragma once

#include "result/Result.h"

#include <QKeySequence>
#include <QString>

class GlobalHotkey;
class Preferences;

class ShortcutRecorder {
public:
    ShortcutRecorder(GlobalHotkey& hotkey, Preferences& preferences, QString name,
                     QKeySequence defaultKeys);

    // The combination in force: the stored one, else the default.
    QKeySequence keys() const;
    // Stores and takes `keys` (its first combination); nothing when it is the
    // one in force. The error says why it was refused.
    Result<void, QString> record(const QKeySequence& keys);

private:
    GlobalHotkey& hotkey_;
    Preferences& preferences_;
    QString name_;
    QKeySequence defaultKeys_;
};
