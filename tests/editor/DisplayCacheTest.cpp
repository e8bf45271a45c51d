/*
 * Exercises the rendered card previews that are kept both in memory and as files, from their
 * encoding to their pruning. A test stores a rendering directly or schedules one on the shared
 * highlighter, waits until that is idle, and then looks at the files themselves. Clearing the
 * memory cache in between forces the next lookup to go to disk. File names are built from the card
 * text, colour scheme and rounded size, so a test can work out the path it expects. Inodes show
 * whether a file was replaced, and file times set by hand decide which files a prune drops first.
 */
#include "ColorTestSupport.h"

#include "editor/DisplayCache.h"
#include "editor/PreviewCache.h"
#include "editor/SharedHighlighter.h"
#include "editor/SnippetHighlightedPreviewView.h"
#include "editor/StyledTextFile.h"
#include "editor/SyntaxPaletteStore.h"
#include "support/BlockedHighlighter.h"
#include "support/FixedAppearance.h"
#include "support/MemoryClipboard.h"
#include "support/MemoryPreferences.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <stop_token>

#include <fcntl.h>
#include <sys/stat.h>

using namespace DisplayCache;

namespace {

// Gives each test its own temporary folder, highlighter and palettes, so that no cached file or
// rendering passes from one test to another.
class DisplayCacheTest : public ::testing::Test {
protected:
    // The folder isn't there when a test starts. Tests that put files in it by hand create it
    // first, and one puts a link in its place.
    QString directory() const { return dir.path() + QStringLiteral("/DisplayCache"); }
    PreviewCache& memory() { return highlighter.previewCache(); }
    // The default argument is evaluated where the call is written, so waitFor is given the place
    // in the test and not this helper's.
    void waitUntilIdle(std::source_location where = std::source_location::current())
    {
        testenv::waitFor([&] { return highlighter.isIdle(); }, where);
    }
    // Leaves an empty file at the path. A failed ASSERT here returns from this helper only; the
    // test itself goes on.
    static void touch(const QString& path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // Declared before the highlighter because directory() reads it while the highlighter is being
    // built. Members are destroyed in reverse order, so the highlighter is gone before the folder
    // is removed.
    QTemporaryDir dir;
    // Its cache is this test's own folder.
    SharedHighlighter highlighter{directory()};
    MemoryPreferences preferences;
    FixedAppearance appearance;
    SyntaxPaletteStore palettes{preferences, appearance};
};

// Two runs, eight characters of prose and three of code. The code run comes last and has both a
// foreground and a background, which the damage test counts on to find a colour by its distance
// from the end.
StyledText sample()
{
    TextStyle code;
    code.font = {true, 14, true, false};
    code.foreground = DisplayColor::hex(0xC678DD);
    code.background = DisplayColor::srgb(0.5, 0.5, 0.5, 0.12);
    TextStyle prose;
    prose.font.pointSize = 15;
    prose.foreground = DisplayColor::srgb(0.9, 0.9, 0.9);
    prose.underline = true;
    StyledText text(QStringLiteral("Intro ✓\n"), prose);
    text.append(QStringLiteral("def"), code);
    return text;
}

// With this budget no amount of files is too much, so a prune deletes for staleness alone.
constexpr qint64 noBudget = std::numeric_limits<qint64>::max();

// Puts one snippet for each text into a single prompt. An empty text still makes a snippet, which
// is how tests get a library without any text.
QList<Prompt> looseList(const QStringList& contents)
{
    Prompt prompt;
    for (const QString& content : contents) {
        Snippet snippet;
        snippet.content = content;
        prompt.snippets.append(snippet);
    }
    return {prompt};
}

} // namespace

// Decoding is all or nothing: data that is damaged in one place yields no text, not the part that
// could still be read.
TEST(StyledTextFileTest, RoundTripsAndRejectsDamage)
{
    const StyledText text = sample();
    const QByteArray data = StyledTextFile::encode(text);
    ASSERT_EQ(StyledTextFile::decode(data), text);

    QByteArray badMagic = data;
    badMagic[0] = 'X';
    QByteArray badColor = data;
    // Counts back two colours of four 8-byte numbers, 64 bytes in all. A field added after the
    // colours, or a last run without a background, would make this point elsewhere.
    const qsizetype colorAt = data.size() - 4 * 8 - 4 * 8; // foreground red of the last run
    const double huge = 1e9;
    QByteArray hugeBytes(reinterpret_cast<const char*>(&huge), 8);
    std::reverse(hugeBytes.begin(), hugeBytes.end()); // QDataStream writes big-endian
    badColor.replace(colorAt, 8, hugeBytes);
    // Nothing at all, one byte too few, one too many, a wrong first byte, a colour far out of
    // range, and four bytes with nothing after them. The failure message prints the length to tell
    // them apart.
    const QByteArray cases[] = {
        QByteArray(), data.left(data.size() - 1), data + "x", badMagic,
        badColor,     QByteArray("QYDC"),
    };
    for (const QByteArray& bytes : cases)
        EXPECT_FALSE(StyledTextFile::decode(bytes)) << bytes.size();
}

TEST_F(DisplayCacheTest, FileNamesAndStems)
{
    // The stem is the SHA-256 of the text in hex, here the well-known digest of "abc". It has a
    // fixed length and no character that a file name can't hold, whatever the snippet says.
    const QString stem = displayCacheStem(QStringLiteral("abc"));
    EXPECT_EQ(stem,
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    struct Case {
        double size;
        const char* suffix;
    };
    // The size is rounded to a whole number, halves upwards: 14.5 and 15.4 share the file for 15,
    // and 15.5 goes to 16. Changing the rounding would orphan files already written.
    for (const Case& c : {Case{14.5, "-light-15-g6t3.qydc"}, Case{15.4, "-light-15-g6t3.qydc"},
                          Case{15.5, "-light-16-g6t3.qydc"}})
        EXPECT_EQ(
            previewCacheFilePath(directory(), QStringLiteral("abc"), ColorScheme::Light, c.size),
            dir.path() + QStringLiteral("/DisplayCache/") + stem + QString::fromLatin1(c.suffix));
    // Only whole blank lines go. The spaces around "b" stay, since they are part of a line with
    // text.
    EXPECT_EQ(stripBlankLines(QStringLiteral("a\n  \n\t\n b \n\n")), QStringLiteral("a\n b "));
}

// The collapsed card text of every card shown: a text with nothing to drop
// must come back as the same buffer, not be split and joined again.
TEST(StripBlankLines, DropsLinesOfSpacesAndTabsAndKeepsAnUntouchedTextShared)
{
    struct Case {
        const char* text;
        const char* stripped;
    };
    // The last case comes back unchanged: its middle line holds a carriage return, which is
    // neither a space nor a tab, so the line isn't blank.
    const Case cases[] = {
        {"", ""},
        {"\n", ""},
        {" \t", ""},
        {"\n\na", "a"},
        {"a\n", "a"},
        {"a\n \nb", "a\nb"},
        {"a\r\n\r\nb", "a\r\n\r\nb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stripBlankLines(QString::fromUtf8(c.text)), QString::fromUtf8(c.stripped))
            << c.text;

    // The final line break is chopped off because it would leave an empty last line to drop, and
    // the result could then not share the buffer.
    const QString huge = QStringLiteral("a line of a huge text\n").repeated(50000).chopped(1);
    EXPECT_TRUE(stripBlankLines(huge).isSharedWith(huge));
}

TEST_F(DisplayCacheTest, StoredPreviewIsPrivateAndReadBackWithProseMarks)
{
    const QString text = QStringLiteral("Intro ✓\n```py\ndef\n```");
    StyledText highlighted = sample();
    // Marks the eight characters of "Intro ✓" and its line break as prose. sample() doesn't set
    // this flag, so the comparison below also proves that the file carries it.
    highlighted.modify({0, 8}, [](TextStyle& s) { s.isProse = true; });
    storePreview(memory(), directory(), text, ColorScheme::Dark, highlighted, 15);
    const QString path = previewCacheFilePath(directory(), text, ColorScheme::Dark, 15);
    struct stat fileInfo {
    }, folderInfo{};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &fileInfo), 0);
    ASSERT_EQ(::stat(QFile::encodeName(directory()).constData(), &folderInfo), 0);
    // Previews hold the snippet's text, so both the file and its folder are closed to other users
    // of the machine.
    EXPECT_EQ(fileInfo.st_mode & 0777, 0600u);
    EXPECT_EQ(folderInfo.st_mode & 0777, 0700u);
    EXPECT_TRUE(QDir(directory()).entryList(QDir::Files).size() == 1); // no temporary left

    // From here on the answer has to come from the file. A successful lookup also puts the
    // rendering back into memory, where the next check finds it.
    memory().clear();
    EXPECT_TRUE(cachedPreview(memory(), directory(), text, ColorScheme::Dark, 15));
    EXPECT_EQ(memory().cachedHighlight(
                  SnippetHighlightedPreview::highlightCacheKey(text, ColorScheme::Dark, 15)),
              highlighted);
    // The scheme is part of the key, so a dark rendering is no answer for the light one.
    EXPECT_FALSE(cachedPreview(memory(), directory(), text, ColorScheme::Light, 15));

    // An empty file body is ignored, and empty renderings are never written.
    storePreview(memory(), directory(), QStringLiteral("e"), ColorScheme::Dark, StyledText(), 15);
    EXPECT_FALSE(QFile::exists(
        previewCacheFilePath(directory(), QStringLiteral("e"), ColorScheme::Dark, 15)));
    // The file is written by hand because storePreview skips empty renderings. It decodes well but
    // has no text, and a lookup must treat it as missing.
    QFile empty(previewCacheFilePath(directory(), QStringLiteral("e"), ColorScheme::Dark, 15));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.write(StyledTextFile::encode(StyledText()));
    empty.close();
    EXPECT_FALSE(cachedPreview(memory(), directory(), QStringLiteral("e"), ColorScheme::Dark, 15));
}

// A file named for one text that holds another's rendering (copied over it,
// say) is never taken for it: the text is rendered again, and its own
// rendering replaces the file.
TEST_F(DisplayCacheTest, AFileHoldingAnotherTextIsNotUsed)
{
    const QString asked = QStringLiteral("Deploy to staging\n```bash\nmake deploy\n```");
    const QString other = QStringLiteral("Delete everything");
    storePreview(memory(), directory(), other, ColorScheme::Dark,
                 StyledText(other, sample().styleAt(0)), 15);
    const QString path = previewCacheFilePath(directory(), asked, ColorScheme::Dark, 15);
    // QFile::copy doesn't overwrite, so this also shows that nothing was stored for the asked text
    // before.
    ASSERT_TRUE(QFile::copy(previewCacheFilePath(directory(), other, ColorScheme::Dark, 15), path));
    memory().clear();
    // The name matches, so only comparing the text inside can turn the file down. The check after
    // this one makes sure the wrong rendering didn't get into memory on the way.
    EXPECT_FALSE(cachedPreview(memory(), directory(), asked, ColorScheme::Dark, 15));
    EXPECT_FALSE(memory().cachedHighlight(
        SnippetHighlightedPreview::highlightCacheKey(asked, ColorScheme::Dark, 15)));

    MemoryClipboard clipboard;
    SnippetHighlightedPreview::View card(highlighter, clipboard);
    card.resize(300, 100);
    card.setInputs({{asked, palettes.palette(ColorScheme::Dark), ColorScheme::Dark, 15,
                     std::nullopt, std::nullopt},
                    0,
                    false});
    // The card is preliminary until its own rendering arrives. The text then lacks the code
    // fences, which shows that it was rendered from the asked text.
    testenv::waitFor([&] { return !card.isPreliminary(); });
    EXPECT_EQ(card.shownText().text(), QStringLiteral("Deploy to staging\nmake deploy"));
    // Wait for the highlighter before clearing memory, so that the last lookup tests the replaced
    // file and not a rendering still in memory.
    waitUntilIdle();
    memory().clear();
    EXPECT_TRUE(cachedPreview(memory(), directory(), asked, ColorScheme::Dark, 15));
}

// The rebuild is given the whole content but files are named for the stripped text, so the test
// strips it too before building paths and keys.
TEST_F(DisplayCacheTest, ARebuildRendersOnlyMissingFilesOnTheHighlightersThread)
{
    const QString content = QStringLiteral("Intro\n\n```bash\nls\n```\n  \n{{date}}");
    const QString card = stripBlankLines(content);
    // A rewritten file gets a new inode, even if its bytes are the same. A missing file would give
    // 0, so the test asserts that both files exist before it compares.
    const auto inode = [&](ColorScheme scheme) {
        struct stat info {};
        ::stat(QFile::encodeName(previewCacheFilePath(directory(), card, scheme, 15)).constData(),
               &info);
        return info.st_ino;
    };
    scheduleListPreviewRebuild(highlighter, palettes, {}, looseList({content}), 15);
    waitUntilIdle();
    ASSERT_TRUE(QFile::exists(previewCacheFilePath(directory(), card, ColorScheme::Light, 15)));
    ASSERT_TRUE(QFile::exists(previewCacheFilePath(directory(), card, ColorScheme::Dark, 15)));
    for (ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark})
        EXPECT_TRUE(
            memory().hasHighlight(SnippetHighlightedPreview::highlightCacheKey(card, scheme, 15)));

    // Both files there: the same card again renders nothing (a write would
    // replace the file); a blank card renders nothing either.
    const ino_t light = inode(ColorScheme::Light);
    const ino_t dark = inode(ColorScheme::Dark);
    // The two added line breaks are stripped again, which leads to the same card and the same two
    // files. The second snippet strips to nothing and must not add a third.
    scheduleListPreviewRebuild(
        highlighter, palettes, {},
        looseList({content + QStringLiteral("\n\n"), QStringLiteral(" \n\t\n")}), 15);
    waitUntilIdle();
    EXPECT_EQ(inode(ColorScheme::Light), light);
    EXPECT_EQ(inode(ColorScheme::Dark), dark);
    EXPECT_EQ(QDir(directory()).entryList(QDir::Files).size(), 2);
}

// Every keystroke in the editor saves the snippet: its renders stay in
// memory and leave no trail of files for texts that are gone a key later.
TEST_F(DisplayCacheTest, AnEditedSnippetIsRenderedIntoMemoryOnly)
{
    const QUuid snippet = QUuid::createUuid();
    // The three texts belong to one snippet, as they would while typing. Only the last has to be
    // rendered; the test says nothing about the earlier ones, which may be overtaken.
    for (const char* typed : {"s", "se", "see you"})
        schedulePreviewRender(highlighter, palettes, snippet, QString::fromLatin1(typed), 15);
    schedulePreviewRender(highlighter, palettes, QUuid::createUuid(), QStringLiteral(" \n\t\n"),
                          15);
    waitUntilIdle();
    for (ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark})
        EXPECT_TRUE(memory().hasHighlight(
            SnippetHighlightedPreview::highlightCacheKey(QStringLiteral("see you"), scheme, 15)));
    // An absent folder lists as empty too, so this holds whether or not the folder was created.
    EXPECT_TRUE(QDir(directory()).entryList(QDir::Files).isEmpty());
}

