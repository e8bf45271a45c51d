// The one-pass token scans give exactly the matches of the patterns they stand
// for, and take time in proportion to the text.
#include "template/TokenScanner.h"

#include "TemplateTestPrinters.h"
#include "support/LinearGrowth.h"
#include "support/SampleTexts.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Gives the reference answer for a scan: the whole match as the range and group 1 as the body. The
// pattern must therefore have a first group, even an empty one.
std::vector<TokenMatch> regexTokens(const Regex& pattern, const QString& text)
{
    std::vector<TokenMatch> out;
    for (const Regex::Match& m : pattern.matches(text))
        out.push_back({m.range(), m.range(1)});
    return out;
}

// Pairs a hand-written scan with the pattern it must agree with. The pattern is held by shared
// pointer, so copying a Scan, as filling the vector from its list does, does not compile it again.
struct Scan {
    const char* name;
    std::shared_ptr<const Regex> pattern;
    std::function<std::vector<TokenMatch>(QStringView)> scan;
};

std::shared_ptr<const Regex> compiled(const char* pattern, int options = Regex::NoOptions)
{
    return std::make_shared<const Regex>(QString::fromLatin1(pattern), options);
}

// The table is built on the first call and then kept, so each pattern is compiled once and
// references into the table stay valid for every test.
const std::vector<Scan>& scans()
{
    static const std::vector<Scan> all{
        {"tokens", compiled(R"(\{\{([\s\S]*?)\}\})"), TokenScanner::tokens},
        {"trimmedTokens", compiled(R"(\{\{\s*([\s\S]*?)\s*\}\})"), TokenScanner::trimmedTokens},
        {"braceFreeTokens", compiled(R"(\{\{()[^}]*\}\})"), TokenScanner::braceFreeTokens},
        {"namedTokens", compiled(R"(\{\{\s*([^}]+?)\s*\}\})"), TokenScanner::namedTokens},
        {"unclosedTokens", compiled(R"(\{\{((?:(?!\}\}).)*)$)", Regex::AnchorsMatchLines),
         TokenScanner::unclosedTokens},
    };
    return all;
}

} // namespace

TEST(TokenScanner, MatchesWhatEachPatternMatches)
{
    // The written texts aim at the edges: three braces in a row, a single closing brace inside a
    // token, a token left open after a closed one, and blanks beyond ASCII that the trimming has
    // to treat as the pattern does.
    QStringList texts{
        "",           "{{}}",    "{{ }}",    "{{  \n }}",    "{{a}}}",
        "{{{a}}",     "{{a}b}}", "{{a} }}",  "x {{ a }} y",  "{{a",
        "{{a}",       "}}{{",    "{{a}}{{b", "{{ a }}{{b}}", "{{\u00a0a\u2028}}",
        "{{\u0085}}",
    };
    texts +=
        sample::texts(20000, sample::characters(QStringLiteral("{{}} a\n\t|\r\u2028\x0b")), 14, 27);
    for (const Scan& s : scans()) {
        for (const QString& text : texts) {
            // braceFreeTokens stands for a pattern without a group; an empty
            // group at the body's start stands in for it. unclosedTokens' group
            // is what follows the braces.
            std::vector<TokenMatch> expected = regexTokens(*s.pattern, text);
            // Wrapping the names in QLatin1String compares their characters; comparing the bare
            // pointers would compare addresses.
            if (QLatin1String(s.name) == QLatin1String("braceFreeTokens")) {
                // The empty group already gives the right start, just behind the opening braces.
                // The length is what remains without the four braces: {{ab}} is 6 long, so its
                // body is 2.
                for (TokenMatch& m : expected)
                    m.body.length = m.range.length - 4;
            }
            ASSERT_EQ(s.scan(text), expected) << s.name << " on \"" << text.toStdString() << '"';
        }
    }
}

