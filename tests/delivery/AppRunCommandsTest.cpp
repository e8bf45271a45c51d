/*
 * Checks the shell lines that start and stop a local app, and the port scripts inside them, both
 * as exact text and by running them under /bin/sh and fish. It goes from the parts to the whole:
 * quoting, the folder for cd and fence removal, then the lines built from them, the scripts
 * against real listener processes, and the commands and summaries of cards. Expected lines are
 * often put together with functions that earlier tests pin, so a change there shows up further
 * down too. The last tests carry answers and clipboard text into a command through environment
 * variables.
 */
#include "delivery/AppRunCommands.h"

#include "ProcessFixtures.h"
#include "platform/DesktopApps.h"
#include "support/FileText.h"
#include "support/TestEnvironment.h"
#include "template/PlainTextCache.h"
#include "template/StaticBlock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace AppRunCommands;

namespace {
// Reads UTF-8, which the long dash in one of the summary texts needs.
QString s(const char* text)
{
    return QString::fromUtf8(text);
}
} // namespace

TEST(AppRunCommandsQuoting, WordsForEachShell)
{
    struct Case {
        const char* text;
        const char* posix;
        const char* fish;
    };
    const Case cases[] = {
        {"plain", "'plain'", "'plain'"},
        {"it's", R"('it'\''s')", R"('it\'s')"},
        {R"(a\b)", R"('a\b')", R"('a\\b')"},
        {R"(a\'b)", R"('a\'\''b')", R"('a\\\'b')"},
        {"", "''", "''"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shellQuoted(s(c.text)), s(c.posix)) << c.text;
        EXPECT_EQ(fishQuoted(s(c.text)), s(c.fish)) << c.text;
    }
}

// What each shell reads back from the word is the original text.
TEST(AppRunCommandsQuoting, ShellsReadTheWordsBack)
{
    // Each text holds something that would end a quoted word or be acted on outside of one:
    // quotes, backslashes, $HOME, backticks, a line break.
    const QString texts[] = {s("it's"), s(R"(back\slash and \\ double)"), s(R"($HOME `x` "q" \')"),
                             s("two\nlines"), s("a'\\'b")};
    for (const QString& text : texts) {
        // printf %s adds no line break, so the output can be compared with the text as it is.
        const ShellRun posix =
            runProgram(s("/bin/sh"), {s("-c"), s("printf %s ") + quoted(text, Shell::Posix)});
        EXPECT_EQ(posix.out, text);
        // Started by its bare name, so fish has to be on the PATH of the machine that runs the
        // tests.
        const ShellRun fish =
            runProgram(s("fish"), {s("-c"), s("printf %s ") + quoted(text, Shell::Fish)});
        EXPECT_EQ(fish.out, text);
    }
}

TEST(AppRunCommandsQuoting, AnswersBecomeWords)
{
    // The names stay as they are and the values alone are quoted. Without a shell argument the
    // POSIX form is used, which leaves the backslash of a\b single where fish doubles it.
    const QMap<QString, QString> answers{{s("name"), s("it's")}, {s("dir"), s(R"(a\b)")}};
    const auto posix = shellQuotedValues(answers);
    EXPECT_EQ(posix.value(s("name")), s(R"('it'\''s')"));
    EXPECT_EQ(posix.value(s("dir")), s(R"('a\b')"));
    const auto fish = shellQuotedValues(answers, Shell::Fish);
    EXPECT_EQ(fish.value(s("dir")), s(R"('a\\b')"));
}

TEST(AppRunCommandsQuoting, LoginShellDecidesFish)
{
    // The program's name has to be exactly fish: /opt/fishy counts as POSIX, and so does an
    // unknown login shell.
    EXPECT_EQ(shellKind(s("/usr/bin/fish")), Shell::Fish);
    EXPECT_EQ(shellKind(s("/bin/zsh")), Shell::Posix);
    EXPECT_EQ(shellKind(s("/opt/fishy")), Shell::Posix);
    EXPECT_EQ(shellKind(std::nullopt), Shell::Posix);
}

