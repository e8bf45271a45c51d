#include "text/Regex.h"
#include "text/TextUtil.h"

#include <gtest/gtest.h>
#include <unicode/ubrk.h>

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

TEST(RegexTest, OffsetsAreUtf16Indexes)
{
    const Regex re(QStringLiteral("\\{\\{(\\w+)\\}\\}"));
    const QString text = QStringLiteral("\U0001F600 {{name}} and {{x}}");
    const auto matches = re.matches(text);
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].range(), (TextRange{3, 8}));
    EXPECT_EQ(matches[0].captured(text, 1), QStringLiteral("name"));
    EXPECT_EQ(matches[1].captured(text, 1), QStringLiteral("x"));
}

TEST(RegexTest, OptionalGroupsAndRegionsAndReplace)
{
    const Regex re(QStringLiteral("a(b)?"), Regex::CaseInsensitive);
    const QString text = QStringLiteral("A ab");
    const auto all = re.matches(text);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_FALSE(all[0].range(1).isValid());
    EXPECT_TRUE(all[0].captured(text, 1).isNull());
    EXPECT_EQ(re.matches(text, {1, 3}).size(), 1u);
    EXPECT_EQ(re.replace(text, QStringLiteral("[$0]")), QStringLiteral("[A] [ab]"));
    EXPECT_EQ(Regex(QStringLiteral("x")).replace(QStringLiteral("none"), QStringLiteral("y")),
              QStringLiteral("none"));
    EXPECT_FALSE(Regex(QStringLiteral("(")).isValid());
}

TEST(TextUtilTest, TrimSets)
{
    const QString s = QStringLiteral("\n\t x \u00a0\n");
    EXPECT_EQ(text::trimmed(s), QStringLiteral("x"));
    EXPECT_EQ(text::trimmedWhitespace(QStringLiteral("\t x \n")), QStringLiteral("x \n"));
    EXPECT_TRUE(text::isBlank(QStringLiteral(" \u2028\r\n")));
}