// Identifiers come from files: two whose words cancel out under xor share
// Qt's QUuid hash, and each still has its card rendered.
TEST_F(DisplayCacheTest, SnippetsWhoseIdentifiersShareQtsHashAreBothRendered)
{
    // Qt's hash combines the identifier's four 32-bit words with xor. Here the first and third
    // words are both k and the others 0, so k ^ k cancels to 0 for 1 as it does for 2.
    const auto collidingID = [](quint32 k) {
        return QUuid(k, 0, 0, uchar(k >> 24), uchar(k >> 16), uchar(k >> 8), uchar(k), 0, 0, 0, 0);
    };
    const QUuid first = collidingID(1);
    const QUuid second = collidingID(2);
    ASSERT_EQ(qHash(first), qHash(second));
    // Holding the highlighter keeps both renders waiting at the same time. Otherwise the first
    // could be finished before the second is scheduled, and the two would never meet in one table.
    BlockedHighlighter blocked(highlighter);
    schedulePreviewRender(highlighter, palettes, first, QStringLiteral("first card"), 15);
    schedulePreviewRender(highlighter, palettes, second, QStringLiteral("second card"), 15);
    blocked.release();
    waitUntilIdle();
    for (const char* card : {"first card", "second card"}) {
        for (ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark})
            EXPECT_TRUE(memory().hasHighlight(SnippetHighlightedPreview::highlightCacheKey(
                QString::fromLatin1(card), scheme, 15)))
                << card;
    }
}

