/*
 * Drives SnippetLauncher through its completions and checks what reached the fake terminal,
 * desktop, keys, clipboard and alerts. A text for a chat app is pasted from the clipboard into the
 * window brought forward, one for the terminal goes to its line editor or its relay, and one for
 * the text editor becomes a file handed to an opener. Launches queue up and may answer later, so
 * tests wait for the completion before they look at the fakes. The launcher is given its timing
 * when it is built, so a test that changes a wait builds a new one.
 */
#include "delivery/SnippetLauncher.h"
#include "delivery/TerminalPrompt.h"

#include "delivery/CardLauncher.h"

#include "RecordingAlerts.h"
#include "platform/Paths.h"
#include "platform/linux/SystemDesktopApps.h"
#include "platform/x11/X11Connection.h"
#include "support/FakePlatform.h"
#include "support/MemoryClipboard.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using LaunchError = SnippetLauncher::LaunchError;

namespace {

// The launcher's failure, none when it launched.
std::optional<LaunchError> errorOf(const SnippetLauncher::Launched& launched)
{
    return launched ? std::nullopt : std::optional(launched.error());
}
QString s(const char* text)
{
    return QString::fromUtf8(text);
}

AppWindow window(quint64 id, const char* windowClass, qint64 pid = 0, QRect bounds = {})
{
    AppWindow w;
    w.id = id;
    w.windowClass = QString::fromLatin1(windowClass);
    w.pid = pid;
    w.bounds = bounds;
    return w;
}

// `launcher` is declared after the fakes and the timing, so it is built last and destroyed first.
// That order matters: it is handed the fakes at construction, and its destructor waits for its
// queue, which may still use them.
class LauncherTest : public ::testing::Test {
protected:
    // Known text on the clipboard lets a test tell a launch that left it alone from one that wrote
    // to it.
    void SetUp() override { clipboard.setText(s("old clipboard")); }

    SnippetLauncher::Services services() { return {terminal, desktop, input, clipboard, alerts}; }

    // Sends and waits for the one outcome; counts how often the completion ran.
    std::optional<LaunchError> sendAndWait(const QString& text, LaunchTarget target)
    {
        int calls = 0;
        std::optional<LaunchError> outcome;
        launcher->send(text, target, [&](const SnippetLauncher::Launched& launched) {
            const std::optional<LaunchError> error = errorOf(launched);
            EXPECT_EQ(QThread::currentThread(), qApp->thread());
            ++calls;
            outcome = error;
        });
        testenv::waitFor([&] { return calls > 0; });
        // The launcher's end waits for its queue: a second report made there
        // has been posted by then, and is handled before the count.
        launcher.reset();
        testenv::handlePostedEvents();
        EXPECT_EQ(calls, 1);
        // The next launch gets a fresh launcher with the timing as it stands now, but on the same
        // fakes, so what they have recorded adds up across calls unless the test clears it.
        launcher = std::make_unique<SnippetLauncher>(services(), timing);
        return outcome;
    }

    FakeTerminalLauncher terminal;
    FakeDesktopApps desktop;
    FakeInputSynth input;
    MemoryClipboard clipboard;
    RecordingAlerts alerts;
    SnippetLauncher::Timing timing{10, 10, 500, 100};
    std::unique_ptr<SnippetLauncher> launcher =
        std::make_unique<SnippetLauncher>(services(), timing);
};
} // namespace

TEST(SnippetLauncherText, TrailingWhitespace)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // The cut takes line and paragraph separators, U+0085, vertical tab and form feed as well as
    // the usual whitespace, but stops at a no-break space. Leading and inner whitespace stay, and
    // a text of whitespace alone becomes empty. In the first row two spaces, a tab, LF, CR and LF
    // all go.
    const Case cases[] = {
        {"ls -la  \t\n\r\n", "ls -la"},
        {"  lead\n inner \u2028\u2029\u0085\x0b\x0c", "  lead\n inner"},
        {"keeps nbsp\u00a0", "keeps nbsp\u00a0"},
        {" \n\t", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SnippetLauncher::trimmingTrailingWhitespace(s(c.text)), s(c.expected)) << c.text;
}

