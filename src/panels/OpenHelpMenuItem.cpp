/*
 * Keeps the function it is given and calls it whenever the action is triggered.
 */
#include "panels/OpenHelpMenuItem.h"

OpenHelpMenuItem::OpenHelpMenuItem(std::function<void()> openWindow, QObject* parent)
    : QAction(QStringLiteral("Quillory Help"), parent)
{
    setShortcut(QKeySequence(Qt::Key_F1));
    connect(this, &QAction::triggered, this, [open = std::move(openWindow)] { open(); });
}
