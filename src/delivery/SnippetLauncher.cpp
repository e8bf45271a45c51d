// Routing, the launch queue and the failure alerts of the launcher.
#include "delivery/SnippetLauncher.h"

#include "delivery/LaunchApproval.h"
#include "delivery/TerminalPrompt.h"
#include "platform/Clipboard.h"
#include "platform/DesktopApps.h"
#include "platform/InputSynth.h"
#include "platform/Paths.h"
#include "platform/TerminalLauncher.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <utility>

using LaunchError = SnippetLauncher::LaunchError;
using Launched = SnippetLauncher::Launched;
using Completion = SnippetLauncher::Completion;
using ChatApp = SnippetLauncher::ChatApp;

namespace {
Q_LOGGING_CATEGORY(launchLog, "quillory.launch")

// What a queued launch uses: the services and the waits.
struct Resolved {
    SnippetLauncher::Services services;
    SnippetLauncher::Timing timing;
    QObject* home;
};

void onMain(QObject* home, std::function<void()> work)
{
    QMetaObject::invokeMethod(home, std::move(work), Qt::QueuedConnection);
}

void report(QObject* home, const Completion& completion, const Launched& outcome)
{
    if (QThread::currentThread() == home->thread())
        completion(outcome);
    else
        onMain(home, [completion, outcome] { completion(outcome); });
}

// The topmost window of the application; visible ones first.
std::optional<AppWindow> appWindow(DesktopApps& desktop, const ChatApp& app)
{
    const QList<AppWindow> windows = desktop.windows();
    std::optional<AppWindow> hidden;
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (!DesktopApps::hasClass(*it, app.windowClasses))
            continue;
        if (!it->hidden)
            return *it;
        if (!hidden)
            hidden = *it;
    }
    return hidden;
}

// Whether `window` is the active one, once the window manager has finished
// the activation; it may take a moment.
bool inFront(const Resolved& r, const AppWindow& window)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const auto active = r.services.desktop.activeWindow();
        if (active && active->id == window.id)
            return true;
        if (waited.elapsed() >= r.timing.frontWindowWait)
            return false;
        QThread::msleep(50);
    }
}

// Once the application's window that the launch brought forward is the
// active one, presses Control-V in it with the text held on the clipboard,
// so that the window reads this text and no other, and waits for the window
// to read it. A text the window didn't read is left on the clipboard for the
// user to paste; a clipboard another program took over after the keys is a
// failure that says what the window may hold.
Launched pasteIntoFront(const Resolved& r, const QString& text, const AppWindow& window,
                        LaunchTarget target)
{
    const auto onClipboard = [&r, &text](Launched outcome) {
        onMain(r.home, [&clipboard = r.services.clipboard, text] { clipboard.setText(text); });
        return outcome;
    };
    const LaunchError notPasted = LaunchError::makePasteFailed(target);
    InputSynth& input = r.services.input;
    if (!input.isAvailable() || !inFront(r, window))
        return onClipboard(failure(notPasted));
    auto held = input.holdText(text, QStringLiteral("CLIPBOARD"));
    if (!held || !held->pressKeys(InputSynth::Shortcut::ControlV, quint32(window.id)))
        return onClipboard(failure(notPasted));
    const InputSynth::HeldText::Read read =
        held->waitForRead(quint32(window.id), r.timing.readWait);
    held.reset();
    switch (read) {
    case InputSynth::HeldText::Read::byWindow:
        return onClipboard({});
    case InputSynth::HeldText::Read::notRead:
        return onClipboard(failure(notPasted));
    case InputSynth::HeldText::Read::takenOver:
        break;
    }
    return failure(LaunchError::makeFailed(
        target, QStringLiteral("Another program wrote the clipboard at the moment %1 pasted the "
                               "snippet, so %1 may hold that program\u2019s text instead. Check "
                               "the prompt box before you send it.")
                    .arg(target.displayName())));
}

// On the launch queue: a new terminal window, into whose shell the program's
// terminal relay types the text once the shell asks for a command.
Launched pasteIntoNewTerminal(const Resolved& r, const QString& text)
{
    const auto placed = r.services.terminal.openWithTypedLine(text, r.timing.terminalLineWait);
    if (!placed)
        return failure(LaunchError::makeFailed(LaunchTarget::terminal, placed.error()));
    return {};
}

