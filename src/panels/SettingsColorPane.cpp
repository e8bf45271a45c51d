/*
 * Builds the pane that edits the syntax colour strengths and keeps it in step with the palette
 * store. Clicks and slider moves go to the store through ColorCodingSettings, and the store's
 * changed signal runs refresh, which reads the values back into the controls. The widgets hold no
 * setting of their own, so a change made elsewhere reaches them by the same path. The store is
 * held by reference and must outlive the pane.
 */
#include "panels/SettingsColorPane.h"

#include "editor/SyntaxPaletteStore.h"
#include "panels/SettingsPaneLayout.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

using namespace SettingsPaneLayout;
using ColorCodingSettings::Slider;

SettingsColorPane::SettingsColorPane(SyntaxPaletteStore& store, QWidget* parent)
    : QWidget(parent), store_(store),
      daylight_(new QPushButton(QStringLiteral("Daylight mode"), this)),
      dark_(new QPushButton(QStringLiteral("Dark mode"), this)),
      restore_(new QPushButton(QStringLiteral("Restore Defaults"), this))
{
    auto* pane = group(18);
    setLayout(pane);

    // The two segments of one picker, centred.
    auto* picker = new QHBoxLayout;
    picker->setSpacing(0);
    picker->addStretch(1);
    // The group is exclusive by default, so checking one segment unchecks the other.
    auto* segments = new QButtonGroup(this);
    for (QAbstractButton* segment : {daylight_, dark_}) {
        segment->setCheckable(true);
        segments->addButton(segment);
        picker->addWidget(segment);
    }
    picker->addStretch(1);
    pane->addLayout(picker);
    // The segments listen to clicked, which setChecked doesn't emit, so refresh can set the checks
    // without choosing a preview again.
    connect(daylight_, &QAbstractButton::clicked, this,
            [this] { ColorCodingSettings::choosePreview(store_, false); });
    connect(dark_, &QAbstractButton::clicked, this,
            [this] { ColorCodingSettings::choosePreview(store_, true); });

    auto* title = group(6);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(heading(QStringLiteral("Color coding"), this));
    titleRow->addStretch(1);
    titleRow->addWidget(restore_);
    title->addLayout(titleRow);
    title->addWidget(
        body(QStringLiteral("Syntax highlighting for snippet previews and the editor."), this));
    pane->addLayout(title);
    connect(restore_, &QAbstractButton::clicked, this,
            [this] { ColorCodingSettings::restoreDefaults(store_); });

    for (Slider which : ColorCodingSettings::sliders()) {
        // The enumerator's value is the index into sliders_ and percentages_, which have three
        // places, so the values must stay within 0 to 2.
        const auto index = std::size_t(which);
        const ColorCodingSettings::SliderText text = ColorCodingSettings::text(which);
        auto* groupLayout = group(8);
        auto* header = new QHBoxLayout;
        header->addWidget(subheadline(text.name, this));
        header->addStretch(1);
        auto* percentage = new ToneLabel({}, subheadlinePoints, TextTone::secondary, this);
        percentages_[index] = percentage;
        header->addWidget(percentage);
        groupLayout->addLayout(header);
        groupLayout->addWidget(caption(text.caption, this));
        auto* ends = new QHBoxLayout;
        ends->addWidget(caption(text.leftLabel, this, TextTone::tertiary));
        ends->addStretch(1);
        ends->addWidget(caption(text.rightLabel, this, TextTone::tertiary));
        groupLayout->addLayout(ends);
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setRange(0, sliderSteps);
        sliders_[index] = slider;
        groupLayout->addWidget(slider);
        pane->addLayout(groupLayout);
        // The slider counts in whole steps and the store in fractions: position 250 of 1000 is
        // stored as 0.25. The cast to double keeps the division from dropping the fraction.
        connect(slider, &QSlider::valueChanged, this, [this, which](int position) {
            ColorCodingSettings::setValue(store_, which, double(position) / sliderSteps);
        });
    }
    pane->addStretch(1);

    connect(&store_, &SyntaxPaletteStore::changed, this, &SettingsColorPane::refresh);
    // The labels are empty and the sliders at 0 until this first call, which has to come after the
    // loop because it uses every slider and label.
    refresh();
}

QSlider* SettingsColorPane::slider(Slider which) const
{
    return sliders_[std::size_t(which)];
}

QString SettingsColorPane::percentageText(Slider which) const
{
    return percentages_[std::size_t(which)]->text();
}

void SettingsColorPane::refresh()
{
    const bool dark = store_.settingsPreviewIsDark();
    // An exclusive group ignores unchecking its checked button, so going from dark to daylight
    // this line changes nothing and the next one moves the check. Tinting follows, since it reads
    // the checks.
    dark_->setChecked(dark);
    daylight_->setChecked(!dark);
    tintSegments();
    for (Slider which : ColorCodingSettings::sliders()) {
        const double value = ColorCodingSettings::value(store_, which);
        const auto index = std::size_t(which);
        percentages_[index]->setText(ColorCodingSettings::percentageText(value));
        // Showing the stored value is no change of it.
        const QSignalBlocker quiet(sliders_[index]);
        // A stored 0.4567 is shown at step 457. With signals on, that rounding would be written
        // back as 0.457. A value that isn't finite has no step to round to and puts the slider at
        // 0.
        sliders_[index]->setValue(std::isfinite(value) ? int(std::lround(value * sliderSteps)) : 0);
    }
}

void SettingsColorPane::tintSegments()
{
    for (QAbstractButton* segment : {daylight_, dark_}) {
        // Starting from the pane's own palette each time drops the highlight from a segment that
        // is no longer checked.
        QPalette colours = palette();
        if (segment->isChecked()) {
            colours.setColor(QPalette::Button, colours.color(QPalette::Highlight));
            colours.setColor(QPalette::ButtonText, colours.color(QPalette::HighlightedText));
        }
        segment->setPalette(colours);
    }
}

void SettingsColorPane::changeEvent(QEvent* event)
{
    // The segments carry colours set on them explicitly, which don't follow a new palette by
    // themselves, so they are tinted again. Their own palette changes are sent to them and not to
    // the pane, so this doesn't repeat itself.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        tintSegments();
}
