// The global shortcut on a Wayland desktop, against a stand-in for the
// desktop's GlobalShortcuts portal on a private session bus: the session is
// created, the combination bound with its trigger, and the portal's word that
// the keys went up fires the shortcut. Without the portal it is unsupported.
#include "platform/portal/PortalGlobalHotkey.h"
#include "support/MemoryPreferences.h"
#include "support/TestEnvironment.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

namespace {

const QString portalService = "org.freedesktop.portal.Desktop";
const QString portalPath = "/org/freedesktop/portal/desktop";
const QString shortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";

// A session bus of the test's own.
class PrivateBus {
public:
    PrivateBus()
    {
        // --nofork keeps the daemon as the direct child, so terminate() in the destructor reaches
        // it; --print-address writes the address that clients connect to on its standard output.
        daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
        // Both waits are without a time limit. If the daemon can't start, the address stays empty,
        // which each test using the bus checks first.
        if (daemon_.waitForStarted(-1) && daemon_.waitForReadyRead(-1))
            address_ = QString::fromUtf8(daemon_.readLine().trimmed());
    }
    ~PrivateBus()
    {
        daemon_.terminate();
        testenv::waitForExit(daemon_);
    }
    const QString& address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
};

// The portal's side: answers each request with its Response signal at once
// and notes the shortcuts bound.
class FakePortal : public QDBusVirtualObject {
    Q_OBJECT
public:
    explicit FakePortal(QDBusConnection bus) : bus_(std::move(bus)) {}

    QString introspect(const QString&) const override { return {}; }

    // Returning true tells Qt the call was answered here; false leaves Qt to reply with an error.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        // Any property read gets the number 1, whichever property was asked for.
        if (message.member() == "Get") {
            bus_.send(message.createReply(QVariant::fromValue(QDBusVariant(uint(1)))));
            return true;
        }
        // Both handled requests carry their options last. A map arrives still marshalled as a
        // QDBusArgument, hence the cast.
        const QVariantMap options =
            qdbus_cast<QVariantMap>(message.arguments().last().value<QDBusArgument>());
        // The request's path is built from the caller's unique bus name and its token: ":1.42"
        // with token "t" gives ".../request/1_42/t". The caller can work this out beforehand and
        // listen there before the answer comes.
        QString sender = message.service().mid(1);
        sender.replace('.', '_');
        const QString request =
            portalPath + "/request/" + sender + "/" + options.value("handle_token").toString();
        QVariantMap results;
        if (message.member() == "CreateSession") {
            QMutexLocker lock(&mutex);
            session = portalPath + "/session/" + sender + "/" +
                      options.value("session_handle_token").toString();
            results.insert("session_handle", session);
        } else if (message.member() == "BindShortcuts") {
            // The second argument is an array of structures, each an id and its properties. They
            // must be entered, read and left in exactly this order.
            const QDBusArgument list = message.arguments().at(1).value<QDBusArgument>();
            QMutexLocker lock(&mutex);
            list.beginArray();
            while (!list.atEnd()) {
                QString id;
                QVariantMap properties;
                list.beginStructure();
                list >> id >> properties;
                list.endStructure();
                bound.insert(id, properties.value("preferred_trigger").toString());
            }
            list.endArray();
            // Emitted before the reply and the Response go out: it tells that the request arrived,
            // not that the caller has its answer.
            emit shortcutsBound();
        } else {
            return false;
        }
        bus_.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        // The outcome travels separately from the reply, as a signal on the request's path; code 0
        // means success.
        QDBusMessage response =
            QDBusMessage::createSignal(request, "org.freedesktop.portal.Request", "Response");
        response << uint(0) << results;
        bus_.send(response);
        return true;
    }

    // Guards session and bound, which the portal's thread writes and the test's thread reads.
    QMutex mutex;
    QString session;
    QMap<QString, QString> bound; // shortcut -> trigger

signals:
    void shortcutsBound();

private:
    QDBusConnection bus_;
};

