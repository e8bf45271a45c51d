/*
 * Watches key presses across the whole application and turns Ctrl+, into a call of the given
 * function, swallowing the key.
 */
#include "app/SettingsShortcut.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QWidget>

SettingsShortcut::SettingsShortcut(std::function<void()> open, QObject* parent)
    : QObject(parent), open_(std::move(open))
{
    qApp->installEventFilter(this);
}

bool SettingsShortcut::eventFilter(QObject* watched, QEvent* event)
{
    // Qt offers a press to the window object first, whose parents would not reveal a recording
    // field.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // The keypad flag is ignored, but Ctrl+Shift+, does not match.
    if (key->key() != Qt::Key_Comma ||
        (key->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier)
        return false;
    // A field recording a key combination takes this one too.
    for (QObject* at = watched; at; at = at->parent()) {
        if (qobject_cast<QKeySequenceEdit*>(at))
            return false;
    }
    open_();
    return true;
}
