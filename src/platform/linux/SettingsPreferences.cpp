// QSettings stores keys with "/" as group separators; our keys use dots and
// never slashes, so they are stored as written.
#include "platform/linux/SettingsPreferences.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <sys/stat.h>

namespace {

// Where QSettings keeps the organisation's and application's settings,
// known without making one: a QSettings reads its file as it is made.
QString settingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quillory/Quillory.conf");
}

// Why the item at the settings file's path can't be read or replaced: any
// but a regular file, looked at by its own status, not its target's.
// Nothing there is a file yet to be made.
std::optional<QString> unusable(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || S_ISREG(info.st_mode))
        return std::nullopt;
    const QString what = S_ISLNK(info.st_mode)    ? QStringLiteral("a symbolic link")
                         : S_ISFIFO(info.st_mode) ? QStringLiteral("a named pipe")
                         : S_ISDIR(info.st_mode)  ? QStringLiteral("a folder")
                         : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)
                             ? QStringLiteral("a device")
                             : QStringLiteral("not a file");
    return QStringLiteral("The settings file \"%1\" is %2. Quillory leaves it as it is and uses "
                          "its default settings; what you change lasts until Quillory quits. "
                          "Put a file there, or remove what is there, and start Quillory again.")
        .arg(QDir::toNativeSeparators(path), what);
}

// Said on the terminal once a run, however many readers and writes meet it.
void sayOnce(const QString& problem)
{
    static std::atomic_flag said;
    if (!said.test_and_set())
        qWarning().noquote() << problem;
}

void writeSettingsFile(const QList<SettingsPreferences::Change>& changes)
{
    // Something else may have taken the file's place since it was read.
    if (const auto problem = unusable(settingsFile())) {
        sayOnce(*problem);
        return;
    }
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quillory"),
                       QStringLiteral("Quillory"));
    for (const SettingsPreferences::Change& change : changes) {
        if (change.value)
            settings.setValue(change.key, *change.value);
        else
            settings.remove(change.key);
    }
    settings.sync();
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
            const QList<Change> changes = std::exchange(waiting, {});
            writing = true;
            lock.unlock();
            write(changes);
            lock.lock();
            writing = false;
            wake.notify_all();
        }
    }

    const Write write;
    std::mutex mutex;
    std::condition_variable wake;
    QList<Change> waiting;
    bool writing = false;
    bool stopping = false;
    std::thread thread;
};

SettingsPreferences::SettingsPreferences() : SettingsPreferences(&writeSettingsFile) {}

SettingsPreferences::SettingsPreferences(Write write)
    : writer_(std::make_unique<Writer>(std::move(write)))
{
    if (const auto problem = unusable(settingsFile())) {
        problem_ = *problem;
        sayOnce(problem_);
        return;
    }
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                             QStringLiteral("Quillory"), QStringLiteral("Quillory"));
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

void SettingsPreferences::waitForWrites()
{
    writer_->waitForWrites();
}

void SettingsPreferences::changed(Change change)
{
    if (problem_.isEmpty())
        writer_->save(std::move(change));
}
