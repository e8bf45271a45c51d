#include "app/TabletDragFilter.h"

#include <gtest/gtest.h>

using Kind = TabletDragFilter::Kind;

TEST(TabletDragFilterTest, PenDragsBelowSixPointsAreHeldBack)
{
    TabletDragFilter f;
    EXPECT_TRUE(f.filter(Kind::Press, true, {10, 10}));
    EXPECT_FALSE(f.filter(Kind::Drag, true, {15.9, 10}));
    EXPECT_FALSE(f.filter(Kind::Drag, true, {10, 15.9}));
    EXPECT_TRUE(f.filter(Kind::Drag, true, {16, 10}));
    // Once past the threshold every later drag of the press passes.
    EXPECT_TRUE(f.filter(Kind::Drag, true, {10.5, 10}));
    EXPECT_TRUE(f.filter(Kind::Release, true, {10, 10}));
    // A drag with no pen-down since the release passes.
    EXPECT_TRUE(f.filter(Kind::Drag, true, {11, 10}));
}

TEST(TabletDragFilterTest, MouseEventsAlwaysPassAndLeaveThePenStateAlone)
{
    TabletDragFilter f;
    EXPECT_TRUE(f.filter(Kind::Press, true, {0, 0}));
    EXPECT_TRUE(f.filter(Kind::Drag, false, {1, 0}));
    EXPECT_TRUE(f.filter(Kind::Release, false, {1, 0}));
    EXPECT_FALSE(f.filter(Kind::Drag, true, {2, 0}));
}