TEST(TokenScanner, NamedTokenSearchMatchesItsPattern)
{
    // Some names contain characters with a meaning in patterns or tokens, such as "a|" and "[[",
    // and others are empty or have blanks at an end. The search has to take them all literally.
    const QStringList names{"a", "a b", " a", "a ", "", " ", "a|", "[["};
    QStringList texts{"{{a}}",        "{{ a [[radio]] | upper }}",
                      "{{a[[x}}]]}}", "{{a[[x]]}",
                      "{{a|b}c}}",    "{{  a}}",
                      "{{a b}}",      "{{ }}"};
    texts += sample::texts(20000, sample::characters(QStringLiteral("{{}}[]] a|\n")), 14, 27);
    for (const QString& name : names) {
        // The name is escaped so that a bar in it is no alternative. After it the pattern allows
        // one type in double brackets, which may itself contain closing braces, as in
        // {{a[[x}}]]}}, and then modifiers up to the next closing brace.
        const Regex pattern(QStringLiteral(R"(\{\{\s*)") + QRegularExpression::escape(name) +
                            QStringLiteral(R"(\s*(?:\[\[[^\]]*\]\])?\s*(\|[^}]*)?\}\})"));
        for (const QString& text : texts) {
            ASSERT_EQ(TokenScanner::containsNamedToken(text, name), pattern.matchesAny(text))
                << "name \"" << name.toStdString() << "\" in \"" << text.toStdString() << '"';
        }
    }
}

TEST(TokenScanner, PlainNamesAreTheNamesTheSearchFinds)
{
    const QStringList names{"a", "a b", "ab", "a[b", "a]", "b", "{a", "a{", "x"};
    QStringList texts{"{{a}}",        "{{ a [[radio]] | upper }}",
                      "{{a[[x}}]]}}", "{{{a}}",
                      "{{a{{b}}",     "{{a b  |}}",
                      "{{a[b}}",      "{{ a] [[x]]}}"};
    texts += sample::texts(20000, sample::characters(QStringLiteral("{{}}[]] ab|\n")), 14, 27);
    for (const QString& name : names) {
        // The list of names and the search are compared only for plain names, so this condition is
        // checked before the comparison.
        ASSERT_TRUE(TokenScanner::isPlainTokenName(name)) << name.toStdString();
        for (const QString& text : texts) {
            // The views own no characters, so they are used only while the text is alive.
            const std::vector<QStringView> found = TokenScanner::plainTokenNames(text);
            // Checks both directions: a name the search finds must be in the list, and one it does
            // not find must be missing.
            ASSERT_EQ(std::find(found.begin(), found.end(), QStringView(name)) != found.end(),
                      TokenScanner::containsNamedToken(text, name))
                << "name \"" << name.toStdString() << "\" in \"" << text.toStdString() << '"';
        }
    }
    // Position matters as well as the character: "a[" is refused although "a[b" above is plain,
    // and a double brace or bracket is refused where a single one may pass.
    for (const char* notPlain : {"", " a", "a ", "a[", "a{{b", "a[[b", "a|b", "a}b"})
        EXPECT_FALSE(TokenScanner::isPlainTokenName(QString::fromUtf8(notPlain))) << notPlain;
}

TEST(TokenScanner, UnclosedBracesCostTimeInProportionToTheText)
{
    // No repetition of these pieces ever closes a token. A scan that ran to the end of the text
    // from every opening would do n times n work and fail the check.
    for (const QString& piece :
         {QStringLiteral("{{"), QStringLiteral("{{a}"), QStringLiteral("{{x[[")}) {
        for (const Scan& s : scans()) {
            EXPECT_TRUE(growth::growsLinearly([&](int n) {
                // The text is built when the run is prepared and stored in it, so building it is
                // not part of the run itself.
                return [&s, text = piece.repeated(n)] { s.scan(text); };
            })) << s.name
                << " on " << piece.toStdString();
        }
        EXPECT_TRUE(growth::growsLinearly([&](int n) {
            return [text = piece.repeated(n)] { TokenScanner::containsNamedToken(text, u"x"); };
        })) << piece.toStdString();
        EXPECT_TRUE(growth::growsLinearly([&](int n) {
            return [text = piece.repeated(n)] { TokenScanner::plainTokenNames(text); };
        })) << piece.toStdString();
    }
}