TEST(AppRunCommandsFolder, FolderForCd)
{
    struct Case {
        const char* folder;
        Shell shell;
        const char* expected;
    };
    // $HOME stands in double quotes so that the shell fills it in, while the rest is single-quoted
    // and stays literal. A tilde counts only alone or before a slash: ~user/x is quoted whole, so
    // the shell won't look up that user's home. White space around the folder is dropped.
    const Case cases[] = {
        {"~", Shell::Posix, R"("$HOME")"},
        {"  ~ \n", Shell::Posix, R"("$HOME")"},
        {"~/a b", Shell::Posix, R"("$HOME"/'a b')"},
        {"~/Sites/my app", Shell::Posix, R"("$HOME"/'Sites/my app')"},
        {"/srv/bob's", Shell::Posix, R"('/srv/bob'\''s')"},
        {"/srv/bob's", Shell::Fish, R"('/srv/bob\'s')"},
        {"~user/x", Shell::Posix, R"('~user/x')"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shellFolder(s(c.folder), c.shell), s(c.expected)) << c.folder;
}

TEST(AppRunCommandsFences, StripsFenceLines)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // A line that begins with a fence, after optional blanks, is removed; backticks further along
    // a line stay. \r and \n each end a line, so a\r\nb gains an empty line, while at either end
    // of the text such lines are trimmed away.
    const Case cases[] = {
        {"```bash\nnpm run dev\n```", "npm run dev"},   {"  ```\n```", ""},
        {"\t```sh\r\nnpm start\r\n```", "npm start"},   {"a\r\nb", "a\n\nb"},
        {"echo ``` inline\nls", "echo ``` inline\nls"}, {"\n  npm start  \n", "npm start"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stripCodeFences(s(c.text)), s(c.expected)) << c.text;
}

TEST(AppRunCommandsLines, StartAndStopLines)
{
    // With sh -c the word after the script becomes $0, so quillory is the name, 5173 is $1 and the
    // alternative is $2, with 0 for none. The status of export hides that of the substitution, so
    // the test for a non-empty QY_PORT decides whether the command runs. The line breaks inside
    // the parentheses keep a comment at the end of the command from swallowing the closing one.
    const QString posixFree = s(R"x(cd "$HOME"/'shop' && export QY_PORT="$(/bin/sh -c )x") +
                              shellQuoted(freePortScript) +
                              s(R"x( quillory 5173 0)" && [ -n "$QY_PORT" ] && (
npm run dev -- --port "$QY_PORT"
))x");
    EXPECT_EQ(freePortStartLine(s("~/shop"), 5173, std::nullopt,
                                s(R"(npm run dev -- --port "$QY_PORT")"), Shell::Posix),
              posixFree);
    EXPECT_TRUE(freePortStartLine(s("/p"), 3000, 3001, s("x"), Shell::Posix)
                    .contains(s(" quillory 3000 3001)\"")));

    // Without a port there is nothing to check, so the line goes straight from cd to the command.
    EXPECT_EQ(fixedPortStartLine(s("/p"), std::nullopt, s("npm start"), Shell::Posix),
              s("cd '/p' && (\nnpm start\n)"));
    // Parentheses mean command substitution in fish, so the command is handed as one quoted word
    // to a fish of its own. The script's exit status guards it through &&.
    EXPECT_EQ(fixedPortStartLine(s("/p"), 8000, s("it's"), Shell::Fish),
              s("cd '/p' && /bin/sh -c ") + fishQuoted(busyPortScript) +
                  s(R"( quillory 8000 && fish -c 'it\'s')"));

    // A stop command of the card's own wins over the port, so 3000 appears nowhere in the line.
    EXPECT_EQ(stopCommandLine(s("~"), 3000, s("  docker compose down \n"), Shell::Posix),
              s("cd \"$HOME\" && (\ndocker compose down\n)"));
    // A blank stop command counts as none, and the stop script takes its place. The final exit
    // runs only if the script succeeded, so a refusal leaves the shell open with its message.
    EXPECT_EQ(stopCommandLine(s("/p"), 3000, s(" \n "), Shell::Posix),
              s("cd '/p' && /bin/sh -c ") + shellQuoted(stopScript) + s(" quillory 3000 && exit"));
    // With neither a port nor a stop command there is nothing to stop, so no line is made.
    EXPECT_EQ(stopCommandLine(s("/p"), std::nullopt, std::nullopt, Shell::Posix), std::nullopt);
}

// The whole line, parsed by each login shell, runs the command only after
// the port check and with QY_PORT set.
TEST(AppRunCommandsLines, LinesRunUnderShAndFish)
{
    QTemporaryDir dir;
    // The quote and the space in the name put the folder's quoting to the test within the whole
    // line.
    const QString folder = dir.path() + s("/it's here");
    ASSERT_TRUE(QDir().mkpath(folder));
    const ReservedPort reserved;
    const int port = reserved.port();
    const QString command = s(R"x(printf '%s|%s' "$QY_PORT" "$(pwd)" > out.txt)x");
    for (Shell shell : {Shell::Posix, Shell::Fish}) {
        // Otherwise the fish round could read the file that the sh round left behind.
        QFile::remove(folder + s("/out.txt"));
        // The body is written in the syntax of the shell that runs it: fish's own substitution is
        // (pwd).
        const QString body =
            shell == Shell::Fish ? s(R"(printf '%s|%s' "$QY_PORT" (pwd) > out.txt)") : command;
        const QString line = freePortStartLine(folder, port, std::nullopt, body, shell);
        // Started one level above the folder, so out.txt is found there only if the line's cd
        // worked.
        const ShellRun run = runProgram(shell == Shell::Fish ? s("fish") : s("/bin/sh"),
                                        {s("-c"), line}, dir.path());
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        QFile out(folder + s("/out.txt"));
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        // Nothing listens on the port, so QY_PORT is the wanted port itself and not an
        // alternative.
        EXPECT_EQ(QString::fromUtf8(out.readAll()), QString::number(port) + s("|") + folder);
    }
}

namespace {
// Runs one of the port scripts the way the command lines do, from `folder`,
// with a PATH whose xdg-open records the page and whose lsof may be blind.
class ScriptRunner {
public:
    // The tools and the record of opened pages lie in the temporary folder, so runners share
    // nothing and the files go away with the runner.
    ScriptRunner()
    {
        bin_ = root_.path() + s("/bin");
        QDir().mkpath(bin_);
        opened_ = root_.path() + s("/opened");
        // Appends the address and a line break; opened() takes that break as the sign that the
        // line is complete.
        writeTool(s("xdg-open"), s("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$QY_OPENED\"\n"));
    }
    QString root() const { return root_.path(); }
    // lsof that sees no process, as for another user's listener.
    void blindLsof() { writeTool(s("lsof"), s("#!/bin/sh\nexit 1\n")); }
    // Passes quillory as $0, as the command lines do, so the first of `arguments` is the script's
    // $1, the port.
    ShellRun run(const QString& script, const QString& folder, const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The fake tools come first and so win over the system's. The rest of the PATH stays, as
        // the scripts need the real tools too.
        environment.insert(s("PATH"), bin_ + s(":") + environment.value(s("PATH")));
        environment.insert(s("QY_OPENED"), opened_);
        return runProgram(s("/bin/sh"), QStringList{s("-c"), script, s("quillory")} + arguments,
                          folder, environment);
    }
    // What the background xdg-open recorded, once it has written its line.
    QString opened() const
    {
        // Filled anew by each check of the wait, so the last reading is what gets returned.
        QString text;
        testenv::waitFor([&] {
            text = fileText(opened_);
            return text.endsWith(QLatin1Char('\n'));
        });
        return text;
    }

private:
    // Without the execute bit the shell would pass over the tool and find the system's. The file
    // is closed on return, before a script can run it, since Linux refuses to run a file still
    // open for writing.
    void writeTool(const QString& name, const QString& text)
    {
        QFile file(bin_ + s("/") + name);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text.toUtf8());
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner);
    }
    QTemporaryDir root_;
    QString bin_;
    QString opened_;
};

// Tells where the listener of a case works. Hidden runs one in the other folder too, but with lsof
// blinded, so the scripts learn that the port is busy and not by whom.
enum class Where { Nowhere, InFolder, Elsewhere, Hidden };
} // namespace