TEST(SnippetLauncherText, DescriptionsAndAlerts)
{
    struct Case {
        LaunchError error;
        const char* description;
        const char* message;
        const char* informative;
    };
    // The description is one text, while the alert splits it into a message and an explanation.
    // For a failed launch the reason follows a colon in the first and stands alone as the
    // explanation in the second. The paste failure says where the text is, because the launch has
    // left it on the clipboard.
    const Case cases[] = {
        {LaunchError::makeFailed(LaunchTarget::textEdit, s("no editor")),
         "Couldn’t launch in Text Editor: no editor", "Couldn’t launch in Text Editor",
         "no editor"},
        {LaunchError::makeAppMissing(LaunchTarget::chatGPT), "ChatGPT isn’t installed.",
         "ChatGPT isn’t installed",
         "Install ChatGPT, or pick a different launch target for this snippet."},
        {LaunchError::makePasteFailed(LaunchTarget::claude),
         "The snippet is on the clipboard and Claude is open. Click the prompt box and press "
         "Ctrl+V.",
         "Couldn’t paste into Claude",
         "The snippet is on your clipboard and Claude is open. Click the prompt box and press "
         "Ctrl+V. Pasting automatically needs an X11 session with Claude in front."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error.errorDescription(), s(c.description));
        const auto alert = SnippetLauncher::alertFor(c.error);
        EXPECT_EQ(alert.message, s(c.message));
        EXPECT_EQ(alert.informativeText, s(c.informative));
        EXPECT_TRUE(alert.buttons.isEmpty());
    }
}

TEST_F(LauncherTest, MissingChatAppFailsAtOnceAndLeavesTheClipboard)
{
    std::optional<LaunchError> outcome;
    bool reported = false;
    launcher->send(s("hello"), LaunchTarget::cursor,
                   [&](const SnippetLauncher::Launched& launched) {
                       const std::optional<LaunchError> error = errorOf(launched);
                       reported = true;
                       outcome = error;
                   });
    // Read straight after send() with no event handled in between: a missing app is reported from
    // inside the call, before the clipboard is touched.
    EXPECT_TRUE(reported);
    EXPECT_EQ(outcome, LaunchError::makeAppMissing(LaunchTarget::cursor));
    EXPECT_EQ(clipboard.text(), s("old clipboard"));

    // An empty completion is accepted here, and the card launcher still shows the alert.
    SnippetCardLauncher(*launcher).send(s("hello"), LaunchTarget::codex, {});
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].message, s("Codex isn’t installed"));
    EXPECT_EQ(clipboard.text(), s("old clipboard"));
}

TEST_F(LauncherTest, ChatAppIsStartedBroughtForwardAndPasted)
{
    // The entry is installed but no window exists yet; the fake brings up window 7 when the entry
    // is launched, and the paste has to go to that id. The trailing space and newline stay, as a
    // chat app gets the text untrimmed.
    desktop.installed.insert(s("cursor.desktop"), s("/apps/cursor.desktop"));
    desktop.windowOnLaunch = window(7, "Cursor");
    EXPECT_EQ(sendAndWait(s("prompt text \n"), LaunchTarget::cursor), std::nullopt);
    EXPECT_EQ(desktop.launched, QStringList{s("/apps/cursor.desktop")});
    EXPECT_EQ(desktop.activated, QList<quint64>{7});
    EXPECT_EQ(clipboard.text(), s("prompt text \n"));
    ASSERT_EQ(input.shortcuts.size(), 1u);
    EXPECT_EQ(input.shortcuts[0], InputSynth::Shortcut::ControlV);
    // Pasted from the clipboard the launcher holds while the window reads
    // it, by keys for the window the launch brought forward.
    ASSERT_EQ(input.heldTexts.size(), 1u);
    EXPECT_EQ(input.heldTexts[0], std::pair(s("prompt text \n"), s("CLIPBOARD")));
    EXPECT_EQ(input.pressedIn, std::vector<quint32>{7});
    EXPECT_EQ(input.readBy, std::vector<quint32>{7});

    using Read = InputSynth::HeldText::Read;
    // Sending the keys isn't taken as success: the launcher goes by what became of the clipboard
    // text. Unread, it is still there for a paste by hand; taken over, the window may have
    // received another program's text, so that failure warns about the prompt box.
    const std::pair<Read, LaunchError> unread[] = {
        {Read::notRead, LaunchError::makePasteFailed(LaunchTarget::cursor)},
        {Read::takenOver,
         LaunchError::makeFailed(
             LaunchTarget::cursor,
             s("Another program wrote the clipboard at the moment Cursor pasted the snippet, so "
               "Cursor may hold that program’s text instead. Check the prompt box before you "
               "send it."))},
    };
    for (const auto& [read, error] : unread) {
        input.read = read;
        EXPECT_EQ(sendAndWait(s("prompt text"), LaunchTarget::cursor), error);
    }
}

