// The recall of a mail the user sent to itself, from the mail cell's button
// to the local test service and back: the recall controller reports to the
// one relay, which takes the recall's notice off the main window and passes
// the end on to every column, and each to its cell of the mail; the cells
// showing the mail end on the recalled text (and the button of a mail not
// recalled stays as it was), and the service's inbox no longer holds the
// mail, while its sent copy stays. A refused recall ends on the failure
// text, its notice taken away too.
#include <gtest/gtest.h>

#include <QObject>
#include <memory>
#include <string>

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Shell/notification_bus.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/conversation_detail_table.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_cell_controller.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_recall_relay.h"
#include "attendee.h"
#include "bridge/mail/mail_class_map.h"
#include "bridge/mail/wan_mail_revoke_controller.h"
#include "bridge/start.h"
#include "mail.h"
#include "tests/UI/Components/Zorvel/MailBiz/quiet_cell_view.h"
#include "tests/UI/Components/Zorvel/MailBiz/quiet_detail_cell.h"
#include "tests/UI/ui_test_app.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/src/mail/module/module_world.h"

namespace mail_recall_service_integration_test {

using quenrak::test::drainQt;
using quenrak::test::runQtUntil;
using quenrak::testservice::RecallStep;
using quenrak::testservice::StateData;

constexpr const char* kInbox = "1";

class RecallView final : public readertest::QuietCellView {
public:
    void setRecallButton(bool shown, const QString& text) override {
        this->shown = shown;
        title = text;
    }
    bool shown = false;
    QString title;
};

// What the pane does for a recall press: asks the controller.
class RecallingPane final : public kvm::MailCellDelegate {
public:
    explicit RecallingPane(std::shared_ptr<WANMailRevokeController> controller) : controller_(std::move(controller)) {}
    void cellBodyDidLoad(kvm::ConversationDetailCell&, uint32_t, double) override {}
    void cellReplyMail(kvm::ConversationDetailCell&, const WANMail&) override {}
    void cellReplyAllMail(kvm::ConversationDetailCell&, const WANMail&, bool) override {}
    void cellForwardMail(kvm::ConversationDetailCell&, const WANMail&) override {}
    void cellDeleteMail(kvm::ConversationDetailCell&, const WANMail&) override {}
    void cellMoveMail(kvm::ConversationDetailCell&, const WANMail&) override {}
    void cellSaveMail(kvm::ConversationDetailCell&, const WANMail&) override {}
    void cellAttendeeSelected(kvm::ConversationDetailCell&, const WANAttendee&) override {}
    void cellAttendeeSelectedAt(kvm::ConversationDetailCell&, const WANAttendee&, const QPointF&) override {}
    void cellChangeReadStatus(kvm::ConversationDetailCell&, const WANMail&) override {}
    void cellEditMail(kvm::ConversationDetailCell&, const WANMail&) override {}
    void cellRevokeMail(kvm::ConversationDetailCell&, const WANMail& mail) override {
        controller_->revokeMail(mail.itemID());
    }

private:
    std::shared_ptr<WANMailRevokeController> controller_;
};

// The cell the pane is told about.
class NamedCell final : public readertest::QuietDetailCell {};

// A mail cell's controller hearing the relay's results, as its column
// passes them on.
struct ListeningCell {
    explicit ListeningCell(kvm::MailRecallRelay& relay) {
        kvm::MailRecallListener listener;
        listener.finished = [this](const QString& id, qint64 status, qint32 failed) {
            controller.revokeFinished(id, status, failed);
        };
        listener.failed = [this](const QString& id) { controller.revokeFailed(id); };
        relay.listen(&owner, std::move(listener));
    }
    QObject owner;
    RecallView view;
    kvm::MailCellController controller{view, [](int, std::function<void()>) {}};
};

class MailRecallServiceTest : public ::testing::Test, public quenrak::test::UiAppFirst {
protected:
    void SetUp() override {
        bridge::mail::loadMailClassMap();
        bridge::Start();
        const WANAccount account(w.world.account);
        ASSERT_FALSE(account.isNull());
        relay = std::make_unique<kvm::MailRecallRelay>();
        controller = WANMailRevokeController::createInstance(account, nullptr);
        ASSERT_TRUE(controller);
        relay->attach(controller);
        kvm::MailDetailSources s;
        s.firstAccount = [account] { return std::optional<WANAccount>(account); };
        s.runInBackground = [](std::function<void()>) {};
        s.folderRid = [](qint32) -> qint64 { return -1; };
        s.includesUserEmail = [](const QString& email) { return email == QString::fromStdString(mailworld::kEmail); };
        s.revokeStatus = [this](const QString& id) { return controller->getMailRevokeStatus(id); };
        s.revokeFailCount = [this](const QString& id) { return controller->getMailRevokeFailCount(id); };
        kvm::setMailDetailSources(s);
        listening = QObject::connect(&biz::NotificationBus::shared(), &biz::NotificationBus::postedWithInfo,
                                     [this](const QString& name, const QVariantMap&) {
                                         hides += name == QLatin1String("kMailNotificationHideLoading");
                                     });
    }
    void TearDown() override {
        QObject::disconnect(listening);
        relay.reset();
        controller.reset();
        drainQt();
        kvm::setMailDetailSources({});
        bridge::Stop();
    }

