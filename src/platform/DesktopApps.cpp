#include "platform/DesktopApps.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {
std::shared_ptr<DesktopApps>& sharedSlot()
{
    static std::shared_ptr<DesktopApps> slot;
    return slot;
}

class XDisplay {
public:
    XDisplay() : display_(DesktopApps::isX11Session() ? XOpenDisplay(nullptr) : nullptr) {}
    ~XDisplay()
    {
        if (display_)
            XCloseDisplay(display_);
    }
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;
    Display* get() const { return display_; }

private:
    Display* display_;
};

// A window property of 32-bit items (windows, cardinals, atoms).
std::vector<unsigned long> longProperty(Display* d, Window w, const char* name, Atom type)
{
    std::vector<unsigned long> out;
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom atom = XInternAtom(d, name, True);
    if (atom == 0)
        return out;
    if (XGetWindowProperty(d, w, atom, 0, 1 << 16, False, type, &actualType, &format, &count,
                           &after, &data) == Success &&
        data && format == 32) {
        const auto* items = reinterpret_cast<unsigned long*>(data);
        out.assign(items, items + count);
    }
    if (data)
        XFree(data);
    return out;
}

// The EWMH window manager's check window, when one runs.
bool hasWindowManager(Display* d)
{
    const Window root = DefaultRootWindow(d);
    const auto check = longProperty(d, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    return !check.empty() && check[0] != 0;
}

std::optional<AppWindow> describe(Display* d, Window w)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d, w, &attributes))
        return std::nullopt;
    AppWindow window;
    window.id = w;
    XClassHint hint{};
    if (XGetClassHint(d, w, &hint)) {
        window.instanceName = QString::fromLocal8Bit(hint.res_name);
        window.windowClass = QString::fromLocal8Bit(hint.res_class);
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    if (const auto pid = longProperty(d, w, "_NET_WM_PID", XA_CARDINAL); !pid.empty())
        window.pid = static_cast<qint64>(pid[0]);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    window.bounds = QRect(x, y, attributes.width, attributes.height);
    window.hidden = attributes.map_state != IsViewable;
    const Atom hiddenState = XInternAtom(d, "_NET_WM_STATE_HIDDEN", True);
    for (unsigned long state : longProperty(d, w, "_NET_WM_STATE", XA_ATOM)) {
        if (hiddenState != 0 && state == hiddenState)
            window.hidden = true;
    }
    return window;
}

bool hasClassHint(Display* d, Window w)
{
    XClassHint hint{};
    if (!XGetClassHint(d, w, &hint))
        return false;
    XFree(hint.res_name);
    XFree(hint.res_class);
    return true;
}

// The application window at or below `w`: without a window manager the
// top-level windows are the root's children; with a reparenting one the
// client sits inside a frame.
Window clientWindow(Display* d, Window w)
{
    if (hasClassHint(d, w))
        return w;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &count)) {
        for (unsigned int i = count; i-- > 0 && found == 0;)
            found = clientWindow(d, children[i]);
        if (children)
            XFree(children);
    }
    return found;
}

// The top-level ancestor of `w` (the child of the root that holds it).
Window topLevel(Display* d, Window w)
{
    const Window rootWindow = DefaultRootWindow(d);
    while (w != 0 && w != rootWindow) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(d, w, &root, &parent, &children, &count))
            return 0;
        if (children)
            XFree(children);
        if (parent == rootWindow)
            return w;
        w = parent;
    }
    return 0;
}

// The value of the [Desktop Entry] group's Exec key, with the string escapes read.
std::optional<QString> execValue(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry || !line.startsWith(QLatin1String("Exec")))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0 || line.left(eq).trimmed() != QLatin1String("Exec"))
            continue;
        const QString raw = line.mid(eq + 1).trimmed();
        QString value;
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
        return value;
    }
    return std::nullopt;
}
} // namespace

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
    if (quoted)
        return {};
    if (inWord)
        words << word;
    QStringList out;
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
    return qgetenv("XDG_SESSION_TYPE") != "wayland";
}

