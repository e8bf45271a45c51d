// The guide's content against the outline it must follow (groups, topics,
// headings, block kinds, code examples, links), the lookup by id and the
// search over the shipped text.
#include "panels/HelpContent.h"
#include "library/AppData.h"
#include "panels/HelpMarkdown.h"
#include "panels/HelpWindowState.h"

#include <QMap>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

QString kindName(HelpBlock::Kind kind)
{
    // There is no default label, so a compiler can warn when a new kind is added to the enum but
    // not here.
    switch (kind) {
    case HelpBlock::Kind::text:
        return QStringLiteral("text");
    case HelpBlock::Kind::steps:
        return QStringLiteral("steps");
    case HelpBlock::Kind::bullets:
        return QStringLiteral("bullets");
    case HelpBlock::Kind::code:
        return QStringLiteral("code");
    case HelpBlock::Kind::tip:
        return QStringLiteral("tip");
    }
    // Reached only for a value outside the cases above; the kind then shows up as an empty name in
    // the outline.
    return {};
}

// "Heading: kind kind" for each section of a topic.
QStringList outline(const HelpTopic& topic)
{
    QStringList out;
    // Sections and blocks keep their order, so swapping two blocks changes the line: a steps block
    // followed by a tip gives "Make your first snippet: steps tip". A section without a heading is
    // written as "(none)".
    for (const HelpSection& section : topic.sections) {
        QStringList kinds;
        for (const HelpBlock& block : section.blocks)
            kinds << kindName(block.kind);
        out << section.heading.value_or(QStringLiteral("(none)")) + QStringLiteral(": ") +
                   kinds.join(QLatin1Char(' '));
    }
    return out;
}

// Every string of the topic that is read as inline Markdown.
QStringList markdownStrings(const HelpTopic& topic)
{
    QStringList out{topic.intro};
    for (const HelpSection& section : topic.sections) {
        for (const HelpBlock& block : section.blocks) {
            // Code blocks hold literal text such as "```bash", whose backticks are not inline
            // marks. For the other kinds both the text and the items are taken, so the caller need
            // not know which of the two a kind fills.
            if (block.kind != HelpBlock::Kind::code)
                out << block.text << block.items;
        }
    }
    // Parts that a block leaves blank carry nothing to parse; QString() compares equal to empty
    // strings as well as null ones.
    out.removeAll(QString());
    return out;
}

// A folder or list of the library at the end of a path of names, folders
// first, the way the sidebar shows it: null when the path leads nowhere.
const Prompt* listAt(const AppData& library, const QStringList& path)
{
    // Both pointers refer into the given library and move down one level per name. The result
    // points there too, so it is valid only while the library lives and its lists are unchanged.
    const QList<Folder>* folders = &library.folders;
    const QList<Prompt>* lists = &library.loosePrompts;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const bool last = i + 1 == path.size();
        const auto list = std::find_if(lists->begin(), lists->end(),
                                       [&](const Prompt& p) { return p.title == path[i]; });
        // Only a list can be the result, and only at the last name. For {"How to's", "Skill"} the
        // first round steps into the folder and the second looks for "Skill" among the lists in
        // it.
        if (last && list != lists->end())
            return &*list;
        const auto folder = std::find_if(folders->begin(), folders->end(),
                                         [&](const Folder& f) { return f.name == path[i]; });
        // Tested before the folder is dereferenced: the path has either run out without a matching
        // list or names a folder that is not at this level.
        if (last || folder == folders->end())
            return nullptr;
        folders = &folder->subfolders;
        lists = &folder->prompts;
    }
    // Only an empty path gets here, since with any name the loop returns at the last one at the
    // latest.
    return nullptr;
}

bool hasFolder(const QList<Folder>& folders, const QString& name)
{
    // Looks at a folder's own name first, then through everything beneath it, so the depth does
    // not matter. An empty list gives false, which ends the recursion.
    return std::any_of(folders.begin(), folders.end(), [&](const Folder& f) {
        return f.name == name || hasFolder(f.subfolders, name);
    });
}

QStringList ids(const QList<const HelpTopic*>& topics)
{
    // Keeps the order of the topics, so comparing the result also checks how they are sorted. The
    // pointers must not be null.
    QStringList out;
    for (const HelpTopic* topic : topics)
        out << topic->id;
    return out;
}

} // namespace