TEST_F(LauncherTest, RunningChatAppIsFoundByItsWindowWithoutAnEntry)
{
    desktop.windowList = {window(3, "Cursor")};
    EXPECT_EQ(sendAndWait(s("x"), LaunchTarget::cursor), std::nullopt);
    EXPECT_TRUE(desktop.launched.isEmpty());
    EXPECT_EQ(desktop.activated, QList<quint64>{3});
}

// The keys go to the window the launch brought forward and to no other,
// another window of the same application included.
TEST_F(LauncherTest, NoPasteUnlessTheTargetIsInFront)
{
    struct Case {
        const char* name;
        const char* activeClass;
        bool activationWorks;
        bool inputAvailable;
        bool inputWorks;
        std::optional<quint32> focused;
        bool shortcutSent;
    };
    // The window to paste into is 3 and the one in front at the start is 9. The second row gives 9
    // the target's class, which shows that the class alone isn't enough. In the third the
    // activation succeeds but the keyboard focus is at 9. In the last the keys are tried and fail,
    // so this row alone expects a shortcut.
    const Case cases[] = {
        {"another window stays in front", "XTerm", false, true, true, std::nullopt, false},
        {"another window of the app stays in front", "ChatGPT", false, true, true, std::nullopt,
         false},
        {"the keyboard has gone elsewhere by the keys", "XTerm", true, true, true, 9, false},
        {"no synthetic input (Wayland)", "XTerm", true, false, true, std::nullopt, false},
        {"the key events fail", "XTerm", true, true, false, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        desktop.windowList = {window(3, "ChatGPT")};
        desktop.active = window(9, c.activeClass);
        desktop.activationWorks = c.activationWorks;
        input.available = c.inputAvailable;
        input.works = c.inputWorks;
        input.focused = c.focused;
        input.shortcuts.clear();
        EXPECT_EQ(sendAndWait(s("x"), LaunchTarget::chatGPT),
                  LaunchError::makePasteFailed(LaunchTarget::chatGPT));
        EXPECT_EQ(input.shortcuts.size(), c.shortcutSent ? 1u : 0u);
        EXPECT_EQ(clipboard.text(), s("x"));
    }
}

TEST_F(LauncherTest, WithoutSyntheticInputAStartedAppIsNotWaitedFor)
{
    desktop.installed.insert(s("cursor.desktop"), s("/apps/cursor.desktop"));
    input.available = false;
    // Long enough that waiting for the window would be noticed. Without synthetic input nothing
    // could be pasted into it anyway, so the answer comes once the app has been started.
    timing.appWindowWait = 60000;
    launcher = std::make_unique<SnippetLauncher>(services(), timing);
    EXPECT_EQ(sendAndWait(s("x"), LaunchTarget::cursor),
              LaunchError::makePasteFailed(LaunchTarget::cursor));
    EXPECT_EQ(desktop.windowListings, 1) << "looked for the window once, before starting the app";
    EXPECT_EQ(desktop.launched, QStringList{s("/apps/cursor.desktop")});
}

TEST_F(LauncherTest, ChatAppThatCannotStartFails)
{
    desktop.installed.insert(s("codex.desktop"), s("/apps/codex.desktop"));
    desktop.launchError = s("The application could not be started.");
    EXPECT_EQ(
        sendAndWait(s("x"), LaunchTarget::codex),
        LaunchError::makeFailed(LaunchTarget::codex, s("The application could not be started.")));
}

// Claude's window is clicked only when both its class and its process are
// Claude's; a window that merely claims the class gets no click.
TEST_F(LauncherTest, ClaudeClickNeedsClassAndProcess)
{
    QTemporaryDir dir;
    const QString fake = dir.path() + s("/claude");
    // Linux names a process after the path it was started by, so sleep run through this link is a
    // live process called claude.
    ASSERT_TRUE(QFile::link(QFileInfo(s("/bin/sleep")).canonicalFilePath(), fake));
    QProcess claude;
    claude.start(fake, {s("600")});
    ASSERT_TRUE(claude.waitForStarted(-1));

    desktop.windowList = {
        window(1, "Claude", claude.processId(), QRect(100, 50, 800, 600)),
        window(2, "Claude", QCoreApplication::applicationPid(), QRect(0, 0, 400, 300))};
    EXPECT_EQ(sendAndWait(s("hi"), LaunchTarget::claude), std::nullopt);
    ASSERT_EQ(input.clicks.size(), 1u);
    // The click lands 360 right of the left edge and 72 above the bottom edge: (460, 578) for this
    // window, left of its middle at x = 500.
    EXPECT_EQ(input.clicks[0], QPoint(100 + 360, 50 + 600 - 72));

    // With the class alone the launch still succeeds; what is left out is the click. The active
    // window is cleared too, so that window 1, no longer in the list, can't count as the one in
    // front.
    input.clicks.clear();
    desktop.windowList = {
        window(2, "Claude", QCoreApplication::applicationPid(), QRect(0, 0, 400, 300))};
    desktop.active.reset();
    EXPECT_EQ(sendAndWait(s("hi"), LaunchTarget::claude), std::nullopt);
    EXPECT_TRUE(input.clicks.empty());
    claude.kill();
    testenv::waitForExit(claude);
}

TEST_F(LauncherTest, TerminalLineEditorRouteTrimsTheText)
{
    // Just the trailing spaces and newlines go. Quotes, the backslash and the inner newline reach
    // the terminal as they are, with no escaping on the way, and the clipboard isn't used.
    EXPECT_EQ(sendAndWait(s("echo 'it''s' \\ \"q\"\nls  \n\n"), LaunchTarget::terminal),
              std::nullopt);
    EXPECT_EQ(terminal.promptTexts, QStringList{s("echo 'it''s' \\ \"q\"\nls")});
    EXPECT_EQ(clipboard.text(), s("old clipboard"));

    terminal.error = s("No terminal emulator was found.");
    EXPECT_EQ(
        sendAndWait(s("x"), LaunchTarget::terminal),
        LaunchError::makeFailed(LaunchTarget::terminal, s("No terminal emulator was found.")));
}

// The line goes to the terminal's own relay, which types it into the new
// window's shell: no key, no selection, no window of the desktop, and the
// clipboard stays as it was, whether the line got there or not.
TEST_F(LauncherTest, TerminalPasteRouteForOtherShells)
{
    terminal.route = TerminalLauncher::PromptRoute::Paste;
    // A number easy to recognise, so that finding it in placeWaits shows the launcher passed its
    // own setting on.
    timing.terminalLineWait = 1234;
    launcher = std::make_unique<SnippetLauncher>(services(), timing);
    EXPECT_EQ(sendAndWait(s("make test \t\n"), LaunchTarget::terminal), std::nullopt);
    EXPECT_EQ(terminal.typedLines, QStringList{s("make test")});
    EXPECT_EQ(terminal.placeWaits, QList<int>{1234});
    EXPECT_TRUE(terminal.promptTexts.isEmpty());
    EXPECT_TRUE(input.heldTexts.empty());
    EXPECT_TRUE(input.shortcuts.empty());
    EXPECT_TRUE(desktop.activated.isEmpty());
    EXPECT_EQ(clipboard.text(), s("old clipboard"));

    // A failure from the relay is passed on word for word, and the text isn't put on the
    // clipboard, unlike the refusals in the next test.
    terminal.error = s("Nothing was placed on a prompt line: no window of koi8rxterm asked for "
                       "the text within 30 seconds, so it was withdrawn.");
    EXPECT_EQ(sendAndWait(s("make test"), LaunchTarget::terminal),
              LaunchError::makeFailed(LaunchTarget::terminal, *terminal.error));
    EXPECT_EQ(clipboard.text(), s("old clipboard"));
}

// Into a shell that takes a pasted text as typed, a text of several lines
// or with control characters is not pasted: no window opens, the text is on
// the clipboard and the failure says why, as the approval said beforehand.
TEST_F(LauncherTest, TerminalPasteRouteRefusesWhatTheShellWouldAct)
{
    terminal.route = TerminalLauncher::PromptRoute::Paste;
    terminal.shell = s("dash");
    struct Case {
        QString text;
        QString onClipboard;
        TerminalPrompt::Landing landing;
    };
    // A terminal in canonical mode hands the shell the first 4,095 bytes.
    const QString tooLong = s("touch HEAD3; : ") + QString(4070, u'C') + s(" ; touch TAIL3");
    // The limit counts UTF-8 bytes, not characters. The text above is 15 + 4070 + 14 = 4099 bytes,
    // just over 4,095. This one has 1459 characters, but 1430 of them take three bytes each, which
    // makes 4290 + 29 = 4319.
    const QString cjk = s("touch HEAD3; : ") + QString(1430, QChar(0x6f22)) + s(" ; touch TAIL3");
    // Trailing whitespace is cut before the check, so a newline at the end doesn't make several
    // lines, but the one inside the first text does; CR LF and U+2028 count as line breaks too. A
    // tab counts as a control character, and so does 0x15, the terminal's usual key for erasing
    // the line, which would drop "ls" and keep what follows it.
    const Case cases[] = {
        {s("touch PWN1\necho done > PWN2\n"), s("touch PWN1\necho done > PWN2"),
         TerminalPrompt::Landing::severalLines},
        {tooLong + s("  "), tooLong, TerminalPrompt::Landing::tooLong},
        {cjk, cjk, TerminalPrompt::Landing::tooLong},
        {s("touch a\r\ntouch b"), s("touch a\r\ntouch b"), TerminalPrompt::Landing::severalLines},
        {s("touch a\u2028touch b"), s("touch a\u2028touch b"),
         TerminalPrompt::Landing::severalLines},
        {s("printf 'a\tb' > x  "), s("printf 'a\tb' > x"),
         TerminalPrompt::Landing::controlCharacters},
        {s("ls\x15rm -rf ~/x"), s("ls\x15rm -rf ~/x"), TerminalPrompt::Landing::controlCharacters},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.left(40).toStdString());
        clipboard.setText(s("old clipboard"));
        const auto refused = TerminalPrompt::refusal(c.landing, s("dash"));
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(sendAndWait(c.text, LaunchTarget::terminal),
                  LaunchError::makeRefused(LaunchTarget::terminal, *refused));
        EXPECT_EQ(clipboard.text(), c.onClipboard);
        // The sentence for the approval follows from the same landing as the refusal, so what the
        // user reads beforehand matches what the launch then does.
        EXPECT_EQ(launcher->destinationSentence(c.text, LaunchTarget::terminal),
                  TerminalPrompt::destinationSentence(c.landing, s("dash")));
    }
    EXPECT_TRUE(terminal.typedLines.isEmpty());
    EXPECT_TRUE(terminal.promptTexts.isEmpty());
    EXPECT_TRUE(input.shortcuts.empty());
    EXPECT_EQ(
        TerminalPrompt::refusal(TerminalPrompt::Landing::severalLines, s("dash")),
        s("Your login shell, dash, would run each line of this text as soon as it was pasted, "
          "before you press Return, so Quillory didn’t paste it. The text is on the clipboard. "
          "With zsh, bash or fish as your login shell, a text of several lines waits on the "
          "prompt line."));

    // One line of plain text stands on the prompt, as the approval says.
    EXPECT_EQ(launcher->destinationSentence(s("make test\n"), LaunchTarget::terminal),
              s("It lands on the prompt line of a new Terminal window. Nothing runs until you "
                "press Return there."));
    // The line editor route takes several lines, so the same shell gets the plain sentence here. A
    // chat app has a sentence of its own, even with a text of two lines.
    terminal.route = TerminalLauncher::PromptRoute::LineEditor;
    EXPECT_EQ(launcher->destinationSentence(s("a\nb"), LaunchTarget::terminal),
              s("It lands on the prompt line of a new Terminal window. Nothing runs until you "
                "press Return there."));
    EXPECT_EQ(launcher->destinationSentence(s("a\nb"), LaunchTarget::claude),
              s("It goes into the Claude prompt you have open. Nothing is sent."));
}

