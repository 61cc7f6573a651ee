// New mail reaches the desktop, over a private bus with a stub notification
// server and the local test service: mails the global mail service
// announces after a sync go through the core's forwarded notice and the UI
// layer's filter to one notification each (a mail read elsewhere too);
// the server's "mark-read" marks that mail read on the service, the same
// signal forged by another bus client marks nothing, and "default" asks for
// the mail's reader; a mail gone since its notification takes no action.
#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QMutex>
#include <QProcess>
#include <QThread>
#include <QVariantMap>
#include <chrono>

#include "Biz/Desktop/desktop_notifier.h"
#include "Biz/Desktop/new_mail_notices.h"
#include "Biz/Layer/ui_layer.h"
#include "bridge/mail/mail_class_map.h"
#include "bridge/mail/wan_mail_module.h"
#include "bridge/records/wan_attendee.h"
#include "bridge/sdk/notification_relay.h"
#include "bridge/start.h"
#include "driver/platform/platform_imp_holder.h"
#include "src/mail/global/mail_global_service.h"
#include "Infrastructure/Category/ui_env.h"
#include "tests/Infrastructure/Category/ui_test_env.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/src/mail/module/module_world.h"

class NoticeStubServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Shown {
        QString summary;
        QString body;
        QStringList actions;
    };
    QList<Shown> shown() {
        QMutexLocker lock(&mutex_);
        return shown_;
    }

public slots:
    QStringList GetCapabilities() { return {QStringLiteral("actions")}; }
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap&, int) {
        QMutexLocker lock(&mutex_);
        shown_.push_back({summary, body, actions});
        return uint(100 + shown_.size());
    }

private:
    QMutex mutex_;
    QList<Shown> shown_;
};

namespace biz_new_mail_notices {

using quenrak::test::drainQt;
using quenrak::test::qtApp;
using quenrak::test::runQtUntil;

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";

// `to`: sent to that bus name only, past the match rules that would keep a
// broadcast from another sender away.
QDBusMessage actionSignal(uint id, const QString& action, const QString& to = QString()) {
    QDBusMessage signal = to.isEmpty() ? QDBusMessage::createSignal(QString::fromLatin1(kPath), QString::fromLatin1(kService),
                                                                    QStringLiteral("ActionInvoked"))
                                       : QDBusMessage::createTargetedSignal(to, QString::fromLatin1(kPath),
                                                                            QString::fromLatin1(kService),
                                                                            QStringLiteral("ActionInvoked"));
    signal << id << action;
    return signal;
}

class NewMailNotices : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        ASSERT_TRUE(daemon.waitForReadyRead(5000));
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());

        // Three new mails in the inbox, dated after the global service's
        // start; the second one was read elsewhere already.
        const int64_t later = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count() +
                              600000;
        for (int i = 0; i < 3; ++i) {
            auto mail = mailworld::serverMail("news " + std::to_string(i), "ann@example.com", later + i * 1000, i == 1);
            ids.push_back(w.world.file("1", mail));
        }
        ASSERT_TRUE(w.world.sync("1").ok);

        bridge::Start();
        bridge::mail::loadMailClassMap();
        // The core's notices (the mail root forwards "PushMailReceiverd")
        // reach the Qt side, as the SDK entrance sets them up.
        wan::PlatformImpHolder::sharedInstance()->notification_observer = bridge::NotificationRelay::observer();
        global = std::make_shared<wan::MailGlobalServiceImpl>(w.world.world.root().get());
        global->Init(false);
    }
    void TearDown() override {
        global.reset();
        serverThread.quit();
        serverThread.wait();
        delete stub;
        wan::PlatformImpHolder::sharedInstance()->notification_observer = nullptr;
        drainQt();
        bridge::Stop();
        for (const char* name : {"client", "server", "forger"}) QDBusConnection::disconnectFromBus(QString::fromLatin1(name));
        daemon.kill();
        daemon.waitForFinished();
    }
    QDBusConnection connect(const char* name) { return QDBusConnection::connectToBus(address, QString::fromLatin1(name)); }
    // The stub notification server on the bus, answering on its own thread.
    QDBusConnection serve() {
        QDBusConnection server = connect("server");
        EXPECT_TRUE(server.isConnected());
        stub = new NoticeStubServer;
        stub->moveToThread(&serverThread);
        serverThread.start();
        EXPECT_TRUE(server.registerObject(QString::fromLatin1(kPath), stub, QDBusConnection::ExportAllSlots));
        EXPECT_TRUE(server.registerService(QString::fromLatin1(kService)));
        return server;
    }
    // The mail list's rules as the shell hands them over, recording what
    // they were asked: every folder and mail lets notices through.
    void passingRules(biz::NewMailNotices::Hooks& hooks) {
        hooks.notificationMode = [] { return qint64(0); };
        hooks.folderShouldNotify = [this](const WANFolder& folder, qint64 mode) {
            folderRules << QStringLiteral("%1/%2").arg(folder.folderID()).arg(mode);
            return true;
        };
        hooks.mailShouldNotify = [this](const WANMail& mail) {
            mailRules << mail.subject();
            return true;
        };
    }

    // The sync pass that brought the mails, as the global service hears it.
    void announce() {
        auto group = std::make_shared<wan::IncrementDataGroup>(mailworld::kEmail, "mails", wan::IncrementDataGroup::kNormal);
        for (const auto& id : ids) group->AddCreated(w.world.mail(id));
        global->OnIncrement(group);
    }
    bool readOnService(const std::string& id) { return w.serviceMail(id).value("read", false); }

    QProcess daemon;
    QString address;
    moduleworld::ModuleWorld w;
    std::vector<std::string> ids;
    QThread serverThread;
    NoticeStubServer* stub = nullptr;
    std::shared_ptr<wan::MailGlobalServiceImpl> global;
    QStringList folderRules;
    QStringList mailRules;
};

