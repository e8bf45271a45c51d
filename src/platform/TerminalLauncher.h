// New windows of the user's terminal emulator running the user's login
// shell: with a text placed on the prompt line (not run), or running a
// command line as if typed. Texts travel through private files, never
// through arguments or shell strings.
#pragma once

#include "platform/InputSynth.h"
#include "platform/PrivateFolder.h"
#include "result/Result.h"

#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

class TerminalLauncher {
public:
    // LineEditor: the shell's own line editor takes the text (zsh, bash,
    // fish). Paste: the window opens empty and the text is pasted into it.
    enum class PromptRoute { LineEditor, Paste };

    virtual ~TerminalLauncher() = default;

    virtual PromptRoute promptRoute() const = 0;
    // A new window whose prompt line holds `text`; the message to show on failure.
    virtual Result<void, QString> openWithPromptText(const QString& text) = 0;
    // A new window with an empty prompt line, for the paste route.
    virtual Result<void, QString> openWindow() = 0;
    // A new window that runs the command line as if typed and confirmed,
    // with `environment` added to the window's environment.
    virtual Result<void, QString> runCommandLine(const QString& commandLine,
                                                 const QMap<QString, QString>& environment) = 0;
    // The new windows' WM_CLASS names and the terminal's paste keys.
    virtual QStringList windowClasses() const = 0;
    virtual InputSynth::Shortcut pasteShortcut() const = 0;
};

class SystemTerminalLauncher final : public TerminalLauncher {
public:
    // How a terminal emulator is asked to run a program.
    struct Emulator {
        QString program;           // path or name to start
        QStringList leadArguments; // before the program to run ("-e", "--", ...)
        QStringList windowClasses;
        InputSynth::Shortcut pasteShortcut = InputSynth::Shortcut::ControlShiftV;
    };

    // `loginShell` is the account's shell path; `environment` is where
    // $TERMINAL, $PATH, $ZDOTDIR and $ENV are read and what the window inherits.
    SystemTerminalLauncher(std::optional<QString> loginShell, QProcessEnvironment environment);
    SystemTerminalLauncher();

    PromptRoute promptRoute() const override;
    Result<void, QString> openWithPromptText(const QString& text) override;
    Result<void, QString> openWindow() override;
    Result<void, QString> runCommandLine(const QString& commandLine,
                                         const QMap<QString, QString>& environment) override;
    QStringList windowClasses() const override;
    InputSynth::Shortcut pasteShortcut() const override;

    // $TERMINAL, else x-terminal-emulator, else the first known emulator on $PATH.
    std::optional<Emulator> findEmulator() const;
    static Emulator describeEmulator(const QString& program, const QString& resolvedPath);

private:
    enum class ShellKind { Zsh, Bash, Fish, Posix, Other };
    struct ShellScripts;
    ShellKind shellKind() const;
    QString shellPath() const;
    // Starts the terminal; `launchDir`, when given, is removed if that fails.
    Result<void, QString> start(const QStringList& shellCommand,
                                const QProcessEnvironment& environment,
                                const PrivateFolder* launchDir);
    // A new private launch folder holding `contents` as `fileName`, named to
    // the shell by QY_LAUNCH_DIR in `environment`.
    Result<PrivateFolder, QString> prepare(const QString& fileName, const QString& contents,
                                           QProcessEnvironment& environment);
    Result<void, QString> launch(const QString& payload, QProcessEnvironment environment,
                                 const ShellScripts& scripts);

    std::optional<QString> loginShell_;
    QProcessEnvironment environment_;
};