TEST(AppRunScripts, StartScriptsOnRealListeners)
{
    struct Case {
        const char* name;
        const QString* script;
        Where where;
        bool alternative;
        int exitCode;
        const char* out; // %1 port, %2 alternative
        const char* err; // %1 port, %2 alternative, %3 program name
        bool opensPage;
    };
    // The free-port script's output becomes QY_PORT, so it holds a port or nothing, and the
    // messages go to the error stream. It exits with 0 even when nothing is to start; the empty
    // output says so. The busy-port script has no value to hand back: its messages go to the
    // output, and a status of 1 stops the && chain.
    const Case cases[] = {
        {"free: nothing listens", &freePortScript, Where::Nowhere, true, 0, "%1\n", "", false},
        {"free: this app runs", &freePortScript, Where::InFolder, true, 0, "",
         "Quillory: already running on port %1. Opening it.\n", true},
        {"free: another program, alternative free", &freePortScript, Where::Elsewhere, true, 0,
         "%2\n", "Quillory: port %1 is in use by %3. Starting on %2 instead.\n", false},
        {"free: another program, no alternative", &freePortScript, Where::Elsewhere, false, 0, "",
         "Quillory: port %1 is in use by %3, and no free port was found. Not started.\n", false},
        {"free: a listener lsof can't see", &freePortScript, Where::Hidden, true, 0, "%2\n",
         "Quillory: port %1 is in use by a program of another user. Starting on %2 instead.\n",
         false},
        {"busy: nothing listens", &busyPortScript, Where::Nowhere, false, 0, "", "", false},
        {"busy: this app runs", &busyPortScript, Where::InFolder, false, 1,
         "Quillory: already running on port %1. Opening it.\n", "", true},
        {"busy: another program", &busyPortScript, Where::Elsewhere, false, 1,
         "Quillory: port %1 is in use by %3, not by this app. Not started.\n", "", false},
        {"busy: a listener lsof can't see", &busyPortScript, Where::Hidden, false, 1,
         "Quillory: port %1 is in use by a program of another user, not by this app. Not "
         "started.\n",
         "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptRunner runner;
        const QString folder = runner.root() + s("/app");
        const QString other = runner.root() + s("/other");
        // In the InFolder cases the listener works in sub, so a process below the app's folder has
        // to count as this app.
        QDir().mkpath(folder + s("/sub"));
        QDir().mkpath(other);
        const ReservedPort silent, freeAlternative;
        std::unique_ptr<Listener> listener;
        if (c.where != Where::Nowhere) {
            listener =
                std::make_unique<Listener>(c.where == Where::InFolder ? folder + s("/sub") : other);
            ASSERT_TRUE(listener->started());
        }
        const int port = listener ? listener->port() : silent.port();
        // 0 stands for no alternative, the same value that the start line passes.
        const int alternative = c.alternative ? freeAlternative.port() : 0;
        if (c.where == Where::Hidden)
            runner.blindLsof();
        // Read from the running listener, because the messages name the process and that name
        // depends on the machine.
        const QString name = listener ? DesktopApps::processName(listener->pid()) : QString();
        const ShellRun run =
            runner.run(*c.script, folder, {QString::number(port), QString::number(alternative)});
        const auto fill = [&](const char* text) {
            // Texts that lack a marker pass through unchanged, where QString::arg would warn. The
            // name goes in last, so nothing inside it is taken for a marker.
            return s(text)
                .replace(s("%1"), QString::number(port))
                .replace(s("%2"), QString::number(alternative))
                .replace(s("%3"), name);
        };
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.out, fill(c.out));
        EXPECT_EQ(run.err, fill(c.err));
        // Asked only where a page is expected: opened() waits for a line, which would never come
        // in the other cases.
        if (c.opensPage) {
            EXPECT_EQ(runner.opened(), s("http://localhost:%1\n").arg(port));
        }
    }
}

