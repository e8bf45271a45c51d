/*
 * Draws the fill form's panel and switch and turns clicks and keys on its choice controls into
 * callbacks. A press on a row does not change what the row shows: it calls the activate callback,
 * and the indicator moves only when setOn is called. The pop-up likewise reports Space and the Up
 * and Down keys as steps instead of selecting an item itself. Colours come from the palette at
 * paint time.
 */
#include "delivery/FillFormControls.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QVBoxLayout>

namespace {
// The scheme the panel's palette shows: dark when its window colour is darker
// than its text.
ColorScheme paletteScheme(const QPalette& palette)
{
    // Equal lightness counts as light, since the comparison is strict.
    return palette.color(QPalette::Window).lightness() <
                   palette.color(QPalette::WindowText).lightness()
               ? ColorScheme::Dark
               : ColorScheme::Light;
}
} // namespace

QColor panelBackground(ColorScheme scheme)
{
    return scheme == ColorScheme::Dark ? QColor::fromRgbF(1, 1, 1, 0.05)
                                       : QColor::fromRgbF(0, 0, 0, 0.075);
}

FillPanel::FillPanel(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 3, 10, 3);
    layout->setSpacing(0);
}

void FillPanel::addRow(QWidget* row)
{
    // The cast relies on the constructor having installed a QVBoxLayout; another layout type there
    // would make it invalid.
    auto* rows = static_cast<QVBoxLayout*>(layout());
    // The divider goes in ahead of every row but the first, so three rows get two dividers and
    // none trails at the end.
    if (rows_ > 0) {
        auto* divider = new QFrame(this);
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Plain);
        divider->setForegroundRole(QPalette::Mid);
        rows->addWidget(divider);
    }
    // This replaces the contents margins the row widget came with; the panel sets the vertical
    // spacing, as its layout adds none.
    row->setContentsMargins(0, 7, 0, 7);
    rows->addWidget(row);
    ++rows_;
}

void FillPanel::paintEvent(QPaintEvent*)
{
    // Read on every paint, so a change of appearance shows without rebuilding.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(shape, panelBackground(paletteScheme(palette())));
}

SwitchIndicator::SwitchIndicator(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SwitchIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At the hinted 32 by 18 the track is 30 by 16 and the knob 12 wide. Its left edge is at 1 + 2
    // = 3 when off and at 31 - 2 - 12 = 17 when on, which leaves a gap of 2 at either end.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? palette().color(QPalette::Highlight)
                                 : palette().color(QPalette::Mid));
    painter.drawRoundedRect(track, radius, radius);
    const qreal knob = track.height() - 4;
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

ChoiceRow::ChoiceRow(const QString& label, Indicator indicator, std::function<void()> activate,
                     QWidget* parent)
    : QWidget(parent), label_(new QLabel(label, this)), activate_(std::move(activate))
{
    label_->setTextFormat(Qt::PlainText);
    if (indicator == Indicator::radio) {
        auto* radio = new QRadioButton(this);
        // Without auto-exclusion the button's state follows setOn alone, and Qt does not group it
        // with other radio buttons.
        radio->setAutoExclusive(false);
        indicator_ = radio;
    } else {
        indicator_ = new SwitchIndicator(this);
    }
    // The row holds the focus and the answer; the indicator only shows it.
    indicator_->setFocusPolicy(Qt::NoFocus);
    // Clicks pass through the indicator to the row. Otherwise the button would take them and
    // toggle itself without the activate callback being called.
    indicator_->setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::StrongFocus);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(label_);
    layout->addStretch(1);
    layout->addWidget(indicator_);
}

void ChoiceRow::setOn(bool on)
{
    indicator_->setChecked(on);
}

bool ChoiceRow::isOn() const
{
    return indicator_->isChecked();
}

void ChoiceRow::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    // The callback is called unchecked, here, for Space and in choose, so a row must be built with
    // a callable one.
    activate_();
    event->accept();
}

void ChoiceRow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        activate_();
        event->accept();
        return;
    }
    // Without onArrow the arrow keys drop through to ignore below, which offers them to the parent
    // widget.
    if (onArrow && event->modifiers() == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Left:
            onArrow(-1);
            event->accept();
            return;
        case Qt::Key_Down:
        case Qt::Key_Right:
            onArrow(1);
            event->accept();
            return;
        default:
            break;
        }
    }
    event->ignore();
}

void ChoiceRow::paintEvent(QPaintEvent*)
{
    // The label and indicator are child widgets that paint themselves, so the row draws only its
    // focus frame.
    if (!hasFocus())
        return;
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = rect();
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

ChoicePopUp::ChoicePopUp(const QStringList& items, std::function<void(int step)> step,
                         QWidget* parent)
    : QComboBox(parent), step_(std::move(step))
{
    addItems(items);
    setFocusPolicy(Qt::StrongFocus);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

void ChoicePopUp::keyPressEvent(QKeyEvent* event)
{
    // Arrow keys may carry the keypad modifier, so it is accepted too. With other modifiers the
    // key goes to QComboBox, which for example opens its list on Alt+Down.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (event->key()) {
        // Space would open the list in a plain QComboBox; here it steps forward like Down.
        case Qt::Key_Space:
        case Qt::Key_Down:
            step_(1);
            event->accept();
            return;
        case Qt::Key_Up:
            step_(-1);
            event->accept();
            return;
        default:
            break;
        }
    }
    QComboBox::keyPressEvent(event);
}
