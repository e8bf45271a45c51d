/*
 * Shows a line of text in a small frame that fades by animating an opacity effect. `present` aims
 * the one animation at 1 or 0, and the frame is hidden when a fade to 0 has ended.
 */
#include "app/BackupBanner.h"
#include "platform/Appearance.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QStyle>

BackupBanner::BackupBanner(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("BackupBanner"));
    setStyleSheet(QStringLiteral("#BackupBanner { background: palette(window); border: 1px solid "
                                 "palette(mid); border-radius: 6px; }"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(6);
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(12, 12));
    label_ = new QLabel(this);
    label_->setTextFormat(Qt::PlainText);
    QFont font = label_->font();
    font.setPointSizeF(Appearance::qtPointSize(11));
    font.setWeight(QFont::DemiBold);
    label_->setFont(font);
    label_->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(icon);
    layout->addWidget(label_);

    auto* effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0);
    setGraphicsEffect(effect);
    fade_ = new QPropertyAnimation(effect, "opacity", this);
    fade_->setDuration(200);
    fade_->setEasingCurve(QEasingCurve::InOutQuad);
    // Both directions end here, so the end value tells them apart: only a fade out hides the
    // frame.
    connect(fade_, &QPropertyAnimation::finished, this, [this] {
        if (fade_->endValue().toDouble() == 0.0)
            hide();
    });
    hide();
}

QString BackupBanner::text() const
{
    // While fading out the frame is still visible, so the old text is returned until it hides.
    return isVisible() ? label_->text() : QString();
}

void BackupBanner::present(const QString& text)
{
    // A new call can interrupt a fade. Starting from the current opacity avoids a jump: stopped at
    // 0.4 on its way out, the banner rises from 0.4 to 1.
    fade_->stop();
    auto* effect = static_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    fade_->setStartValue(effect->opacity());
    if (text.isEmpty()) {
        fade_->setEndValue(0.0);
    } else {
        label_->setText(text);
        setAccessibleName(text);
        adjustSize();
        show();
        raise();
        fade_->setEndValue(1.0);
    }
    fade_->start();
}