TEST_F(NewMailNotices, EachNewMailNotifiesOnceAndOnlyTheServersMarkReadMarksIt) {
    QDBusConnection server = serve();

    // The shell's wiring: the forwarded notice, the UI layer's filter, the
    // notices over the mail module and the notifier.
    QDBusConnection client = connect("client");
    biz::DesktopNotifier notifier(client);
    QStringList readers;
    biz::NewMailNotices::Hooks hooks;
    const WANAccount account(w.world.account);
    hooks.account = [account] { return account; };
    hooks.openReader = [&](const QString& key, const WANMail& mail) { readers << key + "/" + mail.subject(); };
    passingRules(hooks);
    biz::NewMailNotices notices(&notifier, hooks);
    biz::UILayer::Hooks layerHooks;
    layerHooks.notificationMode = [] { return qint64(0); };
    notices.installInto(layerHooks);
    biz::UILayer layer(layerHooks);
    biz::NewMailNotices::relayPushedNotices(&layer, [&](const QByteArray& json) { layer.handlePushMailReceived(json); });

    announce();
    ASSERT_TRUE(runQtUntil([&] { return stub->shown().size() >= 3; }));
    drainQt();
    const auto shown = stub->shown();
    // The mail read elsewhere is new here too: its own rule and its
    // folder's decide, not its read state.
    ASSERT_EQ(shown.size(), 3) << "one notification for each new mail";
    EXPECT_EQ(folderRules, (QStringList{"1/0", "1/0", "1/0"}));
    EXPECT_EQ(mailRules, (QStringList{"news 0", "news 1", "news 2"}));
    const QString sender = WANMailModule::GetInstance()
                               ->readMailWithItemID(account, QString::fromStdString(ids[0]))
                               .sender()
                               .value<WANAttendee>()
                               .name();
    EXPECT_FALSE(sender.isEmpty());
    for (int i : {0, 1, 2}) {
        const std::string subject = "news " + std::to_string(i);
        EXPECT_EQ(shown[i].summary, sender);
        EXPECT_EQ(shown[i].body, QString::fromStdString(subject + "\nsummary of " + subject));
        EXPECT_EQ(shown[i].actions, (QStringList{"default", "Open", "mark-read", "Mark as Read"}));
    }
    const uint first = 101, third = 103;

    // A forged "mark-read" for the first mail, broadcast and sent to us,
    // then the server's for the third; the forger's round trip puts its
    // signals on the bus first.
    QDBusConnection forger = connect("forger");
    forger.send(actionSignal(first, QStringLiteral("mark-read")));
    forger.send(actionSignal(first, QStringLiteral("mark-read"), client.baseService()));
    forger.interface()->isServiceRegistered(QString::fromLatin1(kService));
    server.send(actionSignal(third, QStringLiteral("mark-read")));
    ASSERT_TRUE(runQtUntil([&] { return readOnService(ids[2]); }, std::chrono::seconds(20)));
    drainQt();
    EXPECT_FALSE(readOnService(ids[0])) << "a forged signal marked a mail read";
    EXPECT_FALSE(WANMailModule::GetInstance()->readMailWithItemID(account, QString::fromStdString(ids[0])).isRead());

    server.send(actionSignal(first, QStringLiteral("default")));
    ASSERT_TRUE(runQtUntil([&] { return !readers.isEmpty(); }));
    EXPECT_EQ(readers, QStringList{QStringLiteral("1000:%1:1/news 0").arg(QString::fromStdString(ids[0]))});
    EXPECT_FALSE(readOnService(ids[0]));

    // Once the mail is gone here, its notification's actions do nothing; the
    // third mail's "default" after them shows they were handled.
    w.world.exec("DELETE FROM Mail WHERE itemID = '" + ids[0] + "'");
    server.send(actionSignal(first, QStringLiteral("mark-read")));
    server.send(actionSignal(first, QStringLiteral("default")));
    server.send(actionSignal(third, QStringLiteral("default")));
    ASSERT_TRUE(runQtUntil([&] { return readers.size() >= 2; }));
    drainQt();
    EXPECT_EQ(readers.size(), 2);
    EXPECT_EQ(readers.last(), QStringLiteral("1000:%1:1/news 2").arg(QString::fromStdString(ids[2])));
    EXPECT_FALSE(readOnService(ids[0]));
}

