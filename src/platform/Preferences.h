// The user's settings: one store keyed exactly as the rest of the program
// names its keys ("quillory.copySound", "treeSortBy", ...). Backed by QSettings
// in the running program and by memory in tests.
#pragma once

#include <QList>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class Preferences {
public:
    virtual ~Preferences() = default;

    virtual QVariant value(const QString& key, const QVariant& fallback = {}) const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;
    virtual bool contains(const QString& key) const = 0;
    virtual QStringList allKeys() const = 0;

    QString string(const QString& key, const QString& fallback = {}) const;
    bool boolean(const QString& key, bool fallback = false) const;
    qint64 integer(const QString& key, qint64 fallback = 0) const;
    QStringList stringList(const QString& key) const;
};

// $XDG_CONFIG_HOME/Quillory/Quillory.conf, read once when made. Changes are
// seen at once and written on a thread of their own: the settings file is
// replaced with an fsync, which the GUI thread must not wait for. Changes that
// pile up while a write runs go into the file together, merged with what
// others wrote there meanwhile. Destroying it waits for the last write.
class SettingsPreferences final : public Preferences {
public:
    // One key set to a value, or removed.
    struct Change {
        QString key;
        std::optional<QVariant> value;
    };
    // How changes are written, in order; the default writes the settings file.
    using Write = std::function<void(const QList<Change>& changes)>;

    SettingsPreferences();
    explicit SettingsPreferences(Write write);
    ~SettingsPreferences() override;

    QVariant value(const QString& key, const QVariant& fallback = {}) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    bool contains(const QString& key) const override;
    QStringList allKeys() const override;

    // Blocks until every change is written.
    void waitForWrites();

private:
    void changed(Change change);

    struct Writer;
    QVariantMap values_;
    std::unique_ptr<Writer> writer_;
};

class MemoryPreferences final : public Preferences {
public:
    QVariant value(const QString& key, const QVariant& fallback = {}) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    bool contains(const QString& key) const override;
    QStringList allKeys() const override;

private:
    QVariantMap values_;
};
