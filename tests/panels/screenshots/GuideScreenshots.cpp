// Writes the user guide's screenshots for docs/screenshots/: the window as the
// X server shows it, in the light palette and in a dark one. Run it under an
// X server; scripts/screenshots.sh starts a private Xvfb for it.
#include "panels/HelpWindowState.h"
#include "panels/HelpWindowView.h"
#include "platform/Appearance.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QStyle>
#include <QTest>

#include <cstdio>

namespace {

QPalette darkPalette()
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

// Shows a fresh window, lets `prepare` move it to a page, and saves what the
// X server shows of it.
bool shoot(const QString& path, const std::function<void(HelpWindowView&)>& prepare)
{
    HelpWindowView window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    prepare(window);
    window.repaint();
    QApplication::processEvents();
    const QPixmap shot = window.screen()->grabWindow(window.winId());
    const bool saved = shot.save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    if (!QDir().mkpath(out.path()))
        return 1;
    bool ok = true;
    for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        const bool dark = scheme == ColorScheme::Dark;
        QApplication::setPalette(dark ? darkPalette() : QApplication::style()->standardPalette());
        Appearance::setOverride(scheme);
        const QString suffix = dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
        ok &= shoot(out.filePath(QStringLiteral("guide-welcome") + suffix), [](auto&) {});
        ok &= shoot(out.filePath(QStringLiteral("guide-choices") + suffix),
                    [](HelpWindowView& window) { window.state().navigate("choices"); });
        ok &= shoot(out.filePath(QStringLiteral("guide-search") + suffix),
                    [](HelpWindowView& window) { window.state().setSearchText("port"); });
    }
    return ok ? 0 : 1;
}
