// The one-pass Markdown matchers give exactly the matches, groups included,
// of the patterns they stand for, and take time in proportion to the text.
#include "editor/MarkdownMatches.h"

#include "support/LinearGrowth.h"
#include "support/SampleTexts.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Pairs a matcher with the pattern it stands for. The pattern, run by Regex, supplies the expected
// matches in the first test; the second test uses the matcher alone.
struct Step {
    const char* name;
    std::shared_ptr<const Regex> pattern;
    std::function<std::vector<Regex::Match>(QStringView)> matches;
};

const std::vector<Step>& steps()
{
    // Lets ^ match after a line break and not just at the start of the text; it is passed for the
    // two list patterns, which begin with ^.
    const int lines = Regex::AnchorsMatchLines;
    const auto compiled = [](const char* pattern, int options = Regex::NoOptions) {
        return std::make_shared<const Regex>(QString::fromUtf8(pattern), options);
    };
    // Static, so the patterns are compiled once and the references the tests keep to a step stay
    // valid after this returns.
    static const std::vector<Step> all{
        {"images", compiled(R"(!\[([^\]]*)\]\([^)]+\))"), MarkdownMatches::images},
        {"links", compiled(R"(\[([^\]]+)\]\([^)]+\))"), MarkdownMatches::links},
        {"bareAddresses", compiled(R"(<(https?://[^>]+)>)"), MarkdownMatches::bareAddresses},
        {"taskItems", compiled(R"(^(\s*)- \[([ xX])\] )", lines), MarkdownMatches::taskItems},
        {"bullets", compiled(R"(^(\s*)[-*+] )", lines), MarkdownMatches::bullets},
    };
    return all;
}

std::string shown(const QString& text)
{
    // Newlines become a visible \n so that a failing text stays on one line of the message; \r and
    // U+2028 pass through as they are.
    return text.toHtmlEscaped().replace(u'\n', QStringLiteral("\\n")).toStdString();
}

} // namespace

TEST(MarkdownMatchesTest, MatchWhatEachPatternMatches)
{
    QStringList texts{
        "",
        "![](x)",
        "![alt](a.png) and [link](u)",
        "[](x) [a]() [a](b",
        "<https://x> <http://> <https:/x> <ftp://x>",
        "- [ ] open\n  - [x] done\n- [X] ",
        "\n\n\n- a\n* b\n+ c\n-d",
        "\r\n- a\r\n\u2028* b",
        "  \t\n  - [y] no\n",
    };
    texts += sample::texts(20000, {"!",       "[",        "]",  "(",    ")",      "<",    ">",
                                   "http://", "https://", "- ", "* ",   "- [ ] ", "[x] ", " ",
                                   "\t",      "\n",       "\r", "\r\n", "\u2028", "a"},
                           10, 114);
    for (const Step& step : steps()) {
        for (const QString& text : texts) {
            std::vector<Regex::Match> expected = step.pattern->matches(text);
            std::vector<Regex::Match> actual = step.matches(text);
            // The sizes must agree before the loop, which indexes expected by actual's count.
            ASSERT_EQ(actual.size(), expected.size())
                << step.name << " on \"" << shown(text) << '"';
            for (size_t i = 0; i < actual.size(); ++i) {
                ASSERT_EQ(actual[i].groups, expected[i].groups)
                    << step.name << " match " << i << " on \"" << shown(text) << '"';
            }
        }
    }
}

TEST(MarkdownMatchesTest, TimeGrowsLinearlyWithUnclosedMarkersAndEmptyLines)
{
    // Each piece, repeated, opens something that never closes or makes many short lines; a matcher
    // that searched on to the end of the text from each opening would take time growing with the
    // square of n.
    const QString pieces[] = {"![", "[", "[a](", "<https://", "\n", " \n", "-\n", "\n - [ ]"};
    for (const Step& step : steps()) {
        for (const QString& piece : pieces) {
            EXPECT_TRUE(growth::growsLinearly([&](int n) {
                return [&step, text = piece.repeated(n)] { step.matches(text); };
            })) << step.name
                << " on " << shown(piece);
        }
    }
}
