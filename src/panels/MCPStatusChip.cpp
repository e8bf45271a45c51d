/*
 * Keeps one chip value and paints it by hand. setChip stores the value and asks for both a new
 * layout and a repaint, sizeHint asks for room for the whole text, and paintEvent draws the fill,
 * the icon and whatever shownText returns. sizeHint and textArea are both built from the same
 * padding, icon side and gap, so a change to one must be made in the other.
 */
#include "panels/MCPStatusChip.h"

#include "panels/PanelIcons.h"
#include "panels/ToneLabel.h"
#include "platform/Appearance.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr QMarginsF padding(10, 6, 10, 6);
constexpr int iconSide = 12;
constexpr int iconGap = 6;

TextTone textTone(MCPSettingsPaneModel::Chip::Tone tone)
{
    switch (tone) {
    case MCPSettingsPaneModel::Chip::Tone::green:
        return TextTone::green;
    case MCPSettingsPaneModel::Chip::Tone::orange:
        return TextTone::orange;
    case MCPSettingsPaneModel::Chip::Tone::red:
        return TextTone::red;
    case MCPSettingsPaneModel::Chip::Tone::secondary:
        return TextTone::secondary;
    }
    // The switch has no default, so a compiler can warn of a tone left out; this return covers a
    // value outside the enumeration.
    return TextTone::secondary;
}

} // namespace

MCPStatusChip::MCPStatusChip(QWidget* parent) : QWidget(parent)
{
    QFont chipFont = font();
    chipFont.setPointSizeF(Appearance::qtPointSize(11));
    chipFont.setWeight(QFont::DemiBold);
    setFont(chipFont);
    // Maximum lets a layout squeeze the chip below its hint but not stretch it, and a squeezed
    // chip is what makes shownText shorten the text.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void MCPStatusChip::setChip(const MCPSettingsPaneModel::Chip& chip)
{
    chip_ = chip;
    updateGeometry();
    update();
}

QString MCPStatusChip::shownText() const
{
    return fontMetrics().elidedText(chip_.text, Qt::ElideMiddle, int(textArea().width()));
}

QSize MCPStatusChip::sizeHint() const
{
    // Text advances are fractional: a width rounded down would cut the text.
    const int text = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(chip_.text)));
    return {int(padding.left() + padding.right()) + iconSide + iconGap + text,
            fontMetrics().height() + int(padding.top() + padding.bottom())};
}

QRectF MCPStatusChip::textArea() const
{
    // A chip 138 wide keeps 138 - 20 - 18 = 100 for the text.
    return QRectF(rect()).marginsRemoved(padding).adjusted(iconSide + iconGap, 0, 0, 0);
}

void MCPStatusChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(0.07f);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 6, 6);
    const QRectF inside = QRectF(rect()).marginsRemoved(padding);
    PanelIcons::symbol(chip_.icon, toneColor(textTone(chip_.tone), palette()))
        .paint(&p, QRectF(inside.left(), inside.center().y() - iconSide / 2.0, iconSide, iconSide)
                       .toRect());
    p.setPen(toneColor(TextTone::secondary, palette()));
    p.drawText(textArea(), Qt::AlignVCenter | Qt::AlignLeft, shownText());
}
