// The tree widget: drawing from the controller and forwarding input to it.
#include "sidebar/SidebarTreeView.h"

#include "sidebar/NavigationState.h"
#include "sidebar/RenameTextField.h"
#include "sidebar/SidebarController.h"
#include "sidebar/SidebarDragText.h"
#include "sidebar/SidebarIcons.h"
#include "sidebar/SidebarRowDelegate.h"
#include "sidebar/SidebarTreeModel.h"
#include "sidebar/SnippetDragMime.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace {

// The small rounded badge that follows the pointer: icon, then title.
QPixmap dragBadge(const SidebarTree::DragPreviewLabel& label, SidebarIcons& icons,
                  const QWidget* widget)
{
    // All sizes are in logical pixels: 10 before the icon, 16 for the icon, 6 between icon and
    // title, 12 after the title. A title 60 wide gives a width of 104, and a font 18 high gives a
    // height of 28.
    const QFontMetrics metrics = widget->fontMetrics();
    const int iconSize = 16;
    const int height = std::max(iconSize, metrics.height()) + 10;
    const int width = 10 + iconSize + 6 + metrics.horizontalAdvance(label.title) + 12;
    const qreal ratio = widget->devicePixelRatioF();
    // The pixmap is allocated in device pixels and then told its ratio, so the painting below can
    // stay in logical ones. At a ratio of 2, a badge of 104 by 28 takes 208 by 56 pixels.
    QPixmap pixmap(QSize(width, height) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    // The half pixel of inset puts the thin outline on pixel centres and keeps it inside the
    // pixmap.
    outline.addRoundedRect(QRectF(0.5, 0.5, width - 1, height - 1), 8, 8);
    painter.fillPath(outline, widget->palette().color(QPalette::Window));
    painter.setPen(widget->palette().color(QPalette::Mid));
    painter.drawPath(outline);
    icons.icon(label.icon).paint(&painter, 10, (height - iconSize) / 2, iconSize, iconSize);
    painter.setPen(widget->palette().color(QPalette::WindowText));
    painter.drawText(QRect(10 + iconSize + 6, 0, width, height), Qt::AlignVCenter | Qt::AlignLeft,
                     label.title);
    return pixmap;
}

// No row counts as no folder, so after a true result the caller may dereference the optional.
bool isFolderRow(const std::optional<SidebarSelection>& row)
{
    return row && row->isFolder();
}

} // namespace

SidebarTreeView::SidebarTreeView(SidebarController& controller, SidebarIcons& icons,
                                 QWidget* parent)
    : QTreeView(parent), controller_(controller), icons_(icons),
      model_(new SidebarTreeModel(icons, this))
{
    setModel(model_);
    setItemDelegate(new SidebarRowDelegate(controller_, icons, this));
    header()->hide();
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Editing and double clicks are taken from QTreeView: the rename field is opened by
    // syncEditor, and mouseDoubleClickEvent toggles folders through the controller.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(false);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // The drop target is reported to the controller by updateDropTarget, so Qt's own indicator
    // stays off.
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The rows draw their own selection (joined into runs); the view's own
    // highlight would cover it.
    QPalette colours = palette();
    // With the highlight transparent, selected text would stand on the normal background, so it
    // gets the normal text colour of the same group.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Highlight, Qt::transparent);
        colours.setColor(group, QPalette::HighlightedText, colours.color(group, QPalette::Text));
    }
    setPalette(colours);

    // Must come after setModel, which gives the view a new selection model; a connection made
    // earlier would listen to the old one.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { pushSelection(); });
    connect(this, &QTreeView::expanded, this,
            [this](const QModelIndex& index) { pushExpansion(index, true); });
    connect(this, &QTreeView::collapsed, this,
            [this](const QModelIndex& index) { pushExpansion(index, false); });
    connect(&controller_, &SidebarController::stateChanged, this, &SidebarTreeView::scheduleSync);
    // Fills the view for the first time, since stateChanged reports only later changes.
    syncFromController();
}

// Coalesced and queued: a change can arrive from inside one of this view's
// own signal handlers, which must not see the rows rebuilt under them.
void SidebarTreeView::scheduleSync(SidebarController::Parts parts)
{
    // Read before the new parts are added: if some are already pending, a timer is running and
    // will take these along. A change of rows followed by one of selection thus leads to a single
    // sync with both.
    const bool scheduled = pendingSync_ != SidebarController::Parts();
    pendingSync_ |= parts;
    if (scheduled)
        return;
    // The pending parts are emptied before the sync starts, so a change reported during it sets a
    // new timer and is not lost. With this view as context, the timer does nothing once the view
    // is gone.
    QTimer::singleShot(0, this, [this] { syncFromController(std::exchange(pendingSync_, {})); });
}

