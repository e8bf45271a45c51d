/*
 * Makes the labels and stacks that the Settings panes share, so that sizes, tones and wrapping are
 * decided in one place.
 */
#include "panels/SettingsPaneLayout.h"

namespace SettingsPaneLayout {

ToneLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = new ToneLabel(text, title2Points, TextTone::primary, parent);
    label->setSemibold(true);
    return label;
}

ToneLabel* caption(const QString& text, QWidget* parent, TextTone tone)
{
    auto* label = new ToneLabel(text, captionPoints, tone, parent);
    label->setWordWrap(true);
    return label;
}

ToneLabel* body(const QString& text, QWidget* parent)
{
    auto* label = new ToneLabel(text, bodyPoints, TextTone::secondary, parent);
    label->setWordWrap(true);
    return label;
}

ToneLabel* subheadline(const QString& text, QWidget* parent)
{
    auto* label = new ToneLabel(text, subheadlinePoints, TextTone::primary, parent);
    label->setSemibold(true);
    return label;
}

QVBoxLayout* group(int spacing)
{
    // The layout starts without an owner; the caller hands it over with setLayout or addLayout.
    auto* layout = new QVBoxLayout;
    // A pane's own layout would otherwise add the style's margins to the contents margins that
    // SettingsView gives the pane.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace SettingsPaneLayout