TEST(AppRunScripts, StopScriptRefusesWhatIsNotThisApp)
{
    struct Case {
        const char* name;
        Where where;
        const char* linkName; // run the listener under this program name
        const char* out;      // %1 port, %2 program name, %3 its folder
    };
    // The Docker case works in the app's own folder and is still refused, so the check by name has
    // to override the check by folder.
    const Case cases[] = {
        {"nothing listens", Where::Nowhere, nullptr,
         "Quillory: nothing is listening on port %1.\n"},
        {"another folder", Where::Elsewhere, nullptr,
         "Quillory: port %1 is used by %2 in %3, not by this app. Not stopped.\n"},
        {"docker", Where::InFolder, "com.docker.backend",
         "Quillory: port %1 belongs to Docker (%2). Give this app a stop command, such as docker "
         "compose down.\n"},
        {"another user", Where::Hidden, nullptr,
         "Quillory: port %1 is used by a program of another user, not by this app. Not "
         "stopped.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptRunner runner;
        const QString folder = runner.root() + s("/app");
        const QString other = runner.root() + s("/other");
        QDir().mkpath(folder);
        QDir().mkpath(other);
        QString program;
        if (c.linkName) {
            program = runner.root() + s("/") + s(c.linkName);
            // Python started through this link runs under the link's name, so the script takes the
            // listener for Docker. The target is resolved first, so the link points at the real
            // program and not at another link.
            QFile::link(QFileInfo(python3Path()).canonicalFilePath(), program);
        }
        const ReservedPort silent;
        std::unique_ptr<Listener> listener;
        if (c.where != Where::Nowhere) {
            listener =
                std::make_unique<Listener>(c.where == Where::InFolder ? folder : other, program);
            ASSERT_TRUE(listener->started());
        }
        const int port = listener ? listener->port() : silent.port();
        if (c.where == Where::Hidden)
            runner.blindLsof();
        const QString name = listener ? DesktopApps::processName(listener->pid()) : QString();
        const ShellRun run = runner.run(stopScript, folder, {QString::number(port)});
        // Each refusal ends with 1, also when nothing listens, so the exit at the end of the stop
        // line isn't reached.
        EXPECT_EQ(run.exitCode, 1);
        // The canonical path is compared because a process's working folder is reported with links
        // resolved, and the temporary folder may lie behind one.
        EXPECT_EQ(run.out, s(c.out)
                               .replace(s("%1"), QString::number(port))
                               .replace(s("%2"), name)
                               .replace(s("%3"), QDir(other).canonicalPath()));
        // The message alone doesn't prove the refusal: the listener has to be running still,
        // without having been sent a signal.
        if (listener) {
            EXPECT_TRUE(runsUnsignalled(listener->pid()));
        }
    }
}

// The listener's process group is signalled only when its leader works in
// the app's folder too; otherwise only the listener stops.
TEST(AppRunScripts, StopScriptSignalsGroupOnlyForItsOwnLeader)
{
    for (bool leaderInFolder : {true, false}) {
        SCOPED_TRACE(leaderInFolder ? "leader in folder" : "leader elsewhere");
        ScriptRunner runner;
        const QString folder = runner.root() + s("/app");
        const QString other = runner.root() + s("/other");
        QDir().mkpath(folder);
        QDir().mkpath(other);
        // The listener works in the app's folder in both rounds and only its leader's folder
        // changes. pid() is the leader's, which is why the check at the end can tell a signalled
        // group from a single stopped listener.
        Listener group(folder, leaderInFolder ? folder : other, true);
        ASSERT_TRUE(group.started());
        const int port = group.port();
        const ShellRun run = runner.run(stopScript, folder, {QString::number(port)});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, s("Quillory: stopped (port %1).\n").arg(port));
        // The listener has to go in both rounds, whatever happens to its leader.
        waitForSilence(port);
        if (leaderInFolder)
            testenv::waitFor([&] { return !processAlive(group.pid()); });
        else
            EXPECT_TRUE(runsUnsignalled(group.pid()));
    }
}

