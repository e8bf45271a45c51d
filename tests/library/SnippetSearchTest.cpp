#include "library/SnippetSearch.h"

#include "library/AppData.h"
#include "library/RecentSnippetsStore.h"
#include "library/SnippetSearchIndex.h"
#include "support/MemoryPreferences.h"
#include "text/TextUtil.h"

#include "support/LibraryFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace fixtures;

namespace {

FlatSnippet flat(const QString& content, const QString& listTitle = QStringLiteral("List"),
                 const QString& description = {})
{
    return FlatSnippet(snippet(content, description), QUuid::createUuid(), listTitle);
}

QList<FlatSnippet> rank(const QList<FlatSnippet>& snippets, const QString& query, qsizetype limit)
{
    return rankSnippets(LibrarySnapshot(snippets), query, limit);
}

QStringList contents(const QList<FlatSnippet>& snippets)
{
    QStringList out;
    for (const FlatSnippet& f : snippets)
        out.append(f.snippet.content.toString());
    return out;
}

} // namespace

TEST(SnippetSearchTest, ScoresNearTheThresholdAndTheirOrder)
{
    const QString x30 = QString(30, u'x'), x41 = QString(41, u'x');
    const QList<FlatSnippet> snippets = {
        flat("abxye tail"),                  // two errors in five: 1 - 0.4
        flat("_abxye tail"),                 // one place later: 0.41, no match at all
        flat(x41 + "abcde"),                 // exact but 41 away: only the substring test
        flat(x30 + "abcde"),                 // exact, 30 away: 1 - 0.3
        flat("zzz", "List", "  abcde\n"),    // the description, trimmed: 1.4
        flat("qqq", "ABCDE"),                // the list title, any case: 1
        flat(QString(100, u'y') + " abcde"), // beyond the first 80 characters: substring
        flat("Abcde at the start"),          // 1
        flat("abc"),                         // too short to hold it, and two errors: 0.4
        flat("```\nabcde\n```"),             // fence lines are not text
    };
    const auto scored = scoreSnippets(LibrarySnapshot(snippets), QStringLiteral("abcde"), 100);
    const std::vector<std::pair<qsizetype, double>> expected = {
        {4, 1.4}, {5, 1.0}, {7, 1.0}, {9, 1.0}, {3, 0.7}, {0, 0.6}, {8, 0.6}, {2, 0.5}, {6, 0.5},
    };
    ASSERT_EQ(scored.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(scored[i].index, expected[i].first) << "rank " << i;
        EXPECT_NEAR(scored[i].score, expected[i].second, 1e-9) << "rank " << i;
    }
    EXPECT_EQ(rank(snippets, QStringLiteral("abcde"), 3),
              (QList<FlatSnippet>{snippets[4], snippets[5], snippets[7]}));
}

TEST(SnippetSearchTest, DescriptionOutranksListTitleAndTiesKeepSnapshotOrder)
{
    const QList<FlatSnippet> snippets = {
        flat("first in a loose list", "Deploy"),
        flat("second in a loose list", "Deploy"),
        flat("x", "Notes", "Deploy"),
    };
    EXPECT_EQ(contents(rank(snippets, QStringLiteral("deploy"), 10)),
              (QStringList{"x", "first in a loose list", "second in a loose list"}));

    // A description far into its text scores below 1 (1.4 × 0.7) and yields
    // to a display text at its start, also as the only result.
    const QList<FlatSnippet> farOff = {flat("zzz", "List", QString(30, u'x') + "deploy"),
                                       flat("deploy now")};
    for (const qsizetype limit : {1, 2}) {
        EXPECT_EQ(contents(rank(farOff, QStringLiteral("deploy"), limit)),
                  (QStringList{"deploy now", "zzz"}.mid(0, limit)));
    }

    // Two substring-only hits keep their order, whatever their contents.
    const QString padding = QString(90, u'p');
    const QList<FlatSnippet> deep = {flat(padding + " needle b"), flat(padding + " NEEDLE a")};
    EXPECT_EQ(rank(deep, QStringLiteral("Needle"), 10), deep);
}