TEST_F(DisplayCacheTest, ALibraryRebuildIsReplacedByTheNextOne)
{
    QStringList first;
    for (int i = 0; i < 50; ++i)
        first << QStringLiteral("first %1").arg(i);
    // Both rebuilds are scheduled while the highlighter is held, so the first can't write some of
    // its 50 cards before the second takes its place.
    BlockedHighlighter blocked(highlighter);
    scheduleListPreviewRebuild(highlighter, palettes, {}, looseList(first), 15);
    scheduleListPreviewRebuild(highlighter, palettes, {},
                               looseList({QStringLiteral("second"), QString()}), 15);
    blocked.release();
    waitUntilIdle();
    EXPECT_TRUE(QFile::exists(
        previewCacheFilePath(directory(), QStringLiteral("second"), ColorScheme::Dark, 15)));
    // Two files are the light and the dark one of "second"; the empty text adds none.
    EXPECT_EQ(QDir(directory()).entryList(QDir::Files).size(), 2) << "nothing of the first walk";
}

TEST_F(DisplayCacheTest, AFinishedRebuildHoldsNothingOfTheLibrary)
{
    // Texts of their own, not literals, so that sharing shows.
    Folder folder;
    folder.prompts = looseList({QStringLiteral("in folder %1").arg(1)});
    const QList<Folder> folders{folder};
    // Drops this variable's share of the prompts, so that the list is their only holder and a
    // share left over can only come from the rebuild.
    folder = {};
    const QList<Prompt> loose = looseList({QStringLiteral("loose %1").arg(1)});
    scheduleListPreviewRebuild(highlighter, palettes, folders, loose, 15);
    waitUntilIdle();
    // isDetached() is true when nobody else shares the data, so a copy kept by a finished job
    // would show here. The lists are const because first() on a mutable one detaches it, which
    // would hide such a copy.
    EXPECT_TRUE(folders.isDetached());
    EXPECT_TRUE(loose.isDetached());
    EXPECT_TRUE(folders.first().prompts.first().snippets.first().content.isDetached());
    EXPECT_TRUE(loose.first().snippets.first().content.isDetached());
}

