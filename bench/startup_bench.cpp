// Start-up as the user meets it: the program runs as main() runs it, on the
// library in $XDG_DATA_HOME, and prints in milliseconds since the process was
// started (the caller passes that moment, CLOCK_REALTIME in nanoseconds):
//   window_painted   the main window's first frame is drawn
//   window_painted_cpu  the GUI thread's processor time until then, which a
//                    busy machine disturbs less than the wall clock
//   library_painted  the first frame showing the library (the window's
//                    columns) is drawn, and library_painted_cpu likewise
//   cards_drawn      the first frame in which every card of the list shown
//                    that is on screen shows its text (not the first frame
//                    of cards, whose text waits for its colours), and
//                    cards_drawn_cpu likewise
//   server_listening the agent server accepts a connection
//   server_answered  the agent server has answered a ping
//   server_searched  the agent server has answered a search with snippets
//                    of the library
//   quit_requested   (with --quit-after-ms, counted from the frame with the
//                    cards' text) when the program was asked to quit
// With --bare 1 it shows an empty Qt window of the main window's size
// instead, the floor any Qt program starts from.
// scripts/bench-views.py prepares the library and the settings and runs it.
//   startup_bench --started-ns N --port P [--quit-after-ms M] [--bare 1]
#include "CardsShown.h"
#include "app/ContentView.h"
#include "app/DetailView.h"
#include "app/QuilloryApp.h"
#include "app/SnippetCard.h"
#include "app/SnippetListScreen.h"
#include "library/DataFolder.h"
#include "platform/MemoryPolicy.h"
#include "platform/Paths.h"
#include "platform/linux/LinuxPlatform.h"

#include <QApplication>
#include <QTimer>

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

qint64 nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

qint64 startedNs = 0;

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double sinceStart(qint64 ns)
{
    return double(ns - startedNs) / 1e6;
}