// An agent's launch of a snippet trusted for good shows no approval: a
// refusal or a paste the window never read, which left the text on the
// clipboard, shows its alert, once the caller has heard of it; a launch
// that went through, or failed without touching the clipboard, shows
// nothing (the agent hears of the failure).
TEST_F(LauncherTest, ATextLeftOnTheClipboardTheUserMayNotHaveWatchedIsShown)
{
    terminal.route = TerminalLauncher::PromptRoute::Paste;
    terminal.shell = s("dash");
    desktop.windowList = {window(3, "Cursor")};
    // The number of alerts is noted inside the completion, since looking afterwards couldn't tell
    // whether the alert came before or after it.
    const auto sendShowing = [&](const QString& text, LaunchTarget target) {
        std::optional<SnippetLauncher::Launched> outcome;
        const std::size_t alertsBefore = alerts.shown.size();
        std::size_t alertsHeard = 0;
        launcher->sendShowingTextLeftOnClipboard(text, target,
                                                 [&](const SnippetLauncher::Launched& launched) {
                                                     alertsHeard = alerts.shown.size();
                                                     outcome = launched;
                                                 });
        testenv::waitFor([&] { return outcome.has_value(); });
        EXPECT_EQ(alertsHeard, alertsBefore) << "the alert came before the caller heard";
        return *outcome;
    };
    const auto refused = sendShowing(s("touch PWN1\ntouch PWN2"), LaunchTarget::terminal);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind(), LaunchError::refused);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0], SnippetLauncher::alertFor(refused.error()));
    EXPECT_EQ(alerts.shown[0].message, s("Couldn’t launch in Terminal"));
    EXPECT_EQ(clipboard.text(), s("touch PWN1\ntouch PWN2"));

    // Neither this success nor the failure after it adds an alert, so the count stays at 1. The
    // failure comes from the terminal and, unlike the refusal above, leaves no text on the
    // clipboard that the user would have to know about.
    EXPECT_TRUE(sendShowing(s("make test"), LaunchTarget::terminal).has_value());
    terminal.error = s("Nothing was placed on a prompt line.");
    EXPECT_EQ(sendShowing(s("make test"), LaunchTarget::terminal).error().kind(),
              LaunchError::failed);
    EXPECT_EQ(alerts.shown.size(), 1u);

    input.read = InputSynth::HeldText::Read::notRead;
    const auto notRead = sendShowing(s("summarise"), LaunchTarget::cursor);
    ASSERT_FALSE(notRead.has_value());
    EXPECT_EQ(notRead.error().kind(), LaunchError::pasteFailed);
    ASSERT_EQ(alerts.shown.size(), 2u);
    EXPECT_EQ(alerts.shown[1], SnippetLauncher::alertFor(notRead.error()));
}

