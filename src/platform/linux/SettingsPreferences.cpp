// QSettings stores keys with "/" as group separators; our keys use dots and
// never slashes, so they are stored as written.
#include "platform/linux/SettingsPreferences.h"

#include "platform/Descriptor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The settings file: where QSettings keeps the application's settings.
QString settingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quillory/Quillory.conf");
}

QString kindOf(const struct stat& info)
{
    return S_ISFIFO(info.st_mode)                           ? QStringLiteral("a named pipe")
           : S_ISDIR(info.st_mode)                          ? QStringLiteral("a folder")
           : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? QStringLiteral("a device")
                                                            : QStringLiteral("not a file");
}

// The file the settings are read from and written to: the settings file,
// or the regular file its symbolic link leads to. Nothing there is a file
// yet to be made. Anything else can't be read or replaced: why, for the user.
Result<QString, QString> settingsTarget()
{
    const QString path = settingsFile();
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || S_ISREG(info.st_mode))
        return path;
    QString what = kindOf(info);
    if (S_ISLNK(info.st_mode)) {
        // Every link on the way resolved: what is left is no link.
        const QString target = QFileInfo(path).canonicalFilePath();
        if (!target.isEmpty() && ::lstat(QFile::encodeName(target).constData(), &info) == 0 &&
            S_ISREG(info.st_mode))
            return target;
        what = target.isEmpty() ? QStringLiteral("a symbolic link that leads nowhere")
                                : QStringLiteral("a symbolic link to ") + kindOf(info);
    }
    return failure(
        QStringLiteral("The settings file \"%1\" is %2. Quillory leaves it as it is and uses "
                       "its default settings; what you change lasts until Quillory quits. "
                       "Put a file there, or remove what is there, and start Quillory again.")
            .arg(QDir::toNativeSeparators(path), what));
}

// Said on the terminal once a run, however many readers meet it.
void sayOnce(const QString& problem)
{
    static std::atomic_flag said;
    if (!said.test_and_set())
        qWarning().noquote() << problem;
}