// Card texts are kept one byte a unit where they fold into Latin-1 and two
// otherwise: a word past the display text is found in either, by a query of
// either kind, also by an index that took the texts over from an earlier one.
TEST(SnippetSearchTest, WordsPastTheDisplayInEveryKindOfCardText)
{
    const QString padding = QString(90, u'p') + u' ';
    const QList<FlatSnippet> snippets = {
        flat(padding + "Caf\u00e9 CR\u00c8ME"), flat(padding + "die Stra\u00dfe"),
        flat(padding + "price in \u20ac, na\u00efve"), flat(padding + "\u65e5\u672c\u8a9e"),
        flat(padding + "plain words")};
    const struct {
        QString query;
        QList<qsizetype> found;
    } cases[] = {
        {"cr\u00e8me", {0}}, {"\u00e9", {0}}, {"STRA\u00dfE", {1}},  {"\u00df", {1}},
        {"na\u00efve", {2}}, {"\u20ac", {2}}, {"\u672c\u8a9e", {3}}, {"words", {4}},
        {"\u20acx", {}},     {"\u00e9x", {}},
    };
    const LibrarySnapshot fresh(snippets);
    fresh.searchIndex();
    const LibrarySnapshot lent(snippets, {}, &fresh);
    for (const LibrarySnapshot* snapshot : {&fresh, &lent}) {
        for (const auto& c : cases) {
            QList<qsizetype> found;
            for (const SnippetHit& hit : scoreSnippets(*snapshot, c.query, 10))
                found.append(hit.index);
            EXPECT_EQ(found, c.found)
                << c.query.toStdString() << (snapshot == &lent ? " (texts lent)" : "");
        }
    }
}

TEST(SnippetSearchTest, EmptyTextsAndLetterCaseAndLongQueries)
{
    const QList<FlatSnippet> snippets = {
        flat(""),
        flat("MixedCase Words Here"),
        flat(":::description\nabout\n:::"), // nothing on the card
        flat("the quick brown fox jumps over the lazy dog and keeps running far away"),
    };
    EXPECT_EQ(rank(snippets, QStringLiteral("Empty snippet"), 10),
              (QList<FlatSnippet>{snippets[0], snippets[2]}));
    EXPECT_EQ(rank(snippets, QStringLiteral("mixedcase words here"), 10),
              QList<FlatSnippet>{snippets[1]});
    EXPECT_EQ(rank(snippets, QStringLiteral("the quick brown fox jumps over the lazy"), 10),
              QList<FlatSnippet>{snippets[3]});
}

TEST(SnippetSearchTest, BlankQueryGivesRecentSnippetsAndLimitsHold)
{
    MemoryPreferences preferences;
    RecentSnippetsStore recents(preferences);
    QList<FlatSnippet> snippets;
    for (int i = 0; i < 12; ++i)
        snippets.append(flat(QStringLiteral("match %1").arg(i)));
    recents.record(snippets[3].id);
    recents.record(QUuid::createUuid()); // no longer in the library
    recents.record(snippets[7].id);
    recents.record(snippets[1].id);

    EXPECT_EQ(searchSnippets(LibrarySnapshot(snippets), QStringLiteral("  \n\t"), 2, recents),
              (QList<FlatSnippet>{snippets[1], snippets[7]}));
    EXPECT_EQ(searchSnippets(LibrarySnapshot(snippets), QString(), 10, recents),
              (QList<FlatSnippet>{snippets[1], snippets[7], snippets[3]}));
    EXPECT_TRUE(searchSnippets(LibrarySnapshot(snippets), QString(), 0, recents).isEmpty());

    // Twelve matches, limit five: the five best, here the first five in order.
    EXPECT_EQ(searchSnippets(LibrarySnapshot(snippets), QStringLiteral(" match "), 5, recents),
              snippets.mid(0, 5));
    EXPECT_TRUE(
        searchSnippets(LibrarySnapshot(snippets), QStringLiteral("match"), 0, recents).isEmpty());
}

TEST(SnippetSearchTest, LongQueriesRankByHowManyOfTheirWordsASnippetHolds)
{
    const QString query = QStringLiteral("summarize the meeting notes for the customer");
    ASSERT_GT(query.size(), 32);
    const QList<FlatSnippet> snippets = {
        flat("zzzz qqqq"),
        flat("Customer and the"),
        flat("Meeting notes for the team"),
        flat("the customer"),
        flat("Summarize the meeting notes for the customer."),
    };
    // Equal counts: the better mean score first ("the" at the start beats "customer" there).
    EXPECT_EQ(contents(rank(snippets, query, 10)),
              (QStringList{"Summarize the meeting notes for the customer.",
                           "Meeting notes for the team", "the customer", "Customer and the"}));
    EXPECT_EQ(scoreSnippets(LibrarySnapshot(snippets), query, 10).front().words,
              6); // "the" counts once

    // Words are cut at punctuation; only the words of the query count, in any order.
    EXPECT_EQ(
        contents(rank(snippets, QStringLiteral("CUSTOMER/notes, meeting... (summarize)!"), 1)),
        QStringList{"Summarize the meeting notes for the customer."});
    // A long query without words is matched whole.
    EXPECT_TRUE(rank(snippets, QString(40, u'-'), 10).isEmpty());
}

