// The context menu a one-line field shows when the user asks for it, for
// tests that choose its entries.
#pragma once

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>

// The Paste entry of the context menu the field shows now, or null.
inline QAction* contextMenuPaste(QLineEdit& field)
{
    qDeleteAll(field.findChildren<QMenu*>());
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4),
                            field.mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(&field, &event);
    const QList<QMenu*> menus = field.findChildren<QMenu*>();
    if (menus.isEmpty())
        return nullptr;
    for (QAction* action : menus.last()->actions()) {
        if (action->text().section(u'\t', 0, 0) == QLineEdit::tr("&Paste"))
            return action;
    }
    return nullptr;
}
