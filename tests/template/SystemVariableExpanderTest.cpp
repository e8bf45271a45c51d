// System variables against a fixed time, clipboard and running number.
#include "template/SystemVariableExpander.h"
#include "TemplateTestPrinters.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTimeZone>

#include <ctime>

namespace {

// 2024-03-05 14:07:09.123 UTC
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1709647629123LL, QTimeZone::utc());

// Runs a test body in a fixed time zone and locale, and puts back the
// process's own afterwards.
class ScopedEnvironment {
public:
    // The old values are read in the initialiser list, before the body overwrites them. The two
    // flags are needed because qgetenv returns an empty array both for an unset variable and for
    // an empty one.
    ScopedEnvironment(const char* zone, const char* locale)
        : oldZone_(qgetenv("TZ")), oldLocale_(qgetenv("LC_ALL")),
          hadZone_(qEnvironmentVariableIsSet("TZ")), hadLocale_(qEnvironmentVariableIsSet("LC_ALL"))
    {
        qputenv("TZ", zone);
        qputenv("LC_ALL", locale);
        // The C library keeps its own idea of the zone, so it must be told to read TZ again after
        // each change.
        tzset();
    }
    // Runs on every way out of the test body, also when a failed ASSERT returns early, so later
    // tests in the process see the old zone and locale.
    ~ScopedEnvironment()
    {
        restore("TZ", hadZone_, oldZone_);
        restore("LC_ALL", hadLocale_, oldLocale_);
        tzset();
    }

private:
    // A variable that was not set before is removed rather than set to an empty value, since an
    // empty TZ is not the same as none.
    static void restore(const char* name, bool had, const QByteArray& value)
    {
        if (had)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    QByteArray oldZone_;
    QByteArray oldLocale_;
    bool hadZone_;
    bool hadLocale_;
};

// Expands text at the fixed instant with a counter that starts at zero for each test. The
// clipboard flavours stay unset until a test calls setClipboard, and a test whose results depend
// on zone or locale must create a ScopedEnvironment before it expands anything.
class SystemVariableExpanderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        context.now = kNow;
        context.nextNumber = [this] { return ++number; };
    }

    // Returns the text alone and drops the animation tokens. Although const, a call can still
    // advance the fixture's number, because the counter set in SetUp writes through its own
    // pointer to the fixture.
    QString expanded(const QString& text) const
    {
        return SystemVariableExpander::expand(text, context).text;
    }
    // Takes the flavours separately, so a test can give each its own text and see which one a
    // token picked.
    void setClipboard(const QString& plain, const QString& html, const QString& rtfText)
    {
        context.clipboardPlain = plain;
        context.clipboardHTML = html;
        context.clipboardRTFPlain = rtfText;
    }

    ExpansionContext context;
    qint64 number = 0;
};

} // namespace

TEST_F(SystemVariableExpanderTest, ClipboardFlavoursAndModifiers)
{
    // The string is 123 characters long, so a cut to 100 has an effect: it leaves the tag and 97
    // of the 120 letters.
    const QString longHtml = QStringLiteral("<P>") + QString(120, QLatin1Char('X'));
    setClipboard(QStringLiteral("hello wORLD"), longHtml, QStringLiteral("Rich Text"));
    // Modifiers apply from left to right, so "upper | lower" ends in lower case. Empty ones
    // between bars are skipped, and unknown ones such as "uppercase" or "trim(-1)" leave the text
    // alone. A trim length beyond 64 bits also keeps the whole text. An unknown argument falls
    // back to the plain flavour, whereas an unknown name leaves the token as written.
    const std::pair<const char*, QString> cases[] = {
        {"{{clipboard}}", "hello wORLD"},
        {"{{ Clipboard | upper }}", "HELLO WORLD"},
        {"{{CLIPBOARD|lower}}", "hello world"},
        {"{{clipboard | capitalize}}", "Hello World"},
        {"{{clipboard | upper | lower}}", "hello world"},
        {"{{clipboard || upper |}}", "HELLO WORLD"},
        {"{{clipboard\n| upper}}", "HELLO WORLD"},
        {"{{clipboard | uppercase}}", "hello wORLD"},
        {"{{clipboard | bogus}}", "hello wORLD"},
        {"{{clipboard | trim(5)}}", "hello"},
        {"{{clipboard | TRIM ( 0 )}}", ""},
        {"{{clipboard | trim(11)}}", "hello wORLD"},
        {"{{clipboard | trim(99999999999999999999999)}}", "hello wORLD"},
        {"{{clipboard | trim(-1)}}", "hello wORLD"},
        {"{{clipboard(rtf)}}", "Rich Text"},
        {"{{clipboard(HTML)}}", longHtml},
        {"{{clipboard(html) | trim_to_100char | lower}}", longHtml.left(100).toLower()},
        {"{{clipboard(html) | trim_to_100}}", longHtml.left(100)},
        {"{{clipboard(other)}}", "hello wORLD"},
        {"{{ }} {{custom}} {{number_of_commits}}", "{{ }} {{custom}} {{number_of_commits}}"},
    };
    for (const auto& [text, result] : cases)
        EXPECT_EQ(expanded(QString::fromUtf8(text)), result) << text;
}