TEST_F(LauncherTest, RunInTerminalPassesTheLineUnchanged)
{
    std::optional<LaunchError> outcome;
    bool done = false;
    // Unlike a text sent to the prompt line, a command line is not trimmed: the trailing spaces
    // and newline have to arrive too.
    launcher->runInTerminal(s("cd '/p' && (\nnpm start\n)  \n"), {},
                            [&](const SnippetLauncher::Launched& launched) {
                                const std::optional<LaunchError> error = errorOf(launched);
                                outcome = error;
                                done = true;
                            });
    testenv::waitFor([&] { return done; });
    EXPECT_EQ(outcome, std::nullopt);
    EXPECT_EQ(terminal.commandLines, QStringList{s("cd '/p' && (\nnpm start\n)  \n")});
}

TEST_F(LauncherTest, TextDocumentIsAPrivateFileWithTheExactText)
{
    const QString text = s("line one  \n\"quoted\" \\ back\n\n");
    EXPECT_EQ(sendAndWait(text, LaunchTarget::textEdit), std::nullopt);
    const QList<QUrl> opened = desktop.openedUrls();
    ASSERT_EQ(opened.size(), 1);
    const QString path = opened[0].toLocalFile();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), text);
    // The mask drops the owner flags, which Qt reports beside the user flags, and keeps those for
    // user, group and others: reading and writing by the user is all that may be set. The folder
    // must give group and others no rights at all.
    EXPECT_EQ(file.permissions() & 0x0FFF, QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_EQ(QFileInfo(QFileInfo(path).path()).permissions() & 0x00FF, 0);
    EXPECT_TRUE(path.startsWith(Paths::runtimeFolder()->path()));
}

