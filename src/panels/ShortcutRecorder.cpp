/*
 * Changes a global shortcut as a small transaction on two places, the stored preference and the
 * registered hotkey. record() checks the keys, stores them and registers them; if registering
 * fails, it puts the preference back and registers again, then words the first error for the user.
 */
#include "panels/ShortcutRecorder.h"

#include "platform/GlobalHotkey.h"
#include "platform/Preferences.h"

ShortcutRecorder::ShortcutRecorder(GlobalHotkey& hotkey, Preferences& preferences, QString name,
                                   QKeySequence defaultKeys)
    : hotkey_(hotkey), preferences_(preferences), name_(std::move(name)),
      defaultKeys_(std::move(defaultKeys))
{
}

QKeySequence ShortcutRecorder::keys() const
{
    return GlobalHotkey::storedKeys(preferences_, name_, defaultKeys_);
}

Result<void, QString> ShortcutRecorder::record(const QKeySequence& recorded)
{
    if (recorded.isEmpty())
        return {};
    // Of a sequence such as "Ctrl+K, Ctrl+C" only Ctrl+K is used.
    const QKeySequence wanted(recorded[0]);
    const QKeySequence before = keys();
    if (wanted == before)
        return {};
    // A key without Ctrl, Alt or Super would be taken from every program's typing.
    const Qt::KeyboardModifiers modifiers = wanted[0].keyboardModifiers();
    // Shift is not enough: Shift+A is refused, Ctrl+Shift+A passes.
    if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return failure(QStringLiteral("Use Ctrl, Alt or Super with the key, so that typing in "
                                      "other programs is left alone."));
    // The raw value is kept rather than keys(), which cannot tell a stored combination from the
    // default.
    const QVariant stored = preferences_.value(name_);
    preferences_.setValue(name_, wanted.toString(QKeySequence::PortableText));
    // The call is not given the new keys, so they have to be stored before it.
    const auto taken = hotkey_.registerShortcut(name_, defaultKeys_);
    if (taken)
        return {};
    if (stored.isValid())
        preferences_.setValue(name_, stored);
    else
        preferences_.remove(name_);
    hotkey_.registerShortcut(name_, defaultKeys_);
    if (taken.error().kind == HotkeyError::Kind::unsupported)
        return failure(QStringLiteral("This desktop lets no program take global shortcuts. Add "
                                      "one in your desktop's settings that runs: quillory "
                                      "--toggle-search"));
    return failure(QStringLiteral("Another program already uses %1. Choose another combination.")
                       .arg(taken.error().keysText()));
}