namespace {

// The ranking as written down: every field of every snippet matched with the
// matcher's own threshold, the substring test on the unfolded card text,
// then a stable sort. No index, no pruning, no split.
std::vector<SnippetHit> plainRanking(const QList<FlatSnippet>& snippets, const QString& query,
                                     qsizetype limit)
{
    const BitapMatcher& matcher = snippetMatcher();
    const auto pattern = matcher.makePattern(query);
    std::vector<SnippetHit> kept;
    for (qsizetype i = 0; i < snippets.size(); ++i) {
        const FlatSnippet& f = snippets[i];
        double best = 0;
        bool matched = false;
        auto consider = [&](const std::optional<double>& s, double weight) {
            if (s) {
                matched = true;
                best = std::max(best, (1 - *s) * weight);
            }
        };
        consider(matcher.match(*pattern, text::trimmed(f.snippet.description)), 1.4);
        consider(matcher.match(*pattern, f.promptTitle), 1);
        consider(matcher.match(*pattern, text::leftCharacters(f.collapsedText(), 80)), 1);
        if (best < 0.5 && f.fenceFreeCardText().contains(query, Qt::CaseInsensitive)) {
            best = 0.5;
            matched = true;
        }
        if (matched)
            kept.push_back({i, 0, best});
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const SnippetHit& a, const SnippetHit& b) { return a.score > b.score; });
    if (kept.size() > size_t(limit))
        kept.resize(size_t(limit));
    return kept;
}

// A query of words as written down: each word looked for exactly in every
// field and in the whole card text, no filter, no pruning, no split. `words`
// are the query's distinct words, longest first as the search takes them.
std::vector<SnippetHit> plainWordRanking(const QList<FlatSnippet>& snippets,
                                         const QStringList& words, qsizetype limit)
{
    std::vector<SnippetHit> kept;
    for (qsizetype i = 0; i < snippets.size(); ++i) {
        const FlatSnippet& f = snippets[i];
        int held = 0;
        double sum = 0;
        for (const QString& word : words) {
            const QString folded = BitapMatcher::foldedText(word, false);
            bool found = false;
            double score = 0;
            auto exactly = [&](const QString& text, double weight) {
                const qsizetype at = BitapMatcher::foldedText(text, false).indexOf(folded);
                if (at < 0)
                    return;
                found = true;
                if (at / 100.0 <= 0.4 + 1e-9)
                    score = std::max(score, (1 - at / 100.0) * weight);
            };
            exactly(f.promptTitle, 1);
            exactly(text::trimmed(f.snippet.description), 1.4);
            exactly(text::leftCharacters(f.collapsedText(), 80), 1);
            if (score < 0.5 && f.fenceFreeCardText().toCaseFolded().contains(word.toCaseFolded())) {
                found = true;
                score = 0.5;
            }
            held += found ? 1 : 0;
            sum += found ? score : 0;
        }
        if (held > 0)
            kept.push_back({i, held, sum / double(words.size())});
    }
    std::stable_sort(kept.begin(), kept.end(), [](const SnippetHit& a, const SnippetHit& b) {
        return a.words != b.words ? a.words > b.words : a.score > b.score;
    });
    if (kept.size() > size_t(limit))
        kept.resize(size_t(limit));
    return kept;
}

// Numbers below a bound from a fixed seed, the same on every machine.
struct FixedRandom {
    std::uint32_t seed;
    int operator()(int bound)
    {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 16) % std::uint32_t(bound));
    }
    // `length` units picked from `alphabet`.
    QString text(const QString& alphabet, int length)
    {
        QString s;
        for (int i = 0; i < length; ++i)
            s.append(alphabet[(*this)(int(alphabet.size()))]);
        return s;
    }
};

// Lists of look-alike words, so that many snippets tie and many fields just
// miss the threshold.
QList<FlatSnippet> lookAlikeLibrary()
{
    const QStringList words{"deploy",  "deplay", "employ",   "delay",  "reply",      "relay",
                            "backup",  "backed", "postgres", "post",   "kubernetes", "cube",
                            "invoice", "voice",  "customer", "custom", "x",          "follow",
                            "up",      "fellow", "the",      "a",      "notes",      "meeting"};
    FixedRandom next{7u};
    auto sentence = [&](int count) {
        QStringList out;
        for (int i = 0; i < count; ++i)
            out.append(words[next(int(words.size()))]);
        return out.join(u' ');
    };
    QList<FlatSnippet> out;
    for (int l = 0; l < 60; ++l) {
        const QUuid listID = QUuid::createUuid();
        const QString title = sentence(1 + next(2));
        for (int s = 0; s < 25; ++s) {
            QString content = sentence(2 + next(12));
            if (next(3) == 0)
                content = QString(70 + next(30), u' ') + content; // words past the display text
            if (next(4) == 0)
                content += QStringLiteral("\n```\n") + sentence(3) + QStringLiteral("\n```");
            const QString description = next(3) == 0 ? sentence(1 + next(3)) : QString();
            out.append(FlatSnippet(snippet(content, description), listID, title));
        }
    }
    return out;
}