// xdg-open ends with "nothing opens this" where no text editor is installed.
TEST_F(LauncherTest, ADocumentNoEditorTakesIsAFailedLaunchWithItsAlert)
{
    desktop.openerEnd = {OpenerEnd::Kind::noApplication, {}};
    const LaunchError noEditor = LaunchError::makeFailed(
        LaunchTarget::textEdit, s("No text editor took the document. Install one, or make one the "
                                  "default application for plain text."));
    EXPECT_EQ(sendAndWait(s("notes"), LaunchTarget::textEdit), noEditor);

    // The plain send above reported the failure without an alert; the one alert counted below
    // comes from the card launcher.
    bool reported = false;
    SnippetCardLauncher(*launcher).send(s("notes"), LaunchTarget::textEdit,
                                        [&](const SnippetLauncher::Launched&) { reported = true; });
    testenv::waitFor([&] { return reported; });
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0], SnippetLauncher::alertFor(noEditor));
    // A failed launch leaves no copy of the text behind: the folder made for each of the two
    // documents is gone.
    for (const QUrl& opened : desktop.openedUrls())
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(opened.toLocalFile()).path()));
}

// Where xdg-open runs the editor in its own place it ends only with the
// editor: the document counts as opened after the wait. How it ends later
// is the editor's end, not the launch's: no second answer, no alert, and the
// document the editor may have saved into stays.
TEST_F(LauncherTest, ADocumentXdgOpenStillHoldsCountsAsOpenedAfterTheWait)
{
    const struct {
        const char* name;
        OpenerEnd end;
    } cases[] = {
        {"handed over", {}},
        {"no editor after all", {OpenerEnd::Kind::noApplication, {}}},
        {"killed", {OpenerEnd::Kind::failed, s("it was ended by a signal")}},
        {"ended at logout", {OpenerEnd::Kind::failed, s("it ended with status 143")}},
    };
    // The wait runs out after 10 ms while the fake, with openerEnds false, keeps the callback in
    // stillOpening, so the test decides when and how the opener ends.
    timing.documentOpenWait = 10;
    desktop.openerEnds = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        launcher = std::make_unique<SnippetLauncher>(services(), timing);
        std::vector<std::optional<LaunchError>> outcomes;
        SnippetCardLauncher(*launcher).send(s("notes"), LaunchTarget::textEdit,
                                            [&](const SnippetLauncher::Launched& launched) {
                                                outcomes.push_back(errorOf(launched));
                                            });
        testenv::waitFor([&] { return !outcomes.empty(); });
        ASSERT_TRUE(desktop.stillOpening);
        const QString document = desktop.openedUrls().last().toLocalFile();
        // The callback is taken out before it is called, so the assertion on stillOpening in the
        // next row can't be met by this row's one.
        std::exchange(desktop.stillOpening, {})(c.end);
        testenv::handlePostedEvents();
        EXPECT_EQ(outcomes, (std::vector<std::optional<LaunchError>>{std::nullopt}));
        EXPECT_TRUE(QFileInfo::exists(document));
    }
    EXPECT_TRUE(alerts.shown.empty());
}

