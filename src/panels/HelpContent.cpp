// The guide's text. Keys, menus and folders are this Linux build's; the
// labels in bold are the program's own, so they must match what it shows.
#include "panels/HelpContent.h"

#include <algorithm>

namespace {

// Wraps a paragraph of Markdown. A link inside the guide is written as help: plus a topic id, so
// help:variables refers to the topic whose id is variables. Renaming an id means changing the
// links that name it.
HelpBlock text(const char* markdown)
{
    // The literals are UTF-8: the ellipsis after "Back Up Library" takes three bytes, and reading
    // them as Latin-1 would give three wrong characters in its place.
    return HelpBlock::paragraph(QString::fromUtf8(markdown));
}

// For actions to be carried out from first to last, so the order of the items matters; facts that
// stand side by side go in bullets. The items turn into QString by its implicit conversion from
// const char*, which also reads UTF-8, so the ellipsis in a step needs no fromUtf8 around it.
HelpBlock steps(const QStringList& items)
{
    return HelpBlock::steps(items);
}

// For items that make sense in any order. It takes the same type as steps, so mixing up the two
// compiles and just gives the wrong kind of block.
HelpBlock bullets(const QStringList& items)
{
    return HelpBlock::bullets(items);
}

// For samples shown as they are to be typed. Line breaks must be written as \n, since the compiler
// joins neighbouring literals with nothing between them: without the \n after the first two radio
// options, the three would run together on one line.
HelpBlock code(const char* literal)
{
    // A sample put together at run time, such as the hide example in blockTopics, is a QString
    // already and goes to HelpBlock::code directly.
    return HelpBlock::code(QString::fromUtf8(literal));
}

// The text is written like a paragraph, links and bold marks included: the tip in the welcome
// topic carries the link to the variables topic.
HelpBlock tip(const char* markdown)
{
    return HelpBlock::tip(QString::fromUtf8(markdown));
}

// The order of the blocks carries meaning. A sentence such as "When you copy this snippet" refers
// to the code block just before it, so the two have to be moved together.
HelpSection section(const char* heading, const QList<HelpBlock>& blocks)
{
    return {QString::fromUtf8(heading), blocks};
}

// The first three parameters have the same type, so swapping two of them compiles without
// complaint. With id and title swapped in the welcome topic, findHelpTopic("welcome") would return
// null, as it compares ids. An id has to be unique in the whole guide and not just in its group:
// the lookup goes through the topics of all groups and stops at the first match, so a second topic
// with the same id could not be reached.
HelpTopic topic(const char* id, const char* title, const char* intro,
                const QList<HelpSection>& sections)
{
    // The values are matched by position, and three of them are strings, so a wrong order here
    // would not be caught by the compiler either.
    return {QString::fromUtf8(id), QString::fromUtf8(title), QString::fromUtf8(intro), sections};
}

// Comes first in buildHelpGroups, so its topic is also the first in allHelpTopics and the first
// result of an empty search. Like the other topic functions it builds its list anew at each call;
// that happens once, because helpGroups keeps the result.
QList<HelpTopic> topTopics()
{
    // The steps lean on each other: the snippet goes into the list made in the first step, and the
    // last step clicks the card finished in the third. Two buttons are both called +, so the steps
    // tell them apart by their place, the bottom of the sidebar for a list and the top right of
    // the window for a snippet.
    return {
        topic("welcome", "Welcome to Quillory",
              "Quillory keeps the text you use again and again (replies, prompts, commands, "
              "templates) and puts it on the clipboard, or straight into another app, with one "
              "click.",
              {
                  section("Find your way around",
                          {bullets({
                              "The sidebar holds your folders and lists.",
                              "A list shows its snippets as cards.",
                              "Click a card to copy its snippet.",
                              "The **How to's** folder has a working example of everything in "
                              "this guide.",
                          })}),
                  section("Make your first snippet",
                          {steps({
                               "Click **+** at the bottom of the sidebar to make a list, and "
                               "give it a name.",
                               "Click **+** at the top right of the window to add a snippet.",
                               "Type the text and click **Done**.",
                               "Click the card: the text is on the clipboard.",
                           }),
                           tip("To make a snippet change each time you use it, add a variable. "
                               "See [Fill in variables](help:variables).")}),
              }),
    };
}

// The copying topic links out of this group, to the launch topic in launchTopics, so that id can't
// be changed there alone.
QList<HelpTopic> snippetTopics()
{
    // Shortcuts are typed into the sentences. The one for Settings stands in two topics here and
    // once more in agentTopics, so a change of key has to be made in all three. In the Markdown
    // topic the marks being explained sit in backticks, which in Markdown keeps the two asterisks
    // from being read as the start of bold text. The git status sample includes its own backtick
    // lines, because those are part of what the reader types.
    return {
        topic("organize", "Create and organize snippets",
              "Your library has three levels: folders hold lists, and lists hold snippets.",
              {
                  section("Edit a snippet",
                          {steps({
                              "Hover over a card and click **Edit**, or right-click the card "
                              "and choose **Edit**.",
                              "Change the text. It is saved while you type.",
                              "Click **Done** to go back to the list.",
                          })}),
                  section("Move and reorder",
                          {bullets({
                              "Drag a card up or down to reorder your snippets.",
                              "Drag a card onto another list in the sidebar to move the snippet "
                              "there.",
                              "Ctrl-click or Shift-click cards to select several snippets.",
                          })}),
                  section("Delete and restore",
                          {text("Right-click a card and choose **Move to Bin**. Folders and "
                                "lists go to the Bin the same way."),
                           text("To get something back, click the Bin at the bottom of the "
                                "sidebar and restore it.")}),
              }),
        topic("copying", "Copy a snippet",
              "Click a card to copy it. Quillory fills in anything that changes before the text "
              "reaches the clipboard.",
              {
                  section("Copy",
                          {steps({
                               "Click the card.",
                               "If the snippet has variables or choices, fill them in and click "
                               "**Copy**. In a form with a large text box, press Ctrl+Return.",
                               "Paste anywhere.",
                           }),
                           text("The card then shows **Copied to clipboard**, and dates, times "
                                "and other automatic values briefly show what was filled in.")}),
                  section("Change the copy sound",
                          {text("Open **Settings** (Ctrl+,), choose **General** and pick a "
                                "sound, or **None** for no sound.")}),
                  section("Skip the clipboard",
                          {text("A snippet can also go straight into Terminal, Text Editor or an "
                                "AI app. See [Send a snippet to another app](help:launch).")}),
              }),
        topic("find-anywhere", "Find snippets from anywhere",
              "You don't need to switch to Quillory to use a snippet.",
              {
                  section("Use the search panel",
                          {steps({
                               "In any app, press Ctrl+Super+Space.",
                               "Type a few letters of the snippet or of its description.",
                               "Choose the snippet to copy it.",
                           }),
                           text("To use another key combination, open **Settings** (Ctrl+,), "
                                "choose **General**, click the shortcut field and press the new "
                                "keys.")}),
                  section("Use the tray icon",
                          {text("Click the Quillory icon in the system tray to see the snippets "
                                "you used most recently. One click copies one.")}),
              }),
        topic("markdown", "Format snippets with Markdown and code",
              "Snippets can use Markdown, so longer text stays readable on its card.",
              {
                  section("Format text",
                          {bullets({
                               "Heading: start a line with `#`, `##` or `###`.",
                               "Bold: put `**` on both sides of the words.",
                               "List: start lines with `-` or `1.`.",
                               "Quote: start a line with `>`.",
                           }),
                           text("The **Aa** button in the toolbar gives you the same formatting "
                                "without typing the marks.")}),
                  section("Add code",
                          {text("Click **Codeblock** in the toolbar, choose a language and paste "
                                "the code, or type three backticks followed by the language."),
                           code("```bash\ngit status\n```"),
                           text("Code in a named language is coloured; a block without a "
                                "language stays plain. When you copy the snippet, the backtick "
                                "lines are left off, so only the code is pasted."),
                           tip("Change the colours in **Settings** > **Color coding**.")}),
              }),
    };
}

// The topics build on one another: double braces first, then the kind in double brackets, then
// labels over groups of choices, then the same controls within a line. A new topic belongs after
// those whose syntax it uses.
QList<HelpTopic> formTopics()
{
    // Samples and the sentences that explain them have to change together. After {{client_name}}
    // the text says that the form asks for client name, the underscore shown as a space. In {{Low
    // <<P3>>[[radio]]}} the form shows Low and P3 is pasted. In the print sample, picking Friend
    // gives "Hello Friend", with the label and the other option gone. The three date formats show
    // one and the same day, and its number, 25, is too high for a month, so the eu and us forms
    // can't be taken for each other.
    return {
        topic("variables", "Fill in variables",
              "A variable is a blank in a snippet that you fill in at every copy, such as a "
              "name, a ticket number or a tone.",
              {
                  section("Add a variable",
                          {text("Type the variable's name between double braces, or click "
                                "**Variable** in the toolbar."),
                           code("Hi {{client_name}},\n\nThanks for your message about "
                                "{{topic}}."),
                           text("When you copy this snippet, Quillory asks for *client name* "
                                "and *topic* (underscores are shown as spaces) and then pastes "
                                "the finished text.")}),
                  section("Give a variable a large text box",
                          {text("For a paragraph, a prompt or notes, add `[[textarea]]` after "
                                "the name. The box grows as you type."),
                           code("{{meeting_notes[[textarea]]}}")}),
                  section("Tips", {bullets({
                                      "Use a variable only for what changes every time. Text that "
                                      "stays the same is plain text.",
                                      "A descriptive name says more: `{{client_name}}` rather than "
                                      "`{{name}}`.",
                                      "The same variable written twice is filled in once, and both "
                                      "places get the value.",
                                  })}),
              }),
        topic("choices", "Add choices to a form",
              "When the answer comes from a known set, you pick it instead of typing it.",
              {
                  section("Write a choice",
                          {text("Each option is its own pair of braces, with its kind in double "
                                "brackets."),
                           code("{{Low <<P3>>[[radio]]}}\n{{Medium <<P2>>[[radio]]}}\n"
                                "{{High <<Drop everything, this is blocking>>[[radio]]}}"),
                           text("The text before `<< >>` is what the form shows; the text "
                                "inside is what gets pasted. Without `<< >>`, the option is "
                                "pasted as written.")}),
                  section("Choose the kind of control",
                          {bullets({
                              "`[[radio]]` picks one, with all options visible as buttons.",
                              "`[[select]]` picks one from a pop-up menu.",
                              "`[[checkbox]]` ticks any number, like items in a list.",
                              "`[[toggle]]` turns a setting on or off with a switch.",
                          })}),
                  section("How options form one control",
                          {bullets({
                               "Options of the same kind with only spaces or one line break "
                               "between them are one control.",
                               "A blank line, a different kind or any other text starts a new "
                               "control.",
                               "Lines next to each other share one rounded box in the form; a "
                               "blank line starts a new box.",
                           }),
                           tip("Nothing is picked until you pick it. An option left alone "
                               "pastes nothing, and when it had a line to itself, that line "
                               "disappears too.")}),
              }),
        topic("labels", "Label a form",
              "A label says what a group of choices is about. It is shown in the form and never "
              "pasted.",
              {
                  section("Add a label",
                          {text("Put the label on the line directly above the options."),
                           code("{{Priority[[label]]}}\n{{Low <<P3>>[[radio]]}}\n"
                                "{{High <<P1>>[[radio]]}}"),
                           text("The label is shown as a heading above the group.")}),
                  section("Label a pop-up menu",
                          {text("Above a `[[select]]`, the label becomes the row title to the "
                                "left of the menu, as in a settings window. Every menu should "
                                "have one."),
                           text("To also put a heading above that box, stack two labels with no "
                                "blank line between them: the top one is the heading, and the "
                                "bottom one stays the row title."),
                           code("{{After commit[[label]]}}\n{{Push to[[label]]}}\n"
                                "{{origin <<git push -u origin HEAD>>[[select]]}}\n"
                                "{{upstream <<git push -u upstream HEAD>>[[select]]}}")}),
                  section("Head a box of text fields",
                          {text("A label alone on its line heads whatever follows, including a "
                                "line with variables."),
                           code("{{Undo commits[[label]]}}\n"
                                "git reset --soft HEAD~{{number_of_commits}}")}),
              }),
        topic("forms-in-code", "Use forms inside code and sentences",
              "Choices work in the middle of a sentence or a line of code. Only the picked "
              "option is inserted, and everything around it stays.",
              {
                  section("Example",
                          {code("print \"Hello {{Select recipient[[label]]}} {{World[[select]]}} "
                                "{{Friend[[select]]}}\""),
                           text("This is one pop-up menu. Picking *Friend* pastes "
                                "`print \"Hello Friend\"`.")}),
                  section("Tips",
                          {bullets({
                              "Options may continue on the next line; that line break is not "
                              "pasted.",
                              "Writing *and* or any other text between two menus makes them two "
                              "separate menus.",
                          })}),
              }),
        topic("automatic", "Insert dates, times, and the clipboard",
              "Some variables fill themselves in when you copy, with no form and no typing.",
              {
                  section("Automatic values",
                          {bullets({
                              "`{{clipboard}}` is what is on the clipboard now.",
                              "`{{date}}`, `{{time}}` and `{{datetime}}` are now, in your "
                              "system's format.",
                              "`{{id}}` is a short random ID.",
                              "`{{number}}` is the next number for this snippet (1, 2, 3 and so "
                              "on).",
                          })}),
                  section("Choose a format",
                          {text("A format goes in parentheses:"),
                           bullets({
                               "`{{date(iso)}}` gives 2026-10-25, `{{date(eu)}}` gives "
                               "25/10/2026 and `{{date(us)}}` gives 10/25/2026.",
                               "Times and both together: `{{time(24h)}}`, `{{time(12h)}}` and "
                               "`{{datetime(iso)}}`.",
                               "`{{id(uuid)}}` gives a full UUID.",
                               "`{{number(padded_3)}}` gives 001, `{{number(roman)}}` gives I, "
                               "II, III and `{{number(alpha)}}` gives A, B, C.",
                           }),
                           text("To start a snippet's numbering over, right-click its card and "
                                "choose **Reset counter to 0**.")}),
                  section("Change the text",
                          {text("A modifier goes after a bar, as in `{{clipboard | upper}}`. The "
                                "modifiers are `lower`, `upper`, `capitalize` and "
                                "`trim_to_100char`, and they can be chained, as in "
                                "`{{clipboard | trim_to_100char | lower}}`.")}),
              }),
    };
}

// The note block that both topics of the blocks group show.
const char* const noteExample = ":::note\n"
                                "Stage everything or only tracked files, then write the commit.\n"
                                ":::";

// Both topics use noteExample, so the second shows the note of the first with a hide block added,
// and a change to that constant shows in both. The constant is a pointer to a literal, set before
// any code runs, so it is ready even if helpGroups is first called while other static objects are
// being set up.
QList<HelpTopic> blockTopics()
{
    // The hide sample is joined at run time, because the compiler merges literals only and
    // noteExample is a variable. That text ends with its closing ::: and no line break, so the
    // added part starts with two: one ends the line, the other leaves a blank line before :::hide.
    // Without them the two would run together as ::::::hide. The blocks follow one another and are
    // not nested, in keeping with the tip at the end of the topic.
    return {
        topic("describe", "Describe a snippet",
              "Descriptions and notes explain a snippet on its card. Neither is ever pasted.",
              {
                  section("Add a description",
                          {text("A description is a short line typed in the description field "
                                "at the top of the editor. It shows above the snippet on its "
                                "card and is included in searches.")}),
                  section("Add a note",
                          {text("When one line is not enough, for example for a snippet that is "
                                "mostly a form, start the snippet with a note. A note can hold "
                                "several paragraphs, lists and bold text, and it is what the "
                                "card shows."),
                           code(noteExample)}),
              }),
        topic(
            "hide-and-static", "Hide text or keep it exactly as written",
            "Two blocks change how text behaves: one keeps it off the card, the other stops "
            "Quillory from filling it in.",
            {
                section("Hide text from the card",
                        {text("Text inside a hide block is copied and filled in as usual, but "
                              "the card, the search results and the tray icon's list don't "
                              "show it. Used with a note, a form-heavy snippet's card reads "
                              "as plain text."),
                         HelpBlock::code(QString::fromUtf8(noteExample) +
                                         QStringLiteral("\n\n:::hide\n"
                                                        "git add {{Stage[[label]]}} "
                                                        "{{everything <<.>>[[select]]}} "
                                                        "{{tracked only <<-u>>[[select]]}}\n"
                                                        "git commit -m \"{{subject}}\"\n"
                                                        ":::"))}),
                section("Keep text exactly as written",
                        {text("Inside a static block nothing is changed: no form opens, nothing "
                              "is filled in, and the text is copied character for character. "
                              "It is meant for snippets that explain Quillory's own syntax."),
                         code(":::static\nUse {{client_name}} for the client's name.\n:::")}),
                section("Tips", {bullets({
                                    "Close every block with three colons on a line of their own.",
                                    "Don't put one block inside another.",
                                    "Never hide everything without a note or a description, or the "
                                    "card would be empty.",
                                })}),
            }),
    };
}

// Holds the targets of two links, help:launch from the copying topic and help:ports from the apps
// topic here. The word launch is also the id of this group in buildHelpGroups. The two don't
// clash, since findHelpTopic looks at topics and not at groups.
QList<HelpTopic> launchTopics()
{
    // These texts tell the user what runs, what is asked first and how long an Always answer
    // lasts, so they have to follow the program when that changes. Two statements are repeated in
    // agentTopics and must stay in step with it: the Not reviewed badge, and the command that
    // waits on the prompt line until Return is pressed. In the ports topic, the strictPort flag
    // stands in the sample, in the first of the listed commands and in the tip that explains it.
    return {
        topic("launch", "Send a snippet to another app",
              "With Launch, a snippet skips the clipboard and goes straight to where you need "
              "it.",
              {
                  section("Choose where a snippet goes",
                          {steps({
                               "Open the snippet and click **Launch** in the toolbar.",
                               "Choose an app.",
                               "Click **Save**. The card now shows a **Launch in** button.",
                           }),
                           text("To change it later, click the arrow next to that button. "
                                "Choose **None** to go back to copying.")}),
                  section("What each app does with it",
                          {bullets({
                              "**Terminal**: a new terminal window opens with the command on "
                              "the prompt line. Nothing runs until you press Return. If your "
                              "login shell isn't zsh, bash or fish, only a command of one line, "
                              "without tabs, is pasted there; any other goes on the clipboard "
                              "instead.",
                              "**Text Editor**: the snippet opens as a new document in your text "
                              "editor.",
                              "**Claude**, **Cursor**, **ChatGPT**, **Codex**: the snippet goes "
                              "into the prompt that is already open, in the current "
                              "conversation. Nothing is sent.",
                          })}),
                  section("Allow a snippet the first time",
                          {text("The first time a snippet launches, Quillory shows exactly what "
                                "goes out. **Always for This Snippet** stops the asking; **Just "
                                "This Once** allows one launch. If you change the text or the "
                                "app later, Quillory asks again."),
                           text("Snippets written by an AI agent or coming from a restored "
                                "library carry a **Not reviewed** badge until you have looked "
                                "at them.")}),
                  section("If nothing happens",
                          {text("Quillory pastes into an AI app by itself only in an X11 "
                                "session, and only when the app's window is in front. Under "
                                "Wayland the snippet is left on the clipboard for you to paste "
                                "with Ctrl+V.")}),
              }),
        topic("apps", "Start and stop a local app",
              "A web app on your computer, built by you or by an AI agent, gets a card with "
              "Start and Stop, so you never have to look up its command again.",
              {
                  section("Make an app card",
                          {steps({
                              "Make a snippet with the command that starts the app, such as "
                              "`npm run dev`.",
                              "Click **Launch** in the toolbar and choose **Terminal**.",
                              "Turn on **Start and stop as an app**.",
                              "Choose the **Project folder**, where the command runs.",
                              "Enter the **Port** the app uses, unless the command already "
                              "contains it. See [Ports for common frameworks](help:ports).",
                              "Click **Save**.",
                          })}),
                  section("Use it",
                          {bullets({
                               "**Start** opens a terminal window in the project folder and "
                               "runs the command. The browser opens the app as soon as the app "
                               "is ready.",
                               "While the app runs, the card shows **Running** with its port, "
                               "plus **Stop** and the arrow.",
                               "The arrow opens the app in the browser again.",
                               "**Stop** ends what this folder runs on that port, and nothing "
                               "else.",
                           }),
                           text("Starting an app that already runs doesn't start it twice; "
                                "Quillory opens it instead. Right-click the card for **Start**, "
                                "**Stop** and **Open in Browser** at any time.")}),
                  section("Allow it the first time",
                          {text("Before the first start, Quillory shows the folder, the port and "
                                "the command. **Always for This App** stops the asking until "
                                "any of them changes.")}),
                  section("Apps in Docker",
                          {text("With Docker, the port belongs to Docker itself. Enter a **Stop "
                                "command** such as `docker compose down`, and Stop runs that "
                                "instead.")}),
                  section("Try it",
                          {text("**How to's** > **Start & stop** has a tiny example app that "
                                "works on every computer. Press **Start** on it.")}),
              }),
        topic("ports", "Ports for common frameworks",
              "Quillory finds a running app by its port, so the app should always use the port "
              "assigned to it.",
              {
                  section("Let Quillory choose a free port",
                          {text("Write `{{port}}` in the command where the port goes, and enter "
                                "a preferred port under **Launch**. If something else already "
                                "uses that port, Start moves to the next free one, and Stop and "
                                "the arrow follow."),
                           code("npm run dev -- --port {{port}} --strictPort")}),
                  section("Or write the port in the command",
                          {text("A fixed number such as `--port 5173` is read from the command "
                                "and need not be entered under **Launch**.")}),
                  section("Commands for common frameworks",
                          {bullets({
                               "*Vite (React, Vue, Svelte)*: "
                               "`npm run dev -- --port {{port}} --strictPort`",
                               "*Next.js*: `npm run dev -- -p {{port}}`",
                               "*Create React App*: `PORT={{port}} npm start`",
                               "*Astro*: `npm run dev -- --port {{port}}`",
                               "*FastAPI*: `uvicorn main:app --reload --port {{port}}`",
                               "*Flask*: `flask run --port {{port}}`",
                               "*Django*: `python manage.py runserver {{port}}`",
                               "*Rails*: `bin/rails server -p {{port}}`",
                               "*A folder of web pages*: `python3 -m http.server {{port}}`",
                           }),
                           tip("Many tools quietly move to another port when theirs is taken. "
                               "Telling them the port, and `--strictPort` for Vite, keeps Stop "
                               "and the arrow pointed at the right app.")}),
              }),
    };
}

// The first two topics are for agents that use the connection, the third for those without it, so
// the third can't rely on anything set up in the first.
QList<HelpTopic> agentTopics()
{
    // In the setup steps the restart of the agent comes last, after its settings have been
    // changed. In the limits topic, launching a snippet and starting an app are two different
    // things: the first is listed under what agents can do, the second under what stays with the
    // user. Swapping the verbs would turn both statements around.
    return {
        topic("connect-agent", "Connect Quillory to your AI agent",
              "Once connected, an AI agent such as Claude Code, Cursor or Codex can find your "
              "snippets, use them and write new ones.",
              {
                  section("Turn on the connection",
                          {steps({
                               "Open **Settings** (Ctrl+,) and choose **Integrations**.",
                               "Turn on **Enable MCP server** and wait until it shows "
                               "**Running**.",
                               "Next to your agent, click **Copy command** or **Copy config**.",
                               "Paste it where the instruction below the button says: in a "
                               "terminal for Claude Code, into the agent's settings file for "
                               "the others.",
                               "Quit the agent completely and open it again.",
                           }),
                           text("**How to's** > **MCP** has a step-by-step card for each "
                                "agent.")}),
                  section("Ask for snippets",
                          {text("Once connected, just ask, for example *Make a snippet for "
                                "replying to a colleague* or *Save how to start this app as a "
                                "Quillory app*. New snippets land in a list called **AI Inbox** "
                                "unless you name another list.")}),
              }),
        topic("agent-limits", "What agents can and can't do",
              "An agent works with your library, but you stay in charge of what runs and what "
              "gets sent.",
              {
                  section("Agents can",
                          {bullets({
                              "Search and read snippets.",
                              "Create snippets, change them and move them to another list.",
                              "Set where a snippet launches and set up an app card.",
                              "Launch a snippet into an app.",
                          })}),
                  section("You stay in control",
                          {bullets({
                              "Everything an agent writes shows **Not reviewed** until you have "
                              "seen it.",
                              "Before a snippet launches for the first time, Quillory shows "
                              "exactly what goes out.",
                              "Agents can't start or stop apps. Only you can, from the card.",
                              "A command an agent sends to Terminal waits on the prompt line "
                              "until you press Return.",
                          })}),
                  section("If a new snippet doesn't appear",
                          {text("Agents can only save snippets while the Quillory window is "
                                "open. If one doesn't show up, switch to another list and "
                                "back.")}),
              }),
        topic("skill", "Teach an agent to write snippets",
              "Agents without the connection can still learn Quillory's syntax from a skill.",
              {
                  section("Create the skill",
                          {steps({
                              "Open **How to's** > **Skill** and click the **Quillory skill "
                              "prompt** card to copy it.",
                              "Paste it into Cursor, Claude or Codex and send it.",
                              "The agent creates a skill called *Quillory Snippet Maker* and "
                              "explains how to use it.",
                          })}),
                  section("Use the skill",
                          {text("Say *Make a snippet for…* and the agent replies with a code "
                                "box. Copy it, paste it into a new snippet and click **Done**. "
                                "For an app, the agent also tells you which **Launch** settings "
                                "to fill in.")}),
              }),
    };
}

QList<HelpTopic> libraryTopics()
{
    // The folder of the safety copies is given for both cases of the XDG rule: under XDG_DATA_HOME
    // when that is set, else under ~/.local/share. It is typed into the text and not asked from
    // the program, so it has to be changed by hand if the program's folder moves. The tip on first
    // launches after a restore belongs with the paragraph on restored libraries in launchTopics.
    return {
        topic("backup", "Back up and restore your library",
              "Your library is stored on this computer. Back it up before big changes, or to "
              "move it to another computer.",
              {
                  section("Back up",
                          {text("Choose **File** > **Back Up Library…**, or open **Settings** > "
                                "**Data**, then choose where to save the file.")}),
                  section("Restore",
                          {steps({
                               "Choose **File** > **Restore Library…**.",
                               "Choose a backup file.",
                               "Confirm. The backup replaces your entire library.",
                           }),
                           text("Before every restore, Quillory saves a safety copy of your "
                                "current library in `~/.local/share/Quillory/Backups` "
                                "(`$XDG_DATA_HOME/Quillory/Backups` when `XDG_DATA_HOME` is "
                                "set)."),
                           tip("Snippets that launch into another app ask before their first "
                               "launch after a restore, because they come from a file.")}),
              }),
    };
}

// Sets the order of the groups, which allHelpTopics and the search results keep. A topic function
// that is not called here leaves its topics out of the guide, out of findHelpTopic and out of the
// search, so a new group needs a line of its own.
QList<HelpGroup> buildHelpGroups()
{
    // The top group has std::nullopt where the others have a heading, so code that reads the
    // headings has to test for one first. From top to bottom the groups hold 1, 4, 5, 2, 3, 3 and
    // 1 topics, 19 together.
    return {
        {QStringLiteral("top"), std::nullopt, topTopics()},
        {QStringLiteral("snippets"), QStringLiteral("Snippets and lists"), snippetTopics()},
        {QStringLiteral("forms"), QStringLiteral("Variables and forms"), formTopics()},
        {QStringLiteral("blocks"), QStringLiteral("Notes and special text"), blockTopics()},
        {QStringLiteral("launch"), QStringLiteral("Launch and apps"), launchTopics()},
        {QStringLiteral("agents"), QStringLiteral("AI agents"), agentTopics()},
        {QStringLiteral("library"), QStringLiteral("Your library"), libraryTopics()},
    };
}

} // namespace

