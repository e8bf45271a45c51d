// New windows of the user's terminal emulator: with a text placed on the
// prompt line (not run), or running a command line as if typed. The
// desktop's is SystemTerminalLauncher (platform/linux); tests use a fake.
#pragma once

#include "result/Result.h"

#include <QMap>
#include <QString>

class TerminalLauncher {
public:
    // LineEditor: the shell's own line editor takes the text (zsh, bash,
    // fish), line breaks included. Paste: the text goes into the shell's
    // input as if typed, so every line break in it is a Return. PasteAscii:
    // the same, into a line editor that can lose part of a line of
    // characters outside ASCII (ksh93's).
    enum class PromptRoute { LineEditor, Paste, PasteAscii };

    virtual ~TerminalLauncher() = default;

    virtual PromptRoute promptRoute() const = 0;
    // The login shell's file name ("dash", "sh", "ksh"), for what the
    // program says about it.
    virtual QString shellName() const = 0;
    // A new window whose prompt line holds `text`, for the line editor
    // route; the message to show on failure.
    virtual Result<void, QString> openWithPromptText(const QString& text) = 0;
    // A new window into whose login shell `line` is typed once the shell
    // waits at its first prompt, for the paste route. Returns once the line
    // is on the shell's input; one that no window's shell asked for within
    // `placeWait` ms is withdrawn, so that it never appears, and the launch
    // fails.
    virtual Result<void, QString> openWithTypedLine(const QString& line, int placeWait) = 0;
    // A new window that runs the command line as if typed and confirmed,
    // with `environment` added to the window's environment, and then stays
    // at the login shell. Returns once the window's shell has taken the
    // command; one that no shell took within `takeWait` ms is withdrawn, so
    // that it never runs, and the launch fails.
    virtual Result<void, QString> runCommandLine(const QString& commandLine,
                                                 const QMap<QString, QString>& environment,
                                                 int takeWait) = 0;
};