TEST(HelpContentTest, GroupsAndTopicsInSidebarOrder)
{
    struct Group {
        QString id;
        std::optional<QString> title;
        QList<std::pair<QString, QString>> topics;
    };
    // Each topic is a pair of id and title. The first group has no title, which is different from
    // an empty one: std::nullopt does not compare equal to an empty string.
    const QList<Group> expected = {
        {"top", std::nullopt, {{"welcome", "Welcome to Quillory"}}},
        {"snippets",
         "Snippets and lists",
         {{"organize", "Create and organize snippets"},
          {"copying", "Copy a snippet"},
          {"find-anywhere", "Find snippets from anywhere"},
          {"markdown", "Format snippets with Markdown and code"}}},
        {"forms",
         "Variables and forms",
         {{"variables", "Fill in variables"},
          {"choices", "Add choices to a form"},
          {"labels", "Label a form"},
          {"forms-in-code", "Use forms inside code and sentences"},
          {"automatic", "Insert dates, times, and the clipboard"}}},
        {"blocks",
         "Notes and special text",
         {{"describe", "Describe a snippet"},
          {"hide-and-static", "Hide text or keep it exactly as written"}}},
        {"launch",
         "Launch and apps",
         {{"launch", "Send a snippet to another app"},
          {"apps", "Start and stop a local app"},
          {"ports", "Ports for common frameworks"}}},
        {"agents",
         "AI agents",
         {{"connect-agent", "Connect Quillory to your AI agent"},
          {"agent-limits", "What agents can and can't do"},
          {"skill", "Teach an agent to write snippets"}}},
        {"library", "Your library", {{"backup", "Back up and restore your library"}}},
    };
    const QList<HelpGroup>& groups = helpGroups();
    // The sizes are asserted, here and for the topics of each group, because the loops index both
    // lists with the same counter and would run past the end of the shorter one.
    ASSERT_EQ(groups.size(), expected.size());
    QStringList allIDs;
    for (qsizetype g = 0; g < groups.size(); ++g) {
        EXPECT_EQ(groups[g].id, expected[g].id);
        EXPECT_EQ(groups[g].title, expected[g].title);
        ASSERT_EQ(groups[g].topics.size(), expected[g].topics.size()) << qPrintable(groups[g].id);
        for (qsizetype t = 0; t < groups[g].topics.size(); ++t) {
            EXPECT_EQ(groups[g].topics[t].id, expected[g].topics[t].first);
            EXPECT_EQ(groups[g].topics[t].title, expected[g].topics[t].second);
            allIDs << expected[g].topics[t].first;
        }
    }
    // The flat list must hold the same topics as the groups, in the same order; the ids gathered
    // above come from the expectation, not from the groups themselves.
    QStringList flattened;
    for (const HelpTopic& topic : allHelpTopics())
        flattened << topic.id;
    EXPECT_EQ(flattened, allIDs);
    // The sum over the groups above: 1 + 4 + 5 + 2 + 3 + 3 + 1. Adding a topic means changing both
    // counts here as well as the table.
    EXPECT_EQ(flattened.size(), 19);
    // A set drops duplicates, so a repeated id would make it smaller. Ids must be unique because
    // links and lookups find a topic by its id alone.
    EXPECT_EQ(QSet<QString>(flattened.begin(), flattened.end()).size(), 19);
}

