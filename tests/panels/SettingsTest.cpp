// The Settings window through its state objects: the copy sound the rest of
// the program reads, the colour strengths of the previewed appearance, the
// application drawn in the preview only while Color coding is shown, and the
// Data pane's requests.
#include "agent/MCPServerController.h"
#include "agent/MCPWriteCoordinator.h"
#include "delivery/CopySoundOption.h"
#include "editor/SyntaxPaletteStore.h"
#include "library/LibrarySnapshotStore.h"
#include "panels/ColorCodingSettings.h"
#include "panels/MCPSettingsPane.h"
#include "panels/SettingsColorPane.h"
#include "panels/SettingsDataPane.h"
#include "panels/SettingsGeneralPane.h"
#include "panels/SettingsView.h"
#include "panels/SettingsViewState.h"
#include "panels/SettingsWindowScene.h"
#include "panels/ShortcutRecorder.h"
#include "panels/ToneLabel.h"
#include "platform/Clock.h"
#include "platform/GlobalHotkey.h"
#include "platform/SoundPlayer.h"
#include "platform/Updater.h"
#include "platform/linux/PaletteAppearance.h"
#include "platform/linux/SystemClock.h"
#include "support/FakePlatform.h"
#include "support/FixedAppearance.h"
#include "support/MemoryClipboard.h"
#include "support/MemoryPreferences.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeySequenceEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using ColorCodingSettings::Slider;

// Takes any combination but those another program holds, and keeps what
// it was asked to take.
class FakeGlobalHotkey final : public GlobalHotkey {
public:
    explicit FakeGlobalHotkey(Preferences& preferences) : preferences_(preferences) {}
    // The keys are read back from the preferences, not passed in, so a new combination must be
    // stored before this is called. On failure `grabbed` keeps the last combination that was
    // taken.
    Result<void, HotkeyError> registerShortcut(const QString& name,
                                               const QKeySequence& defaultKeys) override
    {
        const QKeySequence keys = storedKeys(preferences_, name, defaultKeys);
        if (taken.contains(keys))
            return failure(HotkeyError{HotkeyError::Kind::taken, keys});
        grabbed = keys;
        return {};
    }
    QList<QKeySequence> taken;
    QKeySequence grabbed;

private:
    Preferences& preferences_;
};

// The recorder and the checks have to use the same name and default. With a different name,
// storedKeys() would look up another entry than the one the recorder wrote.
const QString shortcutName = QStringLiteral("toggleSearchPanel");
const QKeySequence defaultShortcut(Qt::CTRL | Qt::META | Qt::Key_Space);

// The settings with the application's appearance recorded instead of drawn.
class SettingsFixture : public ::testing::Test {
public:
    // The callbacks capture the fixture, so it has to outlive any state built from them. `desktop`
    // is read at each call, which lets a test change the desktop's scheme after the state exists.
    SettingsViewState::Services services()
    {
        return {palette, preferences, sound,
                [this](std::optional<ColorScheme> scheme) { applied.push_back(scheme); },
                [this] { return desktop; }};
    }

    // Declaration order matters: the palette is built from the preferences and the appearance, and
    // the recorder from the hotkey and the preferences.
    MemoryPreferences preferences;
    FixedAppearance appearance;
    SyntaxPaletteStore palette{preferences, appearance};
    FakeSoundPlayer sound;
    FakeUpdater updater;
    FakeGlobalHotkey hotkey{preferences};
    ShortcutRecorder shortcut{hotkey, preferences, shortcutName, defaultShortcut};
    ColorScheme desktop = ColorScheme::Light;
    // One entry for each request to change the application's appearance, oldest first. An empty
    // optional gives the appearance back to the desktop.
    std::vector<std::optional<ColorScheme>> applied;
};

