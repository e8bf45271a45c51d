/*
 * Exercises edits and lookups on the library in memory: keeping a snippet's variables in step with
 * its text, reading a port from a command, deciding whether a card can run as an app, and finding,
 * restoring, replacing or removing snippets in nested lists. Helpers build cards and lists with
 * fresh ids, so equal texts still make distinct snippets. Port detection also feeds the runnable
 * check and the set of taken ports, so a change to it can show in three tests.
 */
#include "library/AppData.h"
#include "library/LibraryTree.h"
#include "library/PortDetection.h"

#include "LibraryTestPrinters.h"
#include "support/LinearGrowth.h"

#include <gtest/gtest.h>

namespace {

Snippet snippetWith(const QString& content)
{
    Snippet s;
    s.id = QUuid::createUuid();
    s.content = content;
    return s;
}

// Flattens each variable to "key|label|type", so one comparison checks order, key, label and type
// together.
QStringList describe(const QList<CustomVariable>& variables)
{
    QStringList out;
    for (const CustomVariable& v : variables)
        out << v.key + u'|' + v.label + u'|' + rawValue(v.inputType);
    return out;
}

Prompt listOf(const QString& title, const QList<Snippet>& snippets)
{
    Prompt p;
    p.id = QUuid::createUuid();
    p.title = title;
    p.snippets = snippets;
    return p;
}

// The defaults give a terminal target and a folder that isn't blank, so a port or a stop command
// is what a plain card still needs to be runnable.
Snippet appCard(const QString& command, std::optional<qint64> port = std::nullopt,
                std::optional<QString> stop = std::nullopt,
                LaunchTarget target = LaunchTarget::terminal)
{
    Snippet s = snippetWith(command);
    s.launchTarget = target;
    s.appRun = AppRun{QStringLiteral("~/app"), port, stop};
    return s;
}

} // namespace

TEST(SyncCustomVariablesTest, TokensBecomeVariables)
{
    // "Client Name" and "client_name" share one key, and the first spelling gives the label.
    // Built-in names such as date, clipboard or NUMBER declare nothing, whatever their case,
    // spaces or filter. Two radio tokens alone declare nothing either; a plain {{color}} beside
    // them makes color a radio variable. Text in a static block is skipped. In the last row the
    // type of b comes from its second token, yet b stays first because order follows first
    // appearance.
    const struct {
        const char* content;
        QStringList expected;
    } cases[] = {
        {"{{Client Name}} {{client_name}} {{date}} {{date(yyyy)}}",
         {QStringLiteral("client_name|Client Name|text")}},
        {"{{notes [[textarea]]}} and {{notes}}", {QStringLiteral("notes|Notes|textarea")}},
        {"{{color [[radio]]}}\n{{Red [[radio]]}}\n{{color}}",
         {QStringLiteral("color|Color|radio")}},
        {"{{color [[radio]]}}\n{{Red [[radio]]}}", {}},
        {"{{ clipboard }} {{NUMBER}} {{id | upper}}", {}},
        {":::static\n{{inside}}\n:::\n{{outside}}", {QStringLiteral("outside|Outside|text")}},
        {"{{b}} {{a [[textarea]]}} {{b [[select]]}}",
         {QStringLiteral("b|B|select"), QStringLiteral("a|A|textarea")}},
    };
    for (const auto& c : cases) {
        Snippet s = snippetWith(QString::fromUtf8(c.content));
        s.syncCustomVariables();
        EXPECT_EQ(describe(s.customVariables), c.expected) << c.content;
    }
}