void clickClaudePrompt(const Resolved& r)
{
    const auto app = SnippetLauncher::chatApp(LaunchTarget::claude);
    const QList<AppWindow> windows = r.services.desktop.windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (it->hidden || !DesktopApps::hasClass(*it, app->windowClasses) ||
            !app->processNames.contains(DesktopApps::processName(it->pid)))
            continue;
        if (it->bounds.isEmpty())
            return;
        const QPoint point(qRound(it->bounds.x() + 0.45 * it->bounds.width()),
                           it->bounds.y() + it->bounds.height() - 72);
        // A click that did not arrive leaves the prompt box unfocused; the
        // paste after it finds out whether the window is in front.
        r.services.input.click(point);
        return;
    }
}

// On the launch queue: bring the application forward (starting it when it
// has no window), then paste.
Launched openAndPaste(const Resolved& r, const QString& text, LaunchTarget target,
                      const ChatApp& app, const std::optional<QString>& entry)
{
    auto window = appWindow(r.services.desktop, app);
    if (!window) {
        if (!entry)
            return failure(LaunchError::makeAppMissing(target));
        if (const auto launched = r.services.desktop.launch(*entry); !launched)
            return failure(LaunchError::makeFailed(target, launched.error()));
        // Without synthetic input (Wayland) the windows can't be seen either:
        // the application opens and the paste is left to the user.
        if (!r.services.input.isAvailable())
            return failure(LaunchError::makePasteFailed(target));
        QElapsedTimer waited;
        waited.start();
        while (!(window = appWindow(r.services.desktop, app)) &&
               waited.elapsed() < r.timing.appWindowWait)
            QThread::msleep(100);
    }
    if (!window)
        return failure(LaunchError::makePasteFailed(target));
    // Whether the window came forward is what the paste checks first.
    r.services.desktop.activate(window->id);
    QThread::msleep(r.timing.chatAppWait);
    if (target == LaunchTarget::claude) {
        clickClaudePrompt(r);
        QThread::msleep(r.timing.claudeClickWait);
    }
    return pasteIntoFront(r, text, *window, target);
}

// A new document for the text editor: a 0600 file in a 0700 folder of the
// session's runtime directory. It counts as launched once xdg-open has handed
// it over, or is still at it after the wait: where xdg-open runs the editor
// in its own place, it ends only when the editor does, and then how it ends
// is the editor's own end (closed at logout, say), not the launch's: the
// document, which the editor may have saved into, stays. A launch that failed
// before it counted as sent leaves no document behind.
void openTextDocument(const Resolved& r, const QString& text, const Completion& completion)
{
    const auto failed = [](const QString& message) {
        return LaunchError::makeFailed(LaunchTarget::textEdit, message);
    };
    const auto dir = Paths::newRuntimeFolder(QStringLiteral("quillory-documents"));
    if (!dir) {
        completion(failure(
            failed(QStringLiteral("The private folder for the document could not be made. ") +
                   dir.error())));
        return;
    }
    const QString name = QStringLiteral("Untitled.txt");
    if (!dir->writeNewFile(name, text.toUtf8())) {
        dir->removeWithFiles();
        completion(failure(failed(QStringLiteral("The document could not be written."))));
        return;
    }
    // The first of xdg-open's end and the wait answers. xdg-open may end
    // after the launcher has gone, and its completion and alerts with it.
    auto pending = std::make_shared<Completion>(completion);
    const QPointer<QObject> home(r.home);
    const auto answer = [pending, home](const Launched& launched) {
        if (home && *pending)
            std::exchange(*pending, {})(launched);
    };
    const PrivateFolder folder = *dir;
    const auto ended = [answer, pending, folder, failed](const OpenerEnd& end) {
        if (!*pending) {
            if (end.kind != OpenerEnd::Kind::handedOver)
                qCInfo(launchLog).noquote()
                    << "xdg-open ended after its document counted as opened:"
                    << (end.kind == OpenerEnd::Kind::noApplication
                            ? QStringLiteral("no application")
                            : end.detail);
            return;
        }
        if (end.kind == OpenerEnd::Kind::handedOver) {
            answer({});
            return;
        }
        folder.removeWithFiles();
        answer(failure(
            end.kind == OpenerEnd::Kind::noApplication
                ? failed(QStringLiteral("No text editor took the document. Install one, or make "
                                        "one the default application for plain text."))
                : failed(QStringLiteral("xdg-open could not open the document: ") + end.detail +
                         QLatin1Char('.'))));
    };
    const auto handedOver =
        r.services.desktop.openUrl(QUrl::fromLocalFile(folder.filePath(name)), ended);
    if (!handedOver) {
        folder.removeWithFiles();
        answer(
            failure(failed(QStringLiteral("xdg-open could not be started to open the document."))));
        return;
    }
    QTimer::singleShot(r.timing.documentOpenWait, r.home, [answer] { answer({}); });
}