TEST(HelpContentTest, EveryTopicHasItsSectionsAndBlockKinds)
{
    // Keyed by topic id, with one line per section in the form that outline() writes. A changed
    // heading, block kind or order in the guide has to be repeated here.
    const QMap<QString, QStringList> expected = {
        {"welcome", {"Find your way around: bullets", "Make your first snippet: steps tip"}},
        {"organize",
         {"Edit a snippet: steps", "Move and reorder: bullets", "Delete and restore: text text"}},
        {"copying",
         {"Copy: steps text", "Change the copy sound: text", "Skip the clipboard: text"}},
        {"find-anywhere", {"Use the search panel: steps text", "Use the tray icon: text"}},
        {"markdown", {"Format text: bullets text", "Add code: text code text tip"}},
        {"variables",
         {"Add a variable: text code text", "Give a variable a large text box: text code",
          "Tips: bullets"}},
        {"choices",
         {"Write a choice: text code text", "Choose the kind of control: bullets",
          "How options form one control: bullets tip"}},
        {"labels",
         {"Add a label: text code text", "Label a pop-up menu: text text code",
          "Head a box of text fields: text code"}},
        {"forms-in-code", {"Example: code text", "Tips: bullets"}},
        {"automatic",
         {"Automatic values: bullets", "Choose a format: text bullets text",
          "Change the text: text"}},
        {"describe", {"Add a description: text", "Add a note: text code"}},
        {"hide-and-static",
         {"Hide text from the card: text code", "Keep text exactly as written: text code",
          "Tips: bullets"}},
        {"launch",
         {"Choose where a snippet goes: steps text", "What each app does with it: bullets",
          "Allow a snippet the first time: text text", "If nothing happens: text"}},
        {"apps",
         {"Make an app card: steps", "Use it: bullets text", "Allow it the first time: text",
          "Apps in Docker: text", "Try it: text"}},
        {"ports",
         {"Let Quillory choose a free port: text code", "Or write the port in the command: text",
          "Commands for common frameworks: bullets tip"}},
        {"connect-agent", {"Turn on the connection: steps text", "Ask for snippets: text"}},
        {"agent-limits",
         {"Agents can: bullets", "You stay in control: bullets",
          "If a new snippet doesn't appear: text"}},
        {"skill", {"Create the skill: steps", "Use the skill: text"}},
        {"backup", {"Back up: text", "Restore: steps text tip"}},
    };
    for (const HelpTopic& topic : allHelpTopics()) {
        // value() gives an empty list for an id that is not in the map, so a new topic with
        // sections fails until it is entered. A topic missing from the guide is not noticed by
        // this loop but by the test of groups and topics.
        EXPECT_EQ(outline(topic), expected.value(topic.id)) << qPrintable(topic.id);
        EXPECT_FALSE(topic.intro.isEmpty()) << qPrintable(topic.id);
    }
}

TEST(HelpContentTest, ListsHaveTheirItemCounts)
{
    // Topic id, heading and number of items. Each of these sections starts with a steps or bullets
    // block, and that block is the one counted.
    const QList<std::tuple<QString, QString, qsizetype>> lists = {
        {"welcome", "Find your way around", 4},
        {"welcome", "Make your first snippet", 4},
        {"copying", "Copy", 3},
        {"find-anywhere", "Use the search panel", 3},
        {"markdown", "Format text", 4},
        {"choices", "Choose the kind of control", 4},
        {"apps", "Make an app card", 6},
        {"ports", "Commands for common frameworks", 9},
        {"connect-agent", "Turn on the connection", 5},
        {"agent-limits", "Agents can", 4},
        {"agent-limits", "You stay in control", 4},
        {"skill", "Create the skill", 3},
        {"backup", "Restore", 3},
    };
    for (const auto& [topicID, heading, count] : lists) {
        const HelpTopic* topic = findHelpTopic(topicID);
        // Stops here because the next statement follows the pointer; the section found below is
        // asserted for the same reason.
        ASSERT_TRUE(topic);
        // Takes the first section with that heading. The heading is optional, and a section
        // without one never equals a string, so it is simply passed over.
        const auto section =
            std::find_if(topic->sections.begin(), topic->sections.end(),
                         [&](const HelpSection& s) { return s.heading == heading; });
        ASSERT_NE(section, topic->sections.end()) << qPrintable(heading);
        EXPECT_EQ(section->blocks.front().items.size(), count) << qPrintable(heading);
    }
}