bool sameHits(const std::vector<SnippetHit>& a, const std::vector<SnippetHit>& b)
{
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(), [](const SnippetHit& x, const SnippetHit& y) {
            return x.index == y.index && x.words == y.words && std::abs(x.score - y.score) < 1e-12;
        });
}

} // namespace

TEST(SnippetSearchTest, SameRankingWhetherTheScanIsSplitOrNot)
{
    const QList<FlatSnippet> snippets = lookAlikeLibrary();
    const LibrarySnapshot snapshot(snippets);
    const qsizetype all = snippets.size();
    const QStringList shortQueries{"x",
                                   "deploy",
                                   "dploy",
                                   "follow up",
                                   "kubernets",
                                   "postgres backup",
                                   "customer invoice reply",
                                   "Backup",
                                   "e"};
    struct LongQuery {
        QString query;
        QStringList words; // distinct, longest first
    };
    const LongQuery longQueries[] = {
        {"please deploy the postgres backup for the customer",
         {"postgres", "customer", "please", "deploy", "backup", "the", "for"}},
        {"summarize the meeting notes for the customer and follow up",
         {"summarize", "customer", "meeting", "follow", "notes", "the", "for", "and", "up"}},
    };
    for (const qsizetype limit : {qsizetype(1), qsizetype(5), qsizetype(10), qsizetype(50), all}) {
        for (const QString& query : shortQueries) {
            const auto expected = plainRanking(snippets, query, limit);
            for (const qsizetype chunk : {qsizetype(7), qsizetype(100), all}) {
                EXPECT_TRUE(sameHits(scoreSnippets(snapshot, query, limit, chunk), expected))
                    << query.toStdString() << ", limit " << limit << ", chunks of " << chunk;
            }
        }
        for (const LongQuery& q : longQueries) {
            const auto expected = plainWordRanking(snippets, q.words, limit);
            EXPECT_FALSE(expected.empty());
            for (const qsizetype chunk : {qsizetype(7), qsizetype(100), all}) {
                EXPECT_TRUE(sameHits(scoreSnippets(snapshot, q.query, limit, chunk), expected))
                    << q.query.toStdString() << ", limit " << limit << ", chunks of " << chunk;
            }
        }
    }
}

// Snippets that can't hold as many of the words as the best found so far are
// passed over unread: random queries of words, some of them in no snippet,
// rank as written down however the scan is split.
TEST(SnippetSearchTest, LongQueriesOfRandomWordsRankAsWrittenDown)
{
    const QList<FlatSnippet> snippets = lookAlikeLibrary();
    const LibrarySnapshot snapshot(snippets);
    const QStringList words{"deploy",  "delay", "reply",  "backup",   "postgres", "kubernetes",
                            "invoice", "voice", "custom", "customer", "follow",   "up",
                            "the",     "a",     "notes",  "meeting",  "absent",   "nowhere",
                            "Employ",  "RELAY", "post",   "fellow",   "x",        "cube"};
    FixedRandom next{35u};
    for (int q = 0; q < 40; ++q) {
        QStringList picked;
        while (picked.join(u' ').size() <= 32)
            picked.append(words[next(int(words.size()))]);
        const QString query = picked.join(u' ');
        QStringList distinct;
        for (const QString& word : picked) {
            if (!distinct.contains(word, Qt::CaseInsensitive))
                distinct.append(word);
        }
        std::stable_sort(distinct.begin(), distinct.end(),
                         [](const QString& a, const QString& b) { return a.size() > b.size(); });
        for (const qsizetype limit : {qsizetype(1), qsizetype(10), qsizetype(40)}) {
            const auto expected = plainWordRanking(snippets, distinct, limit);
            for (const qsizetype chunk : {qsizetype(7), qsizetype(300), snippets.size()}) {
                EXPECT_TRUE(sameHits(scoreSnippets(snapshot, query, limit, chunk), expected))
                    << query.toStdString() << ", limit " << limit << ", chunks of " << chunk;
            }
        }
    }
}

