/*
 * Opens a terminal window with the user's login shell and gets a text onto its prompt line or a
 * command run in it. The payload goes into a private folder, launch() adds startup files made for
 * the shell, and start() runs the emulator detached. From then on the folder is the only link to
 * the window: the launcher learns what happened by polling for files that appear or vanish there.
 * Withdrawing works through the same files, so whoever renames or deletes one first decides. Files
 * must therefore be complete before the emulator starts.
 */
#include "platform/linux/SystemTerminalLauncher.h"

#include "platform/Paths.h"
#include "platform/UserAccount.h"
#include "platform/relay/RelayFiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>

#include <sys/stat.h>

namespace {

// The bash, fish and script texts below spell this name out, so both must change together. They
// unset it at once, which keeps it from the commands run later in the window.
const QString kLaunchDirVariable = QStringLiteral("QY_LAUNCH_DIR");
// The run scripts name this file literally when they rename it to "taken", and awaitTaken()
// watches for it to vanish.
const QString kCommandFile = QStringLiteral("command");

// The startup files of zsh, bash and fish restore what they borrow
// (ZDOTDIR), source the user's own files, read the text from the launch
// folder, delete it and then act. The terminal's answer to a status request
// (ESC [ 0 n) arrives as the first input of the line editor; bash and fish
// bind it to place the text. fish prints its greeting before its line editor
// reads, so the terminal would echo the answer above it: echo is off until
// then (fish runs commands with the terminal modes it started with). bash's
// line editor redraws the line over the echo.

const char* const kZshEnv = R"sh(__qy_dir=$ZDOTDIR
if [[ -n ${QY_ZDOTDIR+set} ]]; then export ZDOTDIR=$QY_ZDOTDIR; else unset ZDOTDIR; fi
unset QY_ZDOTDIR QY_LAUNCH_DIR
[[ -r ${ZDOTDIR:-$HOME}/.zshenv ]] && builtin source -- "${ZDOTDIR:-$HOME}/.zshenv"
__qy_user_zdotdir=${ZDOTDIR-}
__qy_user_zdotdir_set=${ZDOTDIR+set}
export ZDOTDIR=$__qy_dir
)sh";

// zsh reads this .zshrc because .zshenv left ZDOTDIR at the launch folder. The value the user's
// own .zshenv ended with, or its absence, is put back before their .zshrc is sourced, so that file
// sees the setting it expects.
const char* const kZshRcHead =
    R"sh(if [[ -n $__qy_user_zdotdir_set ]]; then export ZDOTDIR=$__qy_user_zdotdir; else unset ZDOTDIR; fi
unset __qy_user_zdotdir __qy_user_zdotdir_set
[[ -r ${ZDOTDIR:-$HOME}/.zshrc ]] && builtin source -- "${ZDOTDIR:-$HOME}/.zshrc"
)sh";

// print -z pushes the text onto the editing buffer, so it shows up at the first prompt, editable
// and not run; -r leaves its backslashes alone. The folder can go only after the text has been
// read.
const char* const kZshPrompt = R"sh(builtin print -rz -- "$(<"$__qy_dir/text")"
command rm -rf -- "$__qy_dir"
unset __qy_dir
)sh";

// A shell takes a command by renaming its file: the launcher withdraws one
// that no shell took in time by deleting the file, and whichever comes first
// wins, so a withdrawn command never runs.
const char* const kZshRun =
    R"sh(if command mv -f -- "$__qy_dir/command" "$__qy_dir/taken" 2>/dev/null; then
  __qy_cmd=$(command cat -- "$__qy_dir/taken"; builtin print -n x); __qy_cmd=${__qy_cmd%x}
  builtin print -rs -- "$__qy_cmd"
else
  __qy_cmd=; builtin print -r -- "Quillory: the command was withdrawn, as this window took too long to start. Nothing was run."
fi
command rm -rf -- "$__qy_dir"
unset __qy_dir
builtin eval "$__qy_cmd"
unset __qy_cmd
)sh";