// The list is const and lasts until static objects are destroyed at exit, so callers can hold on
// to the reference and need no copy.
const QList<HelpGroup>& helpGroups()
{
    // Built by the first call and kept from then on. If several threads make that first call at
    // once, C++ lets one build the list while the others wait. Building on first use also avoids
    // relying on the order in which static objects of different source files are set up.
    static const QList<HelpGroup> groups = buildHelpGroups();
    return groups;
}

// A second, flat list beside helpGroups, holding copies of its topics. The two functions below
// return pointers into this one, so the topic they find and the topic with the same id in
// helpGroups lie at different addresses: compare ids, not pointers.
const QList<HelpTopic>& allHelpTopics()
{
    // The lambda runs once, in the first call, and has the groups built if nothing asked for them
    // before. helpGroups must not call back into this function, since entering the setup of a
    // static again while it is running is undefined.
    static const QList<HelpTopic> topics = [] {
        QList<HelpTopic> all;
        // append takes a whole list here and adds its topics one by one, dropping the group they
        // came from. The welcome topic gets place 0, the snippet topics 1 to 4, the form topics 5
        // to 9, and so on up to the backup topic at 18.
        for (const HelpGroup& group : helpGroups())
            all.append(group.topics);
        return all;
    }();
    // Nothing changes the list after this point. Adding a topic later could move the elements in
    // memory and leave pointers handed out earlier dangling.
    return topics;
}

