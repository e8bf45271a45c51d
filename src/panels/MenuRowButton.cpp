/*
 * Draws a whole clickable row itself, in one of two forms made by the static functions. The title
 * is kept as the button's own text; symbol_ and description_ may each be empty, and that decides
 * which parts are measured and drawn. sizeHint and paintEvent use the same paddings, spacing and
 * fonts, so they must change together. Entering and leaving flip isHovering_ and ask for a
 * repaint, which picks the colours from it.
 */
#include "panels/MenuRowButton.h"

#include "panels/PanelIcons.h"
#include "panels/ToneLabel.h"
#include "platform/Appearance.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int horizontalPadding = 10;
constexpr int verticalPadding = 7;
constexpr int lineSpacing = 2;
constexpr int symbolColumn = 16;
constexpr int symbolGap = 8;

// The description's lines side by side, as the row has room for one line.
QString oneLine(const QString& text)
{
    // Empty lines are dropped, so "a", a blank line and "b" become "a b" with one space.
    return QStringList(text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)).join(QLatin1Char(' '));
}

} // namespace

MenuRowButton* MenuRowButton::recent(const QString& description, const QString& title,
                                     QWidget* parent)
{
    return new MenuRowButton({}, description, title, parent);
}

MenuRowButton* MenuRowButton::footer(const QString& symbol, const QString& title, QWidget* parent)
{
    return new MenuRowButton(symbol, {}, title, parent);
}

MenuRowButton::MenuRowButton(QString symbol, QString description, const QString& title,
                             QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)), description_(std::move(description))
{
    setText(title);
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Neither Tab nor a click gives a row the keyboard focus.
    setFocusPolicy(Qt::NoFocus);
}

QFont MenuRowButton::titleFont() const
{
    QFont title = font();
    title.setPointSizeF(Appearance::qtPointSize(13));
    return title;
}

QFont MenuRowButton::descriptionFont() const
{
    QFont small = font();
    small.setPointSizeF(Appearance::qtPointSize(11));
    return small;
}

QSize MenuRowButton::sizeHint() const
{
    int height = QFontMetrics(titleFont()).height();
    // With a title 17 high and a description 14 high the row is 17 + 2 + 14 + 14 = 47, and without
    // a description 31.
    if (!description_.isEmpty())
        height += lineSpacing + QFontMetrics(descriptionFont()).height();
    // The width covers the paddings alone: the layout decides the real width and the texts are
    // shortened to it, so a long title cannot widen the panel.
    return {horizontalPadding * 2, height + verticalPadding * 2};
}

void MenuRowButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isHovering_) {
        QColor accent = palette().color(QPalette::Highlight);
        accent.setAlphaF(0.85f);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 7, 7);
        p.fillPath(shape, accent);
    }
    const QColor primary = isHovering_ ? QColor(Qt::white) : palette().color(QPalette::WindowText);
    const QColor secondary =
        isHovering_ ? QColor(Qt::white) : toneColor(TextTone::secondary, palette());
    // What is left to draw in: the symbol moves its left edge and the description its top edge, so
    // the title takes the remainder.
    QRect inside =
        rect().adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    if (!symbol_.isEmpty()) {
        const QRect column(inside.left(), inside.top(), symbolColumn, inside.height());
        // The symbol's side follows the title font's ascent, so it grows and shrinks with the
        // text.
        const int side = QFontMetrics(titleFont()).ascent();
        PanelIcons::symbol(symbol_, secondary)
            .paint(&p, QRect(column.center().x() - side / 2, column.center().y() - side / 2, side,
                             side));
        // The title starts 16 + 8 = 24 further right, whatever the symbol's own side.
        inside.setLeft(inside.left() + symbolColumn + symbolGap);
    }
    if (!description_.isEmpty()) {
        p.setFont(descriptionFont());
        p.setPen(secondary);
        const QFontMetrics metrics(descriptionFont());
        p.drawText(QRect(inside.left(), inside.top(), inside.width(), metrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(oneLine(description_), Qt::ElideRight, inside.width()));
        // With the top at 7 and a description 14 high, the title starts at 7 + 14 + 2 = 23.
        inside.setTop(inside.top() + metrics.height() + lineSpacing);
    }
    p.setFont(titleFont());
    p.setPen(primary);
    const QFontMetrics metrics(titleFont());
    // Drawn without the mnemonic flag, so an ampersand in the title shows as it is and needs no
    // doubling here.
    p.drawText(QRect(inside.left(), inside.top(), inside.width(), metrics.height()),
               Qt::AlignLeft | Qt::AlignVCenter,
               metrics.elidedText(text(), Qt::ElideRight, inside.width()));
}

void MenuRowButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    isHovering_ = true;
    update();
}

void MenuRowButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    isHovering_ = false;
    update();
}
