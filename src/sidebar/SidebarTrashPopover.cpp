// The Bin popover's layout, rows and commands.
#include "sidebar/SidebarTrashPopover.h"

#include "sidebar/BinController.h"
#include "sidebar/SelectionShape.h"
#include "sidebar/SidebarIcons.h"
#include "sidebar/SidebarLabels.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

#include <utility>

namespace {

bool isDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

// The Bin's selection fill: the platform's unemphasized selection colour in an
// inactive window, else blue (light) or dark grey (dark).
QColor rowHighlightColor(const QWidget* widget)
{
    if (!widget->isActiveWindow())
        return SelectionShape::unemphasizedSelection(widget->palette());
    return isDark(widget->palette()) ? QColor(57, 58, 58) : QColor(10, 126, 247);
}

QColor rowTextColor(const QWidget* widget)
{
    if (widget->isActiveWindow() && !isDark(widget->palette()))
        return Qt::white;
    return widget->palette().color(QPalette::WindowText);
}

// The popover's small texts, given in the sizes of a 13-point system font and
// scaled to the desktop's own default size.
QFont sizedFont(int pointSize, bool semibold = false)
{
    QFont font = QApplication::font();
    font.setPointSizeF(font.pointSizeF() * pointSize / 13.0);
    if (semibold)
        font.setWeight(QFont::DemiBold);
    return font;
}

QColor secondary(const QWidget* widget)
{
    QColor colour = widget->palette().color(QPalette::WindowText);
    colour.setAlphaF(0.55f);
    return colour;
}

QLabel* iconLabel(SidebarIcons& icons, const QString& symbol, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    if (!symbol.isEmpty())
        label->setPixmap(icons.icon(symbol).pixmap(size, size));
    return label;
}

QLabel* textLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setMinimumWidth(20);
    return label;
}

// A top-level row's click: Control toggles the entry, Shift extends the
// selection to it, a plain click selects only it.
std::function<void(Qt::KeyboardModifiers)> selectOnClick(BinController* c,
                                                         const TrashSelection& entry)
{
    return [c, entry](Qt::KeyboardModifiers modifiers) {
        if (modifiers & Qt::ControlModifier)
            c->toggleTrashItem(entry);
        else if (modifiers & Qt::ShiftModifier)
            c->extendTrashSelection(entry);
        else
            c->selectTrashItem(entry);
    };
}

// One row: lead part (chevron), icon, texts; draws its selection background
// rounded only at the ends of a run of selected rows, and truncates its
// texts at the tail.
class TrashRow : public QWidget {
public:
    std::function<void(Qt::KeyboardModifiers)> onClick;
    std::function<QMenu*(QWidget*)> makeMenu;
    bool selected = false;
    SidebarDisplay::SelectionRun run;
    QStringList texts;

    TrashRow(SidebarIcons& icons, const QString& chevron, const QString& symbol,
             const QString& title, const QString& subtitle, int leadingInset, bool isChild,
             QWidget* parent)
        : QWidget(parent), child_(isChild)
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(8 + leadingInset, 5, 8, 5);
        layout->setSpacing(6);
        QLabel* lead = iconLabel(icons, chevron, 10, this);
        lead->setFixedWidth(12);
        QLabel* icon = iconLabel(icons, symbol, 16, this);
        icon->setFixedWidth(18);
        layout->addWidget(lead);
        layout->addWidget(icon);
        auto* textBox = new QVBoxLayout;
        textBox->setSpacing(1);
        title_ = textLabel(title, this);
        textBox->addWidget(title_);
        texts.append(title);
        if (!subtitle.isEmpty()) {
            subtitle_ = textLabel(subtitle, this);
            subtitle_->setFont(sizedFont(10));
            textBox->addWidget(subtitle_);
            texts.append(subtitle);
        }
        layout->addLayout(textBox, 1);
    }

    void applyColours()
    {
        const QColor colour = child_     ? secondary(this)
                              : selected ? rowTextColor(this)
                                         : palette().color(QPalette::WindowText);
        for (QLabel* label : {title_, subtitle_}) {
            if (!label)
                continue;
            QPalette colours = label->palette();
            colours.setColor(QPalette::WindowText,
                             label == subtitle_ && !selected ? secondary(this) : colour);
            label->setPalette(colours);
        }
        update();
    }

    void setTitleText(QLabel* label, const QString& text)
    {
        label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, label->width()));
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        setTitleText(title_, texts.value(0));
        if (subtitle_)
            setTitleText(subtitle_, texts.value(1));
    }

    void paintEvent(QPaintEvent*) override
    {
        if (!selected)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        const qreal top = run.topFree ? 6 : 0;
        const qreal bottom = run.bottomFree ? 6 : 0;
        painter.fillPath(SelectionShape::roundedRect(r, top, bottom), rowHighlightColor(this));
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return QWidget::mousePressEvent(event);
        event->accept();
        if (onClick)
            onClick(event->modifiers());
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        if (!makeMenu)
            return;
        QMenu* menu = makeMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
        event->accept();
    }

