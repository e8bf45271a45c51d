// A window the program places itself lies, frame and all, within the
// screen's available area: moved in, shrunk to fit, never below its
// minimum, and with its title bar on the screen whatever does not fit.
#include "panels/WindowPlacement.h"
#include "panels/HelpPageView.h"
#include "panels/HelpWindowScene.h"

#include <QCoreApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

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

// The guide wants 980 by 700, more than a screen of 1024 by 600 holds.
TEST(WindowPlacementTest, TheGuideOpensWithinTheScreen)
{
    HelpWindowScene scene;
    scene.open();
    QWidget* guide = scene.window();
    ASSERT_TRUE(guide);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(guide));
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