// Each snippet holds fewer of the words, or holds them further on, than the
// one before it: those found first must not shut out the rest while fewer
// than the limit are found, nor the last that still fits in.
TEST(SnippetSearchTest, ALongQueryKeepsEveryHitThatFitsUnderTheLimit)
{
    const QString query = QStringLiteral("please review the pull request before release");
    const QStringList words{"request", "release", "please", "review", "before", "pull", "the"};
    QList<FlatSnippet> snippets;
    const QUuid listID = QUuid::createUuid();
    for (qsizetype k = 0; k < 14; ++k) {
        const QString held = QStringList(words.mid(0, 7 - k / 2)).join(u' ');
        const QString description = QString(k % 2 * 5 + 1, u'z') + u' ' + held;
        snippets.append(FlatSnippet(snippet(QStringLiteral("x"), description), listID, "notes"));
    }
    const LibrarySnapshot snapshot(snippets);
    for (const qsizetype limit : {qsizetype(4), qsizetype(13), qsizetype(14), qsizetype(20)}) {
        const auto expected = plainWordRanking(snippets, words, limit);
        ASSERT_EQ(qsizetype(expected.size()), std::min<qsizetype>(limit, 14));
        for (const qsizetype chunk : {qsizetype(1), qsizetype(5), snippets.size()}) {
            EXPECT_TRUE(sameHits(scoreSnippets(snapshot, query, limit, chunk), expected))
                << "limit " << limit << ", chunks of " << chunk;
        }
    }
}

// An index made after a change takes over the parts the change left alone and
// derives the rest, taking texts over from wherever they moved: it searches
// exactly as an index made from nothing.
TEST(SnippetSearchTest, AnIndexAfterAChangeSharesUntouchedPartsAndSearchesLikeAFreshOne)
{
    const QList<FlatSnippet> before = lookAlikeLibrary();
    const qsizetype parts =
        (before.size() + SnippetSearchIndex::partSize - 1) / SnippetSearchIndex::partSize;
    // Its list (of 25) lies within the third part too.
    const qsizetype inThirdPart = 2 * SnippetSearchIndex::partSize + 30;
    const struct {
        const char* change;
        std::function<void(QList<FlatSnippet>&)> apply;
        qsizetype sharedParts;
    } cases[] = {
        {"a text edited",
         [&](QList<FlatSnippet>& s) {
             s[inThirdPart].snippet.content = QStringLiteral("postgres deploy notes");
         },
         parts - 1},
        {"a description edited",
         [&](QList<FlatSnippet>& s) { s[inThirdPart].snippet.description = "customer backup"; },
         parts - 1},
        {"a list renamed",
         [&](QList<FlatSnippet>& s) {
             for (FlatSnippet& f : s) {
                 if (f.promptID == s[inThirdPart].promptID)
                     f.promptTitle = "invoice reply";
             }
         },
         parts - 1},
        {"a snippet moved to the next list",
         [&](QList<FlatSnippet>& s) {
             s[inThirdPart].promptID = s[inThirdPart + 25].promptID;
             s[inThirdPart].promptTitle = s[inThirdPart + 25].promptTitle;
         },
         parts - 1},
        {"a snippet inserted at the start", [](QList<FlatSnippet>& s) { s.prepend(flat("x up")); },
         0},
        {"the first half removed", [](QList<FlatSnippet>& s) { s.remove(0, s.size() / 2); }, 0},
        {"the order reversed", [](QList<FlatSnippet>& s) { std::reverse(s.begin(), s.end()); }, 0},
    };
    const QStringList queries{"x",
                              "deploy",
                              "postgres backup",
                              "invoice reply",
                              "customer",
                              "please deploy the postgres backup for the customer notes"};
    const LibrarySnapshot earlier(before);
    const auto earlierIndex = earlier.searchIndex();
    for (const auto& c : cases) {
        QList<FlatSnippet> after = before;
        c.apply(after);
        const LibrarySnapshot lent(after, {}, &earlier);
        const LibrarySnapshot fresh(after);
        EXPECT_EQ(lent.searchIndex()->sharedParts(*earlierIndex), c.sharedParts) << c.change;
        for (const QString& query : queries) {
            EXPECT_TRUE(sameHits(scoreSnippets(lent, query, 20), scoreSnippets(fresh, query, 20)))
                << c.change << ": " << query.toStdString();
        }
    }
}