// Takes the bare id: for the link help:variables that is variables, with the prefix already cut
// off. The comparison is exact, case included, so Variables finds nothing. A group id finds
// nothing either, as with forms, unless a topic has the same one, as with launch.
const HelpTopic* findHelpTopic(const QString& id)
{
    // The loop variable has to be a reference. A copy would end with its round of the loop, and
    // the address returned below would point at nothing.
    for (const HelpTopic& topic : allHelpTopics()) {
        if (topic.id == id)
            return &topic;
    }
    // Null stands for an unknown id, for example from a link whose topic was renamed, so callers
    // have to test for it before reading the topic.
    return nullptr;
}

// Finds the topics that hold each word of the query, at any place and in any order, and gives them
// in the order of the guide, with no ranking. A query of nothing but white space gives all 19
// topics, so an empty search field needs no case of its own. The pointers lead into the list of
// allHelpTopics and are not the caller's to delete.
QList<const HelpTopic*> searchHelpTopics(const QString& query)
{
    const QStringList words = query.trimmed().toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QList<const HelpTopic*> found;
    for (const HelpTopic& topic : allHelpTopics()) {
        // Fetched once per topic, outside the lambda, so a query of three words does not ask for
        // the text three times.
        const QString haystack = topic.searchableText();
        // all_of stops at the first missing word, and is true when there are no words, which is
        // how an empty query matches each topic. contains also finds a word inside a longer one,
        // such as port in support. It tells upper from lower case, and the words are lower-cased
        // above, so a capitalised title is found only if searchableText gives it in lower case.
        const bool matches = std::all_of(words.cbegin(), words.cend(), [&](const QString& word) {
            return haystack.contains(word);
        });
        // The address is that of the element in the static list, so it stays valid after this
        // function returns.
        if (matches)
            found.append(&topic);
    }
    // Empty when no topic holds all the words. The entries themselves are never null.
    return found;
}
