// The shell command lines behind an app card's Start and Stop: the user's
// command wrapped in fixed /bin/sh port checks, quoted for the shell that
// parses each word. Pure text functions; nothing here runs anything.
#pragma once

#include "library/PortDetection.h"
#include "library/Snippet.h"
#include "template/SystemVariableExpander.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>

namespace AppRunCommands {

// The app-run rules read a start command's literal port the one way the
// library does.
using PortDetection::detectedPort;

// The login shell that a terminal window runs the command lines in. Fish
// parses words differently from POSIX shells, so every quoted word depends on it.
enum class Shell { Posix, Fish };

// The shell of the current user's account (fish when the login shell's path
// ends with "/fish").
Shell loginShellKind();
Shell shellKind(const std::optional<QString>& loginShellPath);

// Prints the port to use: $1 when free, else $2 when that is above 0 and free;
// opens the page when this folder already serves $1.
extern const QString freePortScript;
// Exits 0 only when nothing listens on $1.
extern const QString busyPortScript;
// Stops what this folder runs on $1.
extern const QString stopScript;

// One POSIX shell word: single quotes, each ' written as '\''.
QString shellQuoted(const QString& text);
// One fish word: single quotes, with \ and ' escaped by a backslash (fish
// reads both escapes inside single quotes).
QString fishQuoted(const QString& text);
QString quoted(const QString& text, Shell shell);

// Every answer as one word of the shell that will parse the command: the
// login shell's, since under fish the command runs through "fish -c".
QMap<QString, QString> shellQuotedValues(const QMap<QString, QString>& values);
QMap<QString, QString> shellQuotedValues(const QMap<QString, QString>& values, Shell shell);

// Values that reach a start command through the environment of its terminal
// window: the command text only names them ("$__1", "$__2", ...), so no answer
// or system value is ever parsed as shell text, whatever it holds.
struct ShellValues {
    // Variable key to its reference, for rendering the answers.
    QHash<QString, QString> answers;
    // Variable name to value, for the terminal window.
    QMap<QString, QString> environment;

    // A new variable "__n" holding `value`; returns its double-quoted reference.
    QString add(const QString& value);
};
ShellValues answersAsEnvironment(const QHash<QString, QString>& answers);
// The text with every system-variable token of its live lines replaced by a
// reference to its value, expanded once for the whole text.
QString systemValuesAsEnvironment(const QString& text, const ExpansionContext& context,
                                  ShellValues& values);
// The command as the user should see it for approval: each reference
// replaced by its value as one shell word.
QString withValuesShown(const QString& command, const QMap<QString, QString>& environment,
                        Shell shell);

// The folder as written after "cd": "~" and "~/" become "$HOME".
QString shellFolder(const QString& folder, Shell shell = Shell::Posix);

// The user's command: a parenthesised subshell, or one quoted argument of
// "fish -c" under fish.
QString commandBody(const QString& command, Shell shell);

// The text without lines that begin with three backticks, trimmed.
QString stripCodeFences(const QString& text);

QString freePortStartLine(const QString& folder, int port, std::optional<int> alternativePort,
                          const QString& command, Shell shell);
QString fixedPortStartLine(const QString& folder, std::optional<int> port, const QString& command,
                           Shell shell);
// With a stop command: cd and the stop command; else with a port: cd, the
// stop script and " && exit"; else nothing.
std::optional<QString> stopCommandLine(const QString& folder, std::optional<int> port,
                                       const std::optional<QString>& stopCommand, Shell shell);

// A snippet launched to Terminal that carries app-run settings.
bool isAppCard(const Snippet& snippet);
// The port the card prefers: the one its command names, else its valid
// AppRun port; with {{port}}, only the AppRun port.
std::optional<int> preferredPort(const Snippet& snippet);

// The full Start line for the rendered `startCommandText`, or nothing when
// the card can't be started.
std::optional<QString> startCommand(const Snippet& snippet, const QString& startCommandText,
                                    std::optional<int> alternativePort);
std::optional<QString> startCommand(const Snippet& snippet, const QString& startCommandText,
                                    std::optional<int> alternativePort, Shell shell);
// The full Stop line on the card's port (the caller passes the recorded start
// port first).
std::optional<QString> stopCommand(const Snippet& snippet, std::optional<int> port, Shell shell);
// What the approval alert shows for Start.
QString summary(const Snippet& snippet, const QString& startCommandText);
// What it shows for Stop, on `port` (the one the stop command is given).
QString stopSummary(const Snippet& snippet, std::optional<int> port);

} // namespace AppRunCommands
