// The Bin popover's layout, rows and commands.
#include "sidebar/SidebarTrashPopover.h"

#include "sidebar/BinController.h"
#include "sidebar/BinListView.h"
#include "sidebar/BinRowsModel.h"
#include "sidebar/SidebarIcons.h"
#include "sidebar/SidebarLabels.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QToolButton>

#include <utility>

namespace {

// The popover's small texts, given in the sizes of a 13-point system font and
// scaled to the desktop's own default size.
QFont sizedFont(int pointSize)
{
    QFont font = QApplication::font();
    font.setPointSizeF(font.pointSizeF() * pointSize / 13.0);
    return font;
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QToolButton* flatButton(const QString& text, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setFont(sizedFont(11));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

SidebarTrashPopover::SidebarTrashPopover(BinController& bin, SidebarIcons& icons,
                                         SidebarLabels::PlainLine plainLine, QWidget* parent)
    : QFrame(parent, Qt::Popup), bin_(bin), icons_(icons)
{
    // A click on the Bin button while the popover is open closes it and
    // does not open it again.
    setAttribute(Qt::WA_NoMouseReplay);
    setFrameShape(QFrame::StyledPanel);
    setMinimumWidth(280);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(14, 10, 10, 6);
    auto* title = new QLabel(tr("Bin"), header);
    QFont headline = QApplication::font();
    headline.setBold(true);
    title->setFont(headline);
    headerLayout->addWidget(title);
    headerLayout->addStretch(1);
    emptyButton_ = flatButton(tr("Empty Bin"), header);
    connect(emptyButton_, &QToolButton::clicked, &bin_, &BinController::emptyBin);
    headerLayout->addWidget(emptyButton_);
    layout->addWidget(header);
    layout->addWidget(divider(this));

    rows_ = new BinRowsModel(bin_, std::move(plainLine), this);
    list_ = new BinListView(
        bin_, *rows_, icons_,
        [this](const TrashSelection& entry, QWidget* menuParent) {
            return contextMenu(entry, menuParent);
        },
        this);
    list_->setMinimumWidth(240);
    layout->addWidget(list_, 1);

    footerDivider_ = divider(this);
    layout->addWidget(footerDivider_);
    footer_ = new QWidget(this);
    auto* footerLayout = new QHBoxLayout(footer_);
    footerLayout->setContentsMargins(14, 6, 10, 6);
    restoreButton_ = flatButton(QString(), footer_);
    restoreButton_->setIcon(icons_.icon(QStringLiteral("arrow.uturn.backward")));
    deleteButton_ = flatButton(QString(), footer_);
    deleteButton_->setIcon(icons_.icon(QStringLiteral("trash.slash")));
    connect(restoreButton_, &QToolButton::clicked, &bin_,
            &BinController::restoreSelectedTrashItems);
    connect(deleteButton_, &QToolButton::clicked, &bin_, &BinController::deleteSelectedTrashItems);
    footerLayout->addWidget(restoreButton_);
    footerLayout->addStretch(1);
    footerLayout->addWidget(deleteButton_);
    layout->addWidget(footer_);

    // Closed, it shows nothing to keep current: opening it brings it up to date.
    connect(&bin_, &BinController::trashSelectionChanged, this,
            [this](const TrashSelectionSet& changed) {
                if (isVisible())
                    rows_->selectionChanged(changed);
            });
    connect(&bin_, &BinController::stateChanged, this, [this](BinController::Parts parts) {
        if (!isVisible())
            return;
        if (parts & (BinController::Part::content | BinController::Part::expansion))
            rows_->refresh();
        if (parts & (BinController::Part::content | BinController::Part::selection))
            updateHeaderAndFooter();
    });
    updateHeaderAndFooter();
}

void SidebarTrashPopover::showAt(QWidget* anchor)
{
    anchor_ = anchor;
    rows_->refresh();
    updateHeaderAndFooter();
    place();
    show();
}

void SidebarTrashPopover::place()
{
    if (!anchor_)
        return;
    // The list as tall as its rows, within its bounds: at least 180, at most
    // 400 and no more than a scroll area would ask for.
    const int listHeight =
        std::clamp(std::min(list_->contentHeight(), 24 * list_->fontMetrics().height()), 180, 400);
    layout()->activate();
    const QSize size(std::max(sizeHint().width(), minimumSizeHint().width()),
                     sizeHint().height() - list_->sizeHint().height() + listHeight);
    resize(size);
    const QRect button(anchor_->mapToGlobal(QPoint(0, 0)), anchor_->size());
    const QRect screen = anchor_->screen() ? anchor_->screen()->availableGeometry() : QRect();
    // Above the button, where the sidebar's rows are, whenever there is room.
    QPoint at(button.center().x() - width() / 2, button.top() - 4 - height());
    if (screen.isValid()) {
        if (at.y() < screen.top() && button.bottom() + 4 + height() <= screen.bottom())
            at.setY(button.bottom() + 4);
        at.setX(
            std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.right() - width())));
        at.setY(std::max(at.y(), screen.top()));
    }
    move(at);
}

void SidebarTrashPopover::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    bin_.setShowTrash(false);
}