QString DesktopApps::processName(qint64 pid)
{
    if (pid <= 0)
        return {};
    QFile file(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll()).trimmed();
}

bool DesktopApps::hasClass(const AppWindow& window, const QStringList& classes)
{
    return classes.contains(window.windowClass, Qt::CaseInsensitive) ||
           classes.contains(window.instanceName, Qt::CaseInsensitive);
}

DesktopApps& DesktopApps::shared()
{
    auto& slot = sharedSlot();
    if (!slot)
        slot = std::make_shared<SystemDesktopApps>();
    return *slot;
}

void DesktopApps::setShared(std::shared_ptr<DesktopApps> apps)
{
    sharedSlot() = std::move(apps);
}

std::optional<QString> SystemDesktopApps::findDesktopEntry(const QStringList& desktopIds) const
{
    for (const QString& id : desktopIds) {
        const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id);
        if (!path.isEmpty())
            return path;
    }
    return std::nullopt;
}

std::optional<QString> SystemDesktopApps::launch(const QString& desktopEntryPath)
{
    const auto exec = execValue(desktopEntryPath);
    const QStringList arguments = exec ? desktopExecArguments(*exec) : QStringList();
    if (arguments.isEmpty())
        return QStringLiteral("The application’s desktop entry has no command to run.");
    if (!QProcess::startDetached(arguments.first(), arguments.mid(1)))
        return QStringLiteral("The application could not be started.");
    return std::nullopt;
}

QList<AppWindow> SystemDesktopApps::windows() const
{
    QList<AppWindow> out;
    XDisplay display;
    Display* d = display.get();
    if (!d)
        return out;
    const Window root = DefaultRootWindow(d);
    if (hasWindowManager(d)) {
        for (unsigned long w : longProperty(d, root, "_NET_CLIENT_LIST_STACKING", XA_WINDOW)) {
            if (auto window = describe(d, w))
                out << *window;
        }
        return out;
    }
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(d, root, &rootReturn, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            const Window client = clientWindow(d, children[i]);
            if (client == 0)
                continue;
            if (auto window = describe(d, client))
                out << *window;
        }
        if (children)
            XFree(children);
    }
    return out;
}

std::optional<AppWindow> SystemDesktopApps::activeWindow() const
{
    XDisplay display;
    Display* d = display.get();
    if (!d)
        return std::nullopt;
    const Window root = DefaultRootWindow(d);
    if (hasWindowManager(d)) {
        const auto active = longProperty(d, root, "_NET_ACTIVE_WINDOW", XA_WINDOW);
        if (active.empty() || active[0] == 0)
            return std::nullopt;
        return describe(d, active[0]);
    }
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    if (focus == PointerRoot) {
        Window rootReturn = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned int mask = 0;
        XQueryPointer(d, root, &rootReturn, &child, &rx, &ry, &wx, &wy, &mask);
        focus = child;
    }
    if (focus == 0 || focus == static_cast<Window>(PointerRoot))
        return std::nullopt;
    const Window top = topLevel(d, focus);
    const Window client = top ? clientWindow(d, top) : 0;
    if (client == 0)
        return std::nullopt;
    return describe(d, client);
}

bool SystemDesktopApps::activate(quint64 windowId)
{
    XDisplay display;
    Display* d = display.get();
    if (!d)
        return false;
    const Window w = static_cast<Window>(windowId);
    const Window root = DefaultRootWindow(d);
    if (hasWindowManager(d)) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = w;
        event.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        // Source 2 (a pager): the user asked for this window, and window managers
        // with focus-stealing prevention refuse many requests from applications.
        event.xclient.data.l[0] = 2;
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    } else {
        XMapRaised(d, w);
        XSetInputFocus(d, w, RevertToParent, CurrentTime);
    }
    XSync(d, False);
    return true;
}

bool SystemDesktopApps::openUrl(const QUrl& url)
{
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}
