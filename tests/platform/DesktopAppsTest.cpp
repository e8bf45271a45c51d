/*
 * Checks how a desktop entry's Exec line is split into arguments, and how an entry is found by
 * file name in the user's applications folder. The first test is pure string work; the second
 * writes a real entry to disk and needs an X connection to build the object it asks.
 */
#include "platform/DesktopApps.h"
#include "platform/linux/SystemDesktopApps.h"
#include "platform/x11/X11Connection.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {
QString s(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

TEST(DesktopEntries, ExecArguments)
{
    struct Case {
        const char* exec;
        QStringList expected;
    };
    // Field codes such as %F vanish, even inside an argument (--file=%f leaves --file=), while %%
    // becomes one percent sign. An unclosed quote yields no arguments at all.
    const Case cases[] = {
        {"cursor %F", {s("cursor")}},
        {"/opt/Claude/claude --no-sandbox %U", {s("/opt/Claude/claude"), s("--no-sandbox")}},
        {R"x("/opt/My App/run" --name="a b" 100%%)x",
         {s("/opt/My App/run"), s("--name=a b"), s("100%")}},
        {R"x(sh -c "echo \"\$HOME\"")x", {s("sh"), s("-c"), s("echo \"$HOME\"")}},
        {"app --file=%f", {s("app"), s("--file=")}},
        {R"x("unterminated)x", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(desktopExecArguments(s(c.exec)), c.expected) << c.exec;
}

TEST(DesktopEntries, FoundInTheUsersApplicationsFolder)
{
    const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + s("/applications");
    QDir().mkpath(folder);
    QFile entry(folder + s("/qy-chat.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Chat\nExec=true\n");
    // Closing flushes the entry to disk before the lookup.
    entry.close();
    X11Connection x11;
    SystemDesktopApps apps(x11);
    EXPECT_EQ(apps.findDesktopEntry({s("qy-missing.desktop"), s("qy-chat.desktop")}),
              entry.fileName());
    EXPECT_EQ(apps.findDesktopEntry({s("qy-missing.desktop")}), std::nullopt);
}