TEST_F(SettingsFixture, PickingACopySoundStoresWhatCopiesPlayAndPlaysItOnce)
{
    struct Case {
        const char* name;
        QString stored; // empty: nothing stored
        QString picked;
        CopySoundOption heardOnCopy;
        int plays;
        int stops;
    };
    // With nothing stored the sound in force is Tink, so picking Tink changes nothing: no key is
    // written and nothing is played or stopped. Picking another sound stops what plays and then
    // plays the new one, while "none" only stops.
    const Case cases[] = {
        {"the stored sound", {}, QStringLiteral("Tink"), CopySoundOption::tink, 0, 0},
        {"another sound", {}, QStringLiteral("Pop"), CopySoundOption::pop, 1, 1},
        {"none", QStringLiteral("Glass"), QStringLiteral("none"), CopySoundOption::none, 0, 1},
        {"over an unknown value", QStringLiteral("Honk"), QStringLiteral("Bottle"),
         CopySoundOption::bottle, 1, 1},
    };
    for (const Case& c : cases) {
        // Each case gets its own preferences and player, so a sound stored or played by one can't
        // count towards the next.
        MemoryPreferences prefs;
        if (!c.stored.isEmpty())
            prefs.setValue(CopySoundOption::defaultsKey, c.stored);
        FakeSoundPlayer player;
        SettingsViewState state(
            {palette, prefs, player, [](auto) {}, [] { return ColorScheme::Light; }});
        state.pickCopySound(c.picked);
        EXPECT_EQ(CopySoundOption::current(prefs), c.heardOnCopy) << c.name;
        // filter() takes every event containing "play", whereas count() below takes only events
        // that are exactly "stop".
        EXPECT_EQ(player.events.filter(QStringLiteral("play")).size(), c.plays) << c.name;
        EXPECT_EQ(player.events.count(QStringLiteral("stop")), c.stops) << c.name;
        // The key exists if the case stored one beforehand or the pick was a real change. For the
        // first case that is false or 0, so picking the default must leave no key behind.
        EXPECT_EQ(prefs.contains(CopySoundOption::defaultsKey), !c.stored.isEmpty() || c.plays)
            << c.name;
    }
}

TEST_F(SettingsFixture, GeneralPaneShowsTheStoredSoundAndChecksForUpdates)
{
    preferences.setValue(CopySoundOption::defaultsKey, QStringLiteral("Purr"));
    SettingsViewState state(services());
    SettingsGeneralPane pane(state, shortcut, updater);
    EXPECT_EQ(pane.copySoundPicker()->currentText(), QStringLiteral("Purr"));
    EXPECT_EQ(pane.copySoundPicker()->count(), 6);
    EXPECT_EQ(pane.copySoundPicker()->itemText(5), QStringLiteral("None"));

    // The pane reads the stored sound when it is built, so a second one is needed to see the new
    // value. An unknown name leaves the picker with no selection instead of showing some other
    // sound as chosen.
    preferences.setValue(CopySoundOption::defaultsKey, QStringLiteral("Honk"));
    SettingsGeneralPane unknown(state, shortcut, updater);
    EXPECT_EQ(unknown.copySoundPicker()->currentIndex(), -1);

    // The pane shows what the check answered, and nothing else does.
    QString shownTitle;
    QString shownText;
    // Queued before the click, because the message box runs its own event loop and click() returns
    // only once the box is closed. The timer fires inside that loop, reads the box and accepts it.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A failed assertion leaves only this lambda, not the test around it.
        ASSERT_TRUE(box);
        shownTitle = box->windowTitle();
        shownText = box->text();
        box->accept();
    });
    // Takes the first push button found in the pane. Another one placed ahead of it would be
    // clicked instead.
    unknown.findChild<QPushButton*>()->click();
    EXPECT_EQ(updater.checks, 1);
    EXPECT_EQ(shownTitle, updater.answer.title);
    EXPECT_EQ(shownText, updater.answer.message);
}