// The bytes of the regular file at `path`, empty when nothing is there;
// never waits on what is not a regular file.
Result<QByteArray, QString> readIfThere(const QString& path)
{
    const Descriptor fd(::open(QFile::encodeName(path).constData(),
                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.fd < 0 && errno == ENOENT)
        return QByteArray();
    if (fd.fd < 0)
        return failure(systemError());
    struct stat info {};
    if (::fstat(fd.fd, &info) != 0)
        return failure(systemError());
    if (!S_ISREG(info.st_mode))
        return failure(kindOf(info));
    QFile file;
    if (!file.open(fd.fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return failure(file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return failure(file.errorString());
    return bytes;
}

// Writes `changes` into a copy of the settings file as it is now, made
// beside the file it replaces, flushed to disk, then renamed over it: a link
// that leads to the file stays, and a reader never sees half a file. The
// copy's name is new each time, and so is the lock QSettings takes beside
// it. Writers of this program take turns on the folder.
Result<void, QString> writeSettingsFile(const QList<SettingsPreferences::Change>& changes)
{
    // Something else may have taken the file's place since it was read.
    const auto target = settingsTarget();
    if (!target)
        return failure(target.error());
    const QString folder = QFileInfo(*target).absolutePath();
    const auto cantWrite = [&](const QString& why) {
        return failure(QStringLiteral("Quillory couldn't save its settings to \"%1\": %2. What "
                                      "you change lasts until Quillory quits.")
                           .arg(QDir::toNativeSeparators(*target), why));
    };
    if (!QDir().mkpath(folder))
        return cantWrite((QFileInfo::exists(folder)
                              ? QStringLiteral("\"%1\" is not a folder")
                              : QStringLiteral("the folder \"%1\" can't be made"))
                             .arg(QDir::toNativeSeparators(folder)));
    const Descriptor turn(
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (turn.fd < 0)
        return cantWrite(systemError());
    ::flock(turn.fd, LOCK_EX);
    const auto now = readIfThere(*target);
    if (!now)
        return cantWrite(now.error());

    struct stat info {};
    const mode_t mode = ::stat(QFile::encodeName(*target).constData(), &info) == 0
                            ? mode_t(info.st_mode & 0777)
                            : mode_t(0600);
    QString copy;
    for (int attempt = 0; copy.isEmpty(); ++attempt) {
        const QString name =
            *target + u'.' + QString::number(QRandomGenerator::system()->generate64(), 36);
        const Descriptor fd(::open(QFile::encodeName(name).constData(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (fd.fd < 0 && (errno != EEXIST || attempt == 100))
            return cantWrite(systemError());
        if (fd.fd < 0)
            continue;
        copy = name;
        for (qsizetype done = 0; done < now->size();) {
            const ssize_t n = ::write(fd.fd, now->constData() + done, size_t(now->size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0)
                errno = EIO;
            if (n <= 0) {
                const QString why = systemError();
                QFile::remove(copy);
                return cantWrite(why);
            }
            done += n;
        }
    }
    const auto removeCopy = [&] {
        QFile::remove(copy);
        QFile::remove(copy + QStringLiteral(".lock"));
    };
    {
        QSettings settings(copy, QSettings::IniFormat);
        for (const SettingsPreferences::Change& change : changes) {
            if (change.value)
                settings.setValue(change.key, *change.value);
            else
                settings.remove(change.key);
        }
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            removeCopy();
            return cantWrite(QStringLiteral("the file could not be written"));
        }
    }
    const Descriptor written(::open(QFile::encodeName(copy).constData(),
                                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (written.fd < 0 || ::fsync(written.fd) != 0 ||
        ::rename(QFile::encodeName(copy).constData(), QFile::encodeName(*target).constData()) !=
            0) {
        const QString why = systemError();
        removeCopy();
        return cantWrite(why);
    }
    if (::fsync(turn.fd) != 0)
        return cantWrite(systemError());
    return {};
}

} // namespace

// One thread; the changes that wait are written together.
struct SettingsPreferences::Writer {
    explicit Writer(Write write) : write(std::move(write)), thread([this] { run(); }) {}
    ~Writer()
    {
        {
            const std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }

    void save(Change change)
    {
        {
            const std::lock_guard lock(mutex);
            waiting.append(std::move(change));
        }
        wake.notify_all();
    }

    void waitForWrites()
    {
        std::unique_lock lock(mutex);
        wake.wait(lock, [this] { return waiting.isEmpty() && !writing; });
    }

    void run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return !waiting.isEmpty() || stopping; });
            if (waiting.isEmpty())
                return;
            // Changes a write failed to keep go with the next one.
            const QList<Change> changes = std::exchange(unwritten, {}) + std::exchange(waiting, {});
            writing = true;
            lock.unlock();
            const Result<void, QString> written = write(changes);
            tell(written);
            lock.lock();
            if (!written)
                unwritten = changes;
            writing = false;
            wake.notify_all();
        }
    }

    // The first failure after a write that went through is told, and so is
    // the first write that goes through after failures.
    void tell(const Result<void, QString>& written)
    {
        const std::lock_guard telling(toldMutex);
        if (written) {
            if (std::exchange(failing, false) && kept)
                kept();
            return;
        }
        if (std::exchange(failing, true))
            return;
        qWarning().noquote() << written.error();
        if (failed)
            failed(written.error());
    }

    const Write write;
    std::mutex toldMutex;
    WriteFailed failed;
    WritesKept kept;
    bool failing = false;
    std::mutex mutex;
    std::condition_variable wake;
    QList<Change> waiting;
    QList<Change> unwritten;
    bool writing = false;
    bool stopping = false;
    std::thread thread;
};

SettingsPreferences::SettingsPreferences() : SettingsPreferences(&writeSettingsFile) {}

SettingsPreferences::SettingsPreferences(Write write)
    : writer_(std::make_unique<Writer>(std::move(write)))
{
    const auto target = settingsTarget();
    if (!target) {
        problem_ = target.error();
        sayOnce(problem_);
        return;
    }
    // By its path: QSettings would also read the files it falls back on.
    const QSettings settings(*target, QSettings::IniFormat);
    for (const QString& key : settings.allKeys())
        values_.insert(key, settings.value(key));
}

SettingsPreferences::~SettingsPreferences() = default;

QVariant SettingsPreferences::value(const QString& key, const QVariant& fallback) const
{
    return values_.value(key, fallback);
}

void SettingsPreferences::setValue(const QString& key, const QVariant& value)
{
    const auto it = values_.constFind(key);
    if (it != values_.constEnd() && *it == value)
        return;
    values_.insert(key, value);
    changed({key, value});
}

void SettingsPreferences::remove(const QString& key)
{
    if (values_.remove(key) > 0)
        changed({key, std::nullopt});
}

bool SettingsPreferences::contains(const QString& key) const
{
    return values_.contains(key);
}

QStringList SettingsPreferences::allKeys() const
{
    return values_.keys();
}

void SettingsPreferences::tellWriteFailures(WriteFailed failed, WritesKept kept)
{
    const std::lock_guard telling(writer_->toldMutex);
    writer_->failed = std::move(failed);
    writer_->kept = std::move(kept);
}

void SettingsPreferences::waitForWrites()
{
    writer_->waitForWrites();
}

void SettingsPreferences::changed(Change change)
{
    if (problem_.isEmpty())
        writer_->save(std::move(change));
}