private:
    bool child_;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
};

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
    : QFrame(parent, Qt::Popup), bin_(bin), icons_(icons), plainLine_(std::move(plainLine))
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

    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setMinimumSize(240, 180);
    scroll_->setMaximumHeight(400);
    layout->addWidget(scroll_, 1);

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

    // Closed, it shows nothing to keep current: opening it rebuilds it.
    connect(&bin_, &BinController::stateChanged, this, [this](BinController::Parts parts) {
        if (isVisible() && (parts & ~BinController::Parts(BinController::Part::shown)))
            scheduleRebuild();
    });
    rebuild();
}

void SidebarTrashPopover::showAt(QWidget* anchor)
{
    anchor_ = anchor;
    rebuild();
    place();
    show();
}

void SidebarTrashPopover::place()
{
    if (!anchor_)
        return;
    resize(sizeHint().expandedTo(minimumSizeHint()));
    const QRect button(anchor_->mapToGlobal(QPoint(0, 0)), anchor_->size());
    const QRect screen = anchor_->screen() ? anchor_->screen()->availableGeometry() : QRect();
    QPoint at(button.center().x() - width() / 2, button.bottom() + 4);
    if (screen.isValid()) {
        if (at.y() + height() > screen.bottom())
            at.setY(button.top() - 4 - height());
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

// Queued: a row's click handler must not see itself deleted.
void SidebarTrashPopover::scheduleRebuild()
{
    if (rebuildScheduled_)
        return;
    rebuildScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        rebuildScheduled_ = false;
        rebuild();
    });
}

void SidebarTrashPopover::rebuild()
{
    const AppData& data = bin_.library();
    const TreeOrder order = bin_.order();
    const bool hasItems = bin_.hasTrashedItems();
    emptyButton_->setVisible(hasItems);

    rows_.clear();
    list_ = new QWidget;
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(12, 6, 14, 6);
    listLayout_->setSpacing(0);

    auto addFolders = [&] {
        for (const Folder& folder : SidebarDisplay::sortedFolders(data.trashedFolders, order))
            addFolder(folder, 0, false);
    };
    auto addPrompts = [&] {
        for (const Prompt& prompt : SidebarDisplay::sortedPrompts(data.trashedPrompts, order))
            addPrompt(prompt, 0, false);
    };
    if (order.foldersFirst()) {
        addFolders();
        addPrompts();
    } else {
        addPrompts();
        addFolders();
    }
    if (!data.trashedSnippets.isEmpty()) {
        if (!data.trashedFolders.isEmpty() || !data.trashedPrompts.isEmpty()) {
            listLayout_->addSpacing(4);
            listLayout_->addWidget(divider(list_));
            listLayout_->addSpacing(4);
        }
        auto* title = new QLabel(tr("Snippets"), list_);
        title->setFont(sizedFont(10, true));
        title->setContentsMargins(8, 0, 0, 2);
        QPalette colours = title->palette();
        colours.setColor(QPalette::WindowText, secondary(this));
        title->setPalette(colours);
        listLayout_->addWidget(title);
        for (const TrashedSnippet& entry : sortTrashedSnippets(data.trashedSnippets))
            addSnippet(entry);
    }
    if (!hasItems) {
        auto* empty = new QLabel(tr("Bin is empty"), list_);
        empty->setFont(sizedFont(11));
        empty->setContentsMargins(8, 4, 0, 0);
        QPalette colours = empty->palette();
        colours.setColor(QPalette::WindowText, secondary(this));
        empty->setPalette(colours);
        listLayout_->addWidget(empty);
    }
    listLayout_->addStretch(1);
    scroll_->setWidget(list_); // deletes the previous rows

    const bool showFooter = !bin_.trashMultiSelection().isEmpty();
    footerDivider_->setVisible(showFooter);
    footer_->setVisible(showFooter);
    const int count = bin_.selectedTopLevelTrashCount();
    restoreButton_->setText(SidebarLabels::restoreItemsText(count));
    deleteButton_->setText(SidebarLabels::deleteItemsText(count));
    if (isVisible())
        place();
}