// --rcfile replaces the user's ~/.bashrc, so it is sourced by hand. The folder's path moves into a
// shell variable first, as the environment variable is unset before any of the user's code runs.
const char* const kBashHead = R"sh(__qy_dir=$QY_LAUNCH_DIR; unset QY_LAUNCH_DIR
[ -r "$HOME/.bashrc" ] && . "$HOME/.bashrc"
)sh";

// Command substitution strips trailing newlines, so an x is added and cut off again: a text ending
// in two newlines keeps both. ESC [ 5 n asks the terminal for its status, and the answer triggers
// __qy_place, which fills the line, sets the cursor to the text's length, and removes its binding
// and itself so that it acts once.
const char* const kBashPrompt =
    R"sh(__qy_text=$(command cat -- "$__qy_dir/text"; printf x); __qy_text=${__qy_text%x}
command rm -rf -- "$__qy_dir"; unset __qy_dir
__qy_place() { READLINE_LINE=$__qy_text; READLINE_POINT=${#READLINE_LINE}; unset __qy_text; bind -r '\e[0n'; unset -f __qy_place; }
bind -x '"\e[0n": __qy_place'
builtin printf '\033[5n'
)sh";

// history -s records the command without running it, so the user can recall it. The folder is
// removed before the eval, because the command may run for long or exit the shell. After a
// withdrawal __qy_cmd is empty and the eval does nothing. As eval runs in the window's own shell,
// a cd in the command stays in effect at the prompt.
const char* const kBashRun =
    R"sh(if command mv -f -- "$__qy_dir/command" "$__qy_dir/taken" 2>/dev/null; then
  __qy_cmd=$(command cat -- "$__qy_dir/taken"; printf x); __qy_cmd=${__qy_cmd%x}
  history -s "$__qy_cmd"
else
  __qy_cmd=; builtin printf '%s\n' "Quillory: the command was withdrawn, as this window took too long to start. Nothing was run."
fi
command rm -rf -- "$__qy_dir"; unset __qy_dir
builtin eval "$__qy_cmd"
unset __qy_cmd
)sh";

// Nothing of the user's is sourced here: fish has read their configuration by the time it runs the
// -C command.
const char* const kFishHead = R"sh(set -g __qy_dir $QY_LAUNCH_DIR
set -e QY_LAUNCH_DIR
)sh";

// string collect keeps a text of several lines as one value instead of a list of lines. The answer
// is bound in the default and the insert mode, so it is caught with vi key bindings too, and both
// bindings go once the text is placed.
const char* const kFishPrompt =
    R"sh(set -g __qy_text (string collect --allow-empty < "$__qy_dir/text")
command rm -rf -- "$__qy_dir"
set -e __qy_dir
function __qy_place
    commandline -r -- $__qy_text
    set -e __qy_text
    bind -e \e\[0n
    bind -M insert -e \e\[0n
    functions -e __qy_place
end
bind \e\[0n __qy_place
bind -M insert \e\[0n __qy_place
command stty -echo 2>/dev/null
printf '\e[5n'
)sh";

// "exit" in a sourced file only leaves that file, so the command itself is
// run by the init command (kFishRunInit) at the top level.
const char* const kFishRun =
    R"sh(if command mv -f -- "$__qy_dir/command" "$__qy_dir/taken" 2>/dev/null
    set -g __qy_cmd (string collect --allow-empty < "$__qy_dir/taken")
else
    set -g __qy_cmd ''
    echo "Quillory: the command was withdrawn, as this window took too long to start. Nothing was run."
end
command rm -rf -- "$__qy_dir"
set -e __qy_dir
)sh";

// Other shells differ in the start-up file they read, if any (ENV, ~/.yashrc,
// ~/.tcshrc, none at all), so for them the terminal runs this script, with
// the shell that runs it as $1 and the login shell as $2. The script is not
// interactive: Control-C and Control-\ end the command but not the script,
// which then hands the window to the login shell, in the folder the command
// left it in; Control-Z is ignored, since nothing could bring a stopped
// command back. A command the shell can't parse is not run: some shells
// leave the script on a syntax error even in a command-prefixed eval.
const char* const kCommandScript = R"sh(__qy_dir=$QY_LAUNCH_DIR; unset QY_LAUNCH_DIR
trap : INT QUIT
trap '' TSTP
__qy_cmd=
if mv -f -- "$__qy_dir/command" "$__qy_dir/taken" 2>/dev/null; then
  if "$1" -n "$__qy_dir/taken" 2>/dev/null; then
    __qy_cmd=$(cat -- "$__qy_dir/taken"; printf x); __qy_cmd=${__qy_cmd%x}
  else
    "$1" -n "$__qy_dir/taken"; echo "Quillory: the command was not run."
  fi
else
  echo "Quillory: the command was withdrawn, as this window took too long to start. Nothing was run."
fi
rm -rf -- "$__qy_dir"; unset __qy_dir
eval "$__qy_cmd"
unset __qy_cmd
trap - INT QUIT TSTP
exec "$2"
)sh";

// fish takes this as command text. The path is expanded from the environment by fish itself, so it
// needs no quoting here.
const QString kFishInit = QStringLiteral("source \"$QY_LAUNCH_DIR/init.fish\"");
const QString kFishRunInit =
    QStringLiteral("source \"$QY_LAUNCH_DIR/init.fish\"; eval $__qy_cmd; set -e __qy_cmd");

QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

const QString kNoEmulator = QStringLiteral(
    "No terminal emulator was found. Set $TERMINAL to one, or install one such as xterm.");
} // namespace