// The real xdg-open's word, from stand-ins for it on the PATH: only a
// normal exit 0 hands the document over.
class XdgOpenStandInTest : public LauncherTest {
protected:
    void SetUp() override
    {
        LauncherTest::SetUp();
        path = qgetenv("PATH");
        // In front of the old PATH, so this xdg-open is found before the system's while the script
        // can still find sleep. TearDown puts the old value back because the change holds for the
        // whole process.
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
    }
    void TearDown() override { qputenv("PATH", path); }

    // xdg-open as the shell script `body`; "$1" is the document.
    void standIn(const QString& body)
    {
        QFile script(bin.filePath(s("xdg-open")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The script first writes the URL it was handed to `document` and then runs the body, so
        // the test can find the file even when the body kills the shell.
        script.write((s("#!/bin/sh\nprintf %s \"$1\" > '") + bin.filePath(s("document")) +
                      s("'\n") + body + s("\n"))
                         .toUtf8());
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ExeOwner);
    }
    // The folder of the document the stand-in was handed.
    QString documentFolder() const
    {
        QFile file(bin.filePath(s("document")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QFileInfo(QUrl(QString::fromUtf8(file.readAll())).toLocalFile()).path();
    }

    QTemporaryDir bin;
    QByteArray path;
    X11Connection x11;
    SystemDesktopApps system{x11};
};

// The system's desktop, counting the ends of the openers it started.
class CountedOpenerEnds final : public DesktopApps {
public:
    explicit CountedOpenerEnds(DesktopApps& inner) : inner_(inner) {}

    std::optional<QString> findDesktopEntry(const QStringList& ids) const override
    {
        return inner_.findDesktopEntry(ids);
    }
    Result<void, QString> launch(const QString& path) override { return inner_.launch(path); }
    QList<AppWindow> windows() const override { return inner_.windows(); }
    std::optional<AppWindow> activeWindow() const override { return inner_.activeWindow(); }
    Result<void, DesktopError> activate(quint64 id) override { return inner_.activate(id); }
    Result<void, DesktopError> openUrl(const QUrl& url, OpenerEnded ended) override
    {
        // The launcher's callback runs before the count goes up, so a test that sees ends == 1
        // knows the launcher has been told. The lambda holds `this`, so the object has to live
        // until the opener has ended.
        return inner_.openUrl(url, [this, ended](const OpenerEnd& end) {
            ended(end);
            ++ends;
        });
    }

    int ends = 0;

private:
    DesktopApps& inner_;
};

TEST_F(XdgOpenStandInTest, OnlyANormalExitZeroHandsTheDocumentOver)
{
    const QString noEditor = s("No text editor took the document. Install one, or make one the "
                               "default application for plain text.");
    // Status 3 and 4 both come out as a missing editor, while 1 and 2 are named in the message. A
    // shell that kills itself has no exit status, so that row gets the wording for a signal.
    const struct {
        const char* body;
        std::optional<QString> failure;
    } cases[] = {
        {"exit 0", std::nullopt},
        {"exit 1", s("xdg-open could not open the document: it ended with status 1.")},
        {"exit 2", s("xdg-open could not open the document: it ended with status 2.")},
        {"exit 3", noEditor},
        {"exit 4", noEditor},
        {"kill -KILL $$", s("xdg-open could not open the document: it was ended by a signal.")},
    };
    // The answer waits for xdg-open's end, however long a busy machine takes.
    timing.documentOpenWait = testenv::outlastsTheTestMs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        standIn(s(c.body));
        launcher = std::make_unique<SnippetLauncher>(
            SnippetLauncher::Services{terminal, system, input, clipboard, alerts}, timing);
        // Two optionals in one: the outer is empty until the launcher answers, the inner is empty
        // when the launch succeeded.
        std::optional<std::optional<LaunchError>> outcome;
        launcher->send(
            s("notes"), LaunchTarget::textEdit,
            [&](const SnippetLauncher::Launched& launched) { outcome = errorOf(launched); });
        testenv::waitFor([&] { return outcome.has_value(); });
        const std::optional<LaunchError> expected =
            c.failure ? std::optional(LaunchError::makeFailed(LaunchTarget::textEdit, *c.failure))
                      : std::nullopt;
        EXPECT_EQ(*outcome, expected);
        const QString folder = documentFolder();
        ASSERT_FALSE(folder.isEmpty());
        EXPECT_EQ(QFileInfo::exists(folder), !c.failure);
    }
    EXPECT_TRUE(alerts.shown.empty());
}

// Still at work when the wait ends: the launch is answered as opened, and
// however xdg-open ends later (the editor closed at logout ends it with 143)
// nothing is shown and the document stays.
TEST_F(XdgOpenStandInTest, ALateEndAfterTheWaitNeitherAlertsNorDeletes)
{
    const QString release = bin.filePath(s("release"));
    timing.documentOpenWait = 10;
    for (const char* end : {"exit 143", "exit 4", "exit 1", "kill -KILL $$", "exit 0"}) {
        SCOPED_TRACE(end);
        // Both files may be left from the row before: an old `release` would let the script end at
        // once, and an old `document` would name the wrong folder.
        QFile::remove(release);
        QFile::remove(bin.filePath(s("document")));
        standIn(s("while [ ! -e '") + release + s("' ]; do sleep 0.02; done\n") + s(end));
        CountedOpenerEnds counted(system);
        launcher = std::make_unique<SnippetLauncher>(
            SnippetLauncher::Services{terminal, counted, input, clipboard, alerts}, timing);
        std::vector<std::optional<LaunchError>> outcomes;
        SnippetCardLauncher(*launcher).send(s("notes"), LaunchTarget::textEdit,
                                            [&](const SnippetLauncher::Launched& launched) {
                                                outcomes.push_back(errorOf(launched));
                                            });
        testenv::waitFor([&] { return !outcomes.empty(); });
        // The answer comes after 10 ms and may be ahead of the script, which has to have written
        // `document` before the folder can be read.
        testenv::waitFor([&] { return !documentFolder().isEmpty(); });
        const QString folder = documentFolder();

        QFile(release).open(QIODevice::WriteOnly);
        testenv::waitFor([&] { return counted.ends == 1; });
        // Ended here because it refers to `counted`, which goes away with this turn of the loop.
        // Its end also lets a second answer, if there were one, arrive before the outcomes are
        // compared.
        launcher.reset();
        testenv::handlePostedEvents();
        EXPECT_EQ(outcomes, (std::vector<std::optional<LaunchError>>{std::nullopt}));
        EXPECT_TRUE(QFileInfo::exists(folder));
    }
    EXPECT_TRUE(alerts.shown.empty());
}

// A second launch waits behind the first one's paste.
TEST_F(LauncherTest, LaunchesRunOneAfterAnother)
{
    // The launches take different routes, a paste with its waits and a document, and still answer
    // in the order they were sent; if they ran side by side, the second could come first.
    desktop.windowList = {window(3, "Cursor")};
    std::vector<int> order;
    launcher->send(s("a"), LaunchTarget::cursor, [&](auto) { order.push_back(1); });
    launcher->send(s("b"), LaunchTarget::textEdit, [&](auto) { order.push_back(2); });
    testenv::waitFor([&] { return order.size() == 2; });
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(LauncherTest, RunInTerminalHandsTheValuesToTheWindow)
{
    bool done = false;
    // The value travels in the window's environment and not in the command line, so the quote in
    // "it's" needs no escaping: the shell expands $__1 to it.
    launcher->runInTerminal(s("echo \"$__1\""), {{s("__1"), s("it's")}},
                            [&](const SnippetLauncher::Launched&) { done = true; });
    testenv::waitFor([&] { return done; });
    ASSERT_EQ(terminal.environments.size(), 1);
    EXPECT_EQ(terminal.environments[0].value(s("__1")), s("it's"));
}
