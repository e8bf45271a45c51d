// $XDG_CONFIG_HOME/Quillory/Quillory.conf, read once when made; no other
// file is read. Changes are seen at once and written on a thread of their
// own: the settings file is replaced with an fsync, which the GUI thread must
// not wait for. Changes that pile up while a write runs go into the file
// together, merged with what others wrote there meanwhile. Destroying it
// waits for the last write. A symbolic link there, as dotfiles managers make,
// stays: the regular file it leads to is read and replaced, in its own
// folder. Only a regular file is read or replaced: anything else at that path
// or where its link leads (a named pipe, which would never let a read end, a
// device, a folder) is left as it is, the default settings are used, and
// changes last until the program ends. A write that fails is told, and its
// changes go into the file with the next one, which is told when it goes
// through.
#pragma once

#include "platform/Preferences.h"
#include "result/Result.h"

#include <QList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class SettingsPreferences final : public Preferences {
public:
    // One key set to a value, or removed.
    struct Change {
        QString key;
        std::optional<QVariant> value;
    };
    // How changes are written, in order, and why they were not; the default
    // writes the settings file.
    using Write = std::function<Result<void, QString>(const QList<Change>& changes)>;

    SettingsPreferences();
    explicit SettingsPreferences(Write write);
    ~SettingsPreferences() override;

    QVariant value(const QString& key, const QVariant& fallback = {}) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    bool contains(const QString& key) const override;
    QStringList allKeys() const override;
    QString problem() const override { return problem_; }
    void tellWriteFailures(WriteFailed failed, WritesKept kept = {}) override;

    // Blocks until every change is written.
    void waitForWrites();

private:
    void changed(Change change);

    struct Writer;
    QString problem_;
    QVariantMap values_;
    std::unique_ptr<Writer> writer_;
};
