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

std::optional<QString> ShortcutRecorder::record(const QKeySequence& recorded)
{
    if (recorded.isEmpty())
        return std::nullopt;
    const QKeySequence wanted(recorded[0]);
    const QKeySequence before = keys();
    if (wanted == before)
        return std::nullopt;
    // A key without Ctrl, Alt or Super would be taken from every program's typing.
    const Qt::KeyboardModifiers modifiers = wanted[0].keyboardModifiers();
    if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return QStringLiteral("Use Ctrl, Alt or Super with the key, so that typing in other "
                              "programs is left alone.");
    const QVariant stored = preferences_.value(name_);
    preferences_.setValue(name_, wanted.toString(QKeySequence::PortableText));
    const auto taken = hotkey_.registerShortcut(name_, defaultKeys_);
    if (taken)
        return std::nullopt;
    if (stored.isValid())
        preferences_.setValue(name_, stored);
    else
        preferences_.remove(name_);
    hotkey_.registerShortcut(name_, defaultKeys_);
    if (taken.error().kind == HotkeyError::Kind::unsupported)
        return QStringLiteral("This desktop lets no program take global shortcuts. Add one in "
                              "your desktop's settings that runs: quillory --toggle-search");
    return QStringLiteral("Another program already uses %1. Choose another combination.")
        .arg(taken.error().keysText());
}
