// The quit signals' handler, its pipes, its return to the event loop and the
// quit's deadline.
#include "platform/linux/QuitSignals.h"

#include <QSocketNotifier>
#include <QtGlobal>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <string_view>
#include <unistd.h>
#include <utility>

namespace {

constexpr std::array quitSignals{SIGTERM, SIGINT, SIGHUP};

// The handler may only touch what it can reach without a lock: these pipes,
// one read by the event loop, one by the deadline's thread.
int signalPipe[2] = {-1, -1};
int deadlinePipe[2] = {-1, -1};

// What the deadline's thread reads besides signal numbers.
constexpr char startByte = 'q';
constexpr char stopByte = 0;

extern "C" void onQuitSignal(int signal)
{
    const int savedErrno = errno;
    const char byte = char(signal);
    // A full pipe already holds a wake-up, so a write that fails loses nothing.
    [[maybe_unused]] ssize_t written = ::write(signalPipe[1], &byte, 1);
    written = ::write(deadlinePipe[1], &byte, 1);
    errno = savedErrno;
}

void setHandler(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : quitSignals)
        ::sigaction(signal, &action, nullptr);
}

void closePipe(int (&pipe)[2])
{
    for (int& end : pipe) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}

enum class Heard { nothing, quit, stop };

// Waits up to `timeoutMs` (-1: for ever) for bytes on the deadline pipe.
Heard readDeadlinePipe(int timeoutMs)
{
    pollfd readable{deadlinePipe[0], POLLIN, 0};
    int ready = 0;
    while ((ready = ::poll(&readable, 1, timeoutMs)) < 0 && errno == EINTR) {
    }
    if (ready <= 0)
        return Heard::nothing;
    Heard heard = Heard::nothing;
    char bytes[64];
    ssize_t got = 0;
    while ((got = ::read(deadlinePipe[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < got; ++i)
            heard =
                bytes[i] == stopByte ? Heard::stop : (heard == Heard::stop ? heard : Heard::quit);
    }
    return heard;
}

} // namespace

QuitSignals::QuitSignals(std::chrono::milliseconds grace, std::chrono::milliseconds lastWordsBound,
                         std::chrono::milliseconds cutoffBound, QObject* parent)
    : QObject(parent), grace_(grace), lastWordsBound_(lastWordsBound), cutoffBound_(cutoffBound)
{
    Q_ASSERT(signalPipe[0] < 0);
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0 ||
        ::pipe2(deadlinePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        closePipe(signalPipe);
        closePipe(deadlinePipe);
        qWarning("Quit signals can't be caught: no pipe for them");
        return;
    }
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::drain);
    // The thread takes no signal: they all go to the threads that handle them.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    deadline_ = std::thread([this] { keepDeadline(); });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    setHandler(&onQuitSignal);
}

QuitSignals::~QuitSignals()
{
    if (!notifier_)
        return;
    setHandler(SIG_DFL);
    const char stop = stopByte;
    // The pipe is nearly empty: at most a few signals ever reach it.
    [[maybe_unused]] const ssize_t written = ::write(deadlinePipe[1], &stop, 1);
    deadline_.join();
    delete notifier_;
    closePipe(signalPipe);
    closePipe(deadlinePipe);
}

void QuitSignals::setLastWords(LastWords lastWords)
{
    const std::lock_guard lock(lastWordsMutex_);
    lastWords_ = std::move(lastWords);
}

void QuitSignals::setCutoff(Cutoff cutoff)
{
    const std::lock_guard lock(cutoffMutex_);
    cutoff_ = std::move(cutoff);
}

void QuitSignals::forgetLastWords(int status)
{
    {
        const std::lock_guard lock(cutoffMutex_);
        cutoff_ = {};
    }
    const std::lock_guard lock(lastWordsMutex_);
    lastWords_ = {};
    statusWithoutLastWords_ = status;
}

void QuitSignals::startDeadline()
{
    if (deadlinePipe[1] < 0)
        return;
    const char start = startByte;
    [[maybe_unused]] const ssize_t written = ::write(deadlinePipe[1], &start, 1);
}

void QuitSignals::keepDeadline()
{
    Heard heard = Heard::nothing;
    while (heard == Heard::nothing)
        heard = readDeadlinePipe(-1);
    if (heard == Heard::stop)
        return;
    // A quit was asked for: later requests change nothing, a stop calls it off.
    const auto due = std::chrono::steady_clock::now() + grace_;
    for (auto now = std::chrono::steady_clock::now(); now < due;
         now = std::chrono::steady_clock::now()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - now);
        if (readDeadlinePipe(int(left.count())) == Heard::stop)
            return;
    }
    // The last words run on a thread of their own, so that this one can end
    // the process when they never come back. Whichever of the two decides
    // first how the process ends: the last words when they end in time, this
    // thread when they have not ended by then.
    struct Ending {
        std::mutex mutex;
        bool decided = false;
    };
    const auto decide = [ending = std::make_shared<Ending>()] {
        const std::lock_guard lock(ending->mutex);
        return !std::exchange(ending->decided, true);
    };
    std::thread([this, decide] {
        Result<void, QString> said;
        int status = 0;
        {
            const std::lock_guard lock(lastWordsMutex_);
            if (lastWords_)
                said = lastWords_();
            else
                status = statusWithoutLastWords_;
        }
        if (!decide())
            return;
        if (said)
            ::_exit(status);
        const QByteArray failed = (said.error() + QLatin1Char('\n')).toLocal8Bit();
        [[maybe_unused]] const ssize_t written =
            ::write(STDERR_FILENO, failed.constData(), size_t(failed.size()));
        ::_exit(1);
    }).detach();
    std::this_thread::sleep_for(lastWordsBound_);
    bool cutOff = false;
    {
        const std::lock_guard lock(cutoffMutex_);
        cutOff = cutoff_ && cutoff_();
    }
    if (cutOff)
        std::this_thread::sleep_for(cutoffBound_);
    if (!decide()) {
        // The last words end the process.
        for (;;)
            ::pause();
    }
    // Cut off, nothing reaches the disk any more: what is late is the rest.
    static constexpr char givenUp[] =
        "Quillory: the last save did not end in time; quitting without it\n";
    static constexpr char lateAfterCutoff[] =
        "Quillory: the quit did not end in time after its last save was stopped; ending now\n";
    const auto said = cutOff ? std::string_view(lateAfterCutoff, sizeof lateAfterCutoff - 1)
                             : std::string_view(givenUp, sizeof givenUp - 1);
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, said.data(), said.size());
    ::_exit(1);
}

void QuitSignals::drain()
{
    char bytes[64];
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    emit quitRequested();
}
