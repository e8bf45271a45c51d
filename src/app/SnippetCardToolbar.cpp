/*
 * Builds a row of chips from the parts it is given and reports clicks through two signals. The
 * constructor walks the parts in order, makes a badge or a chip for each and lets controlWidget()
 * fill the chips. Each button or menu row carries its own copy of the action or target it emits,
 * so the parts are not needed afterwards. The given colour is written into icons and style sheets
 * once, which means that a change of colour or content takes a new toolbar.
 */
#include "app/SnippetCardToolbar.h"

#include "app/DetailIcons.h"

#include <QActionGroup>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

namespace {

// A rounded, lightly filled strip that holds a row of small controls.
class Chip : public QWidget {
public:
    explicit Chip(QWidget* parent) : QWidget(parent)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
    }
    // The cast holds because the constructor installs a QHBoxLayout; giving a chip another kind of
    // layout would break it.
    QHBoxLayout* row() const { return static_cast<QHBoxLayout*>(layout()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::Window);
        fill.setAlphaF(0.92f);
        p.setPen(QPen(palette().color(QPalette::Mid), 0.5));
        p.setBrush(fill);
        // The pen is 0.5 wide, so the inset of 0.25 keeps the whole stroke inside the widget,
        // where it is not clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 6, 6);
    }
};

class ReviewBadge : public QLabel {
public:
    explicit ReviewBadge(QWidget* parent) : QLabel(CardContent::reviewBadgeText, parent)
    {
        setToolTip(CardContent::reviewBadgeHelp);
        setFixedHeight(20);
        setContentsMargins(7, 0, 7, 0);
        QFont f = font();
        f.setPixelSize(10);
        f.setWeight(QFont::DemiBold);
        setFont(f);
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, QColor(0xFF, 0x95, 0x00));
        setPalette(pal);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgbF(1.0f, 0.58f, 0.0f, 0.12f));
        p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
        // The label's own painting opens a painter on the same widget, and only one may be active
        // at a time, so this one has to end first. The pill then lies under the text.
        p.end();
        QLabel::paintEvent(event);
    }
};

// Makes the base form of a control's button; controlWidget() then adjusts the icon size, the width
// and the style sheet by kind. The colour goes in twice, into the icon and into the text.
QToolButton* smallButton(QWidget* parent, const QString& title, const QString& symbol,
                         const QColor& color, int height = 26)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    // A click on the card's controls leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(SnippetCardToolbar::smallFont(11, QFont::DemiBold));
    if (!symbol.isEmpty()) {
        button->setIcon(DetailIcons::icon(symbol, color));
        button->setIconSize(QSize(11, 11));
    }
    button->setText(title);
    button->setToolButtonStyle(title.isEmpty() ? Qt::ToolButtonIconOnly
                                               : Qt::ToolButtonTextBesideIcon);
    button->setFixedHeight(height);
    // controlWidget() searches for this padding text to alter it for the launch button, so the two
    // must change together.
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0 9px; color: %1; }")
                              .arg(color.name(QColor::HexArgb)));
    return button;
}

QWidget* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFixedHeight(14);
    line->setFixedWidth(1);
    line->setStyleSheet(QStringLiteral("color: palette(mid);"));
    return line;
}

} // namespace

