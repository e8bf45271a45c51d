// Painting tree rows and placing the rename field.
#include "sidebar/SidebarRowDelegate.h"

#include "sidebar/RenameTextField.h"
#include "sidebar/SelectionShape.h"
#include "sidebar/SidebarController.h"
#include "sidebar/SidebarIcons.h"
#include "sidebar/SidebarTreeModel.h"

#include <QApplication>
#include <QPainter>
#include <QTreeView>

namespace {

// A row's text starts inset + 2 + iconFrame + spacing = 30 pixels from its left edge. paint() and
// updateEditorGeometry() both build that sum from these values, so the rename field opens where
// the name was.
constexpr int iconFrame = 18;
constexpr int spacing = 6;
constexpr int inset = 4;
constexpr qreal radius = 6;

} // namespace

// The rows shown above and below are the tree's own: asking the view is the
// same as walking the controller's row order, without building it for every
// painted row.
SidebarDisplay::SelectionRun SidebarRowDelegate::selectionRun(const SidebarSelection& row,
                                                              const QModelIndex& index,
                                                              const QWidget* widget) const
{
    const auto* view = qobject_cast<const QTreeView*>(widget);
    // Without a tree view there are no neighbouring indexes to ask for, so the controller works
    // out the run from its own row order.
    if (!view)
        return controller_.selectionRun(row);
    const SidebarSelectionSet multi = controller_.multiSelection();
    // A row can be highlighted without being in the multi-selection, as the single or last
    // selection. It then stands alone, and the default run leaves both ends free.
    if (!multi.contains(row))
        return {};
    const auto above = SidebarTreeModel::selectionAt(view->indexAbove(index));
    const auto below = SidebarTreeModel::selectionAt(view->indexBelow(index));
    // An end is free when there is no neighbour or the neighbour is not selected. With three
    // adjacent rows selected, the first gets {true, false}, the middle {false, false} and the last
    // {false, true}.
    return {!above || !multi.contains(*above), !below || !multi.contains(*below)};
}

SidebarRowDelegate::SidebarRowDelegate(SidebarController& controller, SidebarIcons& icons,
                                       QObject* parent)
    : QStyledItemDelegate(parent), controller_(controller), icons_(icons)
{
}

QSize SidebarRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The style's height is kept if larger; a 16-pixel font needs at least 26.
    size.setHeight(std::max(size.height(), option.fontMetrics.height() + 10));
    return size;
}

void SidebarRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    // This returns before save(), so the early exit leaves no painter state to restore.
    const std::optional<SidebarSelection> row = SidebarTreeModel::selectionAt(index);
    if (!row)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF full = QRectF(option.rect).adjusted(inset, 0, -inset, 0);
    // The tree's own palette has a clear highlight (it draws no selection of
    // its own); the accent is that of the column the tree sits in.
    const QWidget* column = option.widget ? option.widget->parentWidget() : nullptr;
    // The Active group is asked for explicitly, so the accent does not change when the window
    // loses focus.
    const QColor accent =
        (column ? column->palette() : option.palette).color(QPalette::Active, QPalette::Highlight);
    // The drop target is tested first, so a selected row under a drag shows the accent outline and
    // not its selection background.
    if (controller_.dropTarget() == row) {
        const QRectF r = full.adjusted(0, 1, 0, -1);
        QColor fill = accent;
        fill.setAlphaF(0.15f);
        QColor border = accent;
        border.setAlphaF(0.8f);
        painter->fillPath(SelectionShape::roundedRect(r, radius, radius), fill);
        painter->setPen(QPen(border, 2));
        // A 2-pixel pen is centred on its path. Moving the path in by 1, with the radius reduced
        // to match, keeps the border's outer edge on the edge of the fill.
        painter->drawPath(
            SelectionShape::roundedRect(r.adjusted(1, 1, -1, -1), radius - 1, radius - 1));
    } else if (controller_.highlightedSelection().contains(*row)) {
        const SidebarDisplay::SelectionRun run = selectionRun(*row, index, option.widget);
        // Only free ends are pulled in by a pixel. Inside a run the backgrounds touch: a 24-pixel
        // row fills 24 in the middle of a run but 22 when alone.
        const QRectF r = full.adjusted(0, run.topFree ? 1 : 0, 0, run.bottomFree ? -1 : 0);
        painter->fillPath(
            SelectionShape::roundedRect(r, run.topFree ? radius : 0, run.bottomFree ? radius : 0),
            SelectionShape::unemphasizedSelection(option.palette));
    }

    const QRect content = option.rect.adjusted(inset + 2, 0, -inset, 0);
    const QRect iconRect(content.left(), content.top(), iconFrame, content.height());
    // Drawn in the palette in force: an icon kept from when the row was
    // built would keep that palette's ink.
    const QIcon icon =
        icons_.icon(row->isFolder() ? QStringLiteral("folder") : QStringLiteral("list.bullet"));
    // The icon shrinks in low rows: 16 pixels at most, but 14 in a row 18 high. Half of what is
    // left of iconFrame goes on its left, so the text does not move with the icon's size.
    const int iconSize = std::min(16, content.height() - 4);
    icon.paint(painter, iconRect.adjusted((iconFrame - iconSize) / 2, 0, 0, 0).left(),
               iconRect.top() + (iconRect.height() - iconSize) / 2, iconSize, iconSize);

    // The name is left out while its row is being renamed, as it would otherwise show around or
    // behind the field. Background and icon are still drawn.
    if (controller_.editingSelection() != row) {
        const QRect textRect = content.adjusted(iconFrame + spacing, 0, 0, 0);
        const QString text = option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight,
                                                           textRect.width());
        painter->setPen(option.palette.color(QPalette::Text));
        painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
    }
    painter->restore();
}

QWidget* SidebarRowDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                          const QModelIndex&) const
{
    SidebarController* controller = &controller_;
    // Both callbacks commit the rename. They capture the controller and not the delegate, so the
    // controller must outlive the field.
    auto* field = new RenameTextField(
        controller->editingText(), [controller] { controller->commitRename(); },
        [controller] { controller->commitRename(); }, parent);
    // Each edit goes straight to the controller, which holds the text being typed; that is why
    // setModelData() has nothing to write.
    connect(field, &RenameTextField::edited, controller, &SidebarController::setEditingText);
    return field;
}

void SidebarRowDelegate::setEditorData(QWidget* editor, const QModelIndex&) const
{
    // The text comes from the controller and not from the index, so a refresh by the view keeps
    // what has been typed so far.
    if (auto* field = qobject_cast<RenameTextField*>(editor))
        field->updateText(controller_.editingText());
}

void SidebarRowDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                              const QModelIndex&) const
{
    const QRect content = option.rect.adjusted(inset + 2 + iconFrame + spacing, 0, -inset, 0);
    const QSize ideal = editor->sizeHint();
    const int width = std::min(ideal.width(), content.width());
    // The field is at least 2 pixels taller than the font but never taller than the row. In a
    // 24-pixel row, a wanted height of 20 is kept and centred with 2 pixels above, while 28 is cut
    // to 24.
    const int height =
        std::min(std::max(ideal.height(), option.fontMetrics.height() + 2), content.height());
    editor->setGeometry(content.left(), content.top() + (content.height() - height) / 2, width,
                        height);
}

bool SidebarRowDelegate::eventFilter(QObject* watched, QEvent* event)
{
    // Naming QObject here bypasses QStyledItemDelegate's filter. QObject's version returns false,
    // so the event goes on to the field.
    return QObject::eventFilter(watched, event);
}
