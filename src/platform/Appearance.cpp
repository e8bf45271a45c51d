// Light or dark from the palette, with an override for tests and screenshots.
#include "platform/Appearance.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>

#include <atomic>

namespace {
// -1: no override; otherwise the ColorScheme value.
std::atomic<int> overrideScheme{-1};
// The palette the application had before setApplicationOverride changed it.
std::optional<QPalette> paletteBeforeOverride;
} // namespace

namespace Appearance {

// An override wins over the palette. Without one, the application's palette decides.
ColorScheme current()
{
    const int forced = overrideScheme.load();
    if (forced >= 0)
        return static_cast<ColorScheme>(forced);
    // Without a GUI application there is no palette to judge by, so the answer is Light.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return ColorScheme::Light;
    return fromPalette(QGuiApplication::palette());
}

ColorScheme fromPalette(const QPalette& palette)
{
    const int window = palette.color(QPalette::Window).lightness();
    const int text = palette.color(QPalette::WindowText).lightness();
    // Equal lightness counts as Light. darkPalette() has a window of 0x1e and text of 0xe8, so it
    // reads as Dark.
    return window < text ? ColorScheme::Dark : ColorScheme::Light;
}

// Changes only what current() answers; no palette is touched and nothing is redrawn by it.
void setOverride(std::optional<ColorScheme> scheme)
{
    overrideScheme.store(scheme ? static_cast<int>(*scheme) : -1);
}

// Overrides both the answer of current() and the application's palette. It belongs on the GUI
// thread: it sets the palette, and paletteBeforeOverride, unlike overrideScheme, is not atomic.
void setApplicationOverride(std::optional<ColorScheme> scheme)
{
    if (!scheme) {
        // Cleared before the palette goes back, so that views redrawing on that change judge by
        // the restored palette.
        setOverride(std::nullopt);
        // Nothing is saved when no override is in force, and the palette is then left alone.
        if (paletteBeforeOverride) {
            QApplication::setPalette(*paletteBeforeOverride);
            paletteBeforeOverride.reset();
        }
        return;
    }
    // Saved by the first override only. Going from Dark to Light without a null between them would
    // otherwise save the dark palette as the one to return to.
    if (!paletteBeforeOverride)
        paletteBeforeOverride = QGuiApplication::palette();
    // Set first, so that views redrawing on the palette change already read
    // the new scheme.
    setOverride(scheme);
    QApplication::setPalette(
        *scheme == ColorScheme::Dark ? darkPalette() : QApplication::style()->standardPalette());
}

QPalette darkPalette()
{
    // Roles not set below keep the values of a default-constructed palette. setColor() without a
    // colour group sets the active, inactive and disabled groups alike.
    QPalette palette;
    const QColor window(0x1e, 0x1e, 0x1e), base(0x16, 0x16, 0x16), text(0xe8, 0xe8, 0xe8);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::PlaceholderText, QColor(0x8a, 0x8a, 0x8a));
    palette.setColor(QPalette::Button, QColor(0x2d, 0x2d, 0x2d));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, QColor(0x3d, 0x8b, 0xf7));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x4c, 0x9a, 0xff));
    palette.setColor(QPalette::Light, QColor(0x3a, 0x3a, 0x3a));
    palette.setColor(QPalette::Mid, QColor(0x2a, 0x2a, 0x2a));
    palette.setColor(QPalette::Dark, QColor(0x48, 0x48, 0x48));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    return palette;
}

} // namespace Appearance