// While the popover is open it keeps its place and size: the footer takes its
// room from the list, and the rows stay under the pointer for the next click.
void SidebarTrashPopover::updateHeaderAndFooter()
{
    emptyButton_->setVisible(bin_.hasTrashedItems());
    const bool showFooter = !bin_.trashMultiSelection().isEmpty();
    footerDivider_->setVisible(showFooter);
    footer_->setVisible(showFooter);
    if (!showFooter)
        return;
    const int count = bin_.selectedTopLevelTrashCount();
    restoreButton_->setText(SidebarLabels::restoreItemsText(count));
    deleteButton_->setText(SidebarLabels::deleteItemsText(count));
    // The buttons tell their own layout of their new texts, not the
    // popover's, which would size the footer for the texts it had before.
    footer_->updateGeometry();
    if (!isVisible())
        return;
    // A footer wider than the popover widens it to the right: the rows keep
    // their place, unless the screen's edge is in the way.
    layout()->activate();
    const int wanted = sizeHint().width();
    if (wanted <= width())
        return;
    QPoint at = pos();
    if (const QScreen* screen = this->screen())
        at.setX(std::max(screen->availableGeometry().left(),
                         std::min(at.x(), screen->availableGeometry().right() + 1 - wanted)));
    setGeometry(QRect(at, QSize(wanted, height())));
}

QMenu* SidebarTrashPopover::contextMenu(const TrashSelection& entry, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    BinController* c = &bin_;
    const TrashSelectionSet selection = bin_.trashMultiSelection();
    const bool onSelection = selection.size() >= 2 && selection.contains(entry);
    const QIcon restoreIcon = icons_.icon(QStringLiteral("arrow.uturn.backward"));
    const QIcon deleteIcon = icons_.icon(QStringLiteral("trash.slash"));
    if (onSelection) {
        const int count = bin_.selectedTopLevelTrashCount();
        menu->addAction(restoreIcon, SidebarLabels::restoreItemsText(count),
                        [c] { c->restoreSelectedTrashItems(); });
        menu->addAction(deleteIcon, SidebarLabels::deleteItemsText(count),
                        [c] { c->deleteSelectedTrashItems(); });
        return menu;
    }
    const QUuid id = entry.id;
    switch (entry.kind) {
    case TrashSelection::Kind::folder:
        menu->addAction(restoreIcon, tr("Restore"), [c, id] { c->restoreTrashedFolder(id); });
        menu->addAction(deleteIcon, tr("Delete Permanently"),
                        [c, id] { c->deleteTrashedFolder(id); });
        break;
    case TrashSelection::Kind::prompt:
        menu->addAction(restoreIcon, tr("Restore"), [c, id] { c->restoreTrashedList(id); });
        menu->addAction(deleteIcon, tr("Delete Permanently"),
                        [c, id] { c->deleteTrashedList(id); });
        break;
    case TrashSelection::Kind::snippet:
        menu->addAction(restoreIcon, tr("Restore"), [c, id] { c->restoreSnippetFromBin(id); });
        menu->addAction(deleteIcon, tr("Delete Permanently"),
                        [c, id] { c->deleteTrashedSnippet(id); });
        break;
    }
    return menu;
}

QRect SidebarTrashPopover::rowRect(const TrashSelection& entry) const
{
    return list_->rowRect(entry);
}

QWidget* SidebarTrashPopover::listViewport() const
{
    return list_->viewport();
}

QStringList SidebarTrashPopover::rowTexts() const
{
    QStringList texts;
    for (int row = 0; row < rows_->rowCount(); ++row) {
        if (rows_->kindAt(row) == BinRowsModel::Kind::divider)
            continue;
        const QModelIndex index = rows_->index(row);
        QString text = index.data().toString();
        if (const QString subtitle = index.data(BinRowsModel::subtitleRole).toString();
            !subtitle.isEmpty())
            text += QStringLiteral(" · ") + subtitle;
        texts.append(text);
    }
    return texts;
}
