#include "platform/linux/SettingsPreferences.h"
#include "support/MemoryClipboard.h"
#include "support/MemoryPreferences.h"

#include <QFile>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

TEST(PreferencesTest, SettingsFileKeepsDottedKeysAndTypes)
{
    {
        SettingsPreferences prefs;
        prefs.setValue(QStringLiteral("quillory.mcp.port"), 51703);
        prefs.setValue(QStringLiteral("quillory.mcp.enabled"), true);
        prefs.setValue(QStringLiteral("quillory.recentSnippetIDs"),
                       QStringList{QStringLiteral("a")});
    }
    SettingsPreferences reread;
    EXPECT_EQ(reread.integer(QStringLiteral("quillory.mcp.port")), 51703);
    EXPECT_TRUE(reread.boolean(QStringLiteral("quillory.mcp.enabled")));
    EXPECT_EQ(reread.stringList(QStringLiteral("quillory.recentSnippetIDs")),
              QStringList{QStringLiteral("a")});
    EXPECT_TRUE(reread.allKeys().contains(QStringLiteral("quillory.mcp.port")));
    reread.remove(QStringLiteral("quillory.mcp.port"));
    EXPECT_FALSE(reread.contains(QStringLiteral("quillory.mcp.port")));
    EXPECT_EQ(reread.integer(QStringLiteral("quillory.mcp.port"), 7), 7);
}

// The settings file is replaced with an fsync: never on the thread that
// changes a setting, which sees the change at once. Changes made while a
// write runs collapse into one more write.
TEST(PreferencesTest, ChangesAreWrittenOffTheThreadThatMakesThem)
{
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::vector<std::thread::id> writers;
    std::vector<QList<SettingsPreferences::Change>> written;
    {
        SettingsPreferences prefs([&](const QList<SettingsPreferences::Change>& changes) {
            std::unique_lock lock(mutex);
            writers.push_back(std::this_thread::get_id());
            written.push_back(changes);
            released.wait(lock, [&] { return release; });
        });
        prefs.setValue(QStringLiteral("first"), 1);
        prefs.setValue(QStringLiteral("second"), 2);
        prefs.remove(QStringLiteral("first"));
        prefs.setValue(QStringLiteral("third"), 3);
        EXPECT_EQ(prefs.value(QStringLiteral("second")), QVariant(2));
        EXPECT_FALSE(prefs.contains(QStringLiteral("first")));
        {
            const std::lock_guard lock(mutex);
            release = true;
        }
        released.notify_all();
        prefs.waitForWrites();
    }
    EXPECT_LE(written.size(), 2u);
    for (const std::thread::id& writer : writers)
        EXPECT_NE(writer, std::this_thread::get_id());
    QVariantMap file;
    for (const auto& changes : written) {
        for (const SettingsPreferences::Change& change : changes) {
            if (change.value)
                file.insert(change.key, *change.value);
            else
                file.remove(change.key);
        }
    }
    EXPECT_EQ(file, (QVariantMap{{QStringLiteral("second"), 2}, {QStringLiteral("third"), 3}}));
}

TEST(PreferencesTest, TypedReadersFallBackOnOtherTypes)
{
    MemoryPreferences prefs;
    prefs.setValue(QStringLiteral("s"), 12);
    prefs.setValue(QStringLiteral("b"), QStringLiteral("maybe"));
    EXPECT_EQ(prefs.string(QStringLiteral("s"), QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_TRUE(prefs.boolean(QStringLiteral("b"), true));
    EXPECT_TRUE(prefs.stringList(QStringLiteral("missing")).isEmpty());
}

TEST(ClipboardTest, RtfIsReadAsPlainText)
{
    struct Case {
        const char* rtf;
        QString text;
    };
    const Case cases[] = {
        {R"({\rtf1\ansi{\fonttbl\f0\fswiss Helvetica;}{\colortbl;\red255\green0\blue0;}\f0 Hello\par World})",
         QStringLiteral("Hello\nWorld")},
        {R"({\rtf1 caf\'e9 \{x\} back\\slash})", QStringLiteral("caf\u00e9 {x} back\\slash")},
        {R"({\rtf1\uc1 snow\u9731?man})", QStringLiteral("snow\u2603man")},
        {R"({\rtf1{\*\generator Foo;}a\tab b})", QStringLiteral("a\tb")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plainTextFromRtf(QByteArray(c.rtf)), c.text) << c.rtf;
}

TEST(ClipboardTest, TextPrefersPlainThenRtf)
{
    MemoryClipboard clipboard;
    EXPECT_FALSE(clipboard.text().has_value());
    clipboard.setContents({std::nullopt, std::nullopt, QByteArray(R"({\rtf1 rich})")});
    EXPECT_EQ(clipboard.text(), QStringLiteral("rich"));
    clipboard.setText(QStringLiteral("plain"));
    EXPECT_EQ(clipboard.text(), QStringLiteral("plain"));
    EXPECT_FALSE(clipboard.contents().rtf.has_value());
}

TEST(PreferencesTest, SettingsLiveInTheConfFileUsersAndToolsEdit)
{
    const QString path =
        qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Quillory/Quillory.conf");
    {
        SettingsPreferences prefs;
        prefs.setValue(QStringLiteral("quillory.copySound"), QStringLiteral("Pop"));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("quillory.copySound=Pop"));
}
