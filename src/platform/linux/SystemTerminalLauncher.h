// The user's terminal emulator running the user's login shell. Texts travel
// through private files, never through arguments or shell strings.
#pragma once

#include "platform/PrivateFolder.h"
#include "platform/TerminalLauncher.h"
#include "result/Result.h"

#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

class SystemTerminalLauncher final : public TerminalLauncher {
public:
    // How a terminal emulator is asked to run a program.
    struct Emulator {
        QString program;           // path or name to start
        QStringList leadArguments; // before the program to run ("-e", "--", ...)
        QStringList windowClasses;
        InputSynth::Shortcut pasteShortcut = InputSynth::Shortcut::ControlShiftV;
        QString pasteSelection = QStringLiteral("CLIPBOARD");
        QString clipboardKeys = QStringLiteral("Ctrl+Shift+V");
    };

    // The selection of the program's own that xterm's launch windows paste
    // from: no other program serves it, so the paste can't read another's text.
    static const QString xtermPasteSelection;

    // `loginShell` is the account's shell path; `environment` is where
    // $TERMINAL, $PATH and $ZDOTDIR are read and what the window inherits.
    SystemTerminalLauncher(std::optional<QString> loginShell, QProcessEnvironment environment);
    SystemTerminalLauncher();

    PromptRoute promptRoute() const override;
    QString shellName() const override;
    Result<void, QString> openWithPromptText(const QString& text) override;
    Result<void, QString> openWindow() override;
    Result<void, QString> runCommandLine(const QString& commandLine,
                                         const QMap<QString, QString>& environment,
                                         int takeWait) override;
    QStringList windowClasses() const override;
    InputSynth::Shortcut pasteShortcut() const override;
    QString pasteSelection() const override;
    QString clipboardKeys() const override;

    // $TERMINAL, else x-terminal-emulator, else the first known emulator on $PATH.
    std::optional<Emulator> findEmulator() const;
    // `xtermName`: the instance name xterm's resources go by.
    static Emulator describeEmulator(const QString& program, const QString& resolvedPath,
                                     const QString& xtermName = QStringLiteral("xterm"));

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
    // The launch folder, once the terminal has been started.
    Result<PrivateFolder, QString> launch(const QString& payload, QProcessEnvironment environment,
                                          const ShellScripts& scripts);
    // Waits until the window's shell has taken the command in `folder`; one
    // not taken within `takeWait` ms is withdrawn, with the folder.
    Result<void, QString> awaitTaken(const PrivateFolder& folder, int takeWait) const;

    std::optional<QString> loginShell_;
    QProcessEnvironment environment_;
};
