// Writes the Settings window's Color coding screenshots for
// docs/screenshots/: the Daylight and the Dark preview, each over a light and
// a dark desktop, as the X server shows them. Run it under an X server;
// scripts/screenshots.sh starts a private Xvfb for it.
#include "agent/MCPServerController.h"
#include "agent/MCPToolHandlers.h"
#include "agent/MCPWriteCoordinator.h"
#include "editor/SyntaxPaletteStore.h"
#include "library/LibrarySnapshotStore.h"
#include "panels/SettingsCategory.h"
#include "panels/SettingsColorPane.h"
#include "panels/SettingsView.h"
#include "panels/ShortcutRecorder.h"
#include "platform/Appearance.h"
#include "platform/Clock.h"
#include "platform/linux/PaletteAppearance.h"
#include "platform/linux/SystemClock.h"
#include "support/FakePlatform.h"
#include "support/MemoryClipboard.h"
#include "support/MemoryPreferences.h"
#include "support/ScreenshotLooks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTest>

#include <cstdio>

namespace {

// Opens Settings on Color coding over a desktop in `desktop`, picks the
// `preview` segment and saves what the X server shows of the window.
bool shoot(const QString& path, ColorScheme desktop, ColorScheme preview)
{
    // The desktop's scheme goes in first, so the appearance and the window below are built with it
    // already in place.
    screenshots::applyScheme(desktop);
    // Each shot builds its own set of objects, so one picture's preview choice can't carry over
    // into the next. They are declared before the window and so outlive it, which the references
    // handed to it rely on.
    MemoryPreferences preferences;
    PaletteAppearance appearance;
    SyntaxPaletteStore palette(preferences, appearance);
    FakeSoundPlayer sound;
    FakeUpdater updater;
    FakeGlobalHotkey hotkey;
    ShortcutRecorder shortcut(hotkey, preferences, QStringLiteral("toggleSearchPanel"),
                              QKeySequence(Qt::CTRL | Qt::META | Qt::Key_Space));
    MemoryClipboard clipboard;
    SystemClock clock;
    // The loader returns an empty AppData, so the pictures don't depend on anyone's library.
    LibrarySnapshotStore snapshots([] { return AppData{}; });
    MCPWriteCoordinator writes(clock);
    const MCPToolHandlers::Context tools{snapshots, writes, {}};
    MCPServerController server(preferences, tools);
    // Both lambdas share the local `appearance`: the first sets the preview and the second reads
    // the current scheme. The wait below watches the same object.
    SettingsView window(
        {{palette, preferences, sound,
          [&appearance](std::optional<ColorScheme> scheme) { appearance.setPreview(scheme); },
          [&appearance] { return appearance.current(); }},
         updater,
         server,
         clipboard,
         writes,
         {QStringLiteral("/data"), QStringLiteral("/data/Backups")},
         shortcut});
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    window.categoryButton(SettingsCategory::colorCoding)->click();
    SettingsColorPane& pane = *window.colorPane();
    (preview == ColorScheme::Dark ? pane.darkButton() : pane.daylightButton())->click();
    // Returns at once if the scheme already matches; a timeout gives up before any file is
    // written.
    if (!QTest::qWaitFor([&] { return appearance.current() == preview; }))
        return false;
    // Delivers pending events first, so that the repaint draws their effects, then runs the loop
    // again before the pixels are read from the screen.
    QApplication::processEvents();
    window.repaint();
    QApplication::processEvents();
    const QPixmap shot = window.screen()->grabWindow(window.winId());
    // A failed grab gives a null pixmap, which save() refuses, so it is reported like a failed
    // write.
    const bool saved = shot.save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    window.close();
    return saved;
}

QString nameOf(ColorScheme scheme)
{
    return scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    if (!QDir().mkpath(out.path()))
        return 1;
    // `&=` doesn't short-circuit: after a failed shot the remaining ones are still taken, and the
    // exit code is 1.
    bool ok = true;
    for (const ColorScheme desktop : {ColorScheme::Light, ColorScheme::Dark}) {
        for (const ColorScheme preview : {ColorScheme::Light, ColorScheme::Dark}) {
            // The name puts the preview first while shoot() takes the desktop first: a light
            // desktop with a dark preview gives settings-colors-dark-preview-on-light-desktop.png.
            ok &= shoot(out.filePath(QStringLiteral("settings-colors-%1-preview-on-%2-desktop.png")
                                         .arg(nameOf(preview), nameOf(desktop))),
                        desktop, preview);
        }
    }
    return ok ? 0 : 1;
}