int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One request to the server at `port`; the whole answer, empty when none came.
QByteArray ask(quint16 port, const QByteArray& body)
{
    const int fd = connectTo(port);
    if (fd < 0)
        return {};
    timeval timeout{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    const QByteArray request = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                               "\r\nContent-Type: application/json\r\nAccept: application/json, "
                               "text/event-stream\r\nContent-Length: " +
                               QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" +
                               body;
    ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
    QByteArray answer;
    char buffer[4096];
    for (ssize_t got = 0; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        answer.append(buffer, got);
    ::close(fd);
    return answer;
}

// Waits for the server, asks it one ping, then searches until the answer
// holds snippets: the three moments in ns.
void probeServer(quint16 port, std::atomic<qint64>& listening, std::atomic<qint64>& answered,
                 std::atomic<qint64>& searched)
{
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 60'000; ++tries) {
        fd = connectTo(port);
        if (fd < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (fd < 0)
        return;
    ::close(fd);
    listening = nowNs();
    if (ask(port, R"({"jsonrpc":"2.0","id":1,"method":"ping"})").isEmpty())
        return;
    answered = nowNs();
    // A word every generated snippet list uses; "list_id" comes only with hits.
    const QByteArray search =
        R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"search_snippets",)"
        R"("arguments":{"query":"meeting","limit":5}}})";
    for (int tries = 0; tries < 60'000; ++tries) {
        const QByteArray answer = ask(port, search);
        if (answer.contains("list_id")) {
            searched = nowNs();
            return;
        }
        if (answer.isEmpty())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Notes the end of the main window's first frame, and of the first frame with
// its columns: a frame is drawn and flushed in the same pass as its first
// paint event, before the loop turns.
class FirstFrame : public QObject {
public:
    struct Mark {
        qint64 paintedNs = 0;
        double paintedCpuMs = 0;
        std::function<void()> onPainted;
    };
    Mark window;
    Mark library;
    Mark cards;
    // Any window's first frame, not only the main window's.
    bool anyWindow = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return QObject::eventFilter(watched, event);
        const bool mainWindow =
            anyWindow ? watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()
                      : qobject_cast<ContentView*>(watched) != nullptr;
        if (mainWindow)
            note(window);
        else if (qobject_cast<DetailView*>(watched))
            note(library);
        else if (auto* card = qobject_cast<SnippetCard*>(watched); card && cards.paintedNs == 0) {
            for (QWidget* up = card; up; up = up->parentWidget()) {
                if (auto* screen = qobject_cast<SnippetListScreen*>(up)) {
                    if (cardsShowText(*screen))
                        note(cards);
                    break;
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void note(Mark& mark)
    {
        if (mark.paintedNs != 0)
            return;
        QTimer::singleShot(0, this, [&mark] {
            if (mark.paintedNs != 0)
                return;
            mark.paintedNs = nowNs();
            mark.paintedCpuMs = threadCpuMs();
            if (mark.onPainted)
                mark.onPainted();
        });
    }
};

} // namespace

int main(int argc, char** argv)
{
    // As the program's own main does.
    MemoryPolicy::returnLargeBlocksWhenFreed();
    quint16 port = 0;
    int quitAfterMs = -1;
    bool bare = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QByteArray name = argv[i];
        const QByteArray value = argv[i + 1];
        if (name == "--started-ns")
            startedNs = value.toLongLong();
        else if (name == "--port")
            port = quint16(value.toUInt());
        else if (name == "--quit-after-ms")
            quitAfterMs = value.toInt();
        else if (name == "--bare")
            bare = value == "1";
    }
    if (startedNs == 0 || port == 0) {
        std::fprintf(stderr, "usage: startup_bench --started-ns N --port P [--quit-after-ms M]\n");
        return 2;
    }

    std::atomic<qint64> listening{0};
    std::atomic<qint64> answered{0};
    std::atomic<qint64> searched{0};
    std::thread probe;
    if (!bare)
        probe = std::thread(probeServer, port, std::ref(listening), std::ref(answered),
                            std::ref(searched));

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quillory"));
    QApplication::setApplicationName(QStringLiteral("Quillory"));
    FirstFrame frame;
    frame.anyWindow = bare;
    app.installEventFilter(&frame);
    const auto quitLater = [&] {
        if (quitAfterMs < 0)
            return;
        QTimer::singleShot(quitAfterMs, &app, [] {
            std::printf("quit_requested %.1f\n", sinceStart(nowNs()));
            std::fflush(stdout);
            QApplication::quit();
        });
    };
    frame.window.onPainted = [&] {
        std::printf("window_painted %.1f\nwindow_painted_cpu %.1f\n",
                    sinceStart(frame.window.paintedNs), frame.window.paintedCpuMs);
        std::fflush(stdout);
        if (bare)
            quitLater();
    };
    frame.library.onPainted = [&] {
        std::printf("library_painted %.1f\nlibrary_painted_cpu %.1f\n",
                    sinceStart(frame.library.paintedNs), frame.library.paintedCpuMs);
        std::fflush(stdout);
    };
    frame.cards.onPainted = [&] {
        std::printf("cards_drawn %.1f\ncards_drawn_cpu %.1f\n", sinceStart(frame.cards.paintedNs),
                    frame.cards.paintedCpuMs);
        std::fflush(stdout);
        quitLater();
    };

    if (bare) {
        QWidget window;
        window.resize(1100, 720);
        window.show();
        return app.exec();
    }
    LinuxPlatform desktop;
    QuilloryApp quillory(desktop.seams(), *DataFolder::open(Paths::genericDataDirectory()));
    quillory.launch({});
    const int status = app.exec();
    probe.join();
    if (listening != 0)
        std::printf("server_listening %.1f\n", sinceStart(listening));
    if (answered != 0)
        std::printf("server_answered %.1f\n", sinceStart(answered));
    if (searched != 0)
        std::printf("server_searched %.1f\n", sinceStart(searched));
    std::fflush(stdout);
    return status;
}