TEST_F(SystemVariableExpanderTest, DatesAndTimesInUtc)
{
    // The German locale decides the forms without an argument, such as 05.03.2024. The iso, us and
    // eu forms do not follow it.
    ScopedEnvironment environment("UTC", "de_DE.UTF-8");
    // A date stamp is that of the day's midnight: 14:07:09 is 50829 seconds into the day, and
    // 1709647629 less 50829 is 1709596800. The time stamp keeps the full instant.
    const std::pair<const char*, const char*> cases[] = {
        {"{{date(iso)}}", "2024-03-05"},
        {"{{Date(ISO) | upper}}", "2024-03-05"},
        {"{{date(us)}}", "03/05/2024"},
        {"{{date(eu)}}", "05/03/2024"},
        {"{{date}}", "05.03.2024"},
        {"{{date(unknown)}}", "05.03.2024"},
        {"{{date(unix)}}", "1709596800"},
        {"{{date(unix_ms)}}", "1709596800000"},
        {"{{time}}", "14:07:09"},
        {"{{time(24h)}}", "14:07:09"},
        {"{{time(iso)}}", "2024-03-05T14:07:09.123Z"},
        {"{{time(unix)}}", "1709647629"},
        {"{{time(unix_ms)}}", "1709647629123"},
        {"{{datetime}}", "05.03.2024, 14:07:09"},
        {"{{datetime(24h)}}", "2024-03-05 14:07:09"},
        {"{{datetime(iso)}}", "2024-03-05T14:07:09.123Z"},
        {"{{datetime(unix)}}", "1709647629"},
    };
    for (const auto& [text, result] : cases)
        EXPECT_EQ(expanded(QString::fromUtf8(text)), QString::fromUtf8(result)) << text;
}

TEST_F(SystemVariableExpanderTest, DatesFollowTheLocalZoneAndLocale)
{
    // This zone is five and a half hours ahead of UTC, so 14:07:09 becomes 19:37:09 on the same
    // day. Local midnight is 19800 seconds before UTC midnight: 1709596800 less 19800 is
    // 1709577000.
    ScopedEnvironment environment("Asia/Kolkata", "C");
    const std::pair<const char*, const char*> cases[] = {
        {"{{time(iso)}}", "2024-03-05T19:37:09.123+05:30"},
        {"{{time(12h)}}", "7:37:09 PM"},
        {"{{datetime(24h)}}", "2024-03-05 19:37:09"},
        // Local midnight, not the current instant.
        {"{{date(unix)}}", "1709577000"},
    };
    for (const auto& [text, result] : cases)
        EXPECT_EQ(expanded(QString::fromUtf8(text)), QString::fromUtf8(result)) << text;

    // The same local day gives the same date stamp; the time stamp moves.
    context.now = context.now.addMSecs(3600 * 1000);
    // An hour later it is 20:37:09 local time, still 5 March, so the midnight has not changed,
    // while the time stamp below grows by 3600.
    EXPECT_EQ(expanded(QStringLiteral("{{date(unix)}}")), QStringLiteral("1709577000"));
    EXPECT_EQ(expanded(QStringLiteral("{{time(unix)}}")), QStringLiteral("1709651229"));
}

TEST_F(SystemVariableExpanderTest, RunningNumberAdvancesOncePerText)
{
    EXPECT_EQ(expanded(QStringLiteral("{{number_of_commits}}")),
              QStringLiteral("{{number_of_commits}}"));
    // A longer name that merely starts with "number" must not use up a number when an underscore
    // follows.
    EXPECT_EQ(number, 0);

    EXPECT_EQ(expanded(QStringLiteral("#{{number}}")), QStringLiteral("#1"));
    // The number is fetched once for the whole text, so both tokens show 2 and the counter stands
    // at 2 afterwards, not at 3.
    EXPECT_EQ(expanded(QStringLiteral("{{number}} and {{ NUMBER | lower }}")),
              QStringLiteral("2 and 2"));
    // A name that only begins with the word counts without being expanded.
    EXPECT_EQ(expanded(QStringLiteral("{{number-x}}")), QStringLiteral("{{number-x}}"));
    EXPECT_EQ(number, 3);
    // Without a counter the number is 0.
    context.nextNumber = nullptr;
    EXPECT_EQ(expanded(QStringLiteral("{{number}}")), QStringLiteral("0"));
}

