// Desktop notifications on a private bus with a stub server: a notification
// goes out once with its actions and an escaped body; the server's action
// signal reaches the notifier's caller, while the same signal forged by
// another bus client, or for an id not ours, does nothing; a slow server or
// none never holds the caller up; the badge texts and the launcher's Update
// signal.
#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QProcess>
#include <QThread>
#include <QElapsedTimer>
#include <QVariantMap>
#include <atomic>

#include "Biz/Desktop/desktop_notifier.h"
#include "tests/Biz/biz_test_app.h"

class NotifierStubServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QStringList bodies;
    QList<QStringList> actions;
    uint next = 40;
    std::atomic<int> capabilityCalls{0};
    // How long each answer takes (a busy or stuck server).
    std::atomic<int> delayMs{0};

public slots:
    QStringList GetCapabilities() {
        ++capabilityCalls;
        QThread::msleep(delayMs);
        return {QStringLiteral("actions"), QStringLiteral("body-markup")};
    }
    uint Notify(const QString&, uint, const QString&, const QString&, const QString& body, const QStringList& list,
                const QVariantMap&, int) {
        QThread::msleep(delayMs);
        bodies << body;
        actions << list;
        return ++next;
    }
};

class NotifierLauncherListener : public QObject {
    Q_OBJECT

public:
    QStringList entries;
    QList<QVariantMap> updates;

public slots:
    void onUpdate(const QString& entry, const QVariantMap& properties) {
        entries << entry;
        updates << properties;
    }
};

namespace {

class DesktopNotifierTest : public ::testing::Test {
protected:
    QProcess daemon;
    QString address;

    void SetUp() override {
        quenrak::test::bizApp();
        daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        ASSERT_TRUE(daemon.waitForReadyRead(5000));
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());
    }
    void TearDown() override {
        for (const QString& name : {"client", "server", "forger"}) QDBusConnection::disconnectFromBus(name);
        daemon.kill();
        daemon.waitForFinished();
    }
    QDBusConnection connect(const char* name) { return QDBusConnection::connectToBus(address, QString::fromLatin1(name)); }
    static QDBusMessage actionSignal(uint id, const QString& action) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"),
                                                         QStringLiteral("ActionInvoked"));
        signal << id << action;
        return signal;
    }
};

