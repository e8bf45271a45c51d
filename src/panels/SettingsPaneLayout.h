// The building blocks every Settings pane is laid out with: the pane's
// heading, captions, body text and groups, in the sizes and tones the window
// uses throughout.
#pragma once

#include "panels/ToneLabel.h"

#include <QVBoxLayout>

namespace SettingsPaneLayout {

// Text sizes in layout points.
constexpr double title2Points = 17;
constexpr double bodyPoints = 13;
constexpr double subheadlinePoints = 11;
constexpr double captionPoints = 10;

// The pane's heading: second title size, semibold.
ToneLabel* heading(const QString& text, QWidget* parent);
// A caption: small, secondary, wrapping onto as many lines as it needs.
ToneLabel* caption(const QString& text, QWidget* parent, TextTone tone = TextTone::secondary);
// Body text in the secondary tone, wrapping freely.
ToneLabel* body(const QString& text, QWidget* parent);
// A subheadline, semibold.
ToneLabel* subheadline(const QString& text, QWidget* parent);
// A vertical, leading-aligned stack with `spacing` between its items.
QVBoxLayout* group(int spacing);

} // namespace SettingsPaneLayout
