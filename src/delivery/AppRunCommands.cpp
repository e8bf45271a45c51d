// The port-check scripts and the start and stop lines built around them.
#include "delivery/AppRunCommands.h"

#include "platform/UserAccount.h"
#include "template/StaticBlock.h"
#include "template/SystemVariableExpander.h"
#include "text/TextUtil.h"

#include <QStringList>

namespace AppRunCommands {

namespace {
// Joins the parts with newlines and adds none at the end, so each script is one multi-line string.
// The scripts built from it are namespace-scope objects filled during dynamic initialisation, so a
// static initialiser in another source file can't rely on them being ready.
QString lines(std::initializer_list<const char*> parts)
{
    QStringList out;
    for (const char* part : parts)
        out << QString::fromUtf8(part);
    return out.join(QLatin1Char('\n'));
}

bool isValidPort(int port)
{
    // Port 0 is rejected along with negatives and anything above 65535. That leaves 0 free to mean
    // "no alternative" in the start line, where the script tests its second argument with -gt 0.
    return port >= 1 && port <= 65535;
}

// The summary's last line: what Stop runs.
QString stopLine(const AppRun& run, bool onAPort)
{
    // The same trimming and precedence as in stopCommandLine: a stop command of only whitespace
    // counts as none, and a real one wins over the port. Keep the two in step, or the user
    // approves something other than what runs.
    const QString custom = run.stopCommand ? text::trimmed(*run.stopCommand) : QString();
    if (!custom.isEmpty())
        return QStringLiteral("Stop:    ") + custom;
    if (onAPort)
        return QStringLiteral("Stop:    whatever this folder runs on the port");
    return QStringLiteral("Stop:    —");
}
} // namespace

// Debian's /bin/sh is dash, and lsof run by a normal user cannot see another
// user's listeners: a port is only reported free when ss sees no listener either.
const QString freePortScript = lines({
    R"sh(pids=$(lsof -nP -iTCP:"$1" -sTCP:LISTEN -t 2>/dev/null))sh",
    R"sh(if [ -z "$pids" ] && [ -z "$(ss -Hltn "sport = :$1" 2>/dev/null)" ]; then echo "$1"; exit 0; fi)sh",
    R"sh(here=$(pwd -P))sh",
    R"sh(for pid in $pids; do)sh",
    R"sh(  cwd=$(lsof -a -p "$pid" -d cwd -Fn 2>/dev/null | sed -n "s/^n//p"))sh",
    R"sh(  case "$cwd/" in)sh",
    R"sh(    "$here"/*) echo "Quillory: already running on port $1. Opening it." >&2; xdg-open "http://localhost:$1" >/dev/null 2>&1 & exit 0 ;;)sh",
    R"sh(  esac)sh",
    R"sh(done)sh",
    R"sh(name="a program of another user")sh",
    R"sh(first=$(echo $pids | cut -d " " -f 1))sh",
    R"sh(if [ -n "$first" ]; then name=$(ps -o comm= -p "$first"); name=${name##*/}; fi)sh",
    R"sh(if [ "$2" -gt 0 ] && [ -z "$(lsof -nP -iTCP:"$2" -sTCP:LISTEN -t 2>/dev/null)" ] && [ -z "$(ss -Hltn "sport = :$2" 2>/dev/null)" ]; then)sh",
    R"sh(  echo "Quillory: port $1 is in use by $name. Starting on $2 instead." >&2)sh",
    R"sh(  echo "$2"; exit 0)sh",
    R"sh(fi)sh",
    R"sh(echo "Quillory: port $1 is in use by $name, and no free port was found. Not started." >&2)sh",
});

const QString busyPortScript = lines({
    R"sh(pids=$(lsof -nP -iTCP:"$1" -sTCP:LISTEN -t 2>/dev/null))sh",
    R"sh([ -z "$pids" ] && [ -z "$(ss -Hltn "sport = :$1" 2>/dev/null)" ] && exit 0)sh",
    R"sh(here=$(pwd -P))sh",
    R"sh(for pid in $pids; do)sh",
    R"sh(  cwd=$(lsof -a -p "$pid" -d cwd -Fn 2>/dev/null | sed -n "s/^n//p"))sh",
    R"sh(  case "$cwd/" in)sh",
    R"sh(    "$here"/*) echo "Quillory: already running on port $1. Opening it."; xdg-open "http://localhost:$1" >/dev/null 2>&1 & exit 1 ;;)sh",
    R"sh(  esac)sh",
    R"sh(done)sh",
    R"sh(name="a program of another user")sh",
    R"sh(first=$(echo $pids | cut -d " " -f 1))sh",
    R"sh(if [ -n "$first" ]; then name=$(ps -o comm= -p "$first"); fi)sh",
    R"sh(echo "Quillory: port $1 is in use by ${name##*/}, not by this app. Not started.")sh",
    R"sh(exit 1)sh",
});

// A process group is signalled only when its leader works in this folder too,
// so a listener started from elsewhere never takes its whole group down.
const QString stopScript = lines({
    R"sh(pids=$(lsof -nP -iTCP:"$1" -sTCP:LISTEN -t 2>/dev/null))sh",
    R"sh(if [ -z "$pids" ] && [ -n "$(ss -Hltn "sport = :$1" 2>/dev/null)" ]; then echo "Quillory: port $1 is used by a program of another user, not by this app. Not stopped."; exit 1; fi)sh",
    R"sh(if [ -z "$pids" ]; then echo "Quillory: nothing is listening on port $1."; exit 1; fi)sh",
    R"sh(here=$(pwd -P))sh",
    R"sh(for pid in $pids; do)sh",
    R"sh(  name=$(ps -o comm= -p "$pid"); name=${name##*/})sh",
    R"sh(  case "$name" in)sh",
    R"sh(    *[Dd]ocker*|*OrbStack*|*vpnkit*) echo "Quillory: port $1 belongs to Docker ($name). Give this app a stop command, such as docker compose down."; exit 1 ;;)sh",
    R"sh(  esac)sh",
    R"sh(  cwd=$(lsof -a -p "$pid" -d cwd -Fn 2>/dev/null | sed -n "s/^n//p"))sh",
    R"sh(  case "$cwd/" in)sh",
    R"sh(    "$here"/*) ;;)sh",
    R"sh(    *) echo "Quillory: port $1 is used by $name in $cwd, not by this app. Not stopped."; exit 1 ;;)sh",
    R"sh(  esac)sh",
    R"sh(done)sh",
    R"sh(for pid in $pids; do)sh",
    R"sh(  pgid=$(ps -o pgid= -p "$pid" | tr -d " "); lead="")sh",
    R"sh(  if [ -n "$pgid" ] && [ "$pgid" -gt 1 ]; then lead=$(lsof -a -p "$pgid" -d cwd -Fn 2>/dev/null | sed -n "s/^n//p"); fi)sh",
    R"sh(  case "$lead/" in)sh",
    R"sh(    "$here"/*) kill -s TERM -- "-$pgid" 2>/dev/null || kill -s TERM "$pid" ;;)sh",
    R"sh(    *) kill -s TERM "$pid" ;;)sh",
    R"sh(  esac)sh",
    R"sh(done)sh",
    R"sh(sleep 1)sh",
    R"sh(if lsof -nP -iTCP:"$1" -sTCP:LISTEN -t >/dev/null 2>&1 || [ -n "$(ss -Hltn "sport = :$1" 2>/dev/null)" ]; then echo "Quillory: still running on port $1."; exit 1; fi)sh",
    R"sh(echo "Quillory: stopped (port $1).")sh",
    R"sh(sleep 1)sh",
});

Shell shellKind(const std::optional<QString>& loginShellPath)
{
    // An unknown login shell counts as Posix, as does every path with another ending. The slash is
    // part of the test: /usr/bin/fish matches, while a name that merely ends in "fish" does not.
    return loginShellPath && loginShellPath->endsWith(QLatin1String("/fish")) ? Shell::Fish
                                                                              : Shell::Posix;
}

Shell loginShellKind()
{
    return shellKind(UserAccount::loginShell());
}

QString shellQuoted(const QString& text)
{
    QString escaped = text;
    // Nothing can be escaped inside POSIX single quotes, so each quote closes the word, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'. An empty text still gives a word,
    // ''.
    escaped.replace(QLatin1String("'"), QLatin1String("'\\''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

QString fishQuoted(const QString& text)
{
    QString escaped = text;
    // Backslashes must be doubled before the quotes are escaped. In the other order the backslash
    // just added before a quote would be doubled too, and the quote would end the word early. With
    // this order it's becomes 'it\'s'.
    escaped.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    escaped.replace(QLatin1String("'"), QLatin1String("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

QString quoted(const QString& text, Shell shell)
{
    return shell == Shell::Fish ? fishQuoted(text) : shellQuoted(text);
}

QMap<QString, QString> shellQuotedValues(const QMap<QString, QString>& values)
{
    return shellQuotedValues(values, loginShellKind());
}

QMap<QString, QString> shellQuotedValues(const QMap<QString, QString>& values, Shell shell)
{
    // Only the values are quoted; the keys stay as they are, so the result can stand in for the
    // original map when a template is rendered.
    QMap<QString, QString> out;
    for (auto it = values.begin(); it != values.end(); ++it)
        out.insert(it.key(), quoted(it.value(), shell));
    return out;
}

QString ShellValues::add(const QString& value)
{
    // Underscores and digits only, so that a case modifier on the token
    // ({{name|upper}}) cannot break the reference.
    const QString name = QStringLiteral("__") + QString::number(environment.size() + 1);
    // The number comes from the map's size, so names stay unique only while entries are added here
    // and none is removed: the first is __1, the next __2. Equal values still get separate
    // variables.
    environment.insert(name, value);
    // The double quotes are part of the reference: they keep a value with spaces or wildcards as
    // one word, and withValuesShown searches for exactly this form.
    return QStringLiteral("\"$") + name + QLatin1Char('"');
}

ShellValues answersAsEnvironment(const QHash<QString, QString>& answers)
{
    ShellValues values;
    QStringList keys = answers.keys();
    // QHash has no stable order, so sorting makes the numbering repeatable: answers "b" and "a"
    // give "a" the name __1 and "b" the name __2, whatever order they were inserted in.
    keys.sort();
    for (const QString& key : keys)
        values.answers.insert(key, values.add(answers.value(key)));
    return values;
}

QString systemValuesAsEnvironment(const QString& text, const ExpansionContext& context,
                                  ShellValues& values)
{
    // Tokens on static lines are left as written. A token's line is the count of newlines before
    // it, starting at 0, which is compared with the static line indexes.
    const std::set<int> staticLines = StaticBlock::staticLineIndexes(text);
    QList<TextRange> live;
    for (const auto& [range, body] : SystemVariableExpander::systemTokenRanges(text)) {
        const int line = static_cast<int>(text.left(range.location).count(QLatin1Char('\n')));
        if (!staticLines.count(line))
            live << range;
    }
    if (live.isEmpty())
        return text;
    // One expansion for all tokens, so that a running number advances once,
    // as it does for a whole text.
    const QString separator =
        QStringLiteral("\n") + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral("\n");
    QStringList tokens;
    for (const TextRange& range : live)
        tokens << text.mid(range.location, range.length);
    const QStringList expanded =
        SystemVariableExpander::expand(tokens.join(separator), context).text.split(separator);
    // Each value is matched to its token by position, so a differing count would put values in the
    // wrong places. The text is then returned with its tokens intact, and `values` has not been
    // touched yet.
    if (expanded.size() != tokens.size())
        return text;
    QString out = text;
    QStringList references;
    // References are numbered in token order and continue after whatever `values` already holds:
    // with two answers in it, the first system value becomes __3.
    for (const QString& value : expanded)
        references << values.add(value);
    // Replacing from the last range to the first keeps the earlier offsets valid, since a
    // reference rarely has the length of its token.
    for (qsizetype i = live.size(); i-- > 0;)
        out.replace(live[i].location, live[i].length, references[i]);
    return out;
}

QString withValuesShown(const QString& command, const QMap<QString, QString>& environment,
                        Shell shell)
{
    QString out = command;
    // The closing quote in the search text keeps the names apart: "$__1" does not match the start
    // of "$__10".
    for (const QString& name : environment.keys())
        out.replace(QStringLiteral("\"$") + name + QLatin1Char('"'),
                    quoted(environment.value(name), shell));
    return out;
}

QString shellFolder(const QString& folder, Shell shell)
{
    const QString trimmed = text::trimmed(folder);
    // $HOME sits in double quotes outside the quoted rest, because single quotes would stop its
    // expansion: "~/my app" becomes "$HOME"/'my app'. Other forms, such as "~name/x", are quoted
    // whole and taken literally.
    const QString home = QStringLiteral("\"$HOME\"");
    if (trimmed == QLatin1String("~"))
        return home;
    if (trimmed.startsWith(QLatin1String("~/")))
        return home + QLatin1Char('/') + quoted(trimmed.mid(2), shell);
    return quoted(trimmed, shell);
}

QString commandBody(const QString& command, Shell shell)
{
    // The outer line is parsed by fish here, so the command has to be quoted by fish's rules to
    // reach the inner fish as one argument.
    if (shell == Shell::Fish)
        return QStringLiteral("fish -c ") + fishQuoted(command);
    // The newlines inside the parentheses matter: a command ending in a comment, such as "npm
    // start # dev", would otherwise comment out the closing parenthesis. The grouping also puts
    // all lines of the command behind the preceding &&.
    return QStringLiteral("(\n") + command + QStringLiteral("\n)");
}

QString stripCodeFences(const QString& text)
{
    QStringList kept;
    qsizetype start = 0;
    // Captures `start` by reference, so it has to run before `start` moves on to the next line.
    const auto keep = [&](qsizetype end) {
        const QString line = text.mid(start, end - start);
        if (!text::trimmedWhitespace(line).startsWith(QLatin1String("```")))
            kept << line;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text::isLineTerminator(text[i])) {
            keep(i);
            start = i + 1;
        }
    }
    // The last line has no terminator to trigger the loop. For "```sh", "npm start", "```" on
    // three lines, this call drops the closing fence and "npm start" remains.
    keep(text.size());
    return text::trimmed(kept.join(QLatin1Char('\n')));
}

QString freePortStartLine(const QString& folder, int port, std::optional<int> alternativePort,
                          const QString& command, Shell shell)
{
    // The cd comes first because the script compares the listener's folder with its own working
    // directory. The word "quillory" fills $0, so the port arrives as $1 and the alternative as
    // $2, or 0 when there is none. The script prints nothing on stdout when the app already runs
    // here or no port is usable; QY_PORT is then empty and the -n test keeps the command from
    // starting.
    return QStringLiteral("cd ") + shellFolder(folder, shell) +
           QStringLiteral(" && export QY_PORT=\"$(") + QStringLiteral("/bin/sh -c ") +
           quoted(freePortScript, shell) + QStringLiteral(" quillory ") + QString::number(port) +
           QLatin1Char(' ') + QString::number(alternativePort.value_or(0)) +
           QStringLiteral(")\" && [ -n \"$QY_PORT\" ] && ") + commandBody(command, shell);
}

QString fixedPortStartLine(const QString& folder, std::optional<int> port, const QString& command,
                           Shell shell)
{
    QString line = QStringLiteral("cd ") + shellFolder(folder, shell);
    // A busy port makes the script exit with 1, which breaks the && chain before the user's
    // command. Without a port the check is left out and the command follows the cd directly.
    if (port)
        line += QStringLiteral(" && /bin/sh -c ") + quoted(busyPortScript, shell) +
                QStringLiteral(" quillory ") + QString::number(*port);
    return line + QStringLiteral(" && ") + commandBody(command, shell);
}

std::optional<QString> stopCommandLine(const QString& folder, std::optional<int> port,
                                       const std::optional<QString>& stopCommand, Shell shell)
{
    // A custom stop command takes precedence and needs no port.
    const QString custom = stopCommand ? text::trimmed(*stopCommand) : QString();
    if (!custom.isEmpty())
        return QStringLiteral("cd ") + shellFolder(folder, shell) + QStringLiteral(" && ") +
               commandBody(custom, shell);
    if (port && isValidPort(*port))
        return QStringLiteral("cd ") + shellFolder(folder, shell) +
               QStringLiteral(" && /bin/sh -c ") + quoted(stopScript, shell) +
               QStringLiteral(" quillory ") + QString::number(*port) + QStringLiteral(" && exit");
    return std::nullopt;
}

bool isAppCard(const Snippet& snippet)
{
    // The functions below dereference snippet.appRun without a check of their own once this has
    // returned true, so the has_value() test must stay part of it.
    return snippet.launchTarget == LaunchTarget::terminal && snippet.appRun.has_value();
}

std::optional<int> preferredPort(const Snippet& snippet)
{
    const auto stored = [&]() -> std::optional<int> {
        if (snippet.appRun && snippet.appRun->port && isValidPort(*snippet.appRun->port))
            return static_cast<int>(*snippet.appRun->port);
        return std::nullopt;
    };
    // With the placeholder the port is chosen at start, so the command text is not searched for
    // one. Otherwise a port detected in the text wins: if it names 4000 and the settings hold
    // 3000, the result is 4000.
    if (snippet.usesPortPlaceholder())
        return stored();
    if (const auto detected = detectedPort(snippet.content.toString()))
        return detected;
    return stored();
}

std::optional<QString> startCommand(const Snippet& snippet, const QString& startCommandText,
                                    std::optional<int> alternativePort)
{
    return startCommand(snippet, startCommandText, alternativePort, loginShellKind());
}

std::optional<QString> startCommand(const Snippet& snippet, const QString& startCommandText,
                                    std::optional<int> alternativePort, Shell shell)
{
    if (!isAppCard(snippet) || !snippet.isRunnableApp())
        return std::nullopt;
    // Fences are stripped before the emptiness test, so a text of nothing but fence lines gives no
    // start line.
    const QString command = stripCodeFences(startCommandText);
    if (command.isEmpty())
        return std::nullopt;
    const AppRun& run = *snippet.appRun;
    // Only this form can move to another port; alternativePort is ignored by the fixed form below,
    // since a port written into the command can't be changed from here.
    if (snippet.usesPortPlaceholder() && run.port && isValidPort(*run.port))
        return freePortStartLine(run.folder, static_cast<int>(*run.port), alternativePort, command,
                                 shell);
    return fixedPortStartLine(run.folder, preferredPort(snippet), command, shell);
}

std::optional<QString> stopCommand(const Snippet& snippet, std::optional<int> port, Shell shell)
{
    if (!isAppCard(snippet) || !snippet.isRunnableApp())
        return std::nullopt;
    return stopCommandLine(snippet.appRun->folder, port, snippet.appRun->stopCommand, shell);
}

QString summary(const Snippet& snippet, const QString& startCommandText)
{
    if (!isAppCard(snippet))
        return startCommandText;
    const auto port = preferredPort(snippet);
    QStringList out;
    out << QStringLiteral("Folder:  ") + snippet.appRun->folder;
    if (port) {
        QString line = QStringLiteral("Port:    ") + QString::number(*port);
        if (snippet.usesPortPlaceholder())
            line += QStringLiteral(", or the next free one");
        out << line;
    }
    QString start = startCommandText;
    // The reference to QY_PORT is turned back into the placeholder the user wrote, because the
    // actual port is not known until the script has run.
    start.replace(QStringLiteral("\"$QY_PORT\""), QStringLiteral("{{port}}"));
    out << QStringLiteral("Start:   ") + start;
    out << stopLine(*snippet.appRun, port.has_value());
    return out.join(QLatin1Char('\n'));
}

QString stopSummary(const Snippet& snippet, std::optional<int> port)
{
    if (!isAppCard(snippet))
        return {};
    QStringList out;
    out << QStringLiteral("Folder:  ") + snippet.appRun->folder;
    // Shows the port passed in rather than preferredPort, since the app may have been started on
    // an alternative one.
    if (port)
        out << QStringLiteral("Port:    ") + QString::number(*port);
    out << stopLine(*snippet.appRun, port.has_value());
    return out.join(QLatin1Char('\n'));
}

} // namespace AppRunCommands