void SidebarTrashPopover::addRow(QWidget* row, const TrashSelection& entry, bool isChild)
{
    auto* trashRow = static_cast<TrashRow*>(row);
    if (!isChild) {
        trashRow->selected = bin_.trashMultiSelection().contains(entry);
        trashRow->run = bin_.trashSelectionRun(entry);
    }
    trashRow->applyColours();
    rows_.insert(entry, row);
    listLayout_->addWidget(row);
}

void SidebarTrashPopover::addFolder(const Folder& folder, int depth, bool isChild)
{
    const bool expanded = bin_.trashExpandedFolders().contains(folder.id);
    auto* row = new TrashRow(
        icons_, expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
        QStringLiteral("folder"), folder.name, QString(), depth * 8 + 4, isChild, list_);
    const TrashSelection entry = TrashSelection::folder(folder.id);
    BinController* c = &bin_;
    const QUuid id = folder.id;
    if (isChild) {
        row->onClick = [c, id](Qt::KeyboardModifiers) { c->toggleTrashFolderExpansion(id); };
    } else {
        row->onClick = [c, id, entry](Qt::KeyboardModifiers modifiers) {
            if (modifiers & Qt::ControlModifier)
                c->toggleTrashItem(entry);
            else if (modifiers & Qt::ShiftModifier)
                c->extendTrashSelection(entry);
            else {
                c->toggleTrashFolderExpansion(id);
                c->selectTrashItem(entry);
            }
        };
        row->makeMenu = [this, entry](QWidget* parent) { return contextMenu(entry, parent); };
    }
    addRow(row, entry, isChild);
    if (!expanded)
        return;
    const TreeOrder order = bin_.order();
    auto subfolders = [&] {
        for (const Folder& sub : SidebarDisplay::sortedFolders(folder.subfolders, order))
            addFolder(sub, depth + 1, true);
    };
    auto prompts = [&] {
        for (const Prompt& prompt : SidebarDisplay::sortedPrompts(folder.prompts, order))
            addPrompt(prompt, depth + 1, true);
    };
    if (order.foldersFirst()) {
        subfolders();
        prompts();
    } else {
        prompts();
        subfolders();
    }
}

void SidebarTrashPopover::addPrompt(const Prompt& prompt, int depth, bool isChild)
{
    auto* row = new TrashRow(icons_, QString(), QStringLiteral("list.bullet"), prompt.title,
                             QString(), depth * 8 + 4, isChild, list_);
    const TrashSelection entry = TrashSelection::prompt(prompt.id);
    if (!isChild) {
        row->onClick = selectOnClick(&bin_, entry);
        row->makeMenu = [this, entry](QWidget* parent) { return contextMenu(entry, parent); };
    }
    addRow(row, entry, isChild);
}

void SidebarTrashPopover::addSnippet(const TrashedSnippet& trashed)
{
    auto* row = new TrashRow(icons_, QString(), QStringLiteral("doc.text"),
                             SidebarLabels::trashedSnippetTitle(trashed.snippet.description,
                                                                trashed.snippet.content.toString(),
                                                                plainLine_),
                             trashed.originPromptTitle, 4, false, list_);
    const TrashSelection entry = TrashSelection::snippet(trashed.snippet.id);
    row->onClick = selectOnClick(&bin_, entry);
    row->makeMenu = [this, entry](QWidget* parent) { return contextMenu(entry, parent); };
    addRow(row, entry, false);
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

QWidget* SidebarTrashPopover::rowFor(const TrashSelection& entry) const
{
    return rows_.value(entry);
}

QStringList SidebarTrashPopover::rowTexts() const
{
    QStringList texts;
    if (!list_)
        return texts;
    for (QObject* child : list_->children()) {
        if (auto* row = dynamic_cast<TrashRow*>(child))
            texts.append(row->texts.join(QStringLiteral(" · ")));
        else if (auto* label = qobject_cast<QLabel*>(child))
            texts.append(label->text());
    }
    return texts;
}