// The index takes what to make again from the change it is told of: after
// an edit in one list, the parts that hold that list and no other, even when
// no text is still the very one the earlier index was made from (six lists
// of 100 snippets, each text written anew).
TEST(SnippetSearchTest, AnIndexToldOfAnEditRemakesOnlyThePartsThatHoldTheList)
{
    QList<QUuid> lists(6), snippets(600);
    for (QUuid& id : lists)
        id = QUuid::createUuid();
    for (QUuid& id : snippets)
        id = QUuid::createUuid();
    const auto library = [&](qsizetype edited) {
        AppData d;
        for (int l = 0; l < 6; ++l) {
            Prompt p{lists[l], QStringLiteral("list %1").arg(l), {}, {}};
            for (int i = 0; i < 100; ++i) {
                const qsizetype k = l * 100 + i;
                p.snippets.append(snippetWithID(
                    snippets[k], k == edited ? QStringLiteral("deploy edited")
                                             : QStringLiteral("deploy note %1").arg(k)));
            }
            d.loosePrompts.append(p);
        }
        return d;
    };
    ASSERT_EQ(SnippetSearchIndex::partSize, 256);
    const struct {
        const char* where;
        qsizetype edited;
        qsizetype sharedParts; // of three
    } cases[] = {
        {"a list within one part", 350, 2},
        {"a list across two parts", 210, 1},
    };
    const LibrarySnapshot earlier{FlatSnippetList(library(-1))};
    const auto earlierIndex = earlier.searchIndex();
    for (const auto& c : cases) {
        const FlatSnippetList after(library(c.edited));
        const LibrarySnapshot told(
            after, {}, &earlier,
            LibraryChange::snippetEdited(snippets[c.edited], lists[c.edited / 100]));
        const LibrarySnapshot fresh(after);
        EXPECT_EQ(told.searchIndex()->sharedParts(*earlierIndex), c.sharedParts) << c.where;
        for (const QString& query : {QStringLiteral("edited"), QStringLiteral("note 399")}) {
            EXPECT_TRUE(sameHits(scoreSnippets(told, query, 20), scoreSnippets(fresh, query, 20)))
                << c.where << ": " << query.toStdString();
        }
    }
}

// The index rules a snippet out for a needle only when none of its texts
// holds it: random texts over a few letters (so that runs share buckets),
// some long and some beyond Latin-1. An index made after a change rules
// out exactly what one made from nothing does, whatever it took over.
TEST(SnippetSearchTest, TheIndexRulesOutOnlySnippetsThatCantHoldANeedle)
{
    FixedRandom next{2024u};
    auto randomText = [&](int length) {
        return next.text(QStringLiteral("abcdAB \n\u00e9\u0416"), length);
    };
    QList<FlatSnippet> snippets;
    for (int i = 0; i < 700; ++i) {
        snippets.append(flat(randomText(next(i % 40 == 0 ? 4000 : 150)), randomText(next(6)),
                             randomText(next(i % 3 == 0 ? 30 : 1))));
    }
    std::vector<SnippetSearchIndex::Needle> needles;
    for (int n = 0; n < 200; ++n)
        needles.push_back(SnippetSearchIndex::Needle::of(randomText(1 + next(5)).toCaseFolded()));

    using Texts = SnippetSearchIndex::Texts;
    const LibrarySnapshot fresh(snippets);
    const auto index = fresh.searchIndex();
    for (qsizetype i = 0; i < snippets.size(); ++i) {
        const QString card =
            FlatSnippet::searchTexts(snippets[i].snippet.content.toString()).cardText;
        for (const auto& needle : needles) {
            const bool inDescription = index->description(i).contains(needle.text);
            const bool inDisplay = index->display(i).contains(needle.text);
            const bool inCard = card.toCaseFolded().contains(needle.text);
            const std::string label = std::to_string(i) + ": " + needle.text.toStdString();
            EXPECT_TRUE(!(inDescription || inDisplay || inCard) ||
                        index->mayContain(i, needle).has(i))
                << label;
            EXPECT_TRUE(!inDescription || index->mayContain(i, needle, Texts::description).has(i))
                << label;
            EXPECT_TRUE(!inDisplay || index->mayContain(i, needle, Texts::display).has(i)) << label;
        }
    }

    const struct {
        const char* change;
        std::function<void(QList<FlatSnippet>&)> apply;
    } changes[] = {
        {"a text edited",
         [](QList<FlatSnippet>& s) { s[300].snippet.content = QStringLiteral("dd\u0416"); }},
        {"a description edited", [](QList<FlatSnippet>& s) { s[301].snippet.description = "ba"; }},
        {"two snippets swapped", [](QList<FlatSnippet>& s) { std::swap(s[10], s[20]); }},
        {"the last snippet removed", [](QList<FlatSnippet>& s) { s.removeLast(); }},
        {"a snippet inserted at the start", [](QList<FlatSnippet>& s) { s.prepend(flat("cab")); }},
    };
    for (const auto& c : changes) {
        QList<FlatSnippet> after = snippets;
        c.apply(after);
        const auto lent = LibrarySnapshot(after, {}, &fresh).searchIndex();
        const auto made = LibrarySnapshot(after).searchIndex();
        for (qsizetype i = 0; i < after.size(); i += SnippetSearchIndex::partSize) {
            for (const auto& needle : needles) {
                for (const Texts texts : {Texts::all, Texts::description, Texts::display}) {
                    EXPECT_EQ(lent->mayContain(i, needle, texts).words,
                              made->mayContain(i, needle, texts).words)
                        << c.change << ", part of " << i << ": " << needle.text.toStdString()
                        << " in texts " << int(texts);
                }
            }
        }
    }
}

