// Settings kept in memory, for tests and benchmarks that must not touch the
// user's settings file.
#pragma once

#include "platform/Preferences.h"

#include <QVariantMap>

class MemoryPreferences final : public Preferences {
public:
    QVariant value(const QString& key, const QVariant& fallback = {}) const override
    {
        return values_.value(key, fallback);
    }
    void setValue(const QString& key, const QVariant& value) override { values_[key] = value; }
    void remove(const QString& key) override { values_.remove(key); }
    bool contains(const QString& key) const override { return values_.contains(key); }
    QStringList allKeys() const override { return values_.keys(); }
    QString problem() const override { return problemText; }
    void tellWriteFailures(WriteFailed failed, WritesKept kept = {}) override
    {
        writeFailed = std::move(failed);
        writesKept = std::move(kept);
    }

    // What problem() answers.
    QString problemText;
    // Whom a test tells that a write failed, and that writes are kept again.
    WriteFailed writeFailed;
    WritesKept writesKept;

private:
    QVariantMap values_;
};