TEST(SyncCustomVariablesTest, ExistingVariablesKeepOrderAndLabelsAndFollowTheText)
{
    // The text names just notes and first. first keeps its place and its own label, gone and color
    // are dropped, and notes is added at the end. date stays although the text doesn't use it, so
    // a built-in name isn't dropped like the others.
    Snippet s = snippetWith(QStringLiteral("{{notes [[textarea]]}} {{first}}"));
    s.customVariables = {
        {QStringLiteral("date"), QStringLiteral("Date"), VariableInputType::text},
        {QStringLiteral("first"), QStringLiteral("My label"), VariableInputType::text},
        {QStringLiteral("gone"), QStringLiteral("Gone"), VariableInputType::text},
        {QStringLiteral("color"), QStringLiteral("Color"), VariableInputType::radio}};
    s.syncCustomVariables();
    EXPECT_EQ(describe(s.customVariables),
              (QStringList{QStringLiteral("date|Date|text"), QStringLiteral("first|My label|text"),
                           QStringLiteral("notes|Notes|textarea")}));

    // Without its tag, notes goes back to text: the type follows the current text and isn't
    // remembered from the last sync.
    s.content = QStringLiteral("{{notes}} {{first}}");
    s.syncCustomVariables();
    EXPECT_EQ(describe(s.customVariables),
              (QStringList{QStringLiteral("date|Date|text"), QStringLiteral("first|My label|text"),
                           QStringLiteral("notes|Notes|text")}));
}

TEST(SyncCustomVariablesTest, OnlyTheFirstOfTwoVariablesWithOneKeyIsRetyped)
{
    // Both entries with the key topic stay, in order. The tag reaches the first, and the second
    // keeps its type, so a lookup by key must settle on the first entry.
    Snippet s = snippetWith(QStringLiteral("{{topic [[textarea]]}}"));
    s.customVariables = {
        {QStringLiteral("topic"), QStringLiteral("First"), VariableInputType::text},
        {QStringLiteral("topic"), QStringLiteral("Second"), VariableInputType::text}};
    s.syncCustomVariables();
    EXPECT_EQ(describe(s.customVariables), (QStringList{QStringLiteral("topic|First|textarea"),
                                                        QStringLiteral("topic|Second|text")}));
}

TEST(SyncCustomVariablesTest, CostGrowsLinearlyWithTheNumberOfVariables)
{
    const auto contentWith = [](int n) {
        QString content;
        for (int i = 0; i < n; ++i)
            content += QStringLiteral("{{Variable %1}} ").arg(i);
        return content;
    };
    // The text is built in the outer call and captured, which keeps it apart from the work handed
    // back. That work syncs twice: first all n variables are new, then all n exist already and
    // have to be matched with the text, and a search through the list for each of them would show
    // as quadratic growth.
    EXPECT_TRUE(growth::growsLinearly([&](int n) {
        return [n, content = contentWith(n)] {
            Snippet s = snippetWith(content);
            s.syncCustomVariables();
            ASSERT_EQ(s.customVariables.size(), n);
            s.syncCustomVariables();
        };
    }));
}

TEST(SetInputTypeTest, DeclaresOrRetypes)
{
    // "Client Name" becomes the key client_name, and a blank name is ignored. "client name" below
    // gives the same key, so it changes the type of that entry and leaves its label as first
    // written.
    Snippet s = snippetWith({});
    s.setInputType(VariableInputType::textarea, QStringLiteral("Client Name"));
    s.setInputType(VariableInputType::text, QStringLiteral("  "));
    EXPECT_EQ(describe(s.customVariables),
              QStringList{QStringLiteral("client_name|Client Name|textarea")});
    s.setInputType(VariableInputType::select, QStringLiteral("client name"));
    EXPECT_EQ(describe(s.customVariables),
              QStringList{QStringLiteral("client_name|Client Name|select")});
}