SystemTerminalLauncher::SystemTerminalLauncher(std::optional<QString> loginShell,
                                               QProcessEnvironment environment, QString relay)
    : loginShell_(std::move(loginShell)), environment_(std::move(environment)),
      relay_(std::move(relay))
{
}

SystemTerminalLauncher::SystemTerminalLauncher()
    : SystemTerminalLauncher(UserAccount::loginShell(), QProcessEnvironment::systemEnvironment())
{
}

// Links are resolved before the folder is taken: started through /usr/bin/app, a link to
// /opt/app/bin/app, the program looks for the relay in /opt/app/bin.
QString SystemTerminalLauncher::relayBesideTheProgram()
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path() +
           QStringLiteral("/quillory-relay");
}

// The name that selects the arguments comes from the resolved path, while the program to start
// stays as given. Thus x-terminal-emulator linked to /usr/bin/xfce4-terminal.wrapper loses the
// eight characters of ".wrapper", matches xfce4-terminal and gets -x, but is still started as
// x-terminal-emulator.
SystemTerminalLauncher::Emulator
SystemTerminalLauncher::describeEmulator(const QString& program, const QString& resolvedPath)
{
    QString name = QFileInfo(resolvedPath.isEmpty() ? program : resolvedPath).fileName();
    if (name.endsWith(QLatin1String(".wrapper")))
        name.chop(8);
    // Those that differ from xterm's "-e program args", which
    // x-terminal-emulator, $TERMINAL and the others follow.
    const std::pair<const char*, QStringList> known[] = {
        {"gnome-terminal", {QStringLiteral("--")}},
        {"xfce4-terminal", {QStringLiteral("-x")}},
        {"mate-terminal", {QStringLiteral("-x")}},
        {"terminator", {QStringLiteral("-x")}},
        {"kitty", {}},
        {"foot", {}},
        {"wezterm", {QStringLiteral("start"), QStringLiteral("--")}},
    };
    // Only an exact name matches. An empty lead, as for kitty, puts the shell's command straight
    // after the program, while wezterm yields "wezterm start -- /bin/zsh -i".
    for (const auto& [knownName, lead] : known) {
        if (name == QLatin1String(knownName))
            return {program, lead};
    }
    return {program, {QStringLiteral("-e")}};
}

