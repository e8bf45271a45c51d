// The bottom bar's controls.
#include "sidebar/SidebarBottomBar.h"

#include "sidebar/BinController.h"
#include "sidebar/SidebarController.h"
#include "sidebar/SidebarIcons.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

namespace {

// Builds three tool buttons and keeps them in step with two controllers. Menu entries and the Bin
// button call straight into a controller, and the bar keeps no copy of the order or of the Bin's
// state. The controllers answer with stateChanged, and the flags in it decide whether refresh()
// reads the values again. showIcons() sets the drawn icons at construction and after a palette
// change. Both functions use the buttons, menu actions and opacity effect unchecked, so the
// constructor creates all of these before calling either.
QToolButton* menuButton(const QString& tooltip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolTip(tooltip);
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    return button;
}

} // namespace

SidebarBottomBar::SidebarBottomBar(SidebarController& controller, BinController& bin,
                                   SidebarIcons& icons, QWidget* parent)
    : QWidget(parent), controller_(controller), bin_(bin), icons_(icons)
{
    setFixedHeight(35);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->setSpacing(12);

    // The menu lambdas run long after the constructor has returned, so they copy this pointer
    // instead of capturing a local by reference.
    SidebarController* c = &controller_;
    addButton_ = menuButton(tr("Add"), this);
    auto* addMenu = new QMenu(addButton_);
    newList_ = addMenu->addAction(tr("New List"), [c] { c->newListHere(); });
    newFolder_ = addMenu->addAction(tr("New Folder"), [c] { c->newFolderHere(); });
    addButton_->setMenu(addMenu);

    sortButton_ = menuButton(tr("Sort"), this);
    auto* sortMenu = new QMenu(sortButton_);
    // Rebuilt each time it opens, so the checkmark follows the stored setting.
    connect(sortMenu, &QMenu::aboutToShow, this, [this, sortMenu, c] {
        // Without this, each opening would append another full set of entries to the last one.
        sortMenu->clear();
        const TreeOrder order = c->order();
        // Capturing by reference is fine for this helper, which runs only inside the handler. The
        // choose callbacks outlive it, so they are moved into the action and hold c by value.
        auto item = [&](const QString& title, bool current, std::function<void()> choose) {
            QAction* action = sortMenu->addAction(title, std::move(choose));
            if (current)
                action->setIcon(icons_.icon(QStringLiteral("checkmark")));
            // Overrides an application-wide setting that hides menu icons; the checkmark is an
            // icon, so the current choice would otherwise go unmarked.
            action->setIconVisibleInMenu(true);
        };
        sortMenu->addSection(tr("Sort by"));
        item(tr("Name"), order.sortBy == TreeSortBy::name, [c] { c->setSortBy(TreeSortBy::name); });
        item(tr("Created"), order.sortBy == TreeSortBy::created,
             [c] { c->setSortBy(TreeSortBy::created); });
        sortMenu->addSection(tr("Order"));
        item(tr("Ascending"), order.sortOrder == TreeSortOrder::ascending,
             [c] { c->setSortOrder(TreeSortOrder::ascending); });
        item(tr("Descending"), order.sortOrder == TreeSortOrder::descending,
             [c] { c->setSortOrder(TreeSortOrder::descending); });
        sortMenu->addSection(tr("Folders"));
        item(tr("Folders on top"), order.folderPosition == TreeFolderPosition::foldersOnTop,
             [c] { c->setFolderPosition(TreeFolderPosition::foldersOnTop); });
        item(tr("Folders on bottom"), order.folderPosition == TreeFolderPosition::foldersOnBottom,
             [c] { c->setFolderPosition(TreeFolderPosition::foldersOnBottom); });
    });
    sortButton_->setMenu(sortMenu);

    binButton_ = new QToolButton(this);
    binButton_->setAutoRaise(true);
    binOpacity_ = new QGraphicsOpacityEffect(binButton_);
    // The button takes ownership of the effect, so binOpacity_ is valid only as long as the
    // button.
    binButton_->setGraphicsEffect(binOpacity_);
    BinController* b = &bin_;
    connect(binButton_, &QToolButton::clicked, this, [b] { b->setShowTrash(!b->showTrash()); });

    layout->addWidget(addButton_);
    layout->addWidget(sortButton_);
    layout->addStretch(1);
    // The stretch can shrink to nothing in a narrow bar; this fixed gap stays.
    layout->addSpacing(8);
    layout->addWidget(binButton_);

    // The bar shows the order and whether the Bin holds anything.
    connect(&controller_, &SidebarController::stateChanged, this,
            [this](SidebarController::Parts parts) {
                // The order settings are reported under the rows flag, so selection, rename or
                // drop changes don't cause a refresh.
                if (parts.testFlag(SidebarController::Part::rows))
                    refresh();
            });
    connect(&bin_, &BinController::stateChanged, this, [this](BinController::Parts parts) {
        if (parts.testFlag(BinController::Part::content))
            refresh();
    });
    showIcons();
    // No signal has arrived yet, so the Bin button gets its first enabled state, opacity and
    // tooltip here.
    refresh();
}

void SidebarBottomBar::showIcons()
{
    addButton_->setIcon(icons_.icon(QStringLiteral("plus")));
    newList_->setIcon(icons_.icon(QStringLiteral("list.bullet")));
    newFolder_->setIcon(icons_.icon(QStringLiteral("folder.badge.plus")));
    binButton_->setIcon(icons_.icon(QStringLiteral("trash")));
    sortButton_->setIcon(
        SidebarIcons::sortIcon(controller_.order().sortOrder == TreeSortOrder::descending));
}

void SidebarBottomBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        showIcons();
}

qreal SidebarBottomBar::binOpacity() const
{
    return binOpacity_->opacity();
}

void SidebarBottomBar::refresh()
{
    sortButton_->setIcon(
        SidebarIcons::sortIcon(controller_.order().sortOrder == TreeSortOrder::descending));
    const bool hasItems = bin_.hasTrashedItems();
    // One reading of the Bin drives all three settings, so they can't disagree: with no items the
    // button is disabled, at opacity 0.35, and its tooltip says it is empty.
    binButton_->setEnabled(hasItems);
    binOpacity_->setOpacity(hasItems ? 1.0 : 0.35);
    binButton_->setToolTip(hasItems ? tr("Bin") : tr("Bin (empty)"));
}
