/*
 * Finds and launches applications through their .desktop files, hands URLs to xdg-open, and passes
 * window requests on to X11Windows over the one X connection. A launch reads the Exec value of the
 * entry it is given, splits it into arguments and starts them detached. The window methods keep
 * nothing here between calls. Opening a URL reports either just the start or, with a callback,
 * also how xdg-open ended.
 */
#include "platform/linux/SystemDesktopApps.h"

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Windows.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

namespace {

// The value of the [Desktop Entry] group's Exec key, with the string escapes read.
std::optional<QString> execValue(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    // Other groups, such as [Desktop Action new-window], may have Exec keys of their own, so a key
    // counts only while this is true.
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry || !line.startsWith(QLatin1String("Exec")))
            continue;
        // The prefix test also lets through a key such as ExecFoo; the whole name before the
        // equals sign decides.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0 || line.left(eq).trimmed() != QLatin1String("Exec"))
            continue;
        const QString raw = line.mid(eq + 1).trimmed();
        QString value;
        // Undoes one level of escaping from left to right: a\sb becomes "a b", while a\\sb becomes
        // a\sb, since the second backslash is consumed with the first. An unknown pair such as \"
        // stays whole for the argument splitting that follows, and a lone backslash at the end is
        // kept.
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (raw[i] == QLatin1Char('\\') && i + 1 < raw.size()) {
                const QChar next = raw[++i];
                if (next == QLatin1Char('s'))
                    value += QLatin1Char(' ');
                else if (next == QLatin1Char('n'))
                    value += QLatin1Char('\n');
                else if (next == QLatin1Char('t'))
                    value += QLatin1Char('\t');
                else if (next == QLatin1Char('r'))
                    value += QLatin1Char('\r');
                else if (next == QLatin1Char('\\'))
                    value += QLatin1Char('\\');
                else
                    value += QLatin1Char('\\') + next;
            } else {
                value += raw[i];
            }
        }
        // The first Exec key of the group wins, even with an empty value.
        return value;
    }
    return std::nullopt;
}
// 3: no method to open it; 4: the desktop's own opener found no
// application. 1 (a wrong call) and 2 (no such file) are failures of
// xdg-open itself.
OpenerEnd openerEnd(int code, QProcess::ExitStatus status)
{
    // Tested first, as the exit code means nothing after a crash.
    if (status != QProcess::NormalExit)
        return {OpenerEnd::Kind::failed, QStringLiteral("it was ended by a signal")};
    if (code == 0)
        return {};
    if (code == 3 || code == 4)
        return {OpenerEnd::Kind::noApplication, {}};
    return {OpenerEnd::Kind::failed, QStringLiteral("it ended with status %1").arg(code)};
}
} // namespace

std::optional<QString> SystemDesktopApps::findDesktopEntry(const QStringList& desktopIds) const
{
    // The order of the ids outranks that of the folders: a later id is tried only when no
    // applications folder has the earlier one.
    for (const QString& id : desktopIds) {
        const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id);
        if (!path.isEmpty())
            return path;
    }
    return std::nullopt;
}

Result<void, QString> SystemDesktopApps::launch(const QString& desktopEntryPath)
{
    const auto exec = execValue(desktopEntryPath);
    const QStringList arguments = exec ? desktopExecArguments(*exec) : QStringList();
    // An unreadable entry, one without Exec and a value that yields no arguments all end here, so
    // first() below has an element to return.
    if (arguments.isEmpty())
        return failure(QStringLiteral("The application’s desktop entry has no command to run."));
    if (!QProcess::startDetached(arguments.first(), arguments.mid(1)))
        return failure(QStringLiteral("The application could not be started."));
    return {};
}

QList<AppWindow> SystemDesktopApps::windows() const
{
    return X11Windows::list(x11_);
}

std::optional<AppWindow> SystemDesktopApps::activeWindow() const
{
    return X11Windows::active(x11_);
}

Result<void, DesktopError> SystemDesktopApps::activate(quint64 windowId)
{
    return X11Windows::activate(x11_, windowId);
}

Result<void, DesktopError> SystemDesktopApps::raise(quint64 windowId)
{
    return X11Windows::raise(x11_, windowId);
}

Result<void, DesktopError> SystemDesktopApps::takeFocusOnlyAsHinted(quint64 windowId)
{
    // The toolkit made the window on a connection of its own: what it said
    // of the window reaches the server before it is read here.
    if (auto* toolkit = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        xcb_connection_t* c = toolkit->connection();
        // Which window has the focus does not matter: the server answers a connection's requests
        // in order, so a reply means it has handled all that the toolkit sent before. The reply is
        // allocated by xcb and must be freed.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    return X11Windows::takeFocusOnlyAsHinted(x11_, windowId);
}

Result<void, DesktopError> SystemDesktopApps::showOnEveryWorkspace(quint64 windowId)
{
    return X11Windows::showOnEveryWorkspace(x11_, windowId);
}

Result<void, DesktopError> SystemDesktopApps::openUrl(const QUrl& url, OpenerEnded ended)
{
    // Without a callback the process is detached, and success means only that xdg-open was
    // started.
    if (!ended) {
        if (!QProcess::startDetached(QStringLiteral("xdg-open"),
                                     {url.toString(QUrl::FullyEncoded)}))
            return failure(DesktopError::notStarted);
        return {};
    }
    // Only xdg-open's exit says whether some application took the page. The
    // process is never deleted while it runs: deleting it would end the
    // browser that some desktops run in its place, which outlives a quit.
    auto* opener = new QProcess;
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    opener->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, ended = std::move(ended)](int code, QProcess::ExitStatus status) {
                         ended(openerEnd(code, status));
                         // The object is still emitting the signal that runs this lambda, so it
                         // can't be deleted on the spot.
                         opener->deleteLater();
                     });
    opener->start(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
    // A process that fails to start emits no finished signal: the callback is not called, and the
    // object has to be deleted here.
    if (!opener->waitForStarted()) {
        delete opener;
        return failure(DesktopError::notStarted);
    }
    return {};
}