TEST(HelpContentTest, CodeExamplesAreExact)
{
    // Used by two topics: "describe" shows it alone, and "hide-and-static" shows it followed by a
    // hide block. An edit to the note must therefore be made in both places of the guide.
    const QString note =
        ":::note\nStage everything or only tracked files, then write the commit.\n:::";
    // The examples of a topic in reading order, compared character by character with their line
    // breaks. Topics that are not listed must have no code block at all, since value() then gives
    // an empty list.
    const QMap<QString, QStringList> expected = {
        {"markdown", {"```bash\ngit status\n```"}},
        {"variables",
         {"Hi {{client_name}},\n\nThanks for your message about {{topic}}.",
          "{{meeting_notes[[textarea]]}}"}},
        {"choices",
         {"{{Low <<P3>>[[radio]]}}\n{{Medium <<P2>>[[radio]]}}\n"
          "{{High <<Drop everything, this is blocking>>[[radio]]}}"}},
        {"labels",
         {"{{Priority[[label]]}}\n{{Low <<P3>>[[radio]]}}\n{{High <<P1>>[[radio]]}}",
          "{{After commit[[label]]}}\n{{Push to[[label]]}}\n"
          "{{origin <<git push -u origin HEAD>>[[select]]}}\n"
          "{{upstream <<git push -u upstream HEAD>>[[select]]}}",
          "{{Undo commits[[label]]}}\ngit reset --soft HEAD~{{number_of_commits}}"}},
        {"forms-in-code",
         {"print \"Hello {{Select recipient[[label]]}} {{World[[select]]}} "
          "{{Friend[[select]]}}\""}},
        {"describe", {note}},
        {"hide-and-static",
         {note + "\n\n:::hide\ngit add {{Stage[[label]]}} {{everything <<.>>[[select]]}} "
                 "{{tracked only <<-u>>[[select]]}}\ngit commit -m \"{{subject}}\"\n:::",
          ":::static\nUse {{client_name}} for the client's name.\n:::"}},
        {"ports", {"npm run dev -- --port {{port}} --strictPort"}},
    };
    for (const HelpTopic& topic : allHelpTopics()) {
        // Collected across all sections of the topic, so moving an example to another section
        // without changing the order passes here; the outline test is the one that notices.
        QStringList code;
        for (const HelpSection& section : topic.sections) {
            for (const HelpBlock& block : section.blocks) {
                if (block.kind == HelpBlock::Kind::code)
                    code << block.text;
            }
        }
        EXPECT_EQ(code, expected.value(topic.id)) << qPrintable(topic.id);
    }
}

TEST(HelpContentTest, FrameworkCommandsNameTheFrameworkInItalics)
{
    const HelpTopic* ports = findHelpTopic("ports");
    ASSERT_TRUE(ports);
    const QList<std::pair<QString, QString>> expected = {
        {"Vite (React, Vue, Svelte)", "npm run dev -- --port {{port}} --strictPort"},
        {"Next.js", "npm run dev -- -p {{port}}"},
        {"Create React App", "PORT={{port}} npm start"},
        {"Astro", "npm run dev -- --port {{port}}"},
        {"FastAPI", "uvicorn main:app --reload --port {{port}}"},
        {"Flask", "flask run --port {{port}}"},
        {"Django", "python manage.py runserver {{port}}"},
        {"Rails", "bin/rails server -p {{port}}"},
        {"A folder of web pages", "python3 -m http.server {{port}}"},
    };
    // Found by position: the third section, "Commands for common frameworks", whose first block is
    // the bullet list. Putting a section before it moves the index.
    const QStringList& items = ports->sections[2].blocks[0].items;
    ASSERT_EQ(items.size(), expected.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QList<HelpTextRun> runs = parseHelpMarkdown(items[i]);
        // Name, separator and command make three runs. Only the outer two are checked, so the
        // wording between them is free, but extra marks that split the item further would fail.
        ASSERT_EQ(runs.size(), 3) << qPrintable(items[i]);
        EXPECT_TRUE(runs[0].italic);
        EXPECT_EQ(runs[0].text, expected[i].first);
        EXPECT_TRUE(runs[2].code);
        EXPECT_EQ(runs[2].text, expected[i].second);
    }
}

// Unbalanced marks would show up on the page as stray asterisks, backticks or
// brackets.
TEST(HelpContentTest, EveryMarkdownStringOfTheGuideParsesWithoutStrayMarks)
{
    for (const HelpTopic& topic : allHelpTopics()) {
        for (const QString& markdown : markdownStrings(topic)) {
            for (const HelpTextRun& run : parseHelpMarkdown(markdown)) {
                // In a code run these characters can be real text, as in the [[label]] syntax that
                // the guide teaches, so only the other runs are searched for leftovers.
                if (run.code)
                    continue;
                for (const QChar mark : {u'*', u'`', u'[', u']'})
                    EXPECT_FALSE(run.text.contains(mark))
                        << qPrintable(topic.id) << ": " << qPrintable(markdown);
            }
        }
    }
}

