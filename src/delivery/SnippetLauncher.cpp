// Routing, the launch queue and the failure alerts of the launcher.
#include "delivery/SnippetLauncher.h"

#include "platform/Clipboard.h"
#include "platform/DesktopApps.h"
#include "platform/InputSynth.h"
#include "platform/Paths.h"
#include "platform/TerminalLauncher.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPromise>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QUrl>

#include <mutex>

namespace SnippetLauncher {

namespace {
struct Resolved {
    TerminalLauncher* terminal;
    DesktopApps* desktop;
    InputSynth* input;
    Clipboard* clipboard;
    AlertPresenter* alerts;
    Timing timing;
};

std::mutex servicesMutex;
Services configured;

Resolved services()
{
    std::lock_guard lock(servicesMutex);
    return {configured.terminal ? configured.terminal : &TerminalLauncher::shared(),
            configured.desktop ? configured.desktop : &DesktopApps::shared(),
            configured.input ? configured.input : &InputSynth::shared(),
            configured.clipboard ? configured.clipboard : &Clipboard::shared(),
            configured.alerts ? configured.alerts : &AlertPresenter::shared(),
            configured.timing};
}

// "io.quillory.launch": one worker thread, so that a second launch waits
// behind the first one's waits and paste and two pastes never interleave.
QThreadPool& launchQueue()
{
    static QThreadPool* queue = [] {
        auto* pool = new QThreadPool;
        pool->setObjectName(QStringLiteral("io.quillory.launch"));
        pool->setMaxThreadCount(1);
        return pool;
    }();
    return *queue;
}

bool onMainThread()
{
    return QCoreApplication::instance() &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

void onMain(std::function<void()> work)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

void report(const Completion& completion, std::optional<LaunchError> outcome)
{
    if (onMainThread())
        completion(std::move(outcome));
    else
        onMain([completion, outcome] { completion(outcome); });
}

QString pasteKeysName(LaunchTarget target)
{
    return target == LaunchTarget::terminal ? QStringLiteral("Ctrl+Shift+V")
                                            : QStringLiteral("Ctrl+V");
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

// Sends the paste keys only while a window of `classes` is the active one;
// the window manager may take a moment to finish an activation.
std::optional<LaunchError> pasteIfInFront(const Resolved& s, const QStringList& classes,
                                          InputSynth::Shortcut keys, LaunchTarget target)
{
    if (!s.input->isAvailable())
        return LaunchError::makePasteFailed(target);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const auto active = s.desktop->activeWindow();
        if (active && DesktopApps::hasClass(*active, classes))
            break;
        if (waited.elapsed() >= s.timing.frontWindowWait)
            return LaunchError::makePasteFailed(target);
        QThread::msleep(50);
    }
    if (!s.input->sendShortcut(keys))
        return LaunchError::makePasteFailed(target);
    return std::nullopt;
}

void clickClaudePrompt(const Resolved& s)
{
    const auto app = chatApp(LaunchTarget::claude);
    const QList<AppWindow> windows = s.desktop->windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (it->hidden || !DesktopApps::hasClass(*it, app->windowClasses) ||
            !app->processNames.contains(DesktopApps::processName(it->pid)))
            continue;
        if (it->bounds.isEmpty())
            return;
        const QPoint point(qRound(it->bounds.x() + 0.45 * it->bounds.width()),
                           it->bounds.y() + it->bounds.height() - 72);
        s.input->click(point);
        return;
    }
}

// On the launch queue: bring the application forward (starting it when it
// has no window), then paste.
std::optional<LaunchError> openAndPaste(const Resolved& s, LaunchTarget target, const ChatApp& app,
                                        const std::optional<QString>& entry)
{
    auto window = appWindow(*s.desktop, app);
    if (!window) {
        if (!entry)
            return LaunchError::makeAppMissing(target);
        if (const auto error = s.desktop->launch(*entry))
            return LaunchError::makeFailed(target, *error);
        // Without synthetic input (Wayland) the windows can't be seen either:
        // the application opens and the paste is left to the user.
        if (!s.input->isAvailable())
            return LaunchError::makePasteFailed(target);
        QElapsedTimer waited;
        waited.start();
        while (!(window = appWindow(*s.desktop, app)) && waited.elapsed() < s.timing.appWindowWait)
            QThread::msleep(100);
    }
    if (window)
        s.desktop->activate(window->id);
    QThread::msleep(s.timing.chatAppWait);
    if (target == LaunchTarget::claude) {
        clickClaudePrompt(s);
        QThread::msleep(s.timing.claudeClickWait);
    }
    return pasteIfInFront(s, app.windowClasses, InputSynth::Shortcut::ControlV, target);
}

void sendToChatApp(const QString& text, LaunchTarget target, const Completion& completion)
{
    const Resolved s = services();
    const ChatApp app = *chatApp(target);
    const auto entry = s.desktop->findDesktopEntry(app.desktopIds);
    if (!entry && !appWindow(*s.desktop, app)) {
        report(completion, LaunchError::makeAppMissing(target));
        return;
    }
    s.clipboard->setText(text);
    launchQueue().start([s, target, app, entry, completion] {
        report(completion, openAndPaste(s, target, app, entry));
    });
}

// A new document for the text editor: a 0600 file in a 0700 folder of the
// session's runtime directory.
std::optional<LaunchError> openTextDocument(const Resolved& s, const QString& text)
{
    const auto failed = [](const QString& message) {
        return LaunchError::makeFailed(LaunchTarget::textEdit, message);
    };
    const QString parent = Paths::runtimeDirectory() + QStringLiteral("/quillory-documents");
    if (!Paths::ensurePrivateDirectory(parent))
        return failed(QStringLiteral("The private folder for the document could not be made."));
    QTemporaryDir dir(parent + QStringLiteral("/XXXXXX"));
    if (!dir.isValid())
        return failed(QStringLiteral("The private folder for the document could not be made."));
    dir.setAutoRemove(false);
    const QString path = dir.path() + QStringLiteral("/Untitled.txt");
    QFile file(path);
    const QByteArray bytes = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(bytes) != bytes.size() || !file.flush()) {
        QDir(dir.path()).removeRecursively();
        return failed(QStringLiteral("The document could not be written."));
    }
    file.close();
    if (!s.desktop->openUrl(QUrl::fromLocalFile(path)))
        return failed(QStringLiteral("xdg-open could not be started to open the document."));
    return std::nullopt;
}

// Work that must not overtake queued pastes but runs on the main thread.
void afterQueue(std::function<void()> work)
{
    launchQueue().start([work] { onMain(work); });
}
} // namespace

