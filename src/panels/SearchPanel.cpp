#include "panels/SearchPanel.h"

#include <QEvent>
#include <QVBoxLayout>

SearchPanel::SearchPanel(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating, false);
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