TEST(DetectedPortTest, ReadsTheOnePortACommandNames)
{
    // A flag, PORT= or a bare host with a port counts, but not a full URL or a mapping such as
    // 8080:80. Two different ports give none, while the same one twice still gives 3000. A
    // placeholder named port, in either case, rules out a number written beside it. my-port,
    // APP_PORT and xPORT are other names, and 0 and 70000 are out of range.
    const struct {
        const char* command;
        std::optional<int> port;
    } cases[] = {
        {"npm run dev -- --port 3000", 3000},
        {"vite --port=4000", 4000},
        {"PORT=5173 npm run dev", 5173},
        {"python3 -m http.server 8000", 8000},
        {"npm start localhost:3000", 3000},
        {"serve :8080", 8080},
        {"serve [::1]:8081", 8081},
        {"open http://localhost:3000", std::nullopt},
        {"serve -p 8080:80", std::nullopt},
        {"serve -p 8080", 8080},
        {"npm run dev --port 3000 -p 4000", std::nullopt},
        {"a --port 3000 && b --port 3000", 3000},
        {"npm run dev -- --port {{port}}", std::nullopt},
        {"npm run dev -- --port 3000 {{ PORT }}", std::nullopt},
        {"run {{x --port 3000}}", std::nullopt},
        {"my-port 3000 --port 70000", std::nullopt},
        {"APP_PORT=3000 xPORT=1", std::nullopt},
        {"--port 0", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PortDetection::detectedPort(QString::fromLatin1(c.command)), c.port) << c.command;
}

TEST(IsRunnableAppTest, NeedsTerminalFolderAndAPort)
{
    // These two cards each lack one thing: the first has a valid port but a folder of nothing but
    // white space, the second has a port in its command but no app run at all.
    Snippet noFolder = appCard(QStringLiteral("npm start"), 3000);
    noFolder.appRun->folder = QStringLiteral(" \n");
    Snippet noAppRun = snippetWith(QStringLiteral("npm start --port 3000"));
    noAppRun.launchTarget = LaunchTarget::terminal;
    // A card needs a way to be stopped or reached: a stop command that isn't blank, a port in the
    // command, or a valid preferred port. A {{port}} placeholder is stricter, since it has to be
    // filled: 5173 will do, but a stop command alone won't.
    const struct {
        const char* name;
        Snippet snippet;
        bool runnable;
    } cases[] = {
        {"bare command", appCard(QStringLiteral("npm start")), false},
        {"stop command",
         appCard(QStringLiteral("npm start"), {}, QStringLiteral("docker compose down")), true},
        {"blank stop command", appCard(QStringLiteral("npm start"), {}, QStringLiteral("  ")),
         false},
        {"detected port", appCard(QStringLiteral("npm start --port 3000")), true},
        {"preferred port", appCard(QStringLiteral("npm start"), 3000), true},
        {"invalid preferred port", appCard(QStringLiteral("npm start"), 70000), false},
        {"placeholder with port", appCard(QStringLiteral("vite --port {{port}}"), 5173), true},
        {"placeholder without port",
         appCard(QStringLiteral("vite --port {{port}}"), {}, QStringLiteral("kill it")), false},
        {"textEdit target", appCard(QStringLiteral("npm start"), 3000, {}, LaunchTarget::textEdit),
         false},
        {"blank folder", noFolder, false},
        {"no app run", noAppRun, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.snippet.isRunnableApp(), c.runnable) << c.name;
}

TEST(CollectAppPortsTest, ClaimsPortsOfTerminalAppCardsOutsideTheBin)
{
    const Snippet excluded = appCard(QStringLiteral("serve --port 1111"));
    AppData library;
    // The port in the first command, 3000, wins over its preferred 4000. {{port}} takes the
    // preferred 5173, and the same command without one claims nothing. The card for textEdit and
    // the snippet without an app run don't count, so 8080 and 9999 stay free.
    library.loosePrompts = {listOf(
        QStringLiteral("A"),
        {appCard(QStringLiteral("npm start --port 3000"), 4000),
         appCard(QStringLiteral("vite {{port}}"), 5173), appCard(QStringLiteral("vite {{port}}")),
         appCard(QStringLiteral("npm start"), 8080, {}, LaunchTarget::textEdit),
         snippetWith(QStringLiteral("--port 9999")), excluded})};
    Folder sub;
    sub.id = QUuid::createUuid();
    sub.prompts = {listOf(QStringLiteral("B"), {appCard(QStringLiteral("npm start"), 6000)})};
    Folder top;
    top.id = QUuid::createUuid();
    top.subfolders = {sub};
    library.folders = {top};
    // A list in the bin, whose port 7000 must not be claimed.
    library.trashedPrompts = {
        listOf(QStringLiteral("C"), {appCard(QStringLiteral("x --port 7000"))})};

    // Leaving out one card's id keeps its own port from counting as taken; without an id its 1111
    // is in the set too. 6000 comes from a list in a subfolder.
    EXPECT_EQ(library.takenAppPorts(excluded.id), (QSet<int>{3000, 5173, 6000}));
    EXPECT_EQ(library.takenAppPorts(), (QSet<int>{1111, 3000, 5173, 6000}));
}

TEST(RestoreTrashedSnippetTest, ClampsIndexAndFallsBackToANewList)
{
    const Snippet a = snippetWith(QStringLiteral("a"));
    const Snippet b = snippetWith(QStringLiteral("b"));
    const Snippet restored = snippetWith(QStringLiteral("r"));
    const Prompt loose = listOf(QStringLiteral("Loose"), {a, b});
    Folder inner;
    inner.id = QUuid::createUuid();
    inner.prompts = {listOf(QStringLiteral("Deep"), {a, b})};
    Folder outer;
    outer.id = QUuid::createUuid();
    outer.subfolders = {inner};
    // The time is passed in, so the creation date of a list made during the restore can be
    // compared exactly.
    const QDateTime madeAt(QDate(2025, 6, 1), QTime(8, 0), Qt::UTC);

    // Each list starts as a, b, so the valid places are 0 to 2: -3 becomes 0 and 99 becomes 2.
    // When the origin is gone, a new list takes the snippet at 0, whatever index was stored. It
    // gets the stored title with its spaces, or "Restored Snippets" when there is none.
    const struct {
        const char* name;
        QUuid origin;
        QString title;
        qint64 index;
        bool madeList;
        QString where; // title of the list that received it
        qsizetype at;
    } cases[] = {
        {"negative index", loose.id, {}, -3, false, QStringLiteral("Loose"), 0},
        {"past the end", loose.id, {}, 99, false, QStringLiteral("Loose"), 2},
        {"inside", loose.id, {}, 1, false, QStringLiteral("Loose"), 1},
        {"in a subfolder", inner.prompts[0].id, {}, 1, false, QStringLiteral("Deep"), 1},
        {"gone, untitled",
         QUuid::createUuid(),
         {},
         0,
         true,
         QStringLiteral("Restored Snippets"),
         0},
        {"gone, titled", QUuid::createUuid(), QStringLiteral(" Old "), 5, true,
         QStringLiteral(" Old "), 0},
    };
    for (const auto& c : cases) {
        AppData library;
        library.folders = {outer};
        library.loosePrompts = {loose};
        const TrashedSnippet entry{restored, c.origin, c.title, c.index, {}};
        EXPECT_EQ(restoreTrashedSnippet(entry, library, madeAt), c.madeList) << c.name;
        const QList<Folder>& folders = library.folders;
        const QList<Prompt>& lists = library.loosePrompts;
        const auto found = library.findSnippet(restored.id);
        ASSERT_TRUE(found) << c.name;
        EXPECT_EQ(found->listTitle, c.where) << c.name;
        // A new list is appended to the loose ones, so it is the last; otherwise the target is one
        // of the two lists set up above.
        const Prompt& target = c.madeList ? lists.last()
                               : c.where == QStringLiteral("Deep")
                                   ? folders[0].subfolders[0].prompts[0]
                                   : lists[0];
        EXPECT_EQ(target.title, c.where) << c.name;
        EXPECT_EQ(lists.size(), c.madeList ? 2 : 1) << c.name;
        EXPECT_EQ(target.snippets.indexOf(restored), c.at) << c.name;
        if (c.madeList) {
            EXPECT_EQ(target.createdAt, madeAt) << c.name;
        }
    }
}

// Restoring many entries at once gives the library that restoring them one
// after the other gives: the same places, clamped as each finds its list,
// the first list of an id in library order, and the lists made for entries
// whose list is gone appended in the entries' order.
TEST(RestoreTrashedSnippetTest, RestoringManyAtOnceIsRestoringEachInTurn)
{
    QList<Snippet> three;
    for (const char* name : {"l0", "l1", "l2"})
        three << snippetWith(QLatin1String(name));
    const Prompt loose = listOf(QStringLiteral("Loose"), three);
    Prompt twin = listOf(QStringLiteral("Twin"), {snippetWith(QStringLiteral("t0"))});
    Prompt deep = listOf(QStringLiteral("Deep"), {snippetWith(QStringLiteral("d0"))});
    // Shares its id with Deep but comes later in the library, so an entry for that id must go to
    // Deep and leave this list empty.
    Prompt sameIDLater = listOf(QStringLiteral("Same id, later"), {});
    sameIDLater.id = deep.id;
    Folder inner;
    inner.id = QUuid::createUuid();
    inner.prompts = {deep};
    Folder outer;
    outer.id = QUuid::createUuid();
    outer.prompts = {twin};
    outer.subfolders = {inner};
    AppData library;
    library.loosePrompts = {loose};
    library.folders = {outer, Folder{QUuid::createUuid(), QStringLiteral("Later"), {sameIDLater}}};

    const auto entry = [](const QUuid& origin, qint64 index, const QString& title = {}) {
        return TrashedSnippet{snippetWith(QStringLiteral("r")), origin, title, index, {}};
    };
    QList<TrashedSnippet> spread;
    // Every third entry goes to Deep, the others to Loose. The indexes run from -20 to 130 in a
    // scattered but repeatable order: i = 0 gives -20, i = 1 gives 47 and i = 2 gives 114. Many
    // lie outside the list as it stands at that moment, so clamping depends on the entries before.
    for (int i = 0; i < 200; ++i)
        spread << entry(i % 3 ? loose.id : deep.id, (i * 7919) % 151 - 20);
    // Two entries in one row share this id, so both ways of restoring must agree on what happens
    // to the second after the first has made a list.
    const QUuid gone = QUuid::createUuid();
    // In the second row, calling the entries r1 to r6, Loose grows from l0 l1 l2 as follows: r1
    // and r2 go in at 1, r3 at the end since 9 is too far, r4 at the front, r5 at 4 and r6 at the
    // front. The result is r6 r4 l0 r2 r1 r5 l1 l2 r3, which clamping against the first length of
    // 3 would miss.
    const struct {
        const char* name;
        QList<TrashedSnippet> entries;
    } cases[] = {
        {"none", {}},
        {"each place of a short list, past its end and before its start",
         {entry(loose.id, 1), entry(loose.id, 1), entry(loose.id, 9), entry(loose.id, -2),
          entry(loose.id, 4), entry(loose.id, 0)}},
        {"lists in folders, the first of an id",
         {entry(deep.id, 1), entry(twin.id, 0), entry(deep.id, 0), entry(twin.id, 5)}},
        {"lists gone, with and without a title",
         {entry(gone, 3, QStringLiteral("Old")), entry(loose.id, 2), entry(gone, 0),
          entry(QUuid::createUuid(), 1, QStringLiteral("Older"))}},
        {"many at places spread over two lists", spread},
    };
    const QDateTime madeAt(QDate(2025, 6, 1), QTime(8, 0), Qt::UTC);
    // The libraries alike but for the ids of the lists made.
    const auto shape = [](const AppData& d) {
        // Titles, dates and the order of snippet ids are compared. Ids of lists are left out
        // because each way makes its lists with ids of its own.
        QStringList out;
        LibraryTree::forEachList(d, [&](const Prompt& list) {
            QStringList snippets;
            for (const Snippet& s : list.snippets)
                snippets << s.id.toString();
            out << list.title + u'@' + list.createdAt.toString(Qt::ISODate) + u':' +
                       snippets.join(u',');
        });
        return out;
    };
    for (const auto& c : cases) {
        AppData inTurn = library;
        QList<QUuid> madeInTurn;
        // The list just made is the last loose one, so its id is read before the next entry can
        // add another.
        for (const TrashedSnippet& e : c.entries) {
            if (restoreTrashedSnippet(e, inTurn, madeAt))
                madeInTurn << inTurn.loosePrompts.last().id;
        }
        // Starts from the same library and uses the same entries, whose snippet ids are fixed by
        // now, so the two results can be compared id by id.
        AppData atOnce = library;
        const QList<QUuid> made = restoreTrashedSnippets(c.entries, atOnce, madeAt);
        EXPECT_EQ(shape(atOnce), shape(inTurn)) << c.name;
        EXPECT_EQ(made.size(), madeInTurn.size()) << c.name;
        QList<QUuid> lastLists;
        // The ids returned must be those of the last loose lists, in order. With nothing made, the
        // loop starts at the end and both lists are empty.
        for (qsizetype i = atOnce.loosePrompts.size() - made.size(); i < atOnce.loosePrompts.size();
             ++i)
            lastLists << atOnce.loosePrompts[i].id;
        EXPECT_EQ(made, lastLists) << c.name;
    }
}

TEST(FindAndReplaceSnippetTest, SearchesLooseListsThenFoldersDepthFirst)
{
    const Snippet s = snippetWith(QStringLiteral("original"));
    const Prompt deep = listOf(QStringLiteral("Deep"), {s});
    Folder sub;
    sub.id = QUuid::createUuid();
    sub.prompts = {deep};
    Folder top;
    top.id = QUuid::createUuid();
    top.prompts = {listOf(QStringLiteral("Top"), {})};
    top.subfolders = {sub};
    AppData library;
    library.folders = {top};
    library.loosePrompts = {listOf(QStringLiteral("Loose"), {snippetWith(QStringLiteral("x"))})};
    // A snippet in the bin, which a lookup must not find.
    library.trashedPrompts = {listOf(QStringLiteral("Bin"), {snippetWith(QStringLiteral("bin"))})};

    const auto found = library.findSnippet(s.id);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, (FoundSnippet{s, deep.id, QStringLiteral("Deep")}));
    EXPECT_FALSE(library.findSnippet(library.trashedPrompts[0].snippets[0].id));

    Snippet edited = s;
    edited.content = QStringLiteral("edited");
    const AppData before = library;
    // The list must exist and hold the snippet. An unknown id fails, as does that of Loose, which
    // exists but has another snippet; neither attempt may change the library, hence the copy taken
    // before.
    EXPECT_FALSE(library.replaceSnippet(edited, QUuid::createUuid()));
    EXPECT_FALSE(library.replaceSnippet(edited, library.loosePrompts[0].id));
    EXPECT_EQ(library, before);
    EXPECT_TRUE(library.replaceSnippet(edited, deep.id));
    EXPECT_EQ(library.folders[0].subfolders[0].prompts[0].snippets[0].content,
              QStringLiteral("edited"));
}

TEST(RemoveBlankSnippetsTest, EverywhereButListsStay)
{
    // Blank means nothing but white space. The other one keeps its outer spaces, so removal tests
    // the text trimmed but doesn't trim what stays.
    const Snippet blank = snippetWith(QStringLiteral("   \n"));
    const Snippet kept = snippetWith(QStringLiteral(" x "));
    Folder sub;
    sub.prompts = {listOf(QStringLiteral("S"), {blank, kept})};
    Folder top;
    top.subfolders = {sub};
    AppData library;
    library.folders = {top};
    // This list loses its one snippet and has to remain, empty.
    library.loosePrompts = {listOf(QStringLiteral("L"), {blank})};
    // The same folder stands in the library and in the bin, so both checks have to reach a list
    // nested in a subfolder.
    library.trashedFolders = {top};
    library.trashedPrompts = {listOf(QStringLiteral("T"), {kept, blank})};
    library.trashedSnippets = {TrashedSnippet{blank, {}, {}, 0, {}},
                               TrashedSnippet{kept, {}, {}, 0, {}}};
    library.removeBlankSnippets();
    EXPECT_EQ(library.folders[0].subfolders[0].prompts[0].snippets, QList<Snippet>{kept});
    EXPECT_TRUE(library.loosePrompts[0].snippets.isEmpty());
    EXPECT_EQ(library.trashedFolders[0].subfolders[0].prompts[0].snippets, QList<Snippet>{kept});
    EXPECT_EQ(library.trashedPrompts[0].snippets, QList<Snippet>{kept});
    // A binned snippet is dropped with its whole entry. The size is asserted first because the
    // next line reads the entry at 0.
    ASSERT_EQ(library.trashedSnippets.size(), 1);
    EXPECT_EQ(library.trashedSnippets[0].snippet, kept);
}
