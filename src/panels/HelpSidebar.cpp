/*
 * Shows the guide's groups and topics as a tree and keeps its selection and open groups in step
 * with a shared HelpWindowState. The rows are built once, in the constructor, and indexed by id in
 * topics_ and groups_. The reader's clicks are written to the state, and the state's signals bring
 * changes made elsewhere back to the tree through showSelection and showExpandedGroups. The state
 * is held by reference and must outlive the sidebar's use of it.
 */
#include "panels/HelpSidebar.h"

#include "panels/HelpContent.h"
#include "panels/HelpWindowState.h"

#include <QStyle>

#include <algorithm>

HelpSidebar::HelpSidebar(HelpWindowState& state, QWidget* parent)
    : QTreeWidget(parent), state_(state)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFrameShape(QFrame::NoFrame);
    setMinimumWidth(minWidth);
    setMaximumWidth(maxWidth);
    setAnimated(false);
    // A narrow step, so that the longest titles fit the widest column.
    setIndentation(10);
    setUniformRowHeights(true);
    viewport()->setBackgroundRole(QPalette::Window);
    // Scrolling to the current row would open a closed group behind the
    // state's back; rows are scrolled to only where they are shown.
    setAutoScroll(false);

    const QSize rowSize(0, fontMetrics().height() + 10);
    for (const HelpGroup& group : helpGroups()) {
        QTreeWidgetItem* parentItem = nullptr;
        // A group without a title gets no row: its topics stand at the top level and it has no
        // entry in groups_.
        if (group.title) {
            parentItem = new QTreeWidgetItem(this, {*group.title});
            // Enabled but not selectable, so a group can be opened while the selection only ever
            // holds topics.
            parentItem->setFlags(Qt::ItemIsEnabled);
            parentItem->setSizeHint(0, rowSize);
            QFont font = parentItem->font(0);
            font.setBold(true);
            parentItem->setFont(0, font);
            groups_.insert(group.id, parentItem);
        }
        for (const HelpTopic& topic : group.topics) {
            auto* item = parentItem ? new QTreeWidgetItem(parentItem, {topic.title})
                                    : new QTreeWidgetItem(this, {topic.title});
            item->setData(0, topicIDRole, topic.id);
            item->setSizeHint(0, rowSize);
            // Long titles are cut short in the narrow column.
            item->setToolTip(0, topic.title);
            topics_.insert(topic.id, item);
        }
    }
    // The tree takes on the state before the connections below are made, so this first fill isn't
    // reported back as the reader's doing.
    showExpandedGroups();
    showSelection();

    // Only group rows have children and can open, so the reverse lookup in groups_ finds an id.
    connect(this, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* item) { state_.setGroupExpanded(groups_.key(item), true); });
    connect(this, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* item) { state_.setGroupExpanded(groups_.key(item), false); });
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QList<QTreeWidgetItem*> selected = selectedItems();
        // An empty selection isn't passed on, so the state keeps its topic.
        if (!selected.isEmpty())
            state_.setSelection(selected.first()->data(0, topicIDRole).toString());
    });
    connect(&state_, &HelpWindowState::selectionChanged, this, &HelpSidebar::showSelection);
    connect(&state_, &HelpWindowState::expandedGroupsChanged, this,
            &HelpSidebar::showExpandedGroups);
}

// Measures every topic, those in closed groups included. With root decoration, a topic in a group
// is two steps deep: at 10 a step, margins of 8 and a title 200 wide it needs 20 + 8 + 200 = 228,
// plus the frame. The result is held between idealWidth and maxWidth.
int HelpSidebar::openingWidth() const
{
    const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    int widest = 0;
    for (const QTreeWidgetItem* item : topics_) {
        int depth = rootIsDecorated() ? 1 : 0;
        for (const QTreeWidgetItem* above = item->parent(); above; above = above->parent())
            ++depth;
        widest = std::max(widest, depth * indentation() + margins +
                                      fontMetrics().horizontalAdvance(item->text(0)));
    }
    return std::clamp(widest + 2 * frameWidth(), idealWidth, maxWidth);
}

// Null for an id that has no row.
QTreeWidgetItem* HelpSidebar::topicItem(const QString& topicID) const
{
    return topics_.value(topicID);
}

QTreeWidgetItem* HelpSidebar::groupItem(const QString& groupID) const
{
    return groups_.value(groupID);
}

void HelpSidebar::showSelection()
{
    // No selection, or an id without a row, gives null and leaves nothing selected below.
    QTreeWidgetItem* item = state_.selection() ? topics_.value(*state_.selection()) : nullptr;
    // After a click the state's signal comes back here with the row already selected, and the
    // round ends.
    if (item && item->isSelected())
        return;
    // Clearing and selecting would otherwise be reported to the state as the reader's choice.
    const QSignalBlocker blocker(this);
    clearSelection();
    if (item) {
        item->setSelected(true);
        setCurrentItem(item);
        // Scrolling to a row in a closed group would open the group, so that row stays selected
        // out of sight.
        if (!item->parent() || item->parent()->isExpanded())
            scrollToItem(item);
    }
    viewport()->update();
}

void HelpSidebar::showExpandedGroups()
{
    // Signals aren't blocked here: a row that changes reports the value the state already holds,
    // and a row already right does nothing.
    for (auto it = groups_.cbegin(); it != groups_.cend(); ++it)
        it.value()->setExpanded(state_.expandedGroups().contains(it.key()));
}