TEST_F(SystemVariableExpanderTest, RunningNumberFormats)
{
    struct Case {
        qint64 number;
        const char* text;
        const char* result;
    };
    // The alpha form counts like spreadsheet columns and has no zero digit: 28 is 26 + 2, giving
    // AB, 52 is 26 + 26, giving AZ, and 702 is 26 * 26 + 26, giving ZZ, so 703 needs a third
    // letter. Values a form cannot express, such as 4000 in roman or -4 in alpha, come out as
    // digits. Padding sets a least width and never cuts, so 100 stays 100.
    const Case cases[] = {
        {4, "{{number(roman)}}", "IV"},
        {1993, "{{number(ROMAN)}}", "MCMXCIII"},
        {3999, "{{number(roman)}}", "MMMCMXCIX"},
        {4000, "{{number(roman)}}", "4000"},
        {1, "{{number(alpha)}}", "A"},
        {26, "{{number(alpha)}}", "Z"},
        {28, "{{number(alpha)}}", "AB"},
        {52, "{{number(alpha)}}", "AZ"},
        {702, "{{number(alpha)}}", "ZZ"},
        {703, "{{number(alpha)}}", "AAA"},
        {-4, "{{number(alpha)}}", "-4"},
        {5, "{{number(padded_2)}}", "05"},
        {5, "{{number(padded_3)}}", "005"},
        {100, "{{number(padded_2)}}", "100"},
        {42, "{{number}}", "42"},
        {1, "{{number(bogus)}}", "1"},
        {1, "{{number()}}", "1"},
    };
    for (const Case& c : cases) {
        // The counter adds one before it returns, so it is set one lower: for 1993 it holds 1992
        // until the expansion asks.
        number = c.number - 1;
        EXPECT_EQ(expanded(QString::fromUtf8(c.text)), QString::fromUtf8(c.result))
            << c.text << " as " << c.number;
    }
}

TEST_F(SystemVariableExpanderTest, RandomIdentifiers)
{
    // The UUID pattern fixes the two places that mark a random UUID: a 4 at the start of the third
    // group, and 8, 9, A or B at the start of the fourth.
    const std::pair<const char*, const char*> cases[] = {
        {"{{id}}", "[a-z0-9]{8}"},
        {"{{id(other)}}", "[a-z0-9]{8}"},
        {"{{id(hex)}}", "[0-9a-f]{8}"},
        {"{{id(UUID)}}", "[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}"},
    };
    for (const auto& [text, pattern] : cases) {
        const QString first = expanded(QString::fromUtf8(text));
        // Anchoring makes the pattern cover the whole result; without it, an identifier longer
        // than eight characters would pass too.
        const QRegularExpression whole(
            QRegularExpression::anchoredPattern(QString::fromUtf8(pattern)));
        EXPECT_TRUE(whole.match(first).hasMatch()) << text << first.toStdString();
        // The second expansion must draw a new value, so nothing may be remembered between calls.
        EXPECT_NE(first, expanded(QString::fromUtf8(text))) << text;
    }
}

TEST_F(SystemVariableExpanderTest, AnimationTokensAndRangesAgree)
{
    ScopedEnvironment environment("UTC", "C");
    setClipboard(QStringLiteral("a {{x}} b"), QStringLiteral("a {{x}} b"),
                 QStringLiteral("a {{x}} b"));
    // The mix covers each way a token can fare: system tokens with inner blanks or a line break, a
    // custom one and an empty one that stay as written, and a clipboard whose own text contains
    // braces.
    const QString text =
        QStringLiteral("A {{ date(iso) }} B {{custom}} {{clipboard | upper}} {{}} {{date\n}}");
    const ExpandedText result = SystemVariableExpander::expand(text, context);
    // The copied text keeps the braces; only the animation shows full-width ones.
    EXPECT_EQ(result.text, QStringLiteral("A 2024-03-05 B {{custom}} A {{X}} B {{}} Mar 5, 2024"));
    // Only system tokens are listed, in text order, so {{custom}} and {{}} are missing. The inner
    // text is trimmed, which turns "date" with its line break into "date".
    const QList<SystemVariableAnimationToken> tokens{
        {QStringLiteral("date(iso)"), QStringLiteral("2024-03-05")},
        {QStringLiteral("clipboard | upper"), QStringLiteral("A ｛｛X｝｝ B")},
        {QStringLiteral("date"), QStringLiteral("Mar 5, 2024")},
    };
    EXPECT_EQ(result.tokens, tokens);

    const auto ranges = SystemVariableExpander::systemTokenRanges(text);
    // This has to stop the test on a mismatch, because the loop below uses one index for the
    // ranges, the expected ranges and the tokens.
    ASSERT_EQ(ranges.size(), tokens.size());
    // Each pair is a start and a length in the unexpanded text, braces included: the first token
    // starts after "A " and its 15 characters run to the closing braces.
    const TextRange expectedRanges[] = {{2, 15}, {31, 21}, {58, 9}};
    for (qsizetype i = 0; i < ranges.size(); ++i) {
        EXPECT_EQ(ranges[i].first, expectedRanges[i]) << i;
        EXPECT_EQ(ranges[i].second, tokens[i].inner) << i;
    }
    EXPECT_TRUE(SystemVariableExpander::expand(QString(), context).text.isEmpty());
}
