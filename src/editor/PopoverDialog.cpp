/*
 * Frames a popup dialog with a palette-coloured edge, painted over the base class's output.
 */
#include "editor/PopoverDialog.h"

#include <QPainter>

PopoverDialog::PopoverDialog(QWidget* parent) : QDialog(parent, Qt::Popup) {}

void PopoverDialog::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    // A pen outline extends one pixel right and down, which the shrink keeps visible.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
