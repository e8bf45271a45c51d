/*
 * Gives each test process its private folders, its event-driven waits and the body of its main().
 * A wait puts an Awaiting on the stack, which registers it with one process-wide reporter thread
 * and takes it off again when the wait returns or throws. The wait itself runs in turns of
 * Awaiting::turnMs and asks givenUp between them, so the bound is noticed at the end of a turn and
 * not in the middle of one. The reporter prints and nothing more; the bound set by boundWaits is
 * what makes givenUp end a wait.
 */
#include "TestEnvironment.h"

#include "platform/KeptFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <poll.h>
#include <sys/vfs.h>

namespace testenv {

QString root()
{
    // Made on the first call and shared by later ones; the folder and what is in it are removed
    // when the process exits.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/quillory-test-XXXXXX"));
    return dir.path();
}

QString leaseRoot()
{
    // Judged once per process by the file system type statfs reports; a candidate that statfs
    // cannot examine is passed over, and an empty base means neither would do.
    static const QString base = [] {
        for (const QString& candidate : {QDir::tempPath(), QStringLiteral("/dev/shm")}) {
            struct statfs info {};
            if (::statfs(QFile::encodeName(candidate).constData(), &info) == 0 &&
                KeptFile::seesEveryWriter(quint32(info.f_type)))
                return candidate;
        }
        return QString();
    }();
    if (base.isEmpty())
        return root();
    static QTemporaryDir dir(base + QStringLiteral("/quillory-lease-test-XXXXXX"));
    return dir.isValid() ? dir.path() : root();
}

namespace {

using Clock = std::chrono::steady_clock;

// The waits under way on every thread, and a thread that reports those that
// last long. It only writes to stderr: what ends a wait is its event or the
// ctest TIMEOUT.
class WaitReporter {
public:
    WaitReporter() : thread_([this] { run(); }) {}
    ~WaitReporter()
    {
        {
            // Set under the mutex, so that run() cannot check the flag, miss the notification and
            // then sleep on while the join below waits for it.
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    std::uint64_t add(std::string description)
    {
        const std::lock_guard lock(mutex_);
        const std::uint64_t id = ++lastId_;
        waits_.emplace(id, Wait{std::move(description), Clock::now(), firstReport});
        // Wakes the thread to work out its next deadline again, as it may be sleeping without one.
        changed_.notify_all();
        return id;
    }

    void remove(std::uint64_t id)
    {
        const std::lock_guard lock(mutex_);
        waits_.erase(id);
        changed_.notify_all();
    }

private:
    static constexpr std::chrono::seconds firstReport{30};

    struct Wait {
        std::string description;
        Clock::time_point since;
        std::chrono::seconds reportAfter;
    };

    // Sleeps until the earliest report falls due, or until a change to the waits or the stop flag
    // wakes it. The mutex is held except while sleeping, so the map cannot change during either
    // loop.
    void run()
    {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            auto next = Clock::time_point::max();
            for (const auto& [id, wait] : waits_)
                next = std::min(next, wait.since + wait.reportAfter);
            // No wait is registered, so there is no deadline to sleep towards.
            if (next == Clock::time_point::max()) {
                changed_.wait(lock);
                continue;
            }
            changed_.wait_until(lock, next);
            // The wake-up may have come from a notification instead of the deadline, so each wait
            // is checked against the time again.
            const auto now = Clock::now();
            for (auto& [id, wait] : waits_) {
                if (now < wait.since + wait.reportAfter)
                    continue;
                std::fprintf(stderr, "still waiting after %lld s: %s\n",
                             static_cast<long long>(wait.reportAfter.count()),
                             wait.description.c_str());
                // Counted from the start of the wait, not from the last report: 30 becomes 60, so
                // the second line comes 30 s after the first.
                wait.reportAfter *= 2;
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::uint64_t, Wait> waits_;
    std::uint64_t lastId_ = 0;
    bool stopping_ = false;
    // Declared last, so that the mutex, the map and the flag exist before run() starts using them.
    std::thread thread_;
};

WaitReporter& reporter()
{
    static WaitReporter instance;
    return instance;
}

std::string describe(const std::source_location& where)
{
    std::string file = where.file_name();
    // The place within the source tree is name enough.
    if (const auto tests = file.rfind("/tests/"); tests != std::string::npos)
        file.erase(0, tests + 1);
    std::string description = file + ':' + std::to_string(where.line());
    if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info())
        description =
            std::string(test->test_suite_name()) + '.' + test->name() + " at " + description;
    return description;
}

// The bound of every wait, none while zero.
std::atomic<std::chrono::seconds::rep> waitBound{0};

} // namespace

void boundWaits(std::chrono::seconds bound)
{
    waitBound = bound.count();
}

Awaiting::Awaiting(std::source_location where) : since_(Clock::now()), where_(describe(where))
{
    id_ = reporter().add(where_);
}

Awaiting::~Awaiting()
{
    reporter().remove(id_);
}

bool Awaiting::givenUp() const
{
    const std::chrono::seconds bound{waitBound.load()};
    if (bound.count() == 0 || Clock::now() - since_ < bound)
        return false;
    const std::string message = "gave up after " + std::to_string(bound.count()) + " s: what " +
                                where_ + " waits for did not happen";
    // An exception that leaves a destructor during stack unwinding ends the process, so then the
    // message goes to stderr and the caller is told to stop.
    if (std::uncaught_exceptions() == 0)
        throw WaitGaveUp(message);
    std::fprintf(stderr, "%s\n", message.c_str());
    return true;
}

void waitFor(const std::function<bool()>& condition, std::source_location where)
{
    const Awaiting awaiting(where);
    while (!QTest::qWaitFor(condition, Awaiting::turnMs) && !awaiting.givenUp()) {
    }
}

bool waitFor(const std::function<bool()>& condition, const std::function<bool()>& ended,
             std::source_location where)
{
    const Awaiting awaiting(where);
    while (!QTest::qWaitFor([&] { return condition() || ended(); }, Awaiting::turnMs) &&
           !awaiting.givenUp()) {
    }
    // Asked again because either one may have ended the loop; when both hold, the condition wins.
    return condition();
}

void waitForSignal(QSignalSpy& spy, std::source_location where)
{
    // Signals caught before this call do not count: with 2 in the spy, the wait ends at the third.
    const qsizetype caught = spy.size();
    waitFor([&] { return spy.size() > caught; }, where);
}

void waitForExposed(QWidget* widget, std::source_location where)
{
    // The window may be made while this waits.
    waitFor(
        [widget] {
            // Null until the native window has been created, so it is fetched anew at each check.
            const QWindow* window = widget->window()->windowHandle();
            return window && window->isExposed();
        },
        where);
}

void waitForActive(QWidget* widget, std::source_location where)
{
    waitFor(
        [widget] {
            const QWindow* window = widget->window()->windowHandle();
            return window && window->isActive();
        },
        where);
}

bool waitForExit(QProcess& process, std::source_location where)
{
    const Awaiting awaiting(where);
    if (process.state() == QProcess::NotRunning)
        return false;
    while (!process.waitForFinished(Awaiting::turnMs)) {
        // A false result can mean that the turn ran out or that the process is gone; the state
        // tells which.
        if (process.state() == QProcess::NotRunning)
            return true;
        if (awaiting.givenUp())
            return false;
    }
    return true;
}

bool waitForReadyRead(QProcess& process, std::source_location where)
{
    const Awaiting awaiting(where);
    while (!process.waitForReadyRead(Awaiting::turnMs)) {
        if (process.state() == QProcess::NotRunning || awaiting.givenUp())
            return false;
    }
    return true;
}

bool waitReadable(int fd, std::source_location where)
{
    const Awaiting awaiting(where);
    for (;;) {
        pollfd readable{fd, POLLIN, 0};
        // A timeout (0) or an interrupted call (-1) leads to another turn.
        if (::poll(&readable, 1, Awaiting::turnMs) > 0)
            return true;
        if (awaiting.givenUp())
            return false;
    }
}

void handlePostedEvents(std::source_location where)
{
    bool handled = false;
    // Queued, so it runs from the event loop after the events of the same priority already posted
    // to the application object's thread.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&handled] { handled = true; }, Qt::QueuedConnection);
    waitFor([&] { return handled; }, where);
}

int runTests(int argc, char** argv, testing::Environment* environment)
{
    // The variables have to be in place before QApplication is constructed, since Qt and the
    // platform plugin read them from the environment.
    for (const char* name :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString dir = root() + QLatin1Char('/') + QString::fromLatin1(name).toLower();
        QDir().mkpath(dir);
        // The XDG specification asks for a runtime folder that only its owner can access.
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ExeOwner);
        qputenv(name, dir.toLocal8Bit());
    }
    // A platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (environment)
        ::testing::AddGlobalTestEnvironment(environment);
    return RUN_ALL_TESTS();
}

} // namespace testenv