// A thread that is stopped however the test ends.
class PortalThread : public QThread {
public:
    PortalThread() { start(); }
    ~PortalThread() override
    {
        // Ends the event loop and waits for it, since destroying a QThread that still runs aborts
        // the program.
        quit();
        wait();
    }
};

} // namespace

TEST(PortalGlobalHotkeyTest, BindsThroughThePortalAndFiresWhenItsKeysGoUp)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    // The portal answers on a thread of its own, as another process would.
    PortalThread portalThread;
    QDBusConnection portalBus = QDBusConnection::connectToBus(bus.address(), "portal");
    ASSERT_TRUE(portalBus.registerService(portalService));
    FakePortal portal(portalBus);
    // Moved before it is registered, so that every call is handled on the portal's thread, even
    // while the test's thread blocks.
    portal.moveToThread(&portalThread);
    ASSERT_TRUE(portalBus.registerVirtualObject(portalPath, &portal));

    MemoryPreferences preferences;
    // The saved combination differs from the default passed below, so the expected "CTRL+ALT+k"
    // shows that the preference wins.
    preferences.setValue("toggleSearchPanel", "Ctrl+Alt+K");
    PortalGlobalHotkey hotkey(preferences, QDBusConnection::connectToBus(bus.address(), "app"));
    // Listens before the shortcut is registered, or the signal could pass unseen.
    QSignalSpy bound(&portal, &FakePortal::shortcutsBound);
    ASSERT_TRUE(hotkey.registerShortcut("toggleSearchPanel",
                                        QKeySequence(Qt::CTRL | Qt::META | Qt::Key_Space)));
    testenv::waitForSignal(bound); // the shortcut is bound
    QString session;
    {
        QMutexLocker lock(&portal.mutex);
        session = portal.session;
        EXPECT_EQ(portal.bound.value("toggleSearchPanel"), QString("CTRL+ALT+k"));
    }

    QSignalSpy released(&hotkey, &GlobalHotkey::released);
    QDBusMessage deactivated =
        QDBusMessage::createSignal(portalPath, shortcutsInterface, "Deactivated");
    // The session's handle, the shortcut's id, a timestamp and options, in the order the signal
    // declares them.
    deactivated << QVariant::fromValue(QDBusObjectPath(session)) << QString("toggleSearchPanel")
                << qulonglong(0) << QVariantMap();
    portalBus.send(deactivated);
    testenv::waitForSignal(released);
    EXPECT_EQ(released.first().value(0).toString(), QString("toggleSearchPanel"));
    // The portal is a local object, so the bus must stop routing calls to it before it is
    // destroyed.
    portalBus.unregisterObject(portalPath);
}

TEST(PortalGlobalHotkeyTest, WithoutThePortalTheShortcutIsUnsupported)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    MemoryPreferences preferences;
    // Qt keeps connections by name: reusing "app" could hand back the connection to the other
    // test's bus.
    PortalGlobalHotkey hotkey(preferences, QDBusConnection::connectToBus(bus.address(), "bare"));
    const auto outcome = hotkey.registerShortcut("toggleSearchPanel",
                                                 QKeySequence(Qt::CTRL | Qt::META | Qt::Key_Space));
    // Nobody owns the portal's name on this bus. The error may be read only once the outcome is
    // known to have failed.
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().kind, HotkeyError::Kind::unsupported);
}

TEST(PortalGlobalHotkeyTest, TriggersInThePortalsWords)
{
    // Meta is written LOGO, modifiers come in a fixed order (ALT before SHIFT), and keys take
    // their XKB names, such as lower-case "space".
    const std::vector<std::pair<QKeySequence, QString>> cases = {
        {QKeySequence(Qt::CTRL | Qt::META | Qt::Key_Space), "CTRL+LOGO+space"},
        {QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_F5), "ALT+SHIFT+F5"},
        {QKeySequence(Qt::CTRL | Qt::Key_Escape), "CTRL+Escape"},
    };
    for (const auto& [keys, trigger] : cases)
        EXPECT_EQ(PortalGlobalHotkey::trigger(keys), trigger);
}

#include "PortalGlobalHotkeyTest.moc"