// What may go is decided by the name and the kind of entry: the test mixes wanted, stale and
// half-written files with a folder, a link and a foreign file.
TEST_F(DisplayCacheTest, ARebuildThatPrunesDeletesOnlyStaleRegularFiles)
{
    const QString keep = displayCacheStem(QStringLiteral("kept"));
    const QString gone = displayCacheStem(QStringLiteral("gone"));
    // A folder named like a cache file. Making it also makes the cache folder above it, which the
    // files below need.
    ASSERT_TRUE(QDir().mkpath(directory() + QStringLiteral("/sub-g6t3.qydc")));
    const QString cache = directory() + QLatin1Char('/');
    // Of the three complete files for the kept text, the one in another size stays and the one
    // tagged g6t2 goes. The leftovers of cut-short writes go even for the kept text.
    const QStringList files{
        keep + QStringLiteral("-light-15-g6t3.qydc"), keep + QStringLiteral("-dark-13-g6t3.qydc"),
        keep + QStringLiteral("-dark-15-g6t2.qydc"), gone + QStringLiteral("-dark-15-g6t3.qydc"),
        QStringLiteral("notes.txt"),
        // Left by writes a crash cut short.
        keep + QStringLiteral("-light-15-g6t3.qydc.Ab12Cd"),
        gone + QStringLiteral("-dark-15-g6t3.qydc.x9Y8z7")};
    for (const QString& f : files)
        touch(cache + f);
    // A link to a file outside the folder, named like a stale cache file.
    QTemporaryDir outside;
    const QString victim = outside.path() + QStringLiteral("/victim.qydc");
    touch(victim);
    ASSERT_TRUE(QFile::link(victim, cache + gone + QStringLiteral("-light-15-g6t3.qydc")));

    const QList<Prompt> library = looseList({QStringLiteral("kept")});
    scheduleListPreviewRebuild(highlighter, palettes, {}, library, 15);
    waitUntilIdle();
    pruneDisplayCache(directory(), {}, library, noBudget);
    // QDir::System adds entries such as broken links, so that nothing left in the folder escapes
    // the comparison.
    const QStringList left =
        QDir(directory()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    // Seven files, a folder and a link were put there and the rebuild added one file, ten entries
    // in all. The prune removes four: the g6t2 file, the stale dark one and the two leftovers.
    EXPECT_EQ(QSet<QString>(left.begin(), left.end()),
              (QSet<QString>{keep + QStringLiteral("-dark-13-g6t3.qydc"),
                             keep + QStringLiteral("-light-15-g6t3.qydc"),
                             keep + QStringLiteral("-dark-15-g6t3.qydc"),  // rendered, was missing
                             gone + QStringLiteral("-light-15-g6t3.qydc"), // the link stays
                             QStringLiteral("notes.txt"), QStringLiteral("sub-g6t3.qydc")}));
    EXPECT_TRUE(QFile::exists(victim));

    // A library without text: every cache file goes, other files stay.
    pruneDisplayCache(directory(), {}, looseList({QString()}), noBudget);
    EXPECT_FALSE(QFile::exists(cache + keep + QStringLiteral("-light-15-g6t3.qydc")));
    EXPECT_TRUE(QFile::exists(cache + QStringLiteral("notes.txt")));
}

// Following the link would let a prune delete, or a store write, in a folder that isn't the
// cache's own.
TEST_F(DisplayCacheTest, ADisplayCacheThatIsALinkIsNeitherPrunedNorWritten)
{
    QTemporaryDir elsewhere;
    const QString stale = elsewhere.path() + QStringLiteral("/x-dark-15-g6t3.qydc");
    touch(stale);
    ASSERT_TRUE(QFile::link(elsewhere.path(), directory()));
    // The library is empty, so the file behind the link would count as stale if the prune went
    // through.
    pruneDisplayCache(directory(), {}, {}, noBudget);
    EXPECT_TRUE(QFile::exists(stale));
    // Nor is anything written through the link.
    storePreview(memory(), directory(), QStringLiteral("t"), ColorScheme::Dark, sample(), 15);
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files).size(), 1);
}