TEST_F(DesktopNotifierTest, OnlyTheServersSignalsForOurIdsAreTaken) {
    QDBusConnection server = connect("server");
    ASSERT_TRUE(server.isConnected());
    QThread serverThread;
    auto* stub = new NotifierStubServer;
    stub->moveToThread(&serverThread);
    serverThread.start();
    ASSERT_TRUE(server.registerObject(QStringLiteral("/org/freedesktop/Notifications"), stub,
                                      QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.Notifications")));

    biz::DesktopNotifier notifier(connect("client"));
    QStringList invoked;
    QObject::connect(&notifier, &biz::DesktopNotifier::actionInvoked,
                     [&](const QString& context, const QString& action) { invoked << context + "/" + action; });
    uint id = 0;
    notifier.notify(QStringLiteral("Ann"), QStringLiteral("<b>Hi</b> & bye"),
                    {{QStringLiteral("default"), QStringLiteral("Open")},
                     {QStringLiteral("mark-read"), QStringLiteral("Mark as Read")}},
                    QStringLiteral("1000:7:1"), [&](uint given) { id = given; });
    ASSERT_TRUE(quenrak::test::runBizUntil([&] { return id != 0; }));
    ASSERT_EQ(id, 41u);
    ASSERT_EQ(stub->bodies, QStringList{QStringLiteral("&lt;b&gt;Hi&lt;/b&gt; &amp; bye")});
    EXPECT_EQ(stub->actions[0], (QStringList{"default", "Open", "mark-read", "Mark as Read"}));

    // A forged signal first, and one for an id not ours; the forger's
    // round trip makes sure the bus has taken its signal before the real one.
    QDBusConnection forger = connect("forger");
    forger.send(actionSignal(id, QStringLiteral("mark-read")));
    server.send(actionSignal(99, QStringLiteral("mark-read")));
    forger.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications"));
    server.send(actionSignal(id, QStringLiteral("default")));
    EXPECT_TRUE(quenrak::test::runBizUntil([&] { return !invoked.isEmpty(); }));
    EXPECT_EQ(invoked, QStringList{QStringLiteral("1000:7:1/default")});

    // The name changes hands: the new owner never gave out our ids.
    invoked.clear();
    ASSERT_TRUE(server.unregisterService(QStringLiteral("org.freedesktop.Notifications")));
    ASSERT_TRUE(forger.registerService(QStringLiteral("org.freedesktop.Notifications")));
    forger.send(actionSignal(id, QStringLiteral("mark-read")));
    quenrak::test::runBizUntil([&] { return !invoked.isEmpty(); }, 500);
    EXPECT_TRUE(invoked.isEmpty()) << invoked.join(',').toStdString();

    serverThread.quit();
    serverThread.wait();
    delete stub;
}

// A slow server never holds the caller up: notifications go out in order
// once it answers, the capabilities asked once for all of them; with no
// server at all each hears 0.
TEST_F(DesktopNotifierTest, NotifyingWaitsForNoServer) {
    QDBusConnection server = connect("server");
    ASSERT_TRUE(server.isConnected());
    QThread serverThread;
    auto* stub = new NotifierStubServer;
    stub->delayMs = 1500;
    stub->moveToThread(&serverThread);
    serverThread.start();
    ASSERT_TRUE(server.registerObject(QStringLiteral("/org/freedesktop/Notifications"), stub,
                                      QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.Notifications")));

    biz::DesktopNotifier notifier(connect("client"));
    QList<uint> ids;
    QElapsedTimer clock;
    clock.start();
    for (const char* subject : {"one", "two", "three"}) {
        notifier.notify(QStringLiteral("Ann"), QString::fromLatin1(subject), {}, QString::fromLatin1(subject),
                        [&](uint id) { ids << id; });
    }
    EXPECT_LT(clock.elapsed(), 500);
    ASSERT_TRUE(quenrak::test::runBizUntil([&] { return ids.size() == 3; }, 15000));
    EXPECT_EQ(ids, (QList<uint>{41, 42, 43}));
    EXPECT_EQ(stub->bodies, (QStringList{"one", "two", "three"}));
    EXPECT_EQ(stub->capabilityCalls, 1);
    serverThread.quit();
    serverThread.wait();
    delete stub;

    // No server on the bus.
    biz::DesktopNotifier alone(connect("forger"));
    uint heard = 99;
    clock.restart();
    alone.notify(QStringLiteral("Ann"), QStringLiteral("x"), {}, QStringLiteral("x"), [&](uint id) { heard = id; });
    EXPECT_LT(clock.elapsed(), 500);
    ASSERT_TRUE(quenrak::test::runBizUntil([&] { return heard != 99; }, 15000));
    EXPECT_EQ(heard, 0u);
}

TEST_F(DesktopNotifierTest, BadgeTextsAndTheLauncherCount) {
    const std::pair<qint64, const char*> cases[] = {{0, ""}, {9, "9"}, {10, "10"}, {999, "999"}, {1000, "999+"}};
    for (const auto& [count, text] : cases) EXPECT_EQ(biz::DesktopNotifier::badgeText(count), QString::fromLatin1(text));

    QDBusConnection listener = connect("server");
    NotifierLauncherListener launcher;
    ASSERT_TRUE(listener.connect(QString(), QStringLiteral("/com/quenrak/Launcher"),
                                 QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"),
                                 &launcher, SLOT(onUpdate(QString, QVariantMap))));
    // The match rule is in place once a round trip of the listener is done.
    listener.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
    biz::DesktopNotifier notifier(connect("client"));
    notifier.updateLauncherCount(12);
    notifier.updateLauncherCount(0);
    ASSERT_TRUE(quenrak::test::runBizUntil([&] { return launcher.updates.size() == 2; }));
    EXPECT_EQ(launcher.entries, (QStringList{"application://quenrak.desktop", "application://quenrak.desktop"}));
    EXPECT_EQ(launcher.updates[0].value("count").toLongLong(), 12);
    EXPECT_TRUE(launcher.updates[0].value("count-visible").toBool());
    EXPECT_FALSE(launcher.updates[1].value("count-visible").toBool());
}

}  // namespace

#include "desktop_notifier_test.moc"
