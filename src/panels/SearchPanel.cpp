/*
 * A bare top-level window that takes its size from the content laid out in it, reports losing
 * activation as focusLost, and cuts its own rounded outline when windows can't be see-through.
 */
#include "panels/SearchPanel.h"

#include "panels/SearchPanelContentView.h"

#include <QEvent>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

SearchPanel::SearchPanel(bool translucent, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      translucent_(translucent)
{
    setAttribute(Qt::WA_TranslucentBackground, translucent);
    setWindowTitle(QStringLiteral("Quillory Search"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool SearchPanel::event(QEvent* event)
{
    if (event->type() == QEvent::WindowDeactivate)
        emit focusLost();
    return QWidget::event(event);
}

void SearchPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (translucent_)
        return;
    QPainterPath shape;
    const int radius = SearchPanelContentView::cornerRadius;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    // A mask keeps its old shape when the window changes size, so it is cut anew on every resize.
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}