void SidebarTreeView::syncFromController(SidebarController::Parts parts)
{
    using Part = SidebarController::Part;
    // Setting the selection and the open folders below makes the view emit its own signals; while
    // this flag is set, pushSelection and pushExpansion do not send them back to the controller.
    // The rows are brought up to date first because the later steps look up indexes in them.
    syncing_ = true;
    // The outline is worked out again only when rows may have changed: a
    // click that selects a row changes none.
    if (parts.testFlag(Part::rows)) {
        // Removing the renamed row takes its field down; that is no loss of
        // focus by the user and must not end the rename. The field is made
        // again below, where the row is, with the text typed so far.
        auto* field = qobject_cast<RenameTextField*>(indexWidget(editorIndex_));
        if (field)
            field->setOnResignFocus(nullptr);
        model_->update(controller_.library(), controller_.displayState());
        // The persistent index follows its row through moves and turns invalid when the row is
        // removed. In that case the field belongs to a removed row and does not get its handler
        // back; syncEditor opens a new one if the item still has a row.
        if (!editorIndex_.isValid()) {
            editorIndex_ = QPersistentModelIndex();
        } else if (field) {
            // The row survived the update, so losing focus ends the rename again.
            SidebarController* c = &controller_;
            field->setOnResignFocus([c] { c->commitRename(); });
        }
    }
    // A change of rows brings in the other steps too: a newly inserted row starts out closed,
    // unselected and without a field, whatever the controller holds for it.
    if (parts & (Part::rows | Part::expansion))
        syncExpansion(QModelIndex());
    if (parts & (Part::rows | Part::selection))
        syncSelection();
    if (parts & (Part::rows | Part::rename))
        syncEditor();
    viewport()->update();
    syncing_ = false;
}

// Selected items without a row, such as those hidden by a search, are left out of the view's
// selection; the controller's own set is not touched.
void SidebarTreeView::syncSelection()
{
    QItemSelection wanted;
    for (const SidebarSelection& item : controller_.multiSelection()) {
        const QModelIndex index = model_->indexOf(item);
        if (index.isValid())
            wanted.select(index, index);
    }
    const QModelIndexList wantedRows = wanted.indexes();
    const QModelIndexList selectedRows = selectionModel()->selectedIndexes();
    // Compared as sets, since the two lists may differ in order. An equal selection is left alone,
    // which spares needless signals and repaints.
    if (QSet<QModelIndex>(wantedRows.begin(), wantedRows.end()) !=
        QSet<QModelIndex>(selectedRows.begin(), selectedRows.end()))
        selectionModel()->select(wanted, QItemSelectionModel::ClearAndSelect);
    if (const OptionalSidebarSelection selected = controller_.navigation().selection()) {
        const QModelIndex index = model_->indexOf(*selected);
        // The current index is where keyboard movement starts. NoUpdate moves it without changing
        // the selection just set.
        if (index.isValid() && index != currentIndex())
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }
}

// Goes through the folders level by level and also into closed ones, so that folders further down
// are already right when their parent is opened.
void SidebarTreeView::syncExpansion(const QModelIndex& parent)
{
    for (int row = 0; row < model_->rowCount(parent); ++row) {
        const QModelIndex index = model_->index(row, 0, parent);
        const std::optional<SidebarSelection> item = SidebarTreeModel::selectionAt(index);
        if (!isFolderRow(item))
            continue;
        const bool open = controller_.isExpanded(item->id);
        if (isExpanded(index) != open)
            setExpanded(index, open);
        syncExpansion(index);
    }
}

// Closes a field that stands on the wrong row, then opens one where it is wanted. If the field is
// already on the right row neither step runs, and the text being typed and the cursor stay as they
// are.
void SidebarTreeView::syncEditor()
{
    const OptionalSidebarSelection editing = controller_.editingSelection();
    const QModelIndex wanted = editing ? model_->indexOf(*editing) : QModelIndex();
    // When no rename is going on, the wanted index is invalid and differs from any valid one, so
    // this also closes the field at the end of a rename.
    if (editorIndex_.isValid() && editorIndex_ != wanted) {
        // Asked before the field is closed, as it cannot be asked afterwards. The tree takes the
        // focus only if the field had it, so focus elsewhere in the window is not pulled away.
        const bool hadFocus = indexWidget(editorIndex_) && indexWidget(editorIndex_)->hasFocus();
        closePersistentEditor(editorIndex_);
        editorIndex_ = QPersistentModelIndex();
        if (hadFocus)
            setFocus(Qt::OtherFocusReason);
    }
    if (wanted.isValid() && !editorIndex_.isValid()) {
        // Scrolling first means the field opens on a row that is in sight.
        scrollTo(wanted);
        openPersistentEditor(wanted);
        editorIndex_ = wanted;
    }
}

