// New windows of the user's terminal emulator: with a text placed on the
// prompt line (not run), or running a command line as if typed. The
// desktop's is SystemTerminalLauncher (platform/linux); tests use a fake.
#pragma once

#include "platform/InputSynth.h"
#include "result/Result.h"

#include <QMap>
#include <QString>
#include <QStringList>

class TerminalLauncher {
public:
    // LineEditor: the shell's own line editor takes the text (zsh, bash,
    // fish), line breaks included. Paste: the window opens empty and the text
    // is pasted into it as if typed, so every line break in it is a Return.
    // PasteAscii: the same, into a line editor that can lose part of a line
    // of characters outside ASCII (ksh93's).
    enum class PromptRoute { LineEditor, Paste, PasteAscii };

    virtual ~TerminalLauncher() = default;

    virtual PromptRoute promptRoute() const = 0;
    // The login shell's file name ("dash", "sh", "ksh"), for what the
    // program says about it.
    virtual QString shellName() const = 0;
    // A new window whose prompt line holds `text`; the message to show on failure.
    virtual Result<void, QString> openWithPromptText(const QString& text) = 0;
    // A new window with an empty prompt line, for the paste route.
    virtual Result<void, QString> openWindow() = 0;
    // A new window that runs the command line as if typed and confirmed,
    // with `environment` added to the window's environment, and then stays
    // at the login shell. Returns once the window's shell has taken the
    // command; one that no shell took within `takeWait` ms is withdrawn, so
    // that it never runs, and the launch fails.
    virtual Result<void, QString> runCommandLine(const QString& commandLine,
                                                 const QMap<QString, QString>& environment,
                                                 int takeWait) = 0;
    // The new windows' WM_CLASS names, the keys that make the terminal paste
    // and the X selection those keys read.
    virtual QStringList windowClasses() const = 0;
    virtual InputSynth::Shortcut pasteShortcut() const = 0;
    virtual QString pasteSelection() const = 0;
    // The keys that paste the clipboard in the new windows, as the user reads them.
    virtual QString clipboardKeys() const = 0;
};
