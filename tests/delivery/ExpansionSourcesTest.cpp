// What a copy's system variables are read from: the clipboard's flavours
// with their fallbacks, the clock, and each snippet's stored running number.
#include "delivery/ExpansionSources.h"
#include "support/FixedClock.h"
#include "support/MemoryClipboard.h"
#include "support/MemoryPreferences.h"

#include <gtest/gtest.h>

namespace {

// Fixed rather than random, so the preference key can be spelled out in full below. The literal is
// lower case while the key holds the id in capitals.
const QUuid kSnippet = QUuid::fromString(QStringLiteral("{1b4e28ba-2fa1-11d2-883f-0016d3cca427}"));
const QUuid kOtherSnippet =
    QUuid::fromString(QStringLiteral("{6fa459ea-ee8a-3ca4-894e-db77e160355e}"));

class ExpansionSourcesTest : public ::testing::Test {
protected:
    // Builds a new context on each call, so changes to the clipboard, clock or preferences show up
    // in the next expansion. Expanding {{number}} also writes the new number to the preferences.
    QString expanded(const QString& text, const QUuid& id = kSnippet)
    {
        return SystemVariableExpander::expand(
                   text, ExpansionSources::context(clipboard, clock, preferences, id))
            .text;
    }
    // Gives an invalid QVariant while the snippet has no stored number.
    QVariant storedNumber(const QUuid& id = kSnippet) const
    {
        return preferences.value(ExpansionSources::snippetNumberKey(id));
    }

    MemoryClipboard clipboard;
    FixedClock clock{QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))};
    MemoryPreferences preferences;
};

} // namespace

TEST_F(ExpansionSourcesTest, ClipboardFlavoursFallBackToPlainText)
{
    // Asking for all three flavours at once shows in one result which of them fell back.
    const char* text = "[{{clipboard}}|{{clipboard(html)}}|{{clipboard(rtf)}}]";
    struct Case {
        const char* name;
        ClipboardContents contents;
        const char* result;
    };
    // HTML or RTF that is present but empty counts as missing and falls back to the plain text. In
    // the last row the RTF is read as text, so its font table leaves no "Helvetica" behind.
    const Case cases[] = {
        {"empty", {}, "[||]"},
        {"empty HTML and RTF",
         {QStringLiteral("plain"), QString(), QByteArray()},
         "[plain|plain|plain]"},
        // Only RTF: the plain text is the RTF read as text.
        {"only RTF",
         {std::nullopt, std::nullopt, QByteArray("{\\rtf1 only rtf}")},
         "[only rtf|only rtf|only rtf]"},
        {"every flavour",
         {QStringLiteral("plain"), QStringLiteral("<b>html</b>"),
          QByteArray("{\\rtf1\\ansi{\\fonttbl\\f0 Helvetica;}\\f0 Rich {\\b Text}}")},
         "[plain|<b>html</b>|Rich Text]"},
    };
    for (const Case& c : cases) {
        clipboard.setContents(c.contents);
        EXPECT_EQ(expanded(QString::fromUtf8(text)), QString::fromUtf8(c.result)) << c.name;
    }
}

TEST_F(ExpansionSourcesTest, TimeComesFromTheClock)
{
    EXPECT_EQ(expanded(QStringLiteral("{{datetime(24h)}}")), QStringLiteral("2024-03-05 14:07:09"));
    // The clock advances in milliseconds, so this is one minute: 14:07:09 becomes 14:08:09.
    clock.advance(60 * 1000);
    EXPECT_EQ(expanded(QStringLiteral("{{datetime(24h)}}")), QStringLiteral("2024-03-05 14:08:09"));
}

TEST_F(ExpansionSourcesTest, RunningNumberIsStoredPerSnippet)
{
    // A name that merely begins with "number" is left as it stands and uses up no number.
    EXPECT_EQ(expanded(QStringLiteral("{{number_of_commits}}")),
              QStringLiteral("{{number_of_commits}}"));
    EXPECT_FALSE(storedNumber().isValid());

    EXPECT_EQ(expanded(QStringLiteral("#{{number}}")), QStringLiteral("#1"));
    EXPECT_EQ(storedNumber(), QVariant(qint64(1)));
    // Both uses in one text share a single number, and spaces, capitals and a filter do not hide
    // the variable.
    EXPECT_EQ(expanded(QStringLiteral("{{number}} and {{ NUMBER | lower }}")),
              QStringLiteral("2 and 2"));
    EXPECT_EQ(expanded(QStringLiteral("{{number}}"), kOtherSnippet), QStringLiteral("1"));
    EXPECT_EQ(expanded(QStringLiteral("{{number-x}}")), QStringLiteral("{{number-x}}"));
    // The last number shown for this snippet was 2, yet 3 is stored by now. The other snippet's 1
    // lives under its own key and plays no part.
    EXPECT_EQ(storedNumber(), QVariant(qint64(3)));
    EXPECT_EQ(ExpansionSources::snippetNumberKey(kSnippet),
              QStringLiteral("Quillory.systemVariable.snippetNumberSequence."
                             "1B4E28BA-2FA1-11D2-883F-0016D3CCA427"));
}

TEST_F(ExpansionSourcesTest, StoredNumbersOfEveryKindAdvance)
{
    struct Case {
        QVariant stored;
        const char* result;
    };
    // 1 << 40 is 1099511627776, so its row shows that counting goes past 32 bits. Text that is no
    // integer, a fraction and a missing value start again at 1, and the largest qint64 stays where
    // it is instead of overflowing.
    const Case cases[] = {
        {3, "4"},
        {qint64(1) << 40, "1099511627777"},
        // The settings file gives integers back as text.
        {QStringLiteral("41"), "42"},
        {QStringLiteral("abc"), "1"},
        {2.5, "1"},
        {QVariant(), "1"},
        {std::numeric_limits<qint64>::max(), "9223372036854775807"},
    };
    for (const Case& c : cases) {
        const QString key = ExpansionSources::snippetNumberKey(kSnippet);
        // The previous row's expansion left a number under this key, so the row without a value
        // has to remove it.
        if (c.stored.isValid())
            preferences.setValue(key, c.stored);
        else
            preferences.remove(key);
        EXPECT_EQ(expanded(QStringLiteral("{{number}}")), QString::fromUtf8(c.result))
            << c.stored.toString().toStdString();
    }
}
