// The mail bridge's value proxies and the mail item's answers: a recall's
// result called on the poller's thread reaches its receiver on the GUI
// thread, copied field by field, and a deleted receiver gets nothing; a
// one-shot error answer is delivered once; statuses and counts copy their
// fields and a null status is absent.
#include <gtest/gtest.h>

#include <QThread>
#include <thread>

#include "bridge/mail/wan_mail_item.h"
#include "bridge/mail/wan_mail_values.h"
#include "tests/bridge/qt_test_app.h"

namespace bridge_mail_values {

using quenrak::test::qtApp;
using quenrak::test::runQtUntil;

class FakeRevokeInfo final : public zorvel_gen::MailRevokeInfo {
public:
    int32_t status() override { return 3; }
    int32_t successReovkeRecipientCount() override { return 1; }
    int32_t totalRecipientCount() override { return 2; }
    std::vector<std::shared_ptr<zorvel_gen::RevokeFailedRecipient>> failedRevokeRecipients() override {
        return {std::make_shared<Failed>(), nullptr};
    }
    std::vector<std::shared_ptr<zorvel_gen::AddressEntry>> successRevokeRecipients() override { return {}; }

private:
    class Failed final : public zorvel_gen::RevokeFailedRecipient {
    public:
        int32_t reason() override { return 7; }
        std::string email() override { return "late@quenrak.test"; }
        std::string name() override { return "Late"; }
    };
};

class FakeRunner final : public zorvel_gen::RevokeExecutor {
public:
    void Run(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override { run = callback; }
    void OnFinish(const std::shared_ptr<zorvel_gen::MailRevokeInfoCallback>& callback) override { finish = callback; }
    std::shared_ptr<zorvel_gen::MailRevokeInfo> result() override { return nullptr; }
    std::shared_ptr<zorvel_gen::BaseErrorCallback> run;
    std::shared_ptr<zorvel_gen::MailRevokeInfoCallback> finish;
};

TEST(MailBridgeValues, ARecallResultFromThePollersThreadReachesTheReceiverOnTheGuiThreadOnly) {
    qtApp();
    auto core = std::make_shared<FakeRunner>();
    WANRevokeExecutor runner(core);
    QObject receiver;
    int heard = 0;
    bool onGui = false;
    WANMailRevokeInfo got;
    runner.OnFinish(&receiver, [&](const WANMailRevokeInfo& info) {
        ++heard;
        onGui = QThread::currentThread() == qtApp().thread();
        got = info;
    });
    ASSERT_TRUE(core->finish);
    std::thread poller([&] { core->finish->call(std::make_shared<FakeRevokeInfo>()); });
    poller.join();
    EXPECT_EQ(heard, 0) << "nothing runs inside the poller's call";
    ASSERT_TRUE(runQtUntil([&] { return heard == 1; }));
    EXPECT_TRUE(onGui);
    EXPECT_EQ(got.status, 3);
    EXPECT_EQ(got.totalRecipientCount, 2);
    ASSERT_EQ(got.failedRevokeRecipients.size(), 1);
    EXPECT_EQ(got.failedRevokeRecipients[0].email, "late@quenrak.test");
    EXPECT_EQ(got.failedRevokeRecipients[0].reason, 7);
    EXPECT_FALSE(runner.result().has_value());

    // A receiver deleted before the result arrives gets nothing.
    auto gone = std::make_unique<QObject>();
    int late = 0;
    runner.OnFinish(gone.get(), [&](const WANMailRevokeInfo&) { ++late; });
    std::thread second([&] { core->finish->call(std::make_shared<FakeRevokeInfo>()); });
    second.join();
    gone.reset();
    quenrak::test::drainQt();
    EXPECT_EQ(late, 0);

    // The start of a recall is answered once.
    int starts = 0;
    runner.Run(&receiver, [&](qint64 code, const QString&, const QString&) {
        ++starts;
        EXPECT_EQ(code, 0);
    });
    core->run->call(0, "", "");
    core->run->call(1, "again", "");
    quenrak::test::drainQt();
    EXPECT_EQ(starts, 1);
}

class FakeStatus final : public zorvel_gen::MailSendStatus {
public:
    zorvel_gen::SendingStep step() override { return static_cast<zorvel_gen::SendingStep>(2); }
    int32_t errCode() override { return 213; }
    std::string errMsg() override { return "cancelled"; }
};

TEST(MailBridgeValues, StatusesCopyTheirFieldsAndNullValuesReadEmpty) {
    const auto status = WANMailSendStatus::fromCore(std::make_shared<FakeStatus>());
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->step, 2);
    EXPECT_EQ(status->errCode, 213);
    EXPECT_EQ(status->errMsg, "cancelled");
    EXPECT_FALSE(WANMailSendStatus::fromCore(nullptr).has_value());
    EXPECT_EQ(WANMailRecipientReadStatus::fromCore(nullptr).totalCount, 0);
    EXPECT_EQ(WANTags().count(), 0);
    EXPECT_TRUE(WANTags().item(0).isNull());
    EXPECT_EQ(WANScanResult().safety("a1"), 0);
    EXPECT_TRUE(WANMailItem().subject().isEmpty());
    EXPECT_FALSE(WANMailItem().subject().isNull());
    EXPECT_TRUE(WANMailItem().revokeExecutor().isNull());
}

}  // namespace bridge_mail_values
