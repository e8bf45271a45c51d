/*
 * Splits Exec values into arguments and answers questions about the session, processes and
 * windows. Nothing here keeps state between calls: each answer comes from the arguments, the
 * environment or /proc, and the callback from endedWithin() carries its own timer.
 */
#include "platform/DesktopApps.h"

#include <QElapsedTimer>
#include <QFile>

QStringList desktopExecArguments(const QString& exec)
{
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                word += exec[++i];
            } else {
                word += c;
            }
        } else if (c == QLatin1Char('"')) {
            // A quote may open in the middle of a word: a"b c"d becomes the one word ab cd.
            quoted = true;
            inWord = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // An unclosed quote makes the whole value unreadable, so no half-read command comes back.
    if (quoted)
        return {};
    if (inWord)
        words << word;
    QStringList out;
    // Codes are removed after the split, so a word of codes alone disappears: app --name=%c %U
    // 100%% gives app, --name= and 100%.
    for (const QString& w : words) {
        QString arg;
        bool onlyCodes = true;
        for (qsizetype i = 0; i < w.size(); ++i) {
            if (w[i] == QLatin1Char('%') && i + 1 < w.size()) {
                if (w[++i] == QLatin1Char('%')) {
                    arg += QLatin1Char('%');
                    onlyCodes = false;
                }
            } else {
                arg += w[i];
                onlyCodes = false;
            }
        }
        if (!onlyCodes)
            out << arg;
    }
    return out;
}

bool DesktopApps::isX11Session()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return false;
    // An unset session type still counts as X11, since DISPLAY is known to be set by now.
    return qgetenv("XDG_SESSION_TYPE") != "wayland";
}

QString DesktopApps::processName(qint64 pid)
{
    if (pid <= 0)
        return {};
    QFile file(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The kernel ends the name with a newline, which trimming removes.
    return QString::fromLocal8Bit(file.readAll()).trimmed();
}

bool DesktopApps::hasClass(const AppWindow& window, const QStringList& classes)
{
    return classes.contains(window.windowClass, Qt::CaseInsensitive) ||
           classes.contains(window.instanceName, Qt::CaseInsensitive);
}

DesktopApps::OpenerEnded DesktopApps::endedWithin(int waitMs, OpenerEnded ended)
{
    QElapsedTimer working;
    working.start();
    // The started timer is copied into the callback, so the wait counts from the call to
    // endedWithin(). With 3000 ms, an end at 2999 is passed on and one at 3000 is dropped.
    return [working, waitMs, ended = std::move(ended)](const OpenerEnd& end) {
        if (working.elapsed() < waitMs)
            ended(end);
    };
}