// The terminal's outcome as a launch's.
Launched launchedInTerminal(const Result<void, QString>& outcome)
{
    if (outcome)
        return {};
    return failure(LaunchError::makeFailed(LaunchTarget::terminal, outcome.error()));
}
} // namespace

SnippetLauncher::SnippetLauncher(Services services) : SnippetLauncher(services, Timing{}) {}

SnippetLauncher::SnippetLauncher(Services services, Timing timing)
    : services_(services), timing_(timing)
{
    queue_.setObjectName(QStringLiteral("io.quillory.launch"));
    queue_.setMaxThreadCount(1);
}

SnippetLauncher::~SnippetLauncher()
{
    queue_.waitForDone();
}

void SnippetLauncher::sendToChatApp(const QString& text, LaunchTarget target,
                                    const Completion& completion)
{
    const ChatApp app = *chatApp(target);
    const auto entry = services_.desktop.findDesktopEntry(app.desktopIds);
    if (!entry && !appWindow(services_.desktop, app)) {
        report(&home_, completion, failure(LaunchError::makeAppMissing(target)));
        return;
    }
    services_.clipboard.setText(text);
    queue_.start([r = Resolved{services_, timing_, &home_}, text, target, app, entry, completion] {
        report(r.home, completion, openAndPaste(r, text, target, app, entry));
    });
}

void SnippetLauncher::afterQueue(std::function<void()> work)
{
    queue_.start([home = &home_, work] { onMain(home, work); });
}

QString LaunchError::errorDescription() const
{
    const QString name = target_.displayName();
    switch (kind_) {
    case failed:
    case refused:
        return QStringLiteral("Couldn’t launch in ") + name + QStringLiteral(": ") + message_;
    case appMissing:
        return name + QStringLiteral(" isn’t installed.");
    case pasteFailed:
        return QStringLiteral("The snippet is on the clipboard and ") + name +
               QStringLiteral(" is open. Click the prompt box and press ") + target_.pasteKeys() +
               QLatin1Char('.');
    }
    return {};
}

std::optional<ChatApp> SnippetLauncher::chatApp(LaunchTarget target)
{
    const auto list = [](std::initializer_list<const char*> items) {
        QStringList out;
        for (const char* item : items)
            out << QString::fromLatin1(item);
        return out;
    };
    switch (target) {
    case LaunchTarget::claude:
        return ChatApp{
            list({"claude-desktop.desktop", "claude.desktop", "com.anthropic.claude.desktop"}),
            list({"Claude", "claude-desktop"}), list({"claude", "claude-desktop", "Claude"})};
    case LaunchTarget::cursor:
        return ChatApp{list({"cursor.desktop", "co.anysphere.cursor.desktop"}), list({"Cursor"}),
                       list({"cursor", "Cursor"})};
    case LaunchTarget::chatGPT:
        return ChatApp{list({"chatgpt.desktop", "com.openai.chat.desktop"}),
                       list({"ChatGPT", "chatgpt"}), list({"chatgpt", "ChatGPT"})};
    case LaunchTarget::codex:
        return ChatApp{list({"codex.desktop", "com.openai.codex.desktop"}),
                       list({"Codex", "codex"}), list({"codex", "Codex"})};
    case LaunchTarget::terminal:
    case LaunchTarget::textEdit:
        return std::nullopt;
    }
    return std::nullopt;
}