QFont SnippetCardToolbar::smallFont(int pixelSize, QFont::Weight weight)
{
    QFont f = QApplication::font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

SnippetCardToolbar::SnippetCardToolbar(const QList<SnippetCardPresentation::Part>& parts,
                                       const QColor& color, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    using Part = SnippetCardPresentation::Part;
    for (const Part& part : parts) {
        if (part.kind == Part::Kind::reviewBadge) {
            // A badge has no controls and draws its own background, so it goes into the row
            // without a chip.
            row->addWidget(new ReviewBadge(this));
            continue;
        }
        auto* chip = new Chip(this);
        const bool edit = part.kind == Part::Kind::editChip;
        for (const SnippetCardPresentation::Control& control : part.controls)
            chip->row()->addWidget(controlWidget(control, edit, chip, color));
        row->addWidget(chip);
        // Stays null when the parts hold no Edit chip, which callers of editChip() must expect.
        if (edit)
            editChip_ = chip;
    }
}

// Makes the widget for one control as a child of `chip`, which owns it. Dividers and statuses are
// returned without a connection, a target menu emits launchTargetChosen, and the buttons emit
// actionTriggered.
QWidget* SnippetCardToolbar::controlWidget(const SnippetCardPresentation::Control& control,
                                           bool edit, QWidget* chip, const QColor& color)
{
    using Kind = SnippetCardPresentation::Control::Kind;
    switch (control.kind) {
    case Kind::divider:
        return divider(chip);
    case Kind::status: {
        auto* status = new QLabel(chip);
        status->setTextFormat(Qt::RichText);
        // Rich text lets the dot have a colour of its own, so the title must be escaped: "a<b"
        // would otherwise be read as markup.
        status->setText(QStringLiteral("<span style=\"color:#34c759\">\u25CF</span> ") +
                        control.title.toHtmlEscaped());
        status->setFont(smallFont(11, QFont::DemiBold));
        status->setStyleSheet(
            QStringLiteral("color: %1; padding: 0 9px;").arg(color.name(QColor::HexArgb)));
        status->setFixedHeight(26);
        status->setToolTip(control.help);
        status->setAccessibleName(control.accessibleName);
        return status;
    }
    case Kind::targetMenu: {
        QToolButton* picker = smallButton(chip, QString(), control.symbol, color);
        picker->setIconSize(QSize(9, 9));
        picker->setFixedWidth(24);
        // Replaces the whole sheet from smallButton(): its 9px of padding on each side would leave
        // 6 of the 24 pixels for a 9 pixel icon. The indicator is hidden because the chevron
        // already stands for the menu.
        picker->setStyleSheet(QStringLiteral(
            "QToolButton { border: none; } QToolButton::menu-indicator { image: none; }"));
        picker->setAccessibleName(control.accessibleName);
        picker->setPopupMode(QToolButton::InstantPopup);
        // setMenu() does not take ownership, so the picker is made the menu's parent.
        auto* menu = new QMenu(picker);
        // An action group is exclusive by default, so checking one target unchecks the previous
        // one.
        auto* group = new QActionGroup(menu);
        for (const LaunchTargetPickerItem& item : control.targets) {
            if (item.isDivider) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(item.title);
            action->setCheckable(true);
            action->setChecked(control.current == item.target);
            group->addAction(action);
            // The signal is `triggered` because setChecked() does not emit it: marking the current
            // target is not reported as a choice.
            connect(action, &QAction::triggered, this,
                    [this, target = item.target] { emit launchTargetChosen(target); });
        }
        picker->setMenu(menu);
        return picker;
    }
    case Kind::button:
    case Kind::iconButton:
        break;
    }
    QToolButton* button = smallButton(chip, control.title, control.symbol, color);
    // Tested first, so a button in the Edit chip gets the larger icon and skips the adjustments
    // below.
    if (edit) {
        button->setIconSize(QSize(14, 14));
    } else if (control.kind == Kind::iconButton) {
        button->setIconSize(QSize(10, 10));
        button->setFixedWidth(26);
        // Drops the padding for the same reason as the picker: 18 of 26 pixels would leave 8 for
        // an icon of 10.
        button->setStyleSheet(QStringLiteral("QToolButton { border: none; }"));
    } else if (control.action == SnippetCardAction::copy) {
        // Moves the launch button's content 1px to the right while the total padding stays 18px.
        // If the searched text is not found, replace() changes nothing and gives no error.
        button->setStyleSheet(button->styleSheet().replace(
            QStringLiteral("padding: 0 9px"), QStringLiteral("padding: 0 8px 0 10px")));
    }
    if (!control.help.isEmpty())
        button->setToolTip(control.help);
    if (!control.accessibleName.isEmpty())
        button->setAccessibleName(control.accessibleName);
    // Copied out because `control` is a reference into the parts, which the button may outlive.
    const SnippetCardAction action = control.action;
    connect(button, &QToolButton::clicked, this, [this, action] { emit actionTriggered(action); });
    return button;
}