std::optional<SystemTerminalLauncher::Emulator> SystemTerminalLauncher::findEmulator() const
{
    // This is the PATH of environment_, which may differ from the process's own; Qt searches the
    // latter only if this list is empty.
    const QStringList path =
        environment_.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // A name with a slash is a path and is checked as it stands, not searched for. An empty result
    // means not found.
    const auto locate = [&](const QString& name) {
        return name.contains(QLatin1Char('/')) ? (QFileInfo(name).isExecutable() ? name : QString())
                                               : QStandardPaths::findExecutable(name, path);
    };
    // The user's own options go before the lead arguments, since whatever follows -e is the
    // program to run. With $TERMINAL set to "xterm -fs 14", the lead becomes -fs 14 -e.
    const auto emulator = [&](const QString& found, const QStringList& extra) {
        Emulator e = describeEmulator(found, QFileInfo(found).canonicalFilePath());
        e.leadArguments = extra + e.leadArguments;
        return e;
    };
    // A $TERMINAL that is blank or names no executable is no error: the search goes on with the
    // candidates below.
    const QString terminal = environment_.value(QStringLiteral("TERMINAL")).trimmed();
    if (!terminal.isEmpty()) {
        QStringList words = QProcess::splitCommand(terminal);
        if (!words.isEmpty()) {
            const QString found = locate(words.takeFirst());
            if (!found.isEmpty())
                return emulator(found, words);
        }
    }
    static const char* const candidates[] = {"x-terminal-emulator",
                                             "gnome-terminal",
                                             "konsole",
                                             "xfce4-terminal",
                                             "mate-terminal",
                                             "terminator",
                                             "kitty",
                                             "alacritty",
                                             "foot",
                                             "wezterm",
                                             "urxvt",
                                             "st",
                                             "xterm"};
    // The first one found wins, so the order of the list is the order of preference.
    for (const char* candidate : candidates) {
        const QString found = locate(QString::fromLatin1(candidate));
        if (!found.isEmpty())
            return emulator(found, {});
    }
    return std::nullopt;
}

// Goes by the last part of the shell's path and follows no links: /bin/sh is Posix even where it
// links to bash, and is then served by the script instead of bash's startup file. Names not
// listed, such as tcsh or nu, are Other.
SystemTerminalLauncher::ShellKind SystemTerminalLauncher::shellKind() const
{
    const QString name = shellName();
    if (name == QLatin1String("zsh"))
        return ShellKind::Zsh;
    if (name == QLatin1String("bash"))
        return ShellKind::Bash;
    if (name == QLatin1String("fish"))
        return ShellKind::Fish;
    static const QStringList posix{QStringLiteral("sh"),    QStringLiteral("dash"),
                                   QStringLiteral("ksh"),   QStringLiteral("mksh"),
                                   QStringLiteral("ksh93"), QStringLiteral("yash"),
                                   QStringLiteral("posh")};
    return posix.contains(name) ? ShellKind::Posix : ShellKind::Other;
}

QString SystemTerminalLauncher::shellPath() const
{
    // An account without a known shell is treated as one that uses /bin/sh.
    return loginShell_.value_or(QStringLiteral("/bin/sh"));
}

// LineEditor is given for just those shells that openWithPromptText() has startup files for; with
// the others that call fails. A shell added to one place must be added to the other.
TerminalLauncher::PromptRoute SystemTerminalLauncher::promptRoute() const
{
    switch (shellKind()) {
    case ShellKind::Zsh:
    case ShellKind::Bash:
    case ShellKind::Fish:
        return PromptRoute::LineEditor;
    // Unlike in shellKind(), links are followed here: /bin/ksh that leads to /usr/bin/ksh93 gives
    // PasteAscii. The plain name is tested as well, for a ksh93 that is itself a link to a file of
    // another name.
    case ShellKind::Posix:
        // ksh may be ksh93 under another name.
        if (QFileInfo(QFileInfo(shellPath()).canonicalFilePath()).fileName() ==
                QLatin1String("ksh93") ||
            shellName() == QLatin1String("ksh93"))
            return PromptRoute::PasteAscii;
        return PromptRoute::Paste;
    case ShellKind::Other:
        return PromptRoute::Paste;
    }
    return PromptRoute::Paste;
}

QString SystemTerminalLauncher::shellName() const
{
    return QFileInfo(shellPath()).fileName();
}