TEST_F(DisplayCacheTest, APruneKeepsTheStrippedAndTheWholeCardTextOfEverySnippet)
{
    Folder folder;
    Folder sub;
    sub.prompts = looseList({QStringLiteral("deep\n\nline")});
    folder.subfolders = {sub};
    const QString cache = directory() + QLatin1Char('/');
    ASSERT_TRUE(QDir().mkpath(directory()));
    // The same snippet under two names: one for its whole text and one for the text without the
    // blank line. Only the second is what the rebuild renders, but a prune must keep both.
    const QStringList kept{
        displayCacheStem(QStringLiteral("deep\n\nline")) + QStringLiteral("-light-15-g6t3.qydc"),
        displayCacheStem(QStringLiteral("deep\nline")) + QStringLiteral("-light-15-g6t3.qydc")};
    for (const QString& f : kept)
        touch(cache + f);
    touch(cache + displayCacheStem(QStringLiteral("other")) +
          QStringLiteral("-light-15-g6t3.qydc"));
    scheduleListPreviewRebuild(highlighter, palettes, {folder}, looseList({QString()}), 15);
    waitUntilIdle();
    pruneDisplayCache(directory(), {folder}, looseList({QString()}), noBudget);
    const QStringList left = QDir(directory()).entryList(QDir::Files);
    for (const QString& f : kept)
        EXPECT_TRUE(left.contains(f)) << f.toStdString();
    // Three are the two kept files and the dark file for the stripped text, whose light one was
    // already there.
    EXPECT_EQ(left.size(), 3) << "the other file went, the dark one was rendered";
    // One snippet comes from the subfolder and one from the loose list, so collecting has to go
    // down into nested folders.
    EXPECT_EQ(collectLibrarySnippets({folder}, looseList({QStringLiteral("a")})).size(), 2);
}

