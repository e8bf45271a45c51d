// The user's settings: one store keyed exactly as the rest of the program
// names its keys ("quillory.copySound", "treeSortBy", ...). Backed by QSettings
// in the running program and by memory in tests.
#pragma once

#include <QList>
#include <QStringList>
#include <QVariant>

#include <functional>

class Preferences {
public:
    virtual ~Preferences() = default;

    virtual QVariant value(const QString& key, const QVariant& fallback = {}) const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;
    virtual bool contains(const QString& key) const = 0;
    virtual QStringList allKeys() const = 0;
    // Why the settings are not read from or kept in their file this run,
    // for the user; empty when they are.
    virtual QString problem() const { return {}; }
    // Why changes are not kept in the settings file, for the user: told on
    // any thread when a write fails after one that didn't; the changes last
    // for the run.
    using WriteFailed = std::function<void(const QString& why)>;
    // Told on any thread when a write goes through after failed ones: the
    // changes are kept again, those of the failed writes with them.
    using WritesKept = std::function<void()>;
    // `failed` and `kept` take the place of those given before, which are
    // not called once this returns; an empty one tells nobody.
    virtual void tellWriteFailures(WriteFailed, WritesKept = {}) {}

    QString string(const QString& key, const QString& fallback = {}) const;
    bool boolean(const QString& key, bool fallback = false) const;
    qint64 integer(const QString& key, qint64 fallback = 0) const;
    QStringList stringList(const QString& key) const;
};