TEST(TextUtilTest, LineRanges)
{
    const QString s = QStringLiteral("ab\r\ncd\nef");
    struct Case {
        TextRange in;
        TextRange line;
    };
    const Case cases[] = {
        {{0, 0}, {0, 4}}, {{3, 0}, {0, 4}}, {{4, 0}, {4, 3}}, {{8, 0}, {7, 2}},
        {{1, 4}, {0, 7}}, {{0, 4}, {0, 4}}, {{9, 0}, {7, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text::lineRange(s, c.in), c.line) << c.in.location << "+" << c.in.length;
}

TEST(TextUtilTest, GraphemeClusters)
{
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const QString s = QStringLiteral("e\u0301") + family + QStringLiteral("x");
    EXPECT_EQ(text::characterCount(s), 3);
    EXPECT_EQ(text::leftCharacters(s, 2), QStringLiteral("e\u0301") + family);
}

// A character of several units stays whole beside letters of any script:
// before the letters, after them, and where a cut falls.
TEST(TextUtilTest, CharactersAreWholeWhateverScriptSurroundsThem)
{
    const struct {
        const char* name;
        QString letter;
    } scripts[] = {
        {"Latin", QStringLiteral("a")},           {"Thai", QStringLiteral("\u0E01")},
        {"Devanagari", QStringLiteral("\u0915")}, {"Khmer", QStringLiteral("\u1780")},
        {"Myanmar", QStringLiteral("\u1000")},    {"Lao", QStringLiteral("\u0E81")},
        {"CJK", QStringLiteral("\u4E00")},
    };
    const struct {
        const char* name;
        QString character;
    } atTheCut[] = {
        {"an emoji", QStringLiteral("\U0001F600")},
        {"a flag", QStringLiteral("\U0001F1E9\U0001F1EA")},
        {"an emoji ZWJ sequence", QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467")},
        {"CR LF", QStringLiteral("\r\n")},
        {"combining marks", QStringLiteral("e\u0301\u0323")},
    };
    for (const auto& [script, letter] : scripts) {
        for (const auto& [what, character] : atTheCut) {
            const QString letters = letter.repeated(119);
            const QString text = letters + character + QStringLiteral(" tail");
            EXPECT_EQ(text::characterCount(text), 125) << script << ", " << what;
            EXPECT_EQ(text::leftCharacters(text, 119), letters) << script << ", " << what;
            EXPECT_EQ(text::leftCharacters(text, 120), letters + character)
                << script << ", " << what;
            const QString leading = character.repeated(10) + letter;
            EXPECT_EQ(text::characterCount(leading), 11) << script << ", " << what << " leading";
            EXPECT_EQ(text::leftCharacters(leading, 1), character)
                << script << ", " << what << " leading";
        }
    }
}

namespace {

struct Piece {
    const char* name;
    QString piece;
};

// Texts whose characters are one unit, several units (surrogate pairs,
// joined sequences, regional indicator pairs, combining marks, Hangul jamo,
// CR LF), in scripts broken with a dictionary, alone and among emoji, and a
// character longer than any first window.
std::vector<Piece> mixedPieces()
{
    return {
        {"ASCII", QStringLiteral("plain words ")},
        {"Latin-1 with CR LF", QStringLiteral("caf\u00e9\r\nna\u00efve ")},
        {"Thai without spaces", QStringLiteral("\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35\u0e20\u0e32"
                                               "\u0e29\u0e32\u0e44\u0e17\u0e22\u0e02\u0e49\u0e2d"
                                               "\u0e04\u0e27\u0e32\u0e21\u0e19\u0e49\u0e33")},
        {"emoji sequences",
         QStringLiteral("\U0001F469\u200D\U0001F469\u200D\U0001F467\U0001F44D\U0001F3FD"
                        "\U0001F3F3\uFE0F\u200D\U0001F308x")},
        {"flags", QStringLiteral("\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7\U0001F1EE")},
        {"combining marks", QStringLiteral("n\u0303o\u0300\u0301\u0302a\u0308\u0323 ")},
        {"Hangul jamo", QStringLiteral("\u1100\u1161\u11A8\u1102\u1165 ")},
        {"CJK", QStringLiteral("\u4E00\u4E8C\u4E09\u56DB\U00020000")},
        {"Khmer with subscript consonants",
         QStringLiteral("\u1797\u17B6\u179F\u17B6\u1781\u17D2\u1798\u17C2\u179A")},
        {"Lao without spaces", QStringLiteral("\u0E9E\u0EB2\u0EAA\u0EB2\u0EA5\u0EB2\u0EA7")},
        {"Burmese", QStringLiteral("\u1019\u103C\u1014\u103A\u1019\u102C\u1005\u102C")},
        {"Thai among emoji, flags and CR LF",
         QStringLiteral("\u0E01\U0001F600\U0001F1E9\U0001F1EA\r\n\u0915\U0001F468\u200D"
                        "\U0001F469\u0E01\u0E49")},
        {"a character longer than the first window",
         QStringLiteral("e") + QString(3000, QChar(0x0301)) + QStringLiteral("x")},
    };
}

// The ends of the characters of `text` as ICU finds them over the whole of it.
std::vector<qsizetype> characterEnds(const QString& text)
{
    std::vector<qsizetype> ends;
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* whole =
        ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar*>(text.utf16()),
                  int32_t(text.size()), &status);
    EXPECT_TRUE(U_SUCCESS(status));
    if (U_FAILURE(status))
        return ends;
    for (int32_t end = ubrk_next(whole); end != UBRK_DONE; end = ubrk_next(whole))
        ends.push_back(end);
    ubrk_close(whole);
    return ends;
}

} // namespace

// The first characters of a long text come from its start alone, and are the
// ones a search over the whole text finds: for every count, in texts whose
// characters are one unit, several units (surrogate pairs, joined
// sequences, regional indicator pairs, combining marks, Hangul jamo, CR LF)
// and in scripts broken with a dictionary, alone and among emoji, whatever
// unit the search's first window ends on, and past a character longer than
// that window.
TEST(TextUtilTest, FirstCharactersOfALongTextReadOnlyItsStart)
{
    for (const auto& [name, piece] : mixedPieces()) {
        const QString text = piece.repeated(std::max<qsizetype>(2, 60'000 / piece.size()));
        const std::vector<qsizetype> ends = characterEnds(text);
        for (qsizetype count = 1; count <= 300; ++count) {
            const quint64 before = text::characterUnitsRead();
            const QString first = text::leftCharacters(text, count);
            const quint64 read = text::characterUnitsRead() - before;
            const qsizetype end =
                size_t(count) <= ends.size() ? ends[size_t(count) - 1] : text.size();
            ASSERT_EQ(first.size(), end) << name << ", " << count;
            EXPECT_LE(read, quint64(4 * (first.size() + 256))) << name << ", " << count;
        }
        EXPECT_EQ(text::leftCharacters(text, qsizetype(ends.size())), text) << name;
        EXPECT_EQ(text::leftCharacters(text, qsizetype(ends.size()) + 1), text) << name;
        EXPECT_EQ(text::leftCharacters(text, std::numeric_limits<qsizetype>::max()), text) << name;
        EXPECT_EQ(text::leftCharacters(text, 0), QString()) << name;
    }
}

// The character at a place in a long text, as a caret at that place meets
// it, is the one ICU finds over the whole text, and is found from the text
// around the place (that character and the one before it): at every place of the start of each text
// (a caret inside a character included), and at places deep into it, where reading the text before
// them would show.
TEST(TextUtilTest, TheCharacterAtAPlaceComesFromTheTextAroundIt)
{
    for (const auto& [name, piece] : mixedPieces()) {
        const QString text = piece.repeated(std::max<qsizetype>(2, 60'000 / piece.size()));
        const std::vector<qsizetype> ends = characterEnds(text);
        qsizetype start = 0;
        // Where the character before starts: whether the rules join a
        // character to the one before may take reading all of that one.
        qsizetype previous = 0;
        for (const qsizetype end : ends) {
            const qsizetype deep = text.size() / 2;
            for (qsizetype at = start; at < end; ++at) {
                if (at > 300 && (at < deep || at > deep + 300) && at < text.size() - 50)
                    continue;
                const quint64 before = text::characterUnitsRead();
                ASSERT_EQ(text::characterAt(text, at), (TextRange{start, end - start}))
                    << name << ", at " << at;
                // A run of regional indicators is read back to its start, where
                // their pairs are counted from.
                if (std::string_view(name) != "flags") {
                    EXPECT_LE(text::characterUnitsRead() - before,
                              quint64(8 * (end - previous) + 512))
                        << name << ", at " << at;
                }
            }
            previous = std::exchange(start, end);
        }
        EXPECT_EQ(text::characterAt(text, text.size()), (TextRange{text.size(), 0})) << name;
    }
    // A text that holds only half of a pair: the half is a character of its own.
    const QString halves =
        QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("x") + QChar(0xDE00);
    EXPECT_EQ(text::characterAt(halves, 1), (TextRange{1, 1}));
    EXPECT_EQ(text::characterAt(halves, 3), (TextRange{3, 1}));
}

// A message another sentence follows gets one full stop, never two.
TEST(TextUtilTest, EndedSentence)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"No space left on device", "No space left on device."},
        {"No space left on device.", "No space left on device."},
        {"No space left on device. \n", "No space left on device."},
        {"Put the library file itself in its place.", "Put the library file itself in its place."},
        {"couldn't save to \"/tmp/data.json\"", "couldn't save to \"/tmp/data.json\"."},
        {"It said \u201CNo.\u201D", "It said \u201CNo.\u201D"},
        {"(see the log.)", "(see the log.)"},
        {"Really?", "Really?"},
        {"Stopped\u2026", "Stopped\u2026"},
        {"", ""},
        {"  ", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text::endedSentence(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}
