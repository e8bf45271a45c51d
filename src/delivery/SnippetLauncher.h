// Puts a finished snippet text into another application: the prompt line of
// a new terminal window, a new text document, or the prompt box of an AI chat
// application. Also runs command lines in a new terminal window and shows a
// failed launch as an alert. Entry points are called on the main thread;
// pastes and their waits run one after another on the launch queue.
#pragma once

#include "delivery/AlertPresenter.h"
#include "library/LaunchTarget.h"
#include "result/Result.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <functional>
#include <optional>

class Clipboard;
class DesktopApps;
class InputSynth;
class TerminalLauncher;

class SnippetLauncher {
public:
    class LaunchError {
    public:
        // refused: not sent, because the target would act on the text
        // before the user does; the text is on the clipboard instead.
        enum Kind { failed, appMissing, pasteFailed, refused };

        static LaunchError makeFailed(LaunchTarget target, QString message)
        {
            return {failed, target, std::move(message)};
        }
        static LaunchError makeAppMissing(LaunchTarget target) { return {appMissing, target, {}}; }
        static LaunchError makePasteFailed(LaunchTarget target)
        {
            return {pasteFailed, target, {}};
        }
        static LaunchError makeRefused(LaunchTarget target, QString message)
        {
            return {refused, target, std::move(message)};
        }

        Kind kind() const { return kind_; }
        LaunchTarget target() const { return target_; }
        // The reason of a `failed` or `refused` launch.
        const QString& message() const { return message_; }
        // The user-facing description.
        QString errorDescription() const;

        bool operator==(const LaunchError& other) const
        {
            return kind_ == other.kind_ && target_ == other.target_ && message_ == other.message_;
        }

    private:
        LaunchError(Kind kind, LaunchTarget target, QString message)
            : kind_(kind), target_(target), message_(std::move(message))
        {
        }
        Kind kind_;
        LaunchTarget target_;
        QString message_;
    };

    // Sent, or why not; a paste that could not be made leaves the text on
    // the clipboard and comes as pasteFailed.
    using Launched = Result<void, LaunchError>;
    using Completion = std::function<void(const Launched& launched)>;

    // How a chat application is recognised on this desktop.
    struct ChatApp {
        QStringList desktopIds;
        QStringList windowClasses;
        // Kernel process names (/proc/<pid>/comm) of the application's windows.
        QStringList processNames;
    };
    // None for terminal and textEdit.
    static std::optional<ChatApp> chatApp(LaunchTarget target);

    // Waits in milliseconds, shortened by tests.
    struct Timing {
        int chatAppWait = 250;
        int claudeClickWait = 150;
        // How long a started chat application may take to show its window.
        int appWindowWait = 15000;
        // How long an activated window may take to become the active one.
        int frontWindowWait = 1000;
        // How long xdg-open may work on a new document before it counts as
        // opened: giving up takes it far less.
        int documentOpenWait = 3000;
        // How long a window may take to read the text after the paste keys.
        int readWait = 5000;
        // How long a new terminal window may take to start a command line
        // (its shell's own start-up files included) before it is withdrawn.
        int terminalCommandWait = 30000;
        // The same for a line typed into a new terminal window's shell.
        int terminalLineWait = 30000;
    };

    // What the launcher talks to. The launch queue's thread uses them too, so
    // they must be safe to call from it.
    struct Services {
        TerminalLauncher& terminal;
        DesktopApps& desktop;
        InputSynth& input;
        Clipboard& clipboard;
        AlertPresenter& alerts;
    };

    explicit SnippetLauncher(Services services);
    SnippetLauncher(Services services, Timing timing);
    // Waits for the launches still on the queue.
    ~SnippetLauncher();
    SnippetLauncher(const SnippetLauncher&) = delete;
    SnippetLauncher& operator=(const SnippetLauncher&) = delete;

    // Starts the launch. The outcome goes to `completion` exactly once, on
    // the main thread; some failures arrive before send returns.
    void send(const QString& text, LaunchTarget target, Completion completion);
    // As send, for a launch the user may not be watching (an agent's): a
    // refusal or a paste that wasn't made, which left the text on the
    // clipboard, is also shown with its alert once `completion` has heard
    // of it.
    void sendShowingTextLeftOnClipboard(const QString& text, LaunchTarget target,
                                        Completion completion);

    // What the approval says about where `text` goes; for a terminal, what
    // the user's login shell makes of it.
    QString destinationSentence(const QString& text, LaunchTarget target) const;

    // Runs the command line in a new terminal window as if typed and
    // confirmed, with values the command line refers to in the window's
    // environment. Succeeds once the window's shell has taken the command; a
    // window that has not within the wait fails, and the command is withdrawn.
    void runInTerminal(const QString& commandLine, const QMap<QString, QString>& environment,
                       Completion completion);

    // Tells the user of the failure in an alert that blocks no window, and
    // returns at once.
    void presentError(const LaunchError& error);
    static AlertPresenter::Alert alertFor(const LaunchError& error);

    // The text without trailing spaces, tabs and line breaks.
    static QString trimmingTrailingWhitespace(const QString& text);

private:
    void sendToChatApp(const QString& text, LaunchTarget target, const Completion& completion);
    // Work that must not overtake queued pastes but runs on the main thread.
    void afterQueue(std::function<void()> work);

    Services services_;
    Timing timing_;
    // Outcomes made on the queue are posted here, to the launcher's thread:
    // they go with the launcher, which drains its queue before it goes.
    QObject home_;
    // "io.quillory.launch": one worker thread, so that a second launch waits
    // behind the first one's waits and paste and two pastes never interleave.
    QThreadPool queue_;
};