// Beyond its budget the cache keeps the files needed most recently: written
// or read last.
TEST_F(DisplayCacheTest, APruneBeyondTheBudgetDeletesTheFilesUsedLongestAgo)
{
    // Of one length, so that their files weigh the same.
    const QStringList cards{QStringLiteral("oldest"), QStringLiteral("reread"),
                            QStringLiteral("newest")};
    const QList<Prompt> library = looseList(cards);
    qint64 total = 0;
    for (int i = 0; i < cards.size(); ++i) {
        storePreview(memory(), directory(), cards[i], ColorScheme::Light,
                     StyledText(cards[i], sample().styleAt(0)), 15);
        const QString path = previewCacheFilePath(directory(), cards[i], ColorScheme::Light, 15);
        total += QFileInfo(path).size();
        // Written an hour apart, oldest first.
        const timespec written[2] = {{1'000'000 + i * 3600, 0}, {1'000'000 + i * 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), written, 0), 0);
    }
    memory().clear();
    // The read has to mark the file as used. By age the order then becomes oldest, newest, reread,
    // although "reread" was written before "newest".
    ASSERT_TRUE(
        cachedPreview(memory(), directory(), QStringLiteral("reread"), ColorScheme::Light, 15));

    const qint64 fileSize = total / cards.size();
    // The budgets fall because the cases share one folder, each starting from what the last one
    // left. One byte under the total already costs a whole file, the oldest; room for one file
    // leaves "reread".
    const struct {
        qint64 budget;
        QStringList left;
    } cases[] = {
        {total, cards},
        {total - 1, {QStringLiteral("reread"), QStringLiteral("newest")}},
        {fileSize, {QStringLiteral("reread")}},
        {0, {}},
    };
    for (const auto& c : cases) {
        pruneDisplayCache(directory(), {}, library, c.budget);
        QStringList left;
        for (const QString& card : cards) {
            if (QFile::exists(previewCacheFilePath(directory(), card, ColorScheme::Light, 15)))
                left << card;
        }
        EXPECT_EQ(left, c.left) << c.budget;
    }
}

