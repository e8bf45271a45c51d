// The sidebar column's layout.
#include "sidebar/SidebarView.h"

#include "sidebar/BinController.h"
#include "sidebar/SidebarBottomBar.h"
#include "sidebar/SidebarController.h"
#include "sidebar/SidebarTrashPopover.h"
#include "sidebar/SidebarTreeView.h"

#include "sidebar/SidebarDragText.h"

#include <QDropEvent>
#include <QFrame>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

// Stacks the tree, a divider and the bottom bar in one column and keeps the popover in step with
// the BinController: a stateChanged that carries Part::shown runs syncTrashPopover, which compares
// showTrash() with what is on screen. The first show event tells the SidebarController that the
// column has appeared. Tree text dropped on the column itself goes to rootDrop.
SidebarView::SidebarView(SidebarController& controller, BinController& bin, SidebarIcons& icons,
                         SidebarLabels::PlainLine plainLine, QWidget* parent)
    : QWidget(parent), controller_(controller), bin_(bin)
{
    setMinimumWidth(180);
    setMaximumWidth(280);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tree_ = new SidebarTreeView(controller_, icons, this);
    layout->addWidget(tree_, 1);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    bar_ = new SidebarBottomBar(controller_, bin_, icons, this);
    layout->addWidget(bar_);
    popover_ = new SidebarTrashPopover(bin_, icons, std::move(plainLine), this);
    popover_->hide();
    setAcceptDrops(true);
    connect(&bin_, &BinController::stateChanged, this, [this](BinController::Parts parts) {
        if (parts.testFlag(BinController::Part::shown))
            syncTrashPopover();
    });
}

void SidebarView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the column is shown again, so the flag limits handleAppear
    // to the first one.
    if (!appeared_) {
        appeared_ = true;
        controller_.handleAppear();
    }
}

void SidebarView::syncTrashPopover()
{
    // Acts only when the wanted and the actual visibility differ, so a repeated signal does not
    // open an open popover again.
    if (bin_.showTrash() && !popover_->isVisible())
        popover_->showAt(bar_->binButton());
    else if (!bin_.showTrash() && popover_->isVisible())
        popover_->hide();
    setAcceptDrops(true);
}

void SidebarView::dragEnterEvent(QDragEnterEvent* event)
{
    if (SidebarDragText::fromMimeData(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void SidebarView::dropEvent(QDropEvent* event)
{
    const std::optional<QString> text = SidebarDragText::fromMimeData(event->mimeData());
    // rootDrop runs only once the text has decoded; if it returns false, the drop is left
    // unaccepted.
    if (text && controller_.rootDrop(*text))
        event->acceptProposedAction();
    else
        event->ignore();
}
