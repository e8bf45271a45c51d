/*
 * Decides whether the program is dark or light and lets a preview override that. The atomic
 * preview value is asked first; without one, the answer comes from the application palette.
 * Starting a preview sets both that value and the palette, and ending it undoes both.
 */
#include "platform/linux/PaletteAppearance.h"

#include <QApplication>
#include <QStyle>

ColorScheme PaletteAppearance::current() const
{
    const int previewed = preview_.load();
    if (previewed >= 0)
        return static_cast<ColorScheme>(previewed);
    // The palette belongs to a GUI application; without one, or with no application at all, the
    // answer is Light.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return ColorScheme::Light;
    return fromPalette(QGuiApplication::palette());
}

void PaletteAppearance::setPreview(std::optional<ColorScheme> scheme)
{
    if (!scheme) {
        // Cleared before the palette changes back, so that views redrawn by that change no longer
        // read the preview.
        preview_.store(-1);
        if (paletteBeforePreview_) {
            QApplication::setPalette(*paletteBeforePreview_);
            paletteBeforePreview_.reset();
        }
        return;
    }
    // Only the first of several previews in a row saves the palette; a later one would save the
    // preview's own colours.
    if (!paletteBeforePreview_)
        paletteBeforePreview_ = QGuiApplication::palette();
    // Set first, so that views redrawing on the palette change already read
    // the new scheme.
    preview_.store(static_cast<int>(*scheme));
    QApplication::setPalette(
        *scheme == ColorScheme::Dark ? darkPalette() : QApplication::style()->standardPalette());
}

ColorScheme PaletteAppearance::fromPalette(const QPalette& palette)
{
    // darkPalette() gives 30 against 232, so Dark; equal lightness counts as Light.
    const int window = palette.color(QPalette::Window).lightness();
    const int text = palette.color(QPalette::WindowText).lightness();
    return window < text ? ColorScheme::Dark : ColorScheme::Light;
}

QPalette PaletteAppearance::darkPalette()
{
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
