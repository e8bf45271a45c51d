// The user's terminal emulator running the user's login shell. Texts travel
// through private files, never through arguments or shell strings. A line
// for a shell without a line editor of its own to hand it to is typed by the
// program's terminal relay (quillory-relay, beside the program), which the
// window runs and which runs the shell.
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
    };

    // `loginShell` is the account's shell path; `environment` is where
    // $TERMINAL, $PATH and $ZDOTDIR are read and what the window inherits;
    // `relay` is the terminal relay's path.
    SystemTerminalLauncher(std::optional<QString> loginShell, QProcessEnvironment environment,
                           QString relay = relayBesideTheProgram());
    SystemTerminalLauncher();

    // quillory-relay in the running program's folder.
    static QString relayBesideTheProgram();

    PromptRoute promptRoute() const override;
    QString shellName() const override;
    Result<void, QString> openWithPromptText(const QString& text) override;
    Result<void, QString> openWithTypedLine(const QString& line, int placeWait) override;
    Result<void, QString> runCommandLine(const QString& commandLine,
                                         const QMap<QString, QString>& environment,
                                         int takeWait) override;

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
    // A new private launch folder holding `contents` as `fileName`.
    Result<PrivateFolder, QString> prepare(const QString& fileName, const QString& contents);
    // The launch folder, once the terminal has been started.
    Result<PrivateFolder, QString> launch(const QString& payload, QProcessEnvironment environment,
                                          const ShellScripts& scripts);
    // Waits until the window's shell has taken the command in `folder`; one
    // not taken within `takeWait` ms is withdrawn, with the folder.
    Result<void, QString> awaitTaken(const PrivateFolder& folder, int takeWait) const;
    // Waits until the relay in the window has typed the line in `folder`, or
    // said why it can't; one not typed within `placeWait` ms is withdrawn.
    // The folder goes either way.
    Result<void, QString> awaitPlaced(const PrivateFolder& folder, int placeWait) const;
    // Why a launch no window took within `waitMs` was withdrawn, after
    // `outcome` ("Nothing was run").
    QString withdrawnMessage(const QString& outcome, const QString& taken, int waitMs) const;

    std::optional<QString> loginShell_;
    QProcessEnvironment environment_;
    QString relay_;
};
