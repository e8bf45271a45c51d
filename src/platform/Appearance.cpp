// Light or dark from the palette, with an override for tests and screenshots.
#include "platform/Appearance.h"

#include <QGuiApplication>
#include <QPalette>

#include <atomic>

namespace {
// -1: no override; otherwise the ColorScheme value.
std::atomic<int> overrideScheme{-1};
} // namespace

namespace Appearance {

ColorScheme current()
{
    const int forced = overrideScheme.load();
    if (forced >= 0)
        return static_cast<ColorScheme>(forced);
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return ColorScheme::Light;
    return fromPalette(QGuiApplication::palette());
}

ColorScheme fromPalette(const QPalette& palette)
{
    const int window = palette.color(QPalette::Window).lightness();
    const int text = palette.color(QPalette::WindowText).lightness();
    return window < text ? ColorScheme::Dark : ColorScheme::Light;
}

void setOverride(std::optional<ColorScheme> scheme)
{
    overrideScheme.store(scheme ? static_cast<int>(*scheme) : -1);
}

} // namespace Appearance
