/*
 * Writes key combinations as users read them and looks up the stored ones. Both use only the first
 * combination of a sequence. NoGlobalHotkey refuses every name, reporting the default keys without
 * a look at the preferences.
 */
#include "platform/GlobalHotkey.h"

#include "platform/Preferences.h"

#include <QStringList>

QString hotkeyText(const QKeySequence& keys)
{
    if (keys.isEmpty())
        return {};
    const QKeyCombination combination = keys[0];
    const Qt::KeyboardModifiers mods = combination.keyboardModifiers();
    QStringList parts;
    // The order of this table is the order in the text. Meta is shown as Super, unlike in the
    // stored form.
    const std::pair<Qt::KeyboardModifier, const char*> names[] = {
        {Qt::ControlModifier, "Ctrl"},
        {Qt::ShiftModifier, "Shift"},
        {Qt::AltModifier, "Alt"},
        {Qt::MetaModifier, "Super"},
    };
    for (const auto& [modifier, name] : names) {
        if (mods & modifier)
            parts << QString::fromLatin1(name);
    }
    parts << QKeySequence(combination.key()).toString(QKeySequence::PortableText);
    return parts.join(QLatin1Char('+'));
}

QKeySequence GlobalHotkey::storedKeys(const Preferences& preferences, const QString& name,
                                      const QKeySequence& defaultKeys)
{
    const QKeySequence stored =
        QKeySequence::fromString(preferences.string(name), QKeySequence::PortableText);
    // Missing or empty text falls back to the default; of "Ctrl+A, Ctrl+B" only Ctrl+A is kept.
    return stored.isEmpty() ? defaultKeys : QKeySequence(stored[0]);
}

Result<void, HotkeyError> NoGlobalHotkey::registerShortcut(const QString&,
                                                           const QKeySequence& defaultKeys)
{
    return failure(HotkeyError{HotkeyError::Kind::unsupported, defaultKeys});
}