TEST_F(SettingsFixture, RecordedShortcutIsTakenAtOnceOrRefusedWithTheReason)
{
    const QKeySequence free(Qt::CTRL | Qt::ALT | Qt::Key_K);
    const QKeySequence held(Qt::CTRL | Qt::ALT | Qt::Key_J);
    hotkey.taken = {held};
    SettingsViewState state(services());
    SettingsGeneralPane pane(state, shortcut, updater);
    EXPECT_EQ(pane.shortcutField()->keySequence(), defaultShortcut);
    // Named as the notices and the guide name it.
    EXPECT_EQ(pane.shortcutName(), QStringLiteral("Ctrl+Super+Space"));

    // `inForce` is the combination that must hold after the case, which for a refused one is the
    // combination from before.
    struct Case {
        const char* name;
        QKeySequence recorded;
        QKeySequence inForce;
        bool refused;
    };
    // The cases build on each other. The first puts Ctrl+Alt+K in force, the two refusals have to
    // leave it there, and the last returns to the default.
    const Case cases[] = {
        {"a free combination", free, free, false},
        {"one another program holds", held, free, true},
        {"a key without Ctrl, Alt or Super", QKeySequence(Qt::SHIFT | Qt::Key_K), free, true},
        {"the default again", defaultShortcut, defaultShortcut, false},
    };
    for (const Case& c : cases) {
        pane.shortcutField()->setKeySequence(c.recorded);
        // Setting the sequence only fills the field. The signal that a user's recording would end
        // with is sent by hand, and the pane acts on that.
        emit pane.shortcutField()->editingFinished();
        // The stored keys, the grabbed keys, the field and the shown name must agree after every
        // case. A refusal that undid only some of them would leave the pane showing a shortcut
        // that doesn't work.
        EXPECT_EQ(GlobalHotkey::storedKeys(preferences, shortcutName, defaultShortcut), c.inForce)
            << c.name;
        EXPECT_EQ(hotkey.grabbed, c.inForce) << c.name;
        EXPECT_EQ(pane.shortcutField()->keySequence(), c.inForce) << c.name;
        EXPECT_EQ(pane.shortcutName(), hotkeyText(c.inForce)) << c.name;
        // The last case follows two refusals and expects none, so a success also has to clear the
        // earlier message.
        EXPECT_EQ(!pane.shortcutRefusal().isEmpty(), c.refused) << c.name;
    }
    // Ctrl+Alt+K was free above and is now held, while the default is in force. This brings up the
    // refusal whose exact wording is checked.
    hotkey.taken = {free};
    pane.shortcutField()->setKeySequence(free);
    emit pane.shortcutField()->editingFinished();
    EXPECT_EQ(pane.shortcutRefusal(),
              QStringLiteral("Another program already uses Ctrl+Alt+K. Choose another "
                             "combination."));

    // Where no global shortcut can be taken at all, choosing another combination would not help,
    // so the error names the command to bind in the desktop's settings instead.
    NoGlobalHotkey none;
    ShortcutRecorder unsupported(none, preferences, shortcutName, defaultShortcut);
    EXPECT_EQ(unsupported.record(held).error(),
              QStringLiteral("This desktop lets no program take global shortcuts. Add one in "
                             "your desktop's settings that runs: quillory --toggle-search"));
}

TEST_F(SettingsFixture, ColorCodingPreviewsTheAppearanceOnlyWhileItIsShown)
{
    SettingsViewState state(services());
    state.appeared();
    EXPECT_TRUE(applied.empty()) << "coming on screen changes no appearance";

    state.selectCategory(SettingsCategory::colorCoding);
    // The whole list is compared, not just its end, so entering the pane must ask for the
    // appearance exactly once.
    EXPECT_EQ(applied, (std::vector<std::optional<ColorScheme>>{ColorScheme::Light}));
    EXPECT_FALSE(palette.settingsPreviewIsDark());

    ColorCodingSettings::choosePreview(palette, true);
    // The choice isn't visible right after the call. Code that reads the palette at once still
    // gets the old preview, hence the wait that follows.
    EXPECT_FALSE(palette.settingsPreviewIsDark()) << "stored on the next turn of the loop";
    testenv::waitFor([&] { return palette.settingsPreviewIsDark(); });
    EXPECT_EQ(applied.back(), ColorScheme::Dark);
    EXPECT_TRUE(preferences.boolean(QStringLiteral("settingsColorsPreviewIsDark")));

    state.selectCategory(SettingsCategory::general);
    EXPECT_EQ(applied.back(), std::nullopt);
    // The number of requests is compared rather than the last one, so that even a repeated
    // hand-back to the desktop would be noticed.
    const auto count = applied.size();
    palette.setSettingsPreviewIsDark(false);
    EXPECT_EQ(applied.size(), count) << "no preview outside Color coding";

    // Entering again previews what the desktop shows now.
    desktop = ColorScheme::Dark;
    // The stored preview was just set to light, so a dark one here can only come from asking the
    // desktop again.
    state.selectCategory(SettingsCategory::colorCoding);
    EXPECT_TRUE(palette.settingsPreviewIsDark());
    EXPECT_EQ(applied.back(), ColorScheme::Dark);
    // Leaving the screen ends the preview but keeps the category. That is why appearing again
    // previews without another selectCategory().
    state.disappeared();
    EXPECT_EQ(applied.back(), std::nullopt);
    // Back on screen on Color coding: previewed again.
    state.appeared();
    EXPECT_EQ(applied.back(), ColorScheme::Dark);
    state.disappeared();
    EXPECT_EQ(applied.back(), std::nullopt);
}