// Sends the whole selection and not the difference, so the controller need not know what was
// selected before.
void SidebarTreeView::pushSelection()
{
    if (syncing_)
        return;
    SidebarSelectionSet items;
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        if (auto item = SidebarTreeModel::selectionAt(index))
            items.insert(*item);
    }
    controller_.applyListSelection(items);
}

// Reached when the user opens or closes a folder with the view's own means. The controller has the
// last word: the sync scheduled at the end sets the view back to what isExpanded answers.
void SidebarTreeView::pushExpansion(const QModelIndex& index, bool expanded)
{
    if (syncing_)
        return;
    if (auto item = SidebarTreeModel::selectionAt(index); isFolderRow(item))
        controller_.setExpanded(item->id, expanded);
    // While a search is active the controller keeps every folder open.
    scheduleSync(SidebarController::Part::expansion);
}

void SidebarTreeView::keyPressEvent(QKeyEvent* event)
{
    // The controller is asked first, and a Return it does not handle goes on to QTreeView like
    // other keys. Escape is taken only during a rename.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        controller_.handleReturnKey()) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && controller_.isRenaming()) {
        controller_.cancelRename();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void SidebarTreeView::mousePressEvent(QMouseEvent* event)
{
    // Noted before the base class handles the press, which may change the selection. startDrag
    // uses this row; a press on empty space leaves none and so starts no drag.
    pressedRow_ = SidebarTreeModel::selectionAt(indexAt(event->position().toPoint()));
    QTreeView::mousePressEvent(event);
}

void SidebarTreeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const std::optional<SidebarSelection> row =
        SidebarTreeModel::selectionAt(indexAt(event->position().toPoint()));
    // With Shift or Ctrl held, a double click is left to QTreeView as part of selecting.
    const bool plain = !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
    if (event->button() == Qt::LeftButton && plain && isFolderRow(row)) {
        // On the folder being renamed the double click toggles nothing, but it is still accepted
        // and does not reach the base class.
        if (controller_.editingSelection() != row)
            controller_.toggleFolderExpansion(row->id);
        event->accept();
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

// The actions run after this method has returned, so they capture the row by value. With several
// items selected Rename is left out, as it works on one item.
QMenu* SidebarTreeView::rowMenu(const SidebarSelection& row, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    SidebarController* c = &controller_;
    const bool multi = controller_.multiSelection().size() > 1;
    if (row.isFolder()) {
        menu->addAction(icons_.icon(QStringLiteral("list.bullet")), tr("New List"),
                        [c, row] { c->addPrompt(row.id); });
        menu->addAction(icons_.icon(QStringLiteral("folder.badge.plus")), tr("New Folder"),
                        [c, row] { c->addFolder(row.id); });
        // Sets Rename apart from the two New entries. Without Rename, the separator before the Bin
        // entry is enough.
        if (!multi)
            menu->addSeparator();
    }
    if (!multi)
        menu->addAction(icons_.icon(QStringLiteral("pencil")), tr("Rename"),
                        [c, row] { c->beginRename(row); });
    menu->addSeparator();
    menu->addAction(icons_.icon(QStringLiteral("trash")), controller_.moveToBinLabel(row),
                    [c, row] { c->moveItemToBin(row); });
    return menu;
}

QMenu* SidebarTreeView::backgroundMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    SidebarController* c = &controller_;
    const bool hasSelection = controller_.navigation().selection().has_value();
    const bool multi = controller_.multiSelection().size() > 1;
    menu->addAction(icons_.icon(QStringLiteral("list.bullet")), tr("New List"),
                    [c] { c->newListHere(); });
    menu->addAction(icons_.icon(QStringLiteral("folder.badge.plus")), tr("New Folder"),
                    [c] { c->newFolderHere(); });
    if (hasSelection && !multi) {
        menu->addSeparator();
        // The selection is read when the action is triggered, not when the menu is built.
        menu->addAction(icons_.icon(QStringLiteral("pencil")), tr("Rename"),
                        [c] { c->beginRename(c->navigation().selection()); });
    }
    if (hasSelection) {
        menu->addSeparator();
        menu->addAction(icons_.icon(QStringLiteral("trash")), controller_.backgroundDeleteLabel(),
                        [c] { c->backgroundDelete(); });
    }
    return menu;
}

void SidebarTreeView::contextMenuEvent(QContextMenuEvent* event)
{
    const std::optional<SidebarSelection> row =
        SidebarTreeModel::selectionAt(indexAt(event->pos()));
    QMenu* menu = row ? rowMenu(*row, this) : backgroundMenu(this);
    // popup returns at once and the menu stays open, so it must delete itself on closing;
    // otherwise each right click would leave a menu behind until the view goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

void SidebarTreeView::startDrag(Qt::DropActions)
{
    // The drag belongs to the row under the press, which need not be the current one; dragPayload
    // decides whether the rest of the selection goes along.
    if (!pressedRow_)
        return;
    const SidebarSelection row = *pressedRow_;
    auto* drag = new QDrag(this);
    drag->setMimeData(SidebarDragText::mimeData(controller_.dragPayload(row)));
    const QPixmap badge = dragBadge(controller_.dragPreviewLabel(row), icons_, this);
    drag->setPixmap(badge);
    // The pointer holds the badge near its left edge, halfway down. The height is taken in logical
    // pixels: a badge 56 device pixels high at a ratio of 2 counts as 28, which puts the hot spot
    // at 14.
    drag->setHotSpot(QPoint(12, static_cast<int>(badge.deviceIndependentSize().height() / 2)));
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

// Sets row only for the two kinds that have a target row and clears it otherwise, so callers can
// pass it straight to updateDropTarget. Tree text over a list counts as a drop on the background,
// while a snippet over a folder or empty space is refused.
SidebarTreeView::DropKind SidebarTreeView::dropKindAt(const QPoint& pos, const QMimeData* data,
                                                      std::optional<SidebarSelection>& row) const
{
    row = SidebarTreeModel::selectionAt(indexAt(pos));
    const bool treeText = SidebarDragText::fromMimeData(data).has_value();
    if (isFolderRow(row) && treeText)
        return DropKind::folderRow;
    if (row && row->isPrompt() && SnippetDragMime::canDecode(data))
        return DropKind::promptRow;
    row.reset();
    return treeText ? DropKind::background : DropKind::none;
}

// Drag moves arrive many times over the same row, so an unchanged target returns at once.
// Otherwise the old row is switched off before the new one is switched on, which leaves at most
// one marked.
void SidebarTreeView::updateDropTarget(const std::optional<SidebarSelection>& row)
{
    if (hoveredDropRow_ == row)
        return;
    if (hoveredDropRow_)
        controller_.setDropTarget(*hoveredDropRow_, false);
    hoveredDropRow_ = row;
    if (row)
        controller_.setDropTarget(*row, true);
}

void SidebarTreeView::dragEnterEvent(QDragEnterEvent* event)
{
    std::optional<SidebarSelection> row;
    if (dropKindAt(event->position().toPoint(), event->mimeData(), row) == DropKind::none &&
        !SnippetDragMime::canDecode(event->mimeData())) {
        event->ignore();
        return;
    }
    // A snippet card may pass over folders on its way to a list: the drag is
    // taken here and each position decides in dragMoveEvent.
    updateDropTarget(row);
    event->acceptProposedAction();
}

void SidebarTreeView::dragMoveEvent(QDragMoveEvent* event)
{
    std::optional<SidebarSelection> row;
    const DropKind kind = dropKindAt(event->position().toPoint(), event->mimeData(), row);
    updateDropTarget(row);
    // Ignoring refuses this position only; the next move is judged afresh.
    if (kind == DropKind::none)
        event->ignore();
    else
        event->acceptProposedAction();
}

void SidebarTreeView::dragLeaveEvent(QDragLeaveEvent* event)
{
    // No row is under the pointer any more, so the marked one must be cleared here.
    updateDropTarget(std::nullopt);
    event->accept();
}

void SidebarTreeView::dropEvent(QDropEvent* event)
{
    std::optional<SidebarSelection> row;
    const DropKind kind = dropKindAt(event->position().toPoint(), event->mimeData(), row);
    // Qt sends no leave event after a drop, so the mark is removed here, whether or not the drop
    // succeeds.
    updateDropTarget(std::nullopt);
    bool handled = false;
    switch (kind) {
    case DropKind::folderRow:
        // Both dereferences rest on dropKindAt: it returns folderRow only with a row set and with
        // tree text in the data. The background case relies on the latter in the same way.
        handled = controller_.handleFolderDrop(*SidebarDragText::fromMimeData(event->mimeData()),
                                               row->id);
        break;
    case DropKind::promptRow:
        // The payload is checked again, because canDecode was only a test and reading the data may
        // still give nothing.
        if (auto payload = SnippetDragMime::payload(event->mimeData()))
            handled = controller_.dropSnippetOnPrompt(*payload, row->id);
        break;
    case DropKind::background:
        handled = controller_.rootDrop(*SidebarDragText::fromMimeData(event->mimeData()));
        break;
    case DropKind::none:
        break;
    }
    // The event is accepted only if the controller carried the drop out, so the drag's source
    // learns of a refusal.
    if (handled)
        event->acceptProposedAction();
    else
        event->ignore();
}
