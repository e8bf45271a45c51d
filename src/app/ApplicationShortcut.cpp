/*
 * Filters the events of the whole application and runs an action when its key combination is
 * pressed in a widget.
 */
#include "app/ApplicationShortcut.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QWidget>

ApplicationShortcut::ApplicationShortcut(QKeyCombination keys, std::function<void()> run,
                                         QObject* parent)
    : QObject(parent), keys_(keys), run_(std::move(run))
{
    qApp->installEventFilter(this);
}

bool ApplicationShortcut::eventFilter(QObject* watched, QEvent* event)
{
    // Qt sends a key press to the native window object before the widget; skipping non-widgets
    // keeps one press from running the action twice.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != keys_.key() ||
        (key->modifiers() & ~Qt::KeypadModifier) != keys_.keyboardModifiers())
        return false;
    // A field recording a key combination takes this one too.
    for (QObject* at = watched; at; at = at->parent()) {
        if (qobject_cast<QKeySequenceEdit*>(at))
            return false;
    }
    run_();
    // Ends the delivery, so no widget handles the press as well.
    return true;
}