// Writes the payload before anything is started. A failed write takes the new folder with it, so
// on an error the caller has nothing to clean up.
Result<PrivateFolder, QString> SystemTerminalLauncher::prepare(const QString& fileName,
                                                               const QString& contents)
{
    auto dir = Paths::newRuntimeFolder(QStringLiteral("quillory-launch"));
    if (!dir)
        return failure(QStringLiteral("The private folder for the launch could not be made. ") +
                       dir.error());
    if (!dir->writeNewFile(fileName, contents.toUtf8())) {
        dir->removeWithFiles();
        return failure(QStringLiteral("The launch file could not be written."));
    }
    return dir;
}

// Success means only that the emulator's process was started, not that a window opened or the
// shell came up; the await methods find that out.
Result<void, QString> SystemTerminalLauncher::start(const QStringList& shellCommand,
                                                    const QProcessEnvironment& environment,
                                                    const PrivateFolder* launchDir)
{
    // Every failure below has to leave through this, or the payload would stay behind on disk.
    const auto fail = [&](const QString& message) {
        if (launchDir)
            launchDir->removeWithFiles();
        return Result<void, QString>(failure(message));
    };
    const auto emulator = findEmulator();
    if (!emulator)
        return fail(kNoEmulator);
    QProcess process;
    process.setProgram(emulator->program);
    // For xterm and zsh this gives "xterm -e /bin/zsh -i".
    process.setArguments(emulator->leadArguments + shellCommand);
    process.setProcessEnvironment(environment);
    // The shell starts in the home folder of the environment it is given, or in the root folder if
    // that is missing, rather than wherever this program happens to run.
    const QString home = environment.value(QStringLiteral("HOME"));
    process.setWorkingDirectory(QFileInfo(home).isDir() ? home : QDir::rootPath());
    // The emulator outlives this call and perhaps the program, so it gets none of the program's
    // own input and output.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!process.startDetached())
        return fail(QStringLiteral("The terminal emulator %1 could not be started.")
                        .arg(QFileInfo(emulator->program).fileName()));
    return {};
}

// What differs between placing a text and running a command: the file the
// payload goes into and the tail of each shell's startup files.
struct SystemTerminalLauncher::ShellScripts {
    // Has to be the name that the chosen tails read: "text" for the prompt tails, "command" for
    // the run tails. Callers fill this struct by position, so the order of the fields matters.
    QString payloadFile;
    const char* zshTail;
    const char* bashTail;
    const char* fishTail;
    // The text for fish's -C option; running a command needs more than sourcing the file, see
    // kFishRunInit.
    QString fishInit;
    // What the terminal runs for other shells; nullptr: they cannot take this launch.
    const char* script;
};