// A part of a few snippets, one of them hundreds of thousands of characters
// long, has its rows sized for far shorter ones: they still rule out nothing
// the huge snippet holds.
TEST(SnippetSearchTest, AHugeSnippetsPartRulesOutNothingItHolds)
{
    FixedRandom next{77u};
    const QString alphabet = QStringLiteral("abcdefgh \n\u00e9\u0416");
    const QString huge = next.text(alphabet, 300000);
    const QList<FlatSnippet> snippets{flat(huge), flat(QStringLiteral("short one"))};
    const LibrarySnapshot snapshot(snippets);
    const auto index = snapshot.searchIndex();
    const QString card = FlatSnippet::searchTexts(huge).cardText.toCaseFolded();
    for (int n = 0; n < 300; ++n) {
        const qsizetype at = next(int(card.size()) - 8);
        const auto needle = SnippetSearchIndex::Needle::of(card.mid(at, 1 + next(7)));
        EXPECT_TRUE(index->mayContain(0, needle).has(0)) << needle.text.toStdString();
    }
}

// Most card texts are read from the snippets' contents and folded as they
// are read: every one must answer as the folded copy of its card text does,
// in a fresh index and in one that took the texts over from an earlier one.
TEST(SnippetSearchTest, CardTextsReadInPlaceAnswerAsTheirFoldedCopies)
{
    QList<FlatSnippet> snippets;
    for (const QString& content :
         {QString(), QStringLiteral("Stra\u00dfe \u00c0 la CAF\u00c9"),
          QStringLiteral("5 \u00b5m = 5 \u00b5M"), QStringLiteral("\u00ff \u00d7 \u00f7 \u00de"),
          QStringLiteral("Intro\n```\nCODE \u00c9t\u00e9\n```\nOutro"),
          QStringLiteral("A :::static\u00c0::: text\r\nLine"), QStringLiteral("\u0416\u00c9 wide")})
        snippets.append(flat(content));
    FixedRandom next{314u};
    const QString alphabet =
        QStringLiteral("aAzZ \u00c0\u00e0\u00de\u00fe\u00d7\u00f7\u00df\u00ff\u00b5`\n");
    for (int i = 0; i < 600; ++i) {
        const QString text = next.text(alphabet, next(i % 50 == 0 ? 3000 : 120));
        snippets.append(flat(i % 7 == 0 ? "```\n" + text + "\n```" : text));
    }
    std::vector<SnippetSearchIndex::Needle> needles;
    for (const QString& text :
         {QStringLiteral("\u03bc"), QStringLiteral("\u00df"), QStringLiteral("\u00d7"),
          QStringLiteral("\u00ff"), QStringLiteral("caf\u00e9"), QStringLiteral("```"),
          QStringLiteral("code"), QStringLiteral("\u00e0 "), QString()})
        needles.push_back(SnippetSearchIndex::Needle::of(text));
    for (int n = 0; n < 150; ++n)
        needles.push_back(
            SnippetSearchIndex::Needle::of(next.text(alphabet, 1 + next(4)).toCaseFolded()));

    const LibrarySnapshot fresh(snippets);
    QList<FlatSnippet> edited = snippets;
    edited.prepend(flat(QStringLiteral("NEW")));
    const LibrarySnapshot lent(edited, {}, &fresh);
    for (const auto& [snapshot, list] : {std::pair{&fresh, &snippets}, std::pair{&lent, &edited}}) {
        const auto index = snapshot->searchIndex();
        for (qsizetype i = 0; i < list->size(); ++i) {
            const QString card = FlatSnippet::searchTexts((*list)[i].snippet.content.toString())
                                     .cardText.toCaseFolded();
            for (const auto& needle : needles) {
                ASSERT_EQ(index->cardTextContains(i, needle), card.contains(needle.text))
                    << i << ": " << needle.text.toStdString() << " in " << card.toStdString();
            }
        }
    }
}