TEST(HelpContentTest, LinksSitWhereTheGuideNeedsThemAndEachOpensATopic)
{
    // One link as the reader meets it: the topic it stands in, the words shown, and the address it
    // opens.
    struct Link {
        QString topic;
        QString label;
        QString target;
    };
    // Filled in guide order, which is what lets the checks below go by index. A link added to the
    // guide changes the count and may shift the entries after it.
    QList<Link> found;
    for (const HelpTopic& topic : allHelpTopics()) {
        for (const QString& markdown : markdownStrings(topic)) {
            for (const HelpTextRun& run : parseHelpMarkdown(markdown)) {
                if (!run.link.isEmpty())
                    found.append({topic.id, run.text, run.link});
            }
        }
    }
    // Must stop the test on a mismatch, as the lines below read entries 0 to 2.
    ASSERT_EQ(found.size(), 3);
    EXPECT_EQ(found[0].topic, "welcome");
    EXPECT_EQ(found[0].label, "Fill in variables");
    EXPECT_EQ(found[0].target, "help:variables");
    EXPECT_EQ(found[1].topic, "copying");
    EXPECT_EQ(found[1].label, "Send a snippet to another app");
    EXPECT_EQ(found[1].target, "help:launch");
    EXPECT_EQ(found[2].topic, "apps");
    EXPECT_EQ(found[2].label, "Ports for common frameworks");
    EXPECT_EQ(found[2].target, "help:ports");

    // Where a reader meets them: the welcome tip, the copying topic's last
    // section, the fifth step of making an app card.
    EXPECT_TRUE(findHelpTopic("welcome")->sections[1].blocks[1].text.contains("help:variables"));
    // Checks the raw Markdown, where the target still stands in the text; after parsing it would
    // be in the run's link instead.
    EXPECT_TRUE(findHelpTopic("copying")->sections.back().blocks[0].text.contains("help:launch"));
    EXPECT_TRUE(findHelpTopic("apps")->sections[0].blocks[0].items[4].contains("help:ports"));

    for (const Link& link : found) {
        // A new state for every link, so that a selection left by the one before cannot make this
        // one pass.
        HelpWindowState state;
        EXPECT_EQ(state.handleOpenURL(link.target), HelpWindowState::LinkAction::handled);
        ASSERT_TRUE(state.selection());
        // The words of a link must be the title of the topic it opens. Renaming a topic therefore
        // means changing the links to it, for example "Ports for common frameworks" in "apps".
        EXPECT_EQ(findHelpTopic(*state.selection())->title, link.label);
    }
}

// The guide sends readers into the starter library ("**How to's** >
// **Skill**", "the **How to's** folder", "the **Quillory skill prompt**
// card"): each of those places must be there on a first start. Paths that
// begin at a menu or at Settings are the program's, not the library's.
TEST(HelpContentTest, EveryPlaceTheGuideNamesIsInTheStarterLibrary)
{
    const AppData starter = AppData::defaultLibrary(QDateTime::currentDateTime());
    // Compared with the first name of a path only, by exact spelling. A path that starts at
    // another menu would be looked up in the library and fail unless its name is added here.
    const QStringList programPlaces{"File", "Edit", "View", "Help", "Settings"};
    // Needs at least two bold names with ">" between them: "**How to's** > **Skill**" matches as a
    // whole, while a bold name standing alone does not. The next pattern then takes the single
    // names out of the match.
    const QRegularExpression pathPattern(R"(\*\*[^*]+\*\*(\s*>\s*\*\*[^*]+\*\*)+)");
    const QRegularExpression namePattern(R"(\*\*([^*]+)\*\*)");
    // The word must follow the closing asterisks after exactly one space. A place worded
    // differently, such as with "folders", is not picked up and so is not checked.
    const QRegularExpression folderPattern(R"(\*\*([^*]+)\*\* folder)");
    const QRegularExpression cardPattern(R"(\*\*([^*]+)\*\* card)");
    QStringList checked;
    for (const HelpTopic& topic : allHelpTopics()) {
        for (const QString& text : markdownStrings(topic)) {
            // Starts empty for each string, so a card counts only if its list is named in the same
            // paragraph or item. The paths are read before the cards for that reason.
            const Prompt* namedList = nullptr;
            for (const auto& path : pathPattern.globalMatch(text)) {
                QStringList names;
                for (const auto& name : namePattern.globalMatch(path.captured()))
                    names << name.captured(1);
                // Leaves namedList as it was, so a menu path between a list and its card does not
                // break the connection.
                if (programPlaces.contains(names.first()))
                    continue;
                // With several library paths in one string the last one wins, and cards are looked
                // up in that list. If it leads nowhere this is null, and a card named in the same
                // string ends the test below.
                namedList = listAt(starter, names);
                EXPECT_TRUE(namedList)
                    << qPrintable(topic.id) << ": " << qPrintable(path.captured());
                checked << names.join(QStringLiteral(" > "));
            }
            // A folder named without a path may be at any depth, so the whole tree is searched.
            for (const auto& folder : folderPattern.globalMatch(text)) {
                EXPECT_TRUE(hasFolder(starter.folders, folder.captured(1)))
                    << qPrintable(topic.id) << ": " << qPrintable(folder.captured());
                checked << folder.captured(1);
            }
            for (const auto& card : cardPattern.globalMatch(text)) {
                // A card is named with the list that holds it.
                ASSERT_TRUE(namedList) << qPrintable(topic.id) << ": " << qPrintable(text);
                const QList<Snippet>& cards = namedList->snippets;
                // The name of a card in the guide is compared with the snippet's description, and
                // the match must be exact.
                EXPECT_TRUE(std::any_of(
                    cards.begin(), cards.end(),
                    [&](const Snippet& s) { return s.description == card.captured(1); }))
                    << qPrintable(topic.id) << ": " << qPrintable(card.captured());
                checked << card.captured(1);
            }
        }
    }
    // Guards against an empty run: if a change of wording kept the patterns from matching, the
    // loops would check nothing and the test would still pass.
    EXPECT_FALSE(checked.isEmpty());
}

