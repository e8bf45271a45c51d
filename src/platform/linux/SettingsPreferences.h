// $XDG_CONFIG_HOME/Quillory/Quillory.conf, read once when made. Changes are
// seen at once and written on a thread of their own: the settings file is
// replaced with an fsync, which the GUI thread must not wait for. Changes that
// pile up while a write runs go into the file together, merged with what
// others wrote there meanwhile. Destroying it waits for the last write.
// Only a regular file is read or replaced there: anything else at that path
// (a named pipe, which would never let a read end, a device, a folder, a
// symbolic link, whose target a write would replace) is left as it is, the
// default settings are used, and changes last until the program ends.
#pragma once

#include "platform/Preferences.h"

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
    QString problem() const override { return problem_; }

    // Blocks until every change is written.
    void waitForWrites();

private:
    void changed(Change change);

    struct Writer;
    QString problem_;
    QVariantMap values_;
    std::unique_ptr<Writer> writer_;
};
