// Global shortcuts on a Wayland desktop: bound through the desktop's
// GlobalShortcuts portal on the session bus, which may ask the user to
// confirm the combination. The shortcut fires when the portal says its keys
// were released. Where no portal offers global shortcuts, registering one
// fails as unsupported.
#pragma once

#include "platform/GlobalHotkey.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

#include <functional>

class Preferences;

class PortalGlobalHotkey final : public GlobalHotkey {
    Q_OBJECT
public:
    explicit PortalGlobalHotkey(Preferences& preferences,
                                QDBusConnection bus = QDBusConnection::sessionBus(),
                                QObject* parent = nullptr);

    Result<void, HotkeyError> registerShortcut(const QString& name,
                                               const QKeySequence& defaultKeys) override;

    // The portal's form of a combination: "CTRL+LOGO+space".
    static QString trigger(const QKeySequence& keys);

private slots:
    void requestAnswered(uint response, const QVariantMap& results, const QDBusMessage& message);
    // The keys of a shortcut went up.
    void deactivated(const QDBusMessage& message);

private:
    bool portalOffersShortcuts() const;
    // Calls `method` of the portal with `arguments` and then `options`; its
    // answer comes as a request's Response signal, and `answered` gets its
    // results.
    void request(const QString& method, QList<QVariant> arguments, QVariantMap options,
                 std::function<void(const QVariantMap&)> answered);
    void bind();

    Preferences& preferences_;
    QDBusConnection bus_;
    QString session_;
    // name -> combination, bound once the session exists
    QList<std::pair<QString, QKeySequence>> shortcuts_;
    QHash<QString, std::function<void(const QVariantMap&)>> pending_;
    quint64 tokens_ = 0;
};
