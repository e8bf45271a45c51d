// A window the program places itself lies, frame and all, within the
// screen's available area: moved in, shrunk to fit, never below its
// minimum, and with its title bar on the screen whatever does not fit.
#include "panels/WindowPlacement.h"
#include "panels/HelpPageView.h"
#include "panels/HelpWindowScene.h"
#include "support/SavedWindowGeometry.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

TEST(WindowPlacementTest, TheFrameLiesWithinTheAvailableArea)
{
    // A title bar of 37 pixels and a border of 1 around the rest.
    const QMargins frame(1, 37, 1, 1);
    const QSize minimum(760, 520);
    const struct {
        const char* name;
        QRect available;
        QRect wanted;
        QRect placed;
    } cases[] = {
        {"fits as it is", {0, 0, 1920, 1080}, {470, 190, 980, 700}, {470, 190, 980, 700}},
        {"the bottom 15 px off, under a top panel",
         {0, 28, 1366, 740},
         {193, 82, 980, 700},
         {193, 67, 980, 700}},
        {"off at the left and the top", {0, 0, 1366, 768}, {-40, -10, 980, 700}, {1, 37, 980, 700}},
        {"taller than the screen", {0, 0, 1024, 600}, {22, 0, 980, 700}, {22, 37, 980, 562}},
        {"smaller than its minimum", {0, 0, 800, 480}, {-90, -110, 980, 700}, {1, 37, 798, 520}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowPlacement::within(c.available, frame, c.wanted, minimum), c.placed)
            << c.name;
}

// What a window left behind is read whatever screen it was left on: Qt's own
// bytes, from this screen, and those of a screen of another width and of
// earlier Qt versions. Anything else is no saved geometry.
TEST(WindowPlacementTest, ASavedGeometryIsReadFromAnyScreen)
{
    using WindowPlacement::SavedGeometry;
    QWidget left;
    left.setGeometry(60, 80, 700, 420);
    left.show();
    testenv::waitForExposed(&left);
    const QByteArray leftHere = left.saveGeometry();
    left.showMaximized();
    testenv::waitFor([&] { return left.isMaximized(); });
    const QByteArray leftMaximized = left.saveGeometry();

    const QRect normal(1100, 560, 700, 420);
    const struct {
        const char* name;
        QByteArray saved;
        std::optional<SavedGeometry> read;
    } cases[] = {
        {"Qt's, on this screen", leftHere, SavedGeometry{{60, 80, 700, 420}, false, false}},
        {"Qt's, maximized", leftMaximized, SavedGeometry{{60, 80, 700, 420}, true, false}},
        {"on a screen 1920 wide", savedWindowGeometry(normal, 1920), SavedGeometry{normal}},
        {"on a screen 640 wide", savedWindowGeometry(normal, 640), SavedGeometry{normal}},
        {"maximized on a screen 1920 wide", savedWindowGeometry(normal, 1920, true),
         SavedGeometry{normal, true, false}},
        {"by Qt 5.4", savedWindowGeometry(normal, 1920, false, 2), SavedGeometry{normal}},
        {"by Qt 4", savedWindowGeometry(normal, 1920, false, 1), SavedGeometry{normal}},
        {"by a later layout", savedWindowGeometry(normal, 1920, false, 4), std::nullopt},
        {"cut short", savedWindowGeometry(normal, 1920).left(20), std::nullopt},
        {"nothing", QByteArray(), std::nullopt},
        {"another value", QByteArray("@Rect(0 0 700 420)"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowPlacement::savedGeometry(c.saved), c.read) << c.name;
}

// A window left on one screen comes back on another as it was where it fits
// there, else moved and shrunk onto it only as far as it must be.
TEST(WindowPlacementTest, ASavedGeometryComesBackOnAnyScreenAsFarAsItFits)
{
    const QMargins frame(1, 37, 1, 1);
    const QSize minimum(650, 350);
    const struct {
        const char* name;
        QRect available;
        int savedOnWidth;
        QRect saved;
        QRect placed;
    } cases[] = {
        {"fits a small screen as it is",
         {0, 0, 1024, 600},
         1920,
         {40, 60, 700, 420},
         {40, 60, 700, 420}},
        {"moved in from the large screen's right and bottom",
         {0, 0, 1024, 600},
         1920,
         {1100, 560, 700, 420},
         {323, 179, 700, 420}},
        {"shrunk to a small screen",
         {0, 0, 1024, 600},
         1920,
         {60, 40, 1800, 1000},
         {1, 37, 1022, 562}},
        {"moved in under a top panel",
         {0, 28, 1366, 740},
         1920,
         {1200, 700, 700, 420},
         {665, 347, 700, 420}},
        {"fits a large screen as it is",
         {0, 0, 1920, 1080},
         1024,
         {323, 179, 700, 420},
         {323, 179, 700, 420}},
        {"a screen narrower than its minimum: the title bar on it",
         {0, 0, 640, 400},
         1920,
         {300, 200, 1200, 900},
         {1, 37, 650, 362}},
    };
    for (const auto& c : cases) {
        const auto saved =
            WindowPlacement::savedGeometry(savedWindowGeometry(c.saved, c.savedOnWidth));
        ASSERT_TRUE(saved) << c.name;
        EXPECT_EQ(WindowPlacement::within(c.available, frame, saved->normal, minimum), c.placed)
            << c.name;
    }
}

// The guide wants 980 by 700, more than a screen of 1024 by 600 holds.
TEST(WindowPlacementTest, TheGuideOpensWithinTheScreen)
{
    HelpWindowScene scene;
    scene.open();
    QWidget* guide = scene.window();
    ASSERT_TRUE(guide);
    testenv::waitForExposed(guide);
    const QRect available = guide->screen()->availableGeometry();
    if (available.height() > 700)
        GTEST_SKIP() << "The guide fits this screen; the entry panels_small_screen runs this on "
                        "a lower one";
    EXPECT_TRUE(available.contains(guide->frameGeometry()))
        << guide->frameGeometry().x() << "," << guide->frameGeometry().y() << " "
        << guide->frameGeometry().width() << "x" << guide->frameGeometry().height();
    // Its first page shows from its top, the title first.
    QCoreApplication::processEvents();
    auto* page = guide->findChild<HelpPageView*>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(page->toPlainText().startsWith(QStringLiteral("Welcome to Quillory")));
}