    // Sends a mail from the account to itself through the service; answers
    // the sent copy's id.
    std::string sendToSelf(const std::string& subject) {
        return w.world.state([&](StateData& d) {
            d.mailbox.setInboxFolder(mailworld::kEmail, kInbox);
            const nlohmann::json me = {{"address", mailworld::kEmail}, {"alias", "Me"}};
            const nlohmann::json request = {
                {"mails", nlohmann::json::array({{{"clientId", "c-" + subject},
                                                  {"action", 1},
                                                  {"subject", subject},
                                                  {"from", me},
                                                  {"to", nlohmann::json::array({me})}}})}};
            const auto answer = d.mailbox.send(d.items, mailworld::kEmail, request);
            return answer ? (*answer)["mails"][0].value("itemId", std::string()) : std::string();
        });
    }
    size_t inboxCopies(const std::string& subject) {
        return w.world.state([&](StateData& d) {
            size_t n = 0;
            for (const auto& item : d.items.items(mailworld::kEmail, kInbox)) n += item.value("subject", "") == subject;
            return n;
        });
    }
    std::string inboxKey() {
        return w.world.state([](StateData& d) { return d.items.currentKey(mailworld::kEmail, kInbox); });
    }
    bool sentCopyKept(const std::string& id) {
        return w.world.state([&](StateData& d) { return d.mailbox.mail(mailworld::kEmail, id) != nullptr; });
    }

    std::shared_ptr<kvm::MailDetailViewModel> modelOf(const std::string& id, const std::string& sender) {
        auto who = std::make_shared<wan::MutableAttendee>();
        who->setName("Me");
        who->setEmail(sender);
        auto row = std::make_shared<wan::MutableMail>();
        row->setItemID(id);
        row->setSender(who);
        return kvm::MailDetailViewModel::viewModelWithMail(WANMail(row));
    }

    moduleworld::ModuleWorld w;
    std::unique_ptr<kvm::MailRecallRelay> relay;
    std::shared_ptr<WANMailRevokeController> controller;
    // The "Recalling..." notices taken off the main window.
    int hides = 0;
    QMetaObject::Connection listening;
};

TEST_F(MailRecallServiceTest, AMailSentToItselfIsRecalledInEveryCellAndLeavesTheInbox) {
    const std::string id = sendToSelf("Note to self");
    ASSERT_FALSE(id.empty());
    ASSERT_EQ(inboxCopies("Note to self"), 1u);
    RecallStep running;
    running.status = "2";
    w.world.state([&](StateData& d) {
        d.recalls.script(mailworld::kEmail, id, {running, running, RecallStep{}});
        return 0;
    });

    // Two cells show the mail (the two swapping columns), a third another
    // mail of the user's.
    RecallingPane pane(controller);
    ListeningCell first(*relay), second(*relay), other(*relay);
    NamedCell cell;
    first.controller.setDelegate(&pane, &cell);
    first.controller.setup(modelOf(id, mailworld::kEmail), 0, 1);
    second.controller.setup(modelOf(id, mailworld::kEmail), 0, 1);
    other.controller.setup(modelOf("other-mail", mailworld::kEmail), 0, 1);
    ASSERT_TRUE(first.view.shown);
    EXPECT_EQ(first.view.title, kvm::localized(QStringLiteral("mail.revoke.title")));

    const std::string keyBefore = inboxKey();
    first.controller.revokePressed();

    const QString done = kvm::localized(QStringLiteral("mail.revoke.success"));
    ASSERT_TRUE(runQtUntil([&] { return first.view.title == done && second.view.title == done; },
                           std::chrono::seconds(30)))
        << first.view.title.toStdString() << " / " << second.view.title.toStdString();
    drainQt();
    EXPECT_GT(hides, 0);
    EXPECT_EQ(other.view.title, kvm::localized(QStringLiteral("mail.revoke.title")));
    EXPECT_EQ(controller->getMailRevokeStatus(QString::fromStdString(id)), 3);

    // The inbox copy went, with a change of the inbox's log; the sent copy stays.
    EXPECT_EQ(inboxCopies("Note to self"), 0u);
    EXPECT_NE(inboxKey(), keyBefore);
    EXPECT_TRUE(sentCopyKept(id));
}

TEST_F(MailRecallServiceTest, ARefusedRecallEndsOnTheFailureText) {
    const std::string id = sendToSelf("Refused");
    ASSERT_FALSE(id.empty());
    w.world.state([&](StateData& d) {
        d.recalls.refuseNext(mailworld::kEmail, id);
        return 0;
    });
    ListeningCell cell(*relay);
    cell.controller.setup(modelOf(id, mailworld::kEmail), 0, 1);
    controller->revokeMail(QString::fromStdString(id));
    ASSERT_TRUE(runQtUntil([&] { return cell.view.title == kvm::localized(QStringLiteral("mail.revoke.failed")); }, std::chrono::seconds(30)))
        << cell.view.title.toStdString();
    // Nothing left the inbox.
    EXPECT_EQ(inboxCopies("Refused"), 1u);
    EXPECT_GT(hides, 0);
}

}  // namespace mail_recall_service_integration_test