QString LaunchError::errorDescription() const
{
    const QString name = target_.displayName();
    switch (kind_) {
    case notPermitted:
        return QStringLiteral("Quillory can’t control ") + name +
               QStringLiteral(". Allow it in your desktop’s settings, then launch again.");
    case failed:
        return QStringLiteral("Couldn’t launch in ") + name + QStringLiteral(": ") + message_;
    case appMissing:
        return name + QStringLiteral(" isn’t installed.");
    case pasteFailed:
        return QStringLiteral("The snippet is on the clipboard and ") + name +
               QStringLiteral(" is open. Click the prompt box and press ") +
               pasteKeysName(target_) + QLatin1Char('.');
    }
    return {};
}

std::optional<ChatApp> chatApp(LaunchTarget target)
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

void setServices(const Services& s)
{
    std::lock_guard lock(servicesMutex);
    configured = s;
}

void send(const QString& text, LaunchTarget target)
{
    send(text, target, [](std::optional<LaunchError> error) {
        if (error)
            presentError(*error);
    });
}

void send(const QString& text, LaunchTarget target, Completion completion)
{
    switch (target) {
    case LaunchTarget::claude:
    case LaunchTarget::cursor:
    case LaunchTarget::chatGPT:
    case LaunchTarget::codex:
        sendToChatApp(text, target, completion);
        return;
    case LaunchTarget::textEdit:
        afterQueue([text, completion] { completion(openTextDocument(services(), text)); });
        return;
    case LaunchTarget::terminal:
        break;
    }
    const Resolved s = services();
    const QString trimmed = trimmingTrailingWhitespace(text);
    if (s.terminal->promptRoute() == TerminalLauncher::PromptRoute::LineEditor) {
        afterQueue([trimmed, completion] {
            const auto error = services().terminal->openWithPromptText(trimmed);
            completion(error
                           ? std::optional(LaunchError::makeFailed(LaunchTarget::terminal, *error))
                           : std::nullopt);
        });
        return;
    }
    s.clipboard->setText(trimmed);
    launchQueue().start([s, completion] {
        if (const auto error = s.terminal->openWindow()) {
            report(completion, LaunchError::makeFailed(LaunchTarget::terminal, *error));
            return;
        }
        QThread::msleep(s.timing.terminalWindowWait);
        report(completion, pasteIfInFront(s, s.terminal->windowClasses(),
                                          s.terminal->pasteShortcut(), LaunchTarget::terminal));
    });
}

QFuture<std::optional<LaunchError>> launch(const QString& text, LaunchTarget target)
{
    auto promise = std::make_shared<QPromise<std::optional<LaunchError>>>();
    promise->start();
    QFuture<std::optional<LaunchError>> future = promise->future();
    send(text, target, [promise](std::optional<LaunchError> outcome) {
        promise->addResult(std::move(outcome));
        promise->finish();
    });
    return future;
}

void runInTerminal(const QString& commandLine, Completion completion)
{
    runInTerminal(commandLine, {}, std::move(completion));
}

void runInTerminal(const QString& commandLine, const QMap<QString, QString>& environment,
                   Completion completion)
{
    afterQueue([commandLine, environment, completion] {
        const auto error = services().terminal->runCommandLine(commandLine, environment);
        completion(error ? std::optional(LaunchError::makeFailed(LaunchTarget::terminal, *error))
                         : std::nullopt);
    });
}

AlertPresenter::Alert alertFor(const LaunchError& error)
{
    const QString name = error.target().displayName();
    switch (error.kind()) {
    case LaunchError::notPermitted:
        return {QStringLiteral("Quillory can’t control ") + name,
                QStringLiteral("Allow it in your desktop’s settings, then launch again."),
                {}};
    case LaunchError::failed:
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
                    pasteKeysName(error.target()) +
                    QStringLiteral(". Pasting automatically needs an X11 session with ") + name +
                    QStringLiteral(" in front."),
                {}};
    }
    return {};
}

void presentError(const LaunchError& error)
{
    services().alerts->run(alertFor(error));
}

QString trimmingTrailingWhitespace(const QString& text)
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

void clickClaudePrompt()
{
    clickClaudePrompt(services());
}

} // namespace SnippetLauncher