// A fuzzy pattern's sketch rules out a description or display text only when
// no stretch of it is within the errors allowed: the fewest edits that turn
// the pattern into some stretch of the text (Sellers' dynamic programme),
// against patterns cut from the texts themselves and edited a little.
TEST(SnippetSearchTest, TheIndexRulesOutOnlyTextsThatCantMatchAPattern)
{
    FixedRandom next{99u};
    const QString alphabet = QStringLiteral("abcdeAB \n\u00e9\u0416\u0436");
    auto randomText = [&](int length) { return next.text(alphabet, length); };
    QList<FlatSnippet> snippets;
    for (int i = 0; i < 600; ++i)
        snippets.append(flat(randomText(next(120)), QStringLiteral("List"),
                             randomText(i % 3 == 0 ? 0 : next(40))));
    const auto index = LibrarySnapshot(snippets).searchIndex();
    using Texts = SnippetSearchIndex::Texts;
    auto textOf = [&](qsizetype i, Texts texts) {
        return (texts == Texts::description ? index->description(i) : index->display(i)).toString();
    };

    auto fewestEdits = [](const QString& pattern, const QString& text) {
        const int m = int(pattern.size());
        std::vector<int> column(size_t(m) + 1);
        for (int k = 0; k <= m; ++k)
            column[size_t(k)] = k;
        int fewest = m;
        for (const QChar c : text) {
            int diagonal = column[0];
            for (int k = 1; k <= m; ++k) {
                const int above = column[size_t(k)];
                column[size_t(k)] = std::min({above + 1, column[size_t(k) - 1] + 1,
                                              diagonal + (pattern[k - 1] == c ? 0 : 1)});
                diagonal = above;
            }
            fewest = std::min(fewest, column[size_t(m)]);
        }
        return fewest;
    };

    for (int p = 0; p < 60; ++p) {
        const Texts from = p % 2 == 0 ? Texts::description : Texts::display;
        QString pattern = textOf(next(int(snippets.size())), from);
        const qsizetype start = pattern.isEmpty() ? 0 : next(int(pattern.size()));
        pattern = pattern.mid(start, 1 + next(32));
        for (int edits = next(4); edits > 0; --edits) {
            const qsizetype at = next(int(pattern.size()) + 1);
            switch (next(3)) {
            case 0:
                pattern.insert(at, alphabet[next(int(alphabet.size()))]);
                break;
            case 1:
                pattern.remove(at, 1);
                break;
            default:
                pattern.replace(at, 1, alphabet[next(int(alphabet.size()))]);
            }
        }
        pattern = BitapMatcher::foldedText(pattern.left(32), false);
        if (pattern.isEmpty())
            continue;
        const auto sketch = SnippetSearchIndex::Sketch::of(pattern);
        for (qsizetype i = 0; i < snippets.size(); ++i) {
            for (const Texts texts : {Texts::description, Texts::display}) {
                const int fewest = fewestEdits(pattern, textOf(i, texts));
                for (int errors = fewest; errors < pattern.size(); ++errors) {
                    EXPECT_TRUE(index->mayMatch(i, sketch, errors, texts).has(i))
                        << i << ": " << pattern.toStdString() << " with " << errors << " errors in "
                        << textOf(i, texts).toStdString();
                }
            }
        }
    }
}

TEST(RecentSnippetsStoreTest, ResolvesIdentifiersToSnapshotSnippets)
{
    MemoryPreferences preferences;
    RecentSnippetsStore recents(preferences);
    QList<FlatSnippet> snippets;
    for (int i = 0; i < 10; ++i)
        snippets.append(flat(QString::number(i)));
    // Recorded oldest first: the newest is snippet 0. Snippets 1 and 3 are deleted.
    QList<FlatSnippet> library = snippets;
    library.removeAt(3);
    library.removeAt(1);
    for (int i = 9; i >= 0; --i)
        recents.record(snippets[i].id);

    MemoryPreferences nothingStored;
    EXPECT_TRUE(RecentSnippetsStore(nothingStored).recentSnippets(library, 5).isEmpty());
    EXPECT_EQ(contents(recents.recentSnippets(library, 5)), (QStringList{"0", "2", "4", "5", "6"}));
    EXPECT_TRUE(recents.recentSnippets(library, 0).isEmpty());

    // A duplicated identifier resolves to its first holder.
    QList<FlatSnippet> duplicated = {flat("first"), flat("second")};
    duplicated[1].id = duplicated[0].id;
    recents.record(duplicated[0].id);
    EXPECT_EQ(contents(recents.recentSnippets(duplicated, 5)), QStringList{"first"});
}
