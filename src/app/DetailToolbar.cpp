/*
 * Turns a described situation into a row of buttons and reports each press as an action, leaving
 * the effect to the listener. items() decides as plain data which buttons a situation has,
 * setSituation() builds widgets from that data, and applyColors() draws their icons from it. The
 * item and button lists are paired by index, so neither may change without the other. Icons are
 * made in a fixed colour, which is why a palette change has to draw them again.
 */
#include "app/DetailToolbar.h"

#include "app/DetailIcons.h"
#include "panels/ToneLabel.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

QList<DetailToolbar::Item> DetailToolbar::items(const Situation& s)
{
    // Shared by the edit and read rows. It is accented but shows no title, so applyColors()
    // colours only its icon.
    const Item done{Action::done, tr("Done"), QStringLiteral("checkmark"), tr("Done"), false,
                    true,         true};
    if (s.isEditingSnippet && s.isEditMode) {
        // A chosen target shows in three ways: the filled symbol, the accent colour and the
        // target's name in the help text. The title stays the same.
        const bool hasTarget = s.launchTarget.has_value();
        return {
            {Action::insertVariable, tr("Variable"), QStringLiteral("curlybraces"),
             tr("Insert variable"), true, false, false},
            {Action::openCodeBlockPopover, tr("Codeblock"),
             QStringLiteral("chevron.left.forwardslash.chevron.right"), tr("Insert codeblock"),
             true, false, false},
            {Action::openLaunchPopover, tr("Launch"),
             hasTarget ? QStringLiteral("paperplane.fill") : QStringLiteral("paperplane"),
             hasTarget ? tr("Launches in ") + s.launchTarget->displayName() : tr("Launch"), true,
             hasTarget, false},
            {Action::openFormatPopover, tr("Format"), QStringLiteral("textformat"), tr("Format"),
             false, false, true},
            {Action::undo, tr("Undo"), QStringLiteral("arrow.uturn.backward"), tr("Undo"), false,
             false, false},
            {Action::redo, tr("Redo"), QStringLiteral("arrow.uturn.forward"), tr("Redo"), false,
             false, false},
            {Action::enterReadMode, tr("View mode"), QStringLiteral("eye"),
             tr("Switch to view mode"), false, false, false},
            done,
        };
    }
    if (s.isEditingSnippet) {
        return {
            {Action::enterEditMode, tr("Edit"), QStringLiteral("pencil"), tr("Edit"), true, false,
             false},
            done,
        };
    }
    // Reached only when no snippet is open, so a situation with both flags set gets the editing
    // buttons and no Add button.
    if (s.canCreateSnippet)
        return {{Action::showCreateSnippet, tr("Add"), QStringLiteral("plus"), tr("Add block"),
                 false, true, false}};
    return {};
}

DetailToolbar::DetailToolbar(QWidget* parent) : QWidget(parent)
{
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(16, 6, 10, 6);
    row_->setSpacing(4);
    title_ = new QLabel(this);
    // Titles are shown literally, so markup characters in a list's name are not interpreted.
    title_->setTextFormat(Qt::PlainText);
    QFont f = title_->font();
    f.setWeight(QFont::DemiBold);
    f.setPixelSize(15);
    title_->setFont(f);
    // The stretch gives the title all spare width and keeps the buttons at the right edge.
    row_->addWidget(title_, 1);
    itemsLayout_ = new QHBoxLayout;
    itemsLayout_->setSpacing(2);
    row_->addLayout(itemsLayout_);
    setFixedHeight(42);
    // No situation is stored yet, so even the default one counts as a change. It is recorded and
    // yields no buttons.
    setSituation({});
}

// The tool tip is copied here once and does not follow later changes of the action. A press
// triggers the action itself, so a disabled action does nothing.
void DetailToolbar::setLeadingAction(QAction* action, const QString& symbol)
{
    leading_ = new QToolButton(this);
    leading_->setAutoRaise(true);
    leading_->setFocusPolicy(Qt::NoFocus);
    leading_->setIconSize(QSize(16, 16));
    leading_->setToolTip(action->toolTip());
    leading_->setAccessibleName(action->toolTip());
    connect(leading_, &QToolButton::clicked, action, &QAction::trigger);
    leadingSymbol_ = symbol;
    // The button takes index 0 and the gap index 1, which moves the title to index 2. The smaller
    // left margin below makes room for the button's own padding.
    row_->insertWidget(0, leading_);
    row_->insertSpacing(1, 6);
    row_->setContentsMargins(8, 6, 10, 6);
    applyColors();
}

void DetailToolbar::setTitle(const QString& title)
{
    title_->setText(title);
}

void DetailToolbar::setSituation(const Situation& situation)
{
    // The pane passes its situation on every refresh. An equal one must keep the existing buttons,
    // since popovers are placed by them.
    if (situation_ == situation)
        return;
    situation_ = situation;
    // The situation usually changes from a click on one of these buttons:
    // deleting it now would pull it from under its own mouse-release handler.
    for (QToolButton* old : std::as_const(buttons_)) {
        // The old button lives on until the event loop runs again, so it is hidden to keep it from
        // showing beside the new ones.
        old->hide();
        old->deleteLater();
    }
    buttons_.clear();
    // This frees the layout's entries, both button slots and gaps. An entry does not own its
    // widget, so the old buttons stay valid until their deferred deletion.
    while (itemsLayout_->count() > 0)
        delete itemsLayout_->takeAt(0);
    items_ = items(situation);
    for (const Item& item : std::as_const(items_)) {
        // The first button never gets a gap before it. The read row becomes Edit, 12 pixels, Done.
        if (item.groupStart && !buttons_.isEmpty())
            itemsLayout_->addSpacing(12);
        auto* button = new QToolButton(this);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setText(item.title);
        button->setIconSize(QSize(16, 16));
        button->setToolButtonStyle(item.showsTitle ? Qt::ToolButtonTextBesideIcon
                                                   : Qt::ToolButtonIconOnly);
        button->setToolTip(item.help);
        button->setAccessibleName(item.title);
        // button() finds a button again by this number.
        button->setProperty("detailAction", int(item.action));
        connect(button, &QToolButton::clicked, this,
                [this, action = item.action] { emit triggered(action); });
        itemsLayout_->addWidget(button);
        buttons_.append(button);
    }
    applyColors();
}

void DetailToolbar::applyColors()
{
    const QColor text = palette().color(QPalette::WindowText);
    const QColor accent = readableAccent(palette());
    if (leading_)
        leading_->setIcon(DetailIcons::icon(leadingSymbol_, text));
    for (qsizetype i = 0; i < buttons_.size(); ++i) {
        const Item& item = items_.at(i);
        QToolButton* button = buttons_.at(i);
        button->setIcon(DetailIcons::icon(item.symbol, item.accent ? accent : text));
        // The launch button with a target gets here, while Done is accented without a title and
        // keeps the toolbar's palette.
        if (item.accent && item.showsTitle) {
            // Only the title's colour is the button's own; the rest follows
            // the toolbar.
            QPalette pal = palette();
            pal.setColor(QPalette::ButtonText, accent);
            button->setPalette(pal);
        }
    }
}

void DetailToolbar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyColors();
}

// The result is good only until the next change of situation, which replaces the buttons, so look
// it up again each time it is needed.
QToolButton* DetailToolbar::button(Action action) const
{
    for (QToolButton* b : buttons_) {
        if (b->property("detailAction").toInt() == int(action))
            return b;
    }
    return nullptr;
}