TEST_F(SettingsFixture, SlidersWriteThePreviewedAppearanceAndSwitchingWritesNone)
{
    SettingsColorPane pane(palette);
    // The sliders write to whichever appearance is previewed, so it is fixed to daylight before
    // they are moved.
    palette.setSettingsPreviewIsDark(false);
    // The sliders count in thousandths: 300 is stored as 0.3 and 125 as 0.125. The latter is 12.5
    // percent and is shown as 13%.
    pane.slider(Slider::syntaxColors)->setValue(300);
    pane.slider(Slider::proseText)->setValue(125);
    EXPECT_DOUBLE_EQ(palette.paletteIntensityDaylight(), 0.3);
    EXPECT_DOUBLE_EQ(preferences.value(QStringLiteral("syntaxPaletteIntensityDaylight")).toDouble(),
                     0.3);
    EXPECT_DOUBLE_EQ(palette.proseIntensityDaylight(), 0.125);
    EXPECT_EQ(pane.percentageText(Slider::proseText), QStringLiteral("13%"));
    // The dark strength keeps its 0.8, which shows that moving the daylight slider left the other
    // appearance alone.
    EXPECT_DOUBLE_EQ(palette.paletteIntensityDark(), 0.8);

    // Only keys starting with "syntax" are compared. The key of the preview itself starts with
    // "settingsColors" and is expected to change with the switch.
    const QVariantMap before = [&] {
        QVariantMap values;
        for (const QString& key : preferences.allKeys())
            if (key.startsWith(u"syntax"))
                values[key] = preferences.value(key);
        return values;
    }();
    pane.darkButton()->click();
    // The button stores its choice on a later turn of the loop, so the sliders show the dark
    // values only after this wait.
    testenv::waitFor([&] { return palette.settingsPreviewIsDark(); });
    // The slider is moved by the program here, from 300 to 800. If that counted as a user's
    // change, it would write values back, which the loop below rules out.
    EXPECT_EQ(pane.slider(Slider::syntaxColors)->value(), 800);
    EXPECT_EQ(pane.percentageText(Slider::syntaxColors), QStringLiteral("80%"));
    for (const QString& key : preferences.allKeys()) {
        if (key.startsWith(u"syntax")) {
            // A key that was added by the switch has no entry in `before` and so compares with an
            // invalid value, which fails as well.
            EXPECT_EQ(preferences.value(key), before.value(key)) << key.toStdString();
        }
    }

    // The code text strength goes to 0.2 in the dark appearance first, so that restoring has
    // something to undo. It returns to 0.65, while the daylight values set earlier must survive.
    pane.slider(Slider::codeText)->setValue(200);
    pane.restoreDefaultsButton()->click();
    EXPECT_DOUBLE_EQ(palette.defaultTextIntensityDark(), 0.65);
    EXPECT_DOUBLE_EQ(palette.paletteIntensityDaylight(), 0.3) << "daylight values stay";
    EXPECT_DOUBLE_EQ(palette.proseIntensityDaylight(), 0.125);
}

