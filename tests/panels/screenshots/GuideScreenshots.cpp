// Writes the user guide's screenshots for docs/screenshots/: the window as the
// X server shows it, in the light palette and in a dark one. Run it under an
// X server; scripts/screenshots.sh starts a private Xvfb for it.
#include "panels/HelpWindowState.h"
#include "panels/HelpWindowView.h"
#include "support/ScreenshotLooks.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTest>

#include <cstdio>

namespace {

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
        screenshots::applyScheme(scheme);
        const QString suffix = screenshots::fileSuffix(scheme);
        ok &= shoot(out.filePath(QStringLiteral("guide-welcome") + suffix), [](auto&) {});
        ok &= shoot(out.filePath(QStringLiteral("guide-choices") + suffix),
                    [](HelpWindowView& window) { window.state().navigate("choices"); });
        ok &= shoot(out.filePath(QStringLiteral("guide-search") + suffix),
                    [](HelpWindowView& window) { window.state().setSearchText("port"); });
    }
    return ok ? 0 : 1;
}