namespace {
// A terminal card with a folder and, if given, a port and a stop command; leaving out both of
// these makes a card that can't be started.
Snippet card(const char* content, const char* folder, std::optional<qint64> port,
             std::optional<QString> stop = std::nullopt)
{
    Snippet snippet;
    snippet.id = QUuid::createUuid();
    snippet.content = s(content);
    snippet.launchTarget = LaunchTarget::terminal;
    snippet.appRun = AppRun{s(folder), port, stop};
    return snippet;
}
} // namespace

TEST(AppRunCommandsSnippet, StartAndStopOfACard)
{
    const Snippet placeholder = card("npm run dev -- --port {{port}}", "~/shop", 5173);
    // What the text looks like once its port placeholder is filled: a reference, since the port is
    // known only when the line runs.
    const QString rendered = s(R"x(npm run dev -- --port "$QY_PORT")x");
    // The placeholder leads to the free-port line, with the card's 5173 as the wanted port and
    // 5174 as the alternative.
    EXPECT_EQ(startCommand(placeholder, rendered, 5174, Shell::Posix),
              freePortStartLine(s("~/shop"), 5173, 5174, rendered, Shell::Posix));

    // The 3000 written in the command beats the field's 8080, and since the command can't move to
    // another port, the line only checks that one. The fences are gone from what is run.
    const Snippet fixed = card("```sh\nvite --port 3000\n```", "/srv/app", 8080);
    EXPECT_EQ(startCommand(fixed, fixed.content.toString(), std::nullopt, Shell::Fish),
              fixedPortStartLine(s("/srv/app"), 3000, s("vite --port 3000"), Shell::Fish));

    // No port at all, but the stop command is enough to make this a card that can be started.
    const Snippet stopOnly = card("npm start", "/srv/app", std::nullopt, s("docker compose down"));
    EXPECT_EQ(startCommand(stopOnly, stopOnly.content.toString(), std::nullopt, Shell::Posix),
              s("cd '/srv/app' && (\nnpm start\n)"));
    EXPECT_EQ(stopCommand(stopOnly, std::nullopt, Shell::Posix),
              s("cd '/srv/app' && (\ndocker compose down\n)"));

    // The port handed in, 5174, is the one to stop, not the card's own 5173: the app may have
    // started on the alternative.
    EXPECT_EQ(stopCommand(placeholder, 5174, Shell::Posix),
              stopCommandLine(s("~/shop"), 5174, std::nullopt, Shell::Posix));

    Snippet notApp = placeholder;
    notApp.launchTarget = LaunchTarget::textEdit;
    Snippet noFolder = placeholder;
    noFolder.appRun->folder = s("  ");
    // Three reasons for no command: not launched in a terminal, a blank folder, and neither port
    // nor stop command. Handing in port 3000 doesn't make up for any of them.
    for (const Snippet& snippet : {notApp, noFolder, card("npm start", "/a", std::nullopt)}) {
        EXPECT_EQ(startCommand(snippet, snippet.content.toString(), std::nullopt, Shell::Posix),
                  std::nullopt);
        EXPECT_EQ(stopCommand(snippet, 3000, Shell::Posix), std::nullopt);
    }
    // The card is in order, but without its fences the rendered text is empty, so nothing is left
    // to run.
    EXPECT_EQ(startCommand(placeholder, s("```\n```"), std::nullopt, Shell::Posix), std::nullopt);
}