TEST(ColorCodingSettingsTest, PercentageRoundsHalvesAwayFromZero)
{
    // 0.125 is 12.5 percent and 0.005 is half a percent, and both round up. A value that is not a
    // number has no percentage and is shown as 0%.
    const std::pair<double, const char*> cases[] = {{0.4, "40%"}, {0.125, "13%"}, {0, "0%"},
                                                    {1, "100%"},  {0.005, "1%"},  {qQNaN(), "0%"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(ColorCodingSettings::percentageText(value), QLatin1String(text)) << value;
}

TEST(SettingsCategoryTest, RawValuesAreExact)
{
    // Each category has to survive the way to its raw value and back, which also means that no two
    // of them share one.
    for (SettingsCategory category : SettingsCategories::allCases())
        EXPECT_EQ(SettingsCategories::fromRawValue(SettingsCategories::rawValue(category)),
                  category);
    // Near misses in case or wording are no category: the match is exact and nothing falls back to
    // a default.
    for (const char* raw : {"general", "Colors", "Color Coding", ""})
        EXPECT_EQ(SettingsCategories::fromRawValue(QLatin1String(raw)), std::nullopt) << raw;
}

TEST(SettingsDataPaneTest, FoldersAreShownFromHome)
{
    const QString home = QStringLiteral("/home/ann");
    // A closing slash is added when it is missing and not doubled when it is there. "/home/annie"
    // begins with the same letters as the home folder but lies outside it, so it must not be
    // shortened.
    const std::pair<const char*, const char*> cases[] = {
        {"/home/ann/.local/share/Quillory", "~/.local/share/Quillory/"},
        {"/home/ann/.local/share/Quillory/Backups/", "~/.local/share/Quillory/Backups/"},
        {"/home/annie/Quillory", "/home/annie/Quillory/"},
        {"/srv/Quillory", "/srv/Quillory/"},
    };
    for (const auto& [path, shown] : cases)
        EXPECT_EQ(SettingsDataPane::displayedFolder(QLatin1String(path), home),
                  QLatin1String(shown));
}

// What the whole Settings window needs, over the fixture's services.
struct SettingsWindowServices {
    // `server` is built from `tools`, and `tools` from the snapshots and the writes. They are
    // initialized in the order they are declared below, whatever the order of this list, so
    // `server` has to come last.
    explicit SettingsWindowServices(SettingsFixture& fixture)
        : fixture(fixture), server(fixture.preferences, tools)
    {
    }
    // The result is tied to this object and to the fixture, so both have to outlive a window made
    // from it.
    SettingsView::Services services()
    {
        return {fixture.services(),
                fixture.updater,
                server,
                clipboard,
                writes,
                {QStringLiteral("/data"), QStringLiteral("/data/Backups")},
                fixture.shortcut};
    }

    SettingsFixture& fixture;
    MemoryClipboard clipboard;
    SystemClock clock;
    LibrarySnapshotStore snapshots{[] { return AppData{}; }};
    MCPWriteCoordinator writes{clock};
    const MCPToolHandlers::Context tools{snapshots, writes, {}};
    MCPServerController server;
};

// The whole Settings window over the fixture's services.
struct SettingsWindow {
    // The view is built from the services in `parts`, so `parts` must be declared first. It is
    // then also destroyed after the view.
    explicit SettingsWindow(SettingsFixture& fixture) : parts(fixture), view(parts.services()) {}

    SettingsWindowServices parts;
    SettingsView view;
};

// Run on a screen lower than the window too (the entry panels_small_screen).
using WindowPlacementSettingsTest = SettingsFixture;

TEST_F(WindowPlacementSettingsTest, SettingsOpensWithinTheScreen)
{
    SettingsWindowServices parts(*this);
    SettingsWindowScene scene(parts.services());
    scene.open();
    SettingsView* window = scene.window();
    ASSERT_TRUE(window);
    // The frame around a window is known only once the window system has shown it. Measured
    // earlier, the title bar could be missing from the geometry.
    testenv::waitForExposed(window);
    const QRect available = window->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(window->frameGeometry()))
        << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
        << window->frameGeometry().width() << "x" << window->frameGeometry().height();
    // The width has to stay fixed on any screen, so only the height may give way.
    EXPECT_EQ(window->width(), SettingsView::fixedSize.width());
    // The height of the title bar and the borders together. The full window height is required
    // only where it fits with them: if they take 38 pixels, the screen needs 38 more than the
    // fixed height.
    const int frame = window->frameGeometry().height() - window->height();
    if (available.height() >= SettingsView::fixedSize.height() + frame) {
        EXPECT_EQ(window->height(), SettingsView::fixedSize.height());
    }
}

TEST_F(SettingsFixture, WindowOpensOnGeneralAndItsButtonsAskTheMainWindow)
{
    SettingsWindow window(*this);
    SettingsView& view = window.view;
    EXPECT_EQ(view.size(), SettingsView::fixedSize);
    // The accessors return different pane types, so the pane is cast to the widget type that
    // currentPane() is compared as.
    EXPECT_EQ(view.currentPane(), static_cast<QWidget*>(view.generalPane()));
    EXPECT_TRUE(view.categoryButton(SettingsCategory::general)->isChecked());
    EXPECT_EQ(view.categoryButton(SettingsCategory::colorCoding)->accessibleName(),
              QStringLiteral("Color coding"));

    view.categoryButton(SettingsCategory::data)->click();
    EXPECT_EQ(view.currentPane(), static_cast<QWidget*>(view.dataPane()));
    EXPECT_FALSE(view.categoryButton(SettingsCategory::general)->isChecked());
    // The window only passes these requests on as signals. Each click must give exactly one, since
    // a doubled connection would start a backup or a restore twice.
    QSignalSpy backUp(&view, &SettingsView::backUpRequested);
    QSignalSpy restore(&view, &SettingsView::restoreRequested);
    view.dataPane()->backUpButton()->click();
    view.dataPane()->restoreButton()->click();
    EXPECT_EQ(backUp.size(), 1);
    EXPECT_EQ(restore.size(), 1);

    view.categoryButton(SettingsCategory::integrations)->click();
    EXPECT_EQ(view.currentPane(), static_cast<QWidget*>(view.integrationsPane()));
}

TEST_F(SettingsFixture, CtrlWAndEscapeCloseTheWindowButNotWhileTheShortcutIsRecorded)
{
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool inShortcutField;
        bool closes;
    };
    const Case cases[] = {
        {"Ctrl+W", Qt::Key_W, Qt::ControlModifier, false, true},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, false, true},
        {"Escape while recording", Qt::Key_Escape, Qt::NoModifier, true, false},
    };
    // A new window for each case, because the one before may have been closed.
    for (const Case& c : cases) {
        SettingsWindow window(*this);
        SettingsView& view = window.view;
        view.show();
        view.activateWindow();
        // Focus and keyboard shortcuts work only in an active window. Without this wait the keys
        // could go nowhere and the cases expecting a close would fail.
        testenv::waitForActive(&view);
        QWidget* target = view.categoryButton(SettingsCategory::general);
        // In the shortcut field Escape belongs to the recording, so the field has to hold the
        // focus and receive the key itself.
        if (c.inShortcutField) {
            target = view.generalPane()->shortcutField();
            target->setFocus();
        }
        QTest::keyClick(target, c.key, c.modifiers);
        EXPECT_EQ(!view.isVisible(), c.closes) << c.name;
    }
}

} // namespace

