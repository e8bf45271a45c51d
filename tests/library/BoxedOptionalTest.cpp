// The boxed optional behind a snippet's app-run settings: copies share a box
// until one of them changes, and it compares by value with itself and with
// std::optional, empty or not.
#include "library/Snippet.h"

#include <gtest/gtest.h>

namespace {

const AppRun app{QStringLiteral("~/app"), 3000, std::nullopt};

TEST(BoxedOptionalTest, AChangedCopyLeavesTheOriginalAlone)
{
    Snippet original;
    original.appRun = app;
    Snippet copy = original;
    copy.appRun->port = 4000;
    EXPECT_EQ(original.appRun->port, 3000);
    EXPECT_NE(copy, original);
    copy.appRun->port = 3000;
    EXPECT_EQ(copy, original) << "equal by value, each in a box of its own";
    copy.appRun.reset();
    EXPECT_TRUE(original.appRun.has_value());
}

TEST(BoxedOptionalTest, ComparesByValueWithItselfAndWithOptionals)
{
    const AppRun other{QStringLiteral("~/other"), std::nullopt, QStringLiteral("stop")};
    struct Case {
        std::optional<AppRun> boxed;
        std::optional<AppRun> plain;
        bool equal;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, true}, {app, app, true},    {app, std::nullopt, false},
        {std::nullopt, app, false},         {app, other, false},
    };
    for (const Case& c : cases) {
        const BoxedOptional<AppRun> boxed = c.boxed;
        const BoxedOptional<AppRun> fromPlain = c.plain;
        EXPECT_EQ(boxed == c.plain, c.equal);
        EXPECT_EQ(boxed == fromPlain, c.equal);
        EXPECT_EQ(std::optional<AppRun>(boxed), c.boxed);
        EXPECT_EQ(boxed == std::nullopt, !c.boxed.has_value());
    }
}

} // namespace