TEST(AppRunCommandsSnippet, Summary)
{
    // The start line shows the card's own text with {{port}}, not the rendered one with the
    // variable.
    EXPECT_EQ(summary(card("npm run dev -- --port {{port}}", "~/shop", 3000),
                      s(R"x(npm run dev -- --port "$QY_PORT")x")),
              s("Folder:  ~/shop\nPort:    3000, or the next free one\n"
                "Start:   npm run dev -- --port {{port}}\n"
                "Stop:    whatever this folder runs on the port"));
    // Without a port its line is left out rather than shown empty, and the stop command is
    // trimmed.
    EXPECT_EQ(summary(card("npm start", "/a", std::nullopt, s(" make stop \n")), s("npm start")),
              s("Folder:  /a\nStart:   npm start\nStop:    make stop"));
    EXPECT_EQ(summary(card("npm start", "/a", std::nullopt), s("npm start")),
              s("Folder:  /a\nStart:   npm start\nStop:    —"));
    // Once it has no run settings, the card's summary is just the command itself, with no
    // headings.
    Snippet plain = card("echo hi", "/a", 1);
    plain.appRun.reset();
    EXPECT_EQ(summary(plain, s("echo \"$QY_PORT\"")), s("echo \"$QY_PORT\""));
}

// The stop's question names no start command: what stops, and on which port.
TEST(AppRunCommandsSnippet, StopSummary)
{
    // The port shown is the one handed in: 3001 for a card set to 3000, without the words about
    // the next free one. With no port the line is left out.
    const struct {
        Snippet snippet;
        std::optional<int> port;
        const char* summary;
    } cases[] = {
        {card("npm run dev -- --port {{port}}", "~/shop", 3000), 3001,
         "Folder:  ~/shop\nPort:    3001\nStop:    whatever this folder runs on the port"},
        {card("npm start", "/a", 8080, s(" make stop \n")), 8080,
         "Folder:  /a\nPort:    8080\nStop:    make stop"},
        {card("npm start", "/a", std::nullopt, s("make stop")), std::nullopt,
         "Folder:  /a\nStop:    make stop"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stopSummary(c.snippet, c.port), s(c.summary)) << c.summary;
}

// Answers and system values reach the command through the environment: the
// shell sees only references, whatever quotes, substitutions or tokens the
// values hold.
TEST(AppRunCommandsValues, AnswersAndSystemValuesStayData)
{
    QTemporaryDir dir;
    // Holds a quote that would end a word, both forms of command substitution, a backslash and a
    // token. If a shell ever acted on it, a file named pwned would appear.
    const QString hostile = s("it's $(touch pwned) `touch pwned` \\ {{date}}");
    ExpansionContext context;
    context.now = QDateTime::currentDateTime();
    context.clipboardPlain = context.clipboardHTML = context.clipboardRTFPlain = hostile;
    StaticBlock::PlainTextCache plainTexts;
    // The token inside the answer has to reach the output as typed; a second pass over filled-in
    // answers would replace it with the clipboard.
    const QString answer = s("a'b \"c\" {{clipboard}}");
    for (Shell shell : {Shell::Posix, Shell::Fish}) {
        SCOPED_TRACE(shell == Shell::Fish ? "fish" : "sh");
        // Splits each answer in two: values.answers holds the reference to put in the text,
        // values.environment the real value under that variable's name.
        ShellValues values = answersAsEnvironment({{s("who"), answer}});
        // Adds the clipboard to the same values and puts a reference in place of its token. This
        // has to come before the text is resolved below, or the clipboard's text itself would end
        // up in the command.
        const QString text = systemValuesAsEnvironment(
            s("printf '%s|%s' {{who}} {{clipboard}} > out.txt"), context, values);
        const QString command =
            StaticBlock::resolvedCopyText(text, context, values.answers, plainTexts).text;
        EXPECT_FALSE(command.contains(s("pwned")));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The references in the command mean nothing without these variables, so they go to the
        // shell along with it.
        for (auto it = values.environment.begin(); it != values.environment.end(); ++it)
            environment.insert(it.key(), it.value());
        const ShellRun run = runProgram(shell == Shell::Fish ? s("fish") : s("/bin/sh"),
                                        {s("-c"), command}, dir.path(), environment);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        QFile out(dir.path() + s("/out.txt"));
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(out.readAll()), answer + s("|") + hostile);
        EXPECT_FALSE(QFile::exists(dir.path() + s("/pwned")));

        // The way back, for showing: each reference gives way to its value, quoted for the shell
        // in question, so the reader sees what will really be used.
        EXPECT_EQ(withValuesShown(command, values.environment, shell),
                  s("printf '%s|%s' ") + quoted(answer, shell) + s(" ") + quoted(hostile, shell) +
                      s(" > out.txt"));
    }
}

TEST(AppRunCommandsValues, TokensOfStaticBlocksStayAsWritten)
{
    ShellValues values;
    const QString text = s(":::static\necho {{date}}\n:::\necho {{time}}");
    // The {{date}} inside the static block stays as written, while the {{time}} after it becomes a
    // quoted reference. One variable is therefore all that the environment holds.
    const QString out = systemValuesAsEnvironment(
        text, ExpansionContext{QDateTime::currentDateTime(), {}, {}, {}, {}}, values);
    EXPECT_EQ(out, s(":::static\necho {{date}}\n:::\necho \"$__1\""));
    EXPECT_EQ(values.environment.size(), 1);
}