// The preview lasts while the Color coding pane is on screen: leaving the
// pane, hiding or closing the window gives the application back to the
// desktop, and showing the window on the pane previews again.
TEST_F(SettingsFixture, ThePreviewEndsWhenTheWindowLeavesTheScreen)
{
    SettingsWindow window(*this);
    SettingsView& view = window.view;
    view.show();
    view.categoryButton(SettingsCategory::colorCoding)->click();
    // The fixture's desktop is light, so entering the pane previews light. This also makes sure
    // the later hand-back is a change and not the starting state.
    ASSERT_EQ(applied.back(), ColorScheme::Light);
    view.hide();
    EXPECT_EQ(applied.back(), std::nullopt);
    // No button is clicked again: the window is still on Color coding, and showing it is enough to
    // bring the preview back.
    view.show();
    EXPECT_EQ(applied.back(), ColorScheme::Light);
    view.close();
    EXPECT_EQ(applied.back(), std::nullopt);
}

// Over a light or a dark desktop, in either preview, every label of the
// Color coding pane stands out from its background, and the picker's chosen
// segment from the other one.
TEST_F(SettingsFixture, TheColorCodingPaneIsReadableInEveryPreview)
{
    // The palette belongs to the whole application, so it is saved here and put back at the end.
    // Otherwise later tests would run with the last scheme set by the loop.
    const QPalette before = QApplication::palette();
    PaletteAppearance desktop;
    // A translucent ink is mixed with its background to get the lightness that is really seen.
    // Black at half opacity on white gives about 127 and not 0, so a faint label can't pass on its
    // ink colour alone.
    const auto lightness = [](const QColor& ink, const QColor& ground) {
        return ink.alphaF() * ink.lightness() + (1 - ink.alphaF()) * ground.lightness();
    };
    for (const ColorScheme desktopScheme : {ColorScheme::Light, ColorScheme::Dark}) {
        QApplication::setPalette(desktopScheme == ColorScheme::Dark
                                     ? PaletteAppearance::darkPalette()
                                     : QApplication::style()->standardPalette());
        for (const ColorScheme preview : {ColorScheme::Light, ColorScheme::Dark}) {
            SCOPED_TRACE(QStringLiteral("desktop %1, preview %2")
                             .arg(int(desktopScheme))
                             .arg(int(preview))
                             .toStdString());
            // A new pane for each pair of desktop and preview, created while the desktop's palette
            // is in force, as when the window is opened there.
            SettingsColorPane pane(palette);
            pane.resize(520, 720);
            pane.show();
            testenv::waitForExposed(&pane);
            // Both have to be set: the first changes the application's colours, the second tells
            // the pane which appearance and button are chosen. The events are then processed so
            // that the new palette reaches the widgets before colours are read.
            desktop.setPreview(preview);
            palette.setSettingsPreviewIsDark(preview == ColorScheme::Dark);
            QCoreApplication::processEvents();

            const QColor ground = pane.palette().color(QPalette::Window);
            EXPECT_EQ(PaletteAppearance::fromPalette(pane.palette()), preview);
            const QList<ToneLabel*> labels = pane.findChildren<ToneLabel*>();
            // Guards the loop below, which would pass without checking anything if no labels were
            // found.
            ASSERT_GE(labels.size(), 10);
            for (const ToneLabel* label : labels) {
                const QColor ink = label->palette().color(QPalette::WindowText);
                // Lightness runs from 0 to 255, so a label has to differ from its background by
                // nearly a quarter of the range, in either direction.
                EXPECT_GE(std::abs(lightness(ink, ground) - ground.lightness()), 60)
                    << label->text().toStdString();
            }
            QAbstractButton* chosen =
                preview == ColorScheme::Dark ? pane.darkButton() : pane.daylightButton();
            QAbstractButton* other =
                preview == ColorScheme::Dark ? pane.daylightButton() : pane.darkButton();
            ASSERT_TRUE(chosen->isChecked());
            const auto fillOf = [](QAbstractButton* button) {
                // The colour is taken from the drawn button, 6 pixels from the left and at half
                // its height, so it is what the user sees and not what a palette claims.
                return button->grab().toImage().pixelColor(6, button->height() / 2);
            };
            const QColor a = fillOf(chosen), b = fillOf(other);
            // The largest difference in one channel decides. Two fills of similar brightness but
            // different hue still count as distinct.
            EXPECT_GE(std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                std::abs(a.blue() - b.blue())}),
                      40)
                << a.name().toStdString() << " against " << b.name().toStdString();
            // The preview is ended before the next round, so that the next pane starts from the
            // desktop's appearance and not from a leftover one.
            desktop.setPreview(std::nullopt);
            QCoreApplication::processEvents();
        }
    }
    QApplication::setPalette(before);
}