TEST(HelpContentTest, FindHelpTopicMatchesTopicIdsExactly)
{
    // "launch" is the id of a group as well as of a topic, and the lookup must give the topic.
    // "top" is only a group, so it finds nothing, just as a different case or an empty id does.
    ASSERT_TRUE(findHelpTopic("launch"));
    EXPECT_EQ(findHelpTopic("launch")->title, "Send a snippet to another app");
    EXPECT_EQ(findHelpTopic("Launch"), nullptr);
    EXPECT_EQ(findHelpTopic("top"), nullptr);
    EXPECT_EQ(findHelpTopic(""), nullptr);
}

TEST(HelpContentTest, SearchableTextJoinsEveryPartAsWrittenInLowerCase)
{
    // Built by hand so that the result does not depend on the guide: it has a section without a
    // heading, a code block with a line break, and a bullet list with no items.
    const HelpTopic topic{
        "t",
        "Title ONE",
        "An *intro* with [a link](help:ports)",
        {{std::nullopt, {HelpBlock::steps({"First", "Second"})}},
         {"Heading", {HelpBlock::code("A\nB"), HelpBlock::tip("**Tip**"), HelpBlock::bullets({})}}},
    };
    // The parts are joined with single spaces. A list block adds its empty text as a part of its
    // own, which gives the two spaces before "first" and the one at the end; the missing heading
    // adds nothing.
    EXPECT_EQ(topic.searchableText(),
              "title one an *intro* with [a link](help:ports)  first second heading a\nb "
              "**tip** ");
}

TEST(HelpContentTest, SearchFindsTopicsContainingEveryWordInGuideOrder)
{
    // A query is split at spaces, and a topic matches when each word occurs somewhere in its text,
    // also inside a longer word: "port" finds "ports". The expected ids depend on the shipped
    // wording, so editing a topic can change them; "help:" lists exactly the three topics that
    // contain links.
    const QList<std::pair<QString, QStringList>> cases = {
        {"copy sound", {"copying"}},
        {"  COPY   Sound ", {"copying"}},
        {"port", {"apps", "ports"}},
        {" PORT ", {"apps", "ports"}},
        // Link targets are part of what is searched.
        {"help:ports", {"apps"}},
        {"help:", {"welcome", "copying", "apps"}},
        // Markdown marks too.
        {"**none**", {"copying", "launch"}},
        {"ctrl+super+space", {"find-anywhere"}},
        {"x11 wayland", {"launch"}},
        {"~/.local/share/quillory/backups", {"backup"}},
        {"[[textarea]]", {"variables"}},
        // A tab is not a separator: the whole word must appear.
        {"copy\tsound", {}},
        {"zebra", {}},
    };
    // Compares the ids in order, so a correct set of topics in the wrong order fails too.
    for (const auto& [query, expected] : cases)
        EXPECT_EQ(ids(searchHelpTopics(query)), expected) << qPrintable(query);
}
