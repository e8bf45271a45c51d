// QSettings stores keys with "/" as group separators; our keys use dots and
// never slashes, so they are stored as written.
#include "platform/linux/SettingsPreferences.h"

#include <QSettings>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

void writeSettingsFile(const QList<SettingsPreferences::Change>& changes)
{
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
    writer_->save(std::move(change));
}