// Each start renders what is missing of the list shown and prunes: a list's
// previews weigh a few times its JSON, and all of them stay from one start to
// the next.
TEST_F(DisplayCacheTest, StartAfterStartKeepsEveryPreviewOfTheListShown)
{
    // Each card is a little over 1,100 characters, so that the 300 files have a realistic weight
    // against the prune's own budget, which this test leaves at its default.
    QStringList cards;
    for (int i = 0; i < 150; ++i)
        cards << QStringLiteral("Snippet %1: ").arg(i) +
                     QStringLiteral("a line of prose the card shows, ").repeated(35);
    const QList<Prompt> library = looseList(cards);
    QHash<QString, ino_t> written;
    for (int start = 1; start <= 3; ++start) {
        scheduleListPreviewRebuild(highlighter, palettes, {}, library, 15);
        testenv::waitFor([&] { return highlighter.isIdle(); });
        // The prune runs on its own thread; joining it before looking keeps the count from being
        // taken halfway through.
        startPrune(directory(), {}, library).join();
        QHash<QString, ino_t> left;
        for (const QString& card : cards) {
            for (ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
                const QString path = previewCacheFilePath(directory(), card, scheme, 15);
                struct stat info {};
                if (::stat(QFile::encodeName(path).constData(), &info) == 0)
                    left.insert(path, info.st_ino);
            }
        }
        EXPECT_EQ(left.size(), 2 * cards.size()) << "start " << start;
        if (start > 1) {
            // The same paths with the same inodes: no file was deleted and then rendered anew,
            // which a count alone would miss.
            EXPECT_EQ(left, written) << "rendered again at start " << start;
        }
        written = left;
    }
}

// A list shown again is needed again, though none of its files is read or
// written: beyond the budget the lists shown longest ago go first.
TEST_F(DisplayCacheTest, AListShownAgainKeepsItsPreviewsOverOnesShownSince)
{
    const QStringList again{QStringLiteral("shown again 1"), QStringLiteral("shown again 2")};
    const QStringList since{QStringLiteral("shown since 1"), QStringLiteral("shown since 2")};
    // Both files of each card, written at `seconds`; returns what they weigh.
    const auto storeAt = [&](const QStringList& cards, time_t seconds) {
        qint64 bytes = 0;
        for (const QString& card : cards) {
            for (ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
                storePreview(memory(), directory(), card, scheme, sample(), 15);
                const QString path = previewCacheFilePath(directory(), card, scheme, 15);
                bytes += QFileInfo(path).size();
                const timespec written[2] = {{seconds, 0}, {seconds, 0}};
                EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), written, 0),
                          0);
            }
        }
        return bytes;
    };
    const qint64 againBytes = storeAt(again, 1'000'000);
    storeAt(since, 1'000'000 + 3600);
    // The files are all there, so nothing is rendered. The rebuild still has to mark them as used,
    // or their older times would make them the first to go.
    scheduleListPreviewRebuild(highlighter, palettes, {}, looseList(again), 15);
    waitUntilIdle();
    // Both lists are in the library, so no file is stale and the budget alone decides. It has room
    // for just the four files of one list.
    pruneDisplayCache(directory(), {}, looseList(again + since), againBytes);
    for (const QStringList& list : {again, since}) {
        for (const QString& card : list) {
            for (ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark})
                EXPECT_EQ(QFile::exists(previewCacheFilePath(directory(), card, scheme, 15)),
                          list == again)
                    << card.toStdString();
        }
    }
}