// The environment is a copy, so the variables added here don't reach later launches. On success
// the folder still exists and is the shell's to delete; on every failure it has been removed.
Result<PrivateFolder, QString> SystemTerminalLauncher::launch(const QString& payload,
                                                              QProcessEnvironment environment,
                                                              const ShellScripts& scripts)
{
    const auto prepared = prepare(scripts.payloadFile, payload);
    if (!prepared)
        return failure(prepared.error());
    const PrivateFolder& folder = *prepared;
    const QString dir = folder.path();
    environment.insert(kLaunchDirVariable, dir);
    const auto write = [&](const QString& name, const QString& contents) {
        return bool(folder.writeNewFile(name, contents.toUtf8()));
    };
    bool written = false;
    QStringList command;
    const QString shell = shellPath();
    switch (shellKind()) {
    case ShellKind::Zsh:
        // Has to come before ZDOTDIR is overwritten. QY_ZDOTDIR is set only if the user has a
        // ZDOTDIR, because .zshenv tells an unset variable from an empty one: with /home/u/.zsh it
        // is exported again, without one it is unset.
        if (environment.contains(QStringLiteral("ZDOTDIR")))
            environment.insert(QStringLiteral("QY_ZDOTDIR"),
                               environment.value(QStringLiteral("ZDOTDIR")));
        environment.insert(QStringLiteral("ZDOTDIR"), dir);
        written = write(QStringLiteral(".zshenv"), u8(kZshEnv)) &&
                  write(QStringLiteral(".zshrc"), u8(kZshRcHead) + u8(scripts.zshTail));
        command = {shell, QStringLiteral("-i")};
        break;
    case ShellKind::Bash:
        written = write(QStringLiteral("bashrc"), u8(kBashHead) + u8(scripts.bashTail));
        // bash wants its long options before the single-letter ones, so --rcfile precedes -i.
        command = {shell, QStringLiteral("--rcfile"), dir + QStringLiteral("/bashrc"),
                   QStringLiteral("-i")};
        break;
    case ShellKind::Fish:
        written = write(QStringLiteral("init.fish"), u8(kFishHead) + u8(scripts.fishTail));
        command = {shell, QStringLiteral("-i"), QStringLiteral("-C"), scripts.fishInit};
        break;
    case ShellKind::Posix:
    case ShellKind::Other: {
        // This is the case of a prompt text, for which no script exists. The payload is already
        // written by now, so the folder has to be removed.
        if (!scripts.script) {
            folder.removeWithFiles();
            return failure(QStringLiteral("This login shell has no way to take a prompt text."));
        }
        // The command lines are POSIX shell text: a shell of another family
        // (csh, nu, ...) has /bin/sh run them.
        const QString runner = shellKind() == ShellKind::Other ? QStringLiteral("/bin/sh") : shell;
        written = write(QStringLiteral("start.sh"), u8(scripts.script));
        // The script gets the runner as $1, to check the syntax, and the login shell as $2, to end
        // in. For /bin/tcsh that is "/bin/sh start.sh /bin/sh /bin/tcsh"; for /bin/dash all three
        // are /bin/dash.
        command = {runner, dir + QStringLiteral("/start.sh"), runner, shell};
        break;
    }
    }
    if (!written) {
        folder.removeWithFiles();
        return failure(QStringLiteral("The launch file could not be written."));
    }
    // start() has removed the folder itself if it failed.
    if (const auto started = start(command, environment, &folder); !started)
        return failure(started.error());
    return folder;
}

// Blocks the calling thread and looks every 50 ms. The command's file vanishing is the sign of
// success, as the shell renames it before reading it. The folder is then left alone, because the
// shell still has to read the renamed file and deletes the folder itself.
Result<void, QString> SystemTerminalLauncher::awaitTaken(const PrivateFolder& folder,
                                                         int takeWait) const
{
    const QDeadlineTimer deadline(takeWait);
    struct stat info {};
    while (folder.entryStatus(kCommandFile, info)) {
        if (!deadline.hasExpired()) {
            QThread::msleep(50);
            continue;
        }
        // The shell may take it at this very moment: only the one of us who
        // gets the file decides.
        if (!folder.removeFile(kCommandFile))
            break;
        // The deletion succeeded, so no shell can get the command any more and the rest of the
        // folder can go.
        folder.removeWithFiles();
        return failure(withdrawnMessage(QStringLiteral("Nothing was run"),
                                        QStringLiteral("started the command"), takeWait));
    }
    return {};
}

// Blocks the calling thread while it polls for the relay's marker files. Here the launcher removes
// the folder, not the window: each return below does so first.
Result<void, QString> SystemTerminalLauncher::awaitPlaced(const PrivateFolder& folder,
                                                          int placeWait) const
{
    const QDeadlineTimer deadline(placeWait);
    struct stat info {};
    // Only whether the entry exists counts; the status filled in is not used.
    const auto there = [&](const char* name) {
        return folder.entryStatus(QString::fromLatin1(name), info);
    };
    for (;;) {
        if (there(RelayFiles::placed)) {
            folder.removeWithFiles();
            return {};
        }
        if (there(RelayFiles::failed)) {
            // The reason has to be read before the folder is removed. One that is empty or can't
            // be opened is replaced by a general message.
            QFile reason(folder.pinnedPath(QString::fromLatin1(RelayFiles::reason)));
            const QString why = reason.open(QIODevice::ReadOnly)
                                    ? QString::fromUtf8(reason.read(RelayFiles::maxTextBytes))
                                    : QString();
            folder.removeWithFiles();
            return failure(why.isEmpty()
                               ? QStringLiteral("The terminal relay could not type the text.")
                               : why);
        }
        if (!deadline.hasExpired()) {
            QThread::msleep(50);
            continue;
        }
        // The relay may answer at this very moment: only the one of us who
        // gets the file decides.
        if (folder.removeFile(QString::fromLatin1(RelayFiles::pending))) {
            folder.removeWithFiles();
            return failure(withdrawnMessage(QStringLiteral("Nothing was placed on a prompt line"),
                                            QStringLiteral("asked for the text"), placeWait));
        }
    }
}