void SnippetLauncher::send(const QString& text, LaunchTarget target, Completion completion)
{
    switch (target) {
    case LaunchTarget::claude:
    case LaunchTarget::cursor:
    case LaunchTarget::chatGPT:
    case LaunchTarget::codex:
        sendToChatApp(text, target, completion);
        return;
    case LaunchTarget::textEdit:
        afterQueue([r = Resolved{services_, timing_, &home_}, text, completion] {
            openTextDocument(r, text, completion);
        });
        return;
    case LaunchTarget::terminal:
        break;
    }
    const QString trimmed = trimmingTrailingWhitespace(text);
    const TerminalPrompt::Landing landing =
        TerminalPrompt::landing(services_.terminal.promptRoute(), trimmed);
    if (landing == TerminalPrompt::Landing::lineEditor) {
        afterQueue([&terminal = services_.terminal, trimmed, completion] {
            completion(launchedInTerminal(terminal.openWithPromptText(trimmed)));
        });
        return;
    }
    if (const auto refused = TerminalPrompt::refusal(landing, services_.terminal.shellName())) {
        // Behind the queue, so that a paste still waiting there pastes its own text.
        afterQueue([&clipboard = services_.clipboard, trimmed, message = *refused, completion] {
            clipboard.setText(trimmed);
            completion(failure(LaunchError::makeRefused(LaunchTarget::terminal, message)));
        });
        return;
    }
    queue_.start([r = Resolved{services_, timing_, &home_}, trimmed, completion] {
        report(r.home, completion, pasteIntoNewTerminal(r, trimmed));
    });
}

void SnippetLauncher::sendShowingTextLeftOnClipboard(const QString& text, LaunchTarget target,
                                                     Completion completion)
{
    send(text, target, [this, completion = std::move(completion)](const Launched& launched) {
        completion(launched);
        if (!launched && (launched.error().kind() == LaunchError::refused ||
                          launched.error().kind() == LaunchError::pasteFailed))
            presentError(launched.error());
    });
}

QString SnippetLauncher::destinationSentence(const QString& text, LaunchTarget target) const
{
    if (target != LaunchTarget::terminal)
        return LaunchApproval::destinationSentence(target);
    const TerminalLauncher& terminal = services_.terminal;
    const TerminalPrompt::Landing landing =
        TerminalPrompt::landing(terminal.promptRoute(), trimmingTrailingWhitespace(text));
    return TerminalPrompt::destinationSentence(landing, terminal.shellName());
}

void SnippetLauncher::runInTerminal(const QString& commandLine,
                                    const QMap<QString, QString>& environment,
                                    Completion completion)
{
    // On the queue: the wait for the window's shell to take the command blocks.
    queue_.start([r = Resolved{services_, timing_, &home_}, commandLine, environment, completion] {
        report(r.home, completion,
               launchedInTerminal(r.services.terminal.runCommandLine(
                   commandLine, environment, r.timing.terminalCommandWait)));
    });
}

AlertPresenter::Alert SnippetLauncher::alertFor(const LaunchError& error)
{
    const QString name = error.target().displayName();
    switch (error.kind()) {
    case LaunchError::failed:
    case LaunchError::refused:
        return {QStringLiteral("Couldn’t launch in ") + name, error.message(), {}};
    case LaunchError::appMissing:
        return {name + QStringLiteral(" isn’t installed"),
                QStringLiteral("Install ") + name +
                    QStringLiteral(", or pick a different launch target for this snippet."),
                {}};
    case LaunchError::pasteFailed:
        return {QStringLiteral("Couldn’t paste into ") + name,
                QStringLiteral("The snippet is on your clipboard and ") + name +
                    QStringLiteral(" is open. Click the prompt box and press ") +
                    error.target().pasteKeys() +
                    QStringLiteral(". Pasting automatically needs an X11 session with ") + name +
                    QStringLiteral(" in front."),
                {}};
    }
    return {};
}

void SnippetLauncher::presentError(const LaunchError& error)
{
    services_.alerts.tell(alertFor(error));
}

QString SnippetLauncher::trimmingTrailingWhitespace(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0) {
        const char16_t c = text[end - 1].unicode();
        const bool trailing = c == u' ' || c == u'\t' || (c >= 0x0A && c <= 0x0D) || c == 0x85 ||
                              c == 0x2028 || c == 0x2029;
        if (!trailing)
            break;
        --end;
    }
    return text.left(end);
}