// A library of 100,000 snippets, of which many lists were shown one after
// another: the prune leaves no more than the budget, and what it leaves is
// what was shown last.
TEST_F(DisplayCacheTest, AHugeLibrarysCacheStaysWithinTheBudget)
{
    // 1,000 lists of 100 snippets make the 100,000. The 30 shown have 6,000 files, two for each
    // card, and the budget is meant for the last 10 lists, 2,000 files.
    constexpr int lists = 1000;
    constexpr int perList = 100;
    constexpr int listsShown = 30;
    constexpr int listsKept = 10;
    constexpr qint64 fileBytes = 64;
    QList<Prompt> library;
    QStringList shownCards;
    for (int l = 0; l < lists; ++l) {
        Prompt prompt;
        for (int s = 0; s < perList; ++s) {
            Snippet snippet;
            snippet.content = QStringLiteral("list %1 snippet %2").arg(l).arg(s);
            prompt.snippets.append(snippet);
            if (l < listsShown)
                shownCards << snippet.content.toString();
        }
        library.append(prompt);
    }
    ASSERT_TRUE(QDir().mkpath(directory()));
    // Shown in order, each file a second after the one before.
    QStringList paths;
    for (const QString& card : shownCards) {
        for (ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
            const QString path = previewCacheFilePath(directory(), card, scheme, 15);
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // The bytes are no rendering, which doesn't matter here: pruning goes by name, size
            // and time. Writing them directly spares the test 6,000 encodings.
            file.write(QByteArray(fileBytes, 'x'));
            file.close();
            const timespec used[2] = {{1'000'000 + paths.size(), 0}, {1'000'000 + paths.size(), 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), used, 0), 0);
            paths << path;
        }
    }
    // Room for the last lists shown and half a file more.
    const qsizetype keptFiles = listsKept * perList * 2;
    // 2,000 files of 64 bytes and 32 bytes more make 128,032. One further file would need 128,064,
    // so the spare half must stay unused.
    const qint64 budget = keptFiles * fileBytes + fileBytes / 2;
    pruneDisplayCache(directory(), {}, library, budget);
    QStringList left;
    qint64 leftBytes = 0;
    for (const QString& path : paths) {
        if (QFile::exists(path)) {
            left << path;
            leftBytes += QFileInfo(path).size();
        }
    }
    EXPECT_LE(leftBytes, budget);
    // paths is in the order of use, so what is left has to be its tail, without a gap.
    EXPECT_EQ(left, paths.mid(paths.size() - keptFiles));
}

// A prune asked to stop deletes nothing more: neither a stale file nor one
// beyond the budget, whose places it has not all seen.
TEST_F(DisplayCacheTest, APruneAskedToStopDeletesNothing)
{
    const QList<Prompt> library = looseList({QStringLiteral("kept")});
    storePreview(memory(), directory(), QStringLiteral("kept"), ColorScheme::Light, sample(), 15);
    storePreview(memory(), directory(), QStringLiteral("stale"), ColorScheme::Light, sample(), 15);
    std::stop_source stop;
    // Stop is requested before the prune begins, so the outcome doesn't depend on timing. With a
    // budget of 0 and "stale" not in the library, both files would go otherwise.
    stop.request_stop();
    pruneDisplayCache(directory(), {}, library, 0, stop.get_token());
    for (const char* card : {"kept", "stale"})
        EXPECT_TRUE(QFile::exists(
            previewCacheFilePath(directory(), QString::fromLatin1(card), ColorScheme::Light, 15)))
            << card;
}