// Looks the emulator up again to name it, as the launch does not keep its choice.
QString SystemTerminalLauncher::withdrawnMessage(const QString& outcome, const QString& taken,
                                                 int waitMs) const
{
    const auto emulator = findEmulator();
    // Rounds up and shows at least one second: 1500 ms gives 2499 / 1000 = 2, and 0 ms gives 0,
    // raised to 1.
    const int seconds = std::max(1, (waitMs + 999) / 1000);
    // All values are filled in by one arg() call, so a percent sign inside one of them is not
    // taken for a placeholder.
    return QStringLiteral("%1: no window of %2 %3 within %4, so it was withdrawn. Check that %2 "
                          "opens windows and that the login shell (%5) starts in them.")
        .arg(outcome,
             emulator ? QFileInfo(emulator->program).fileName() : QStringLiteral("the terminal"),
             taken,
             seconds == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(seconds),
             shellName());
}

// Returns once the emulator is started, without waiting for the text to appear; the shell deletes
// the folder after reading it. The nullptr makes this fail for shells other than zsh, bash and
// fish, so promptRoute() should be asked first.
Result<void, QString> SystemTerminalLauncher::openWithPromptText(const QString& text)
{
    const auto launched =
        launch(text, environment_,
               {QStringLiteral("text"), kZshPrompt, kBashPrompt, kFishPrompt, kFishInit, nullptr});
    if (!launched)
        return failure(launched.error());
    return {};
}

Result<void, QString> SystemTerminalLauncher::openWithTypedLine(const QString& line, int placeWait)
{
    // Checked before the folder is made, so there is nothing to clean up on this path.
    if (!QFileInfo(relay_).isExecutable())
        return failure(QStringLiteral("The program that types the text into the terminal, %1, "
                                      "is missing. Install Quillory again.")
                           .arg(relay_));
    const auto prepared = prepare(QString::fromLatin1(RelayFiles::text), line);
    if (!prepared)
        return failure(prepared.error());
    const PrivateFolder& folder = *prepared;
    // The file is empty, as only its existence matters: awaitPlaced() withdraws the line by
    // deleting it. It must be there before the window starts.
    if (!folder.writeNewFile(QString::fromLatin1(RelayFiles::pending), {})) {
        folder.removeWithFiles();
        return failure(QStringLiteral("The launch file could not be written."));
    }
    // The relay gets the folder as an argument, so the environment needs no extra variable here.
    if (const auto started = start({relay_, folder.path(), shellPath()}, environment_, &folder);
        !started)
        return failure(started.error());
    return awaitPlaced(folder, placeWait);
}

Result<void, QString> SystemTerminalLauncher::runCommandLine(const QString& commandLine,
                                                             const QMap<QString, QString>& values,
                                                             int takeWait)
{
    // Works on a copy, so the values hold for this window only and replace variables of the same
    // name. A HOME among them also sets the starting folder, and a ZDOTDIR is kept as the user's
    // own, but findEmulator() still reads TERMINAL and PATH from environment_.
    QProcessEnvironment environment = environment_;
    for (auto it = values.begin(); it != values.end(); ++it)
        environment.insert(it.key(), it.value());
    const auto launched =
        launch(commandLine, environment,
               {kCommandFile, kZshRun, kBashRun, kFishRun, kFishRunInit, kCommandScript});
    if (!launched)
        return failure(launched.error());
    // Success means that a shell took the command, not that the command has ended or worked.
    return awaitTaken(*launched, takeWait);
}