// The notification's buttons speak the interface's language.
TEST_F(NewMailNotices, TheButtonsAreTheTablesInEachLanguage) {
    QDBusConnection server = serve();
    QDBusConnection client = connect("client");
    biz::DesktopNotifier notifier(client);
    biz::NewMailNotices::Hooks hooks;
    const WANAccount account(w.world.account);
    hooks.account = [account] { return account; };
    passingRules(hooks);
    biz::NewMailNotices notices(&notifier, hooks);
    const std::pair<const char*, QStringList> cases[] = {
        {"en", {"Open", "Mark as Read"}},
        {"zh-Hans", {"打开", "标为已读"}},
        {"zh-Hant", {"打開", "標為已讀"}},
    };
    int delivered = 0;
    for (const auto& [language, labels] : cases) {
        SCOPED_TRACE(language);
        {
            kvm::ScopedUiEnv env(quenrak::test::fixedUiEnv(QDateTime::currentDateTimeUtc(), "UTC", language));
            notices.deliver(QString::fromStdString(ids[0]));
        }
        ++delivered;
        ASSERT_TRUE(runQtUntil([&] { return stub->shown().size() >= delivered; }));
        EXPECT_EQ(stub->shown().last().actions, (QStringList{"default", labels[0], "mark-read", labels[1]}));
    }
}

// The folder's and the mail's own rules decide: a mail the mail rule
// refuses is skipped, a folder that does not notify ends the notice, and a
// shell that hands over no rules notifies nothing (and says so once).
TEST_F(NewMailNotices, TheFolderAndMailRulesDecideWhatNotifies) {
    serve();
    QDBusConnection client = connect("client");
    biz::DesktopNotifier notifier(client);
    const WANAccount account(w.world.account);
    struct Case {
        const char* what;
        bool rules;
        bool folderNotifies;
        QStringList refused;  // subjects the mail rule refuses
        QStringList shown;    // subjects notified
    };
    const std::vector<Case> cases{
        {"the mail rule refuses the first", true, true, {"news 0"}, {"news 1", "news 2"}},
        {"the folder does not notify", true, false, {}, {}},
        {"no rules handed over", false, true, {}, {}},
    };
    int before = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        biz::NewMailNotices::Hooks hooks;
        hooks.account = [account] { return account; };
        if (c.rules) {
            hooks.notificationMode = [] { return qint64(1); };
            hooks.folderShouldNotify = [&c](const WANFolder&, qint64 mode) { return mode == 1 && c.folderNotifies; };
            hooks.mailShouldNotify = [&c](const WANMail& mail) { return !c.refused.contains(mail.subject()); };
        }
        biz::NewMailNotices notices(&notifier, hooks);
        biz::UILayer::Hooks layerHooks;
        layerHooks.notificationMode = [] { return qint64(1); };
        notices.installInto(layerHooks);
        biz::UILayer layer(layerHooks);
        QStringList items;
        for (const auto& id : ids) items << QString::fromStdString(id);
        layer.handlePushMailReceived(QStringLiteral(R"({"items":["%1"]})").arg(items.join("\",\"")).toUtf8());
        const int expected = before + int(c.shown.size());
        if (expected > before) EXPECT_TRUE(runQtUntil([&] { return stub->shown().size() >= expected; }));
        // Time for a notification too many to arrive.
        QThread::msleep(200);
        drainQt();
        const auto shown = stub->shown();
        QStringList subjects;
        for (int i = before; i < shown.size(); ++i) subjects << shown[i].body.section(u'\n', 0, 0);
        EXPECT_EQ(subjects, c.shown);
        EXPECT_EQ(shown.size(), expected);
        before = int(shown.size());
    }
}

}  // namespace biz_new_mail_notices

#include "new_mail_notices_integration_test.moc"
