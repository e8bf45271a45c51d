/*
 * Turns named key combinations into global shortcuts through asynchronous D-Bus calls. A
 * registration that finds no session asks the portal for one; the answer fills session_ and binds
 * the whole list, while later registrations bind again at once. Both calls pass through request(),
 * which files a callback in pending_ under the request's path, and requestAnswered() takes it out
 * when the Response signal arrives. So success from registerShortcut() means that the portal
 * answered the probe, not that the desktop granted the shortcut.
 */
#include "platform/portal/PortalGlobalHotkey.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(portalLog, "portal.shortcuts")

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

// One entry of BindShortcuts' a(sa{sv}).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

// The order of the fields is the wire format: the string, then the map, inside one structure,
// gives (sa{sv}).
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace

// Stands outside the unnamed namespace because it specialises a Qt template, which has to happen
// at global scope.
Q_DECLARE_METATYPE(PortalShortcut)

PortalGlobalHotkey::PortalGlobalHotkey(Preferences& preferences, QDBusConnection bus,
                                       QObject* parent)
    : GlobalHotkey(parent), preferences_(preferences), bus_(std::move(bus))
{
    // QtDBus can only marshal a custom type held in a QVariant once it is registered, and the list
    // needs a registration of its own. Both must precede the first bind().
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
}

// Probes by reading the interface's version property: any reply will do, whatever the number, and
// an error means no.
bool PortalGlobalHotkey::portalOffersShortcuts() const
{
    if (!bus_.isConnected())
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        portalService, portalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << shortcutsInterface << QStringLiteral("version");
    // Blocks the calling thread for at most 2000 ms; a timeout comes back as an error message and
    // so counts as not offered.
    const QDBusMessage answer = bus_.call(get, QDBus::Block, 2000);
    return answer.type() == QDBusMessage::ReplyMessage;
}

Result<void, HotkeyError> PortalGlobalHotkey::registerShortcut(const QString& name,
                                                               const QKeySequence& defaultKeys)
{
    const QKeySequence keys = storedKeys(preferences_, name, defaultKeys);
    if (!portalOffersShortcuts())
        return failure(HotkeyError{HotkeyError::Kind::unsupported, keys});
    // A name registered again replaces its entry, so the list holds one combination per name. This
    // follows the probe, so an unsupported desktop leaves the list unchanged.
    shortcuts_.removeIf([&](const auto& entry) { return entry.first == name; });
    shortcuts_.append({name, keys});
    if (!session_.isEmpty()) {
        bind();
        return {};
    }
    bus_.connect(portalService, portalPath, shortcutsInterface, QStringLiteral("Deactivated"), this,
                 SLOT(deactivated(QDBusMessage)));
    // Names the session, not the request, so it takes its own number: on a first registration the
    // session gets quillory1 and request() then uses quillory2.
    const QVariantMap options{
        {QStringLiteral("session_handle_token"), QStringLiteral("quillory%1").arg(++tokens_)}};
    request(QStringLiteral("CreateSession"), {}, options, [this](const QVariantMap& results) {
        session_ = results.value(QStringLiteral("session_handle")).toString();
        // A missing key also reads as empty. With session_ left empty, the next registration asks
        // for a session again.
        if (session_.isEmpty()) {
            qCInfo(portalLog, "The desktop gave no shortcut session");
            return;
        }
        bind();
    });
    return {};
}

// Needs a session. Sends every stored shortcut each time, not just the newest.
void PortalGlobalHotkey::bind()
{
    QList<PortalShortcut> shortcuts;
    for (const auto& [name, keys] : shortcuts_) {
        shortcuts.append({name,
                          {{QStringLiteral("description"), QStringLiteral("Quick search")},
                           {QStringLiteral("preferred_trigger"), trigger(keys)}}});
    }
    request(
        QStringLiteral("BindShortcuts"),
        {QVariant::fromValue(QDBusObjectPath(session_)), QVariant::fromValue(shortcuts), QString()},
        {}, [](const QVariantMap&) {});
}

void PortalGlobalHotkey::request(const QString& method, QList<QVariant> arguments,
                                 QVariantMap options,
                                 std::function<void(const QVariantMap&)> answered)
{
    const QString token = QStringLiteral("quillory%1").arg(++tokens_);
    options.insert(QStringLiteral("handle_token"), token);
    // The map is copied into the arguments here, so the token has to be in it already.
    arguments.append(options);
    // The request's path is known before the call, so its answer can't
    // come before we listen for it.
    QString sender = bus_.baseService().mid(1);
    // The portal builds the path from the caller's unique name without its colon and with
    // underscores for dots: ":1.42" and quillory2 give
    // /org/freedesktop/portal/desktop/request/1_42/quillory2.
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path =
        portalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
    pending_.insert(path, std::move(answered));
    bus_.connect(portalService, path, requestInterface, QStringLiteral("Response"), this,
                 SLOT(requestAnswered(uint, QVariantMap, QDBusMessage)));
    QDBusMessage call =
        QDBusMessage::createMethodCall(portalService, portalPath, shortcutsInterface, method);
    call.setArguments(arguments);
    bus_.asyncCall(call);
}

void PortalGlobalHotkey::requestAnswered(uint response, const QVariantMap& results,
                                         const QDBusMessage& message)
{
    const QString path = message.path();
    // An unknown path yields an empty function, hence the check before the call below.
    const auto answered = pending_.take(path);
    bus_.disconnect(portalService, path, requestInterface, QStringLiteral("Response"), this,
                    SLOT(requestAnswered(uint, QVariantMap, QDBusMessage)));
    // A refusal drops the callback uncalled, so a declined CreateSession leaves session_ empty and
    // nothing is bound.
    if (response != 0) {
        qCInfo(portalLog, "The desktop declined the shortcut request (%u)", response);
        return;
    }
    if (answered)
        answered(results);
}

void PortalGlobalHotkey::deactivated(const QDBusMessage& message)
{
    // (session, shortcut, timestamp, options)
    const QList<QVariant> arguments = message.arguments();
    // The size check guards both indexes, and the comparison passes over signals that belong to
    // another session.
    if (arguments.size() >= 2 && arguments[0].value<QDBusObjectPath>().path() == session_)
        emit released(arguments[1].toString());
}

// Uses only the first combination of a sequence; an empty sequence gives an empty string.
// Ctrl+Shift+K becomes "CTRL+SHIFT+k".
QString PortalGlobalHotkey::trigger(const QKeySequence& keys)
{
    if (keys.isEmpty())
        return {};
    const QKeyCombination combination = keys[0];
    QStringList parts;
    const Qt::KeyboardModifiers mods = combination.keyboardModifiers();
    if (mods & Qt::ControlModifier)
        parts << QStringLiteral("CTRL");
    if (mods & Qt::AltModifier)
        parts << QStringLiteral("ALT");
    if (mods & Qt::ShiftModifier)
        parts << QStringLiteral("SHIFT");
    if (mods & Qt::MetaModifier)
        parts << QStringLiteral("LOGO");
    // Formats the key without its modifiers, which are in the list already.
    QString key = QKeySequence(combination.key()).toString(QKeySequence::PortableText);
    // The portal's triggers use XKB key names, which differ from Qt's: "Esc" becomes "Escape" and
    // "K" becomes "k", while "F5" has two characters and stays as it is.
    if (key == QLatin1String("Esc"))
        key = QStringLiteral("Escape");
    else if (key.size() == 1 || key == QLatin1String("Space"))
        key = key.toLower();
    parts << key;
    return parts.join(QLatin1Char('+'));
}
