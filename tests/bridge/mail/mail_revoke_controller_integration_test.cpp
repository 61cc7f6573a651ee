// The recall controller's proxy against the local test service with "main"
// on the Qt event loop: a recall reaches the service once and its end
// reaches the screen object on the GUI thread, queued also when the
// controller knows it at once; `changeUI` moves later results to another
// object (or to no one); a screen object deleted before the core answers,
// or after the core answered and before the delivery ran, hears nothing;
// a core that throws answers empty values.
#include <gtest/gtest.h>

#include <QThread>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/mail/wan_mail_revoke_controller.h"
#include "bridge/start.h"
#include "presenters/reader/mail_revoke_controller.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/src/mail/module/module_world.h"

namespace bridge_mail_revoke_controller {

using quenrak::test::drainQt;
using quenrak::test::qtApp;
using quenrak::test::runQtUntil;
using quenrak::testservice::RecallStep;

constexpr const char* kCreatePath = "quenrak/openapi/task/createMailRevoke.txt";
constexpr const char* kListPath = "quenrak/openapi/task/getTaskByType.txt";

// What the screens heard, kept outside them so that it outlives a deleted
// one: "<screen> finished <id> <status> <failed>", "<screen> failed <id>",
// "<screen> cancelled <id>".
struct Heard {
    std::vector<std::string> lines;
    bool offGui = false;
};

class Screen final : public WANMailRevokeInterface {
public:
    Screen(std::string name, std::shared_ptr<Heard> heard) : name_(std::move(name)), heard_(std::move(heard)) {}
    void OnRevokeTaskFinished(const QString& mailId, qint64 status, qint32 failed) override {
        note("finished " + mailId.toStdString() + " " + std::to_string(status) + " " + std::to_string(failed));
    }
    void OnRevokeFailed(const QString& mailId) override { note("failed " + mailId.toStdString()); }
    void OnRevokeCanceld(const QString& mailId) override { note("cancelled " + mailId.toStdString()); }

private:
    void note(const std::string& line) {
        if (QThread::currentThread() != qtApp().thread()) heard_->offGui = true;
        heard_->lines.push_back(name_ + " " + line);
    }
    const std::string name_;
    const std::shared_ptr<Heard> heard_;
};

class BridgeMailRevoke : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        bridge::Start();
        account = WANAccount(w.world.account);
        ASSERT_FALSE(account.isNull());
    }
    void TearDown() override {
        controller.reset();
        drainQt();
        bridge::Stop();
    }

    void script(const std::string& mailId, std::vector<RecallStep> steps) {
        w.world.state([&](quenrak::testservice::StateData& d) {
            d.recalls.script(mailworld::kEmail, mailId, std::move(steps));
            return 0;
        });
    }
    size_t creates() const { return w.world.world.service.requestsTo("webmail", kCreatePath).size(); }
    size_t reads() const { return w.world.world.service.requestsTo("webmail", kListPath).size(); }
    // Waits for the mail's recall to end in the controller (its status
    // read and its poll over, which is when the screen is told), then runs
    // what that queued.
    void waitForEnd(const QString& mailId, qint64 status) {
        auto& core = dynamic_cast<wan::MailRevokeController&>(*controller->toCore());
        ASSERT_TRUE(runQtUntil(
            [&] { return controller->getMailRevokeStatus(mailId) == status && core.pollCount() == 0; }))
            << mailId.toStdString();
        drainQt();
    }

    moduleworld::ModuleWorld w;
    WANAccount account;
    std::shared_ptr<Heard> heard = std::make_shared<Heard>();
    std::shared_ptr<WANMailRevokeController> controller;
};

TEST_F(BridgeMailRevoke, ARecallReachesTheServiceOnceAndItsEndReachesTheScreenOnTheGuiThread) {
    RecallStep partly;
    partly.status = "3";
    partly.totalRcptCnt = "3";
    partly.succRevokeRcptCnt = "1";
    RecallStep running = partly;
    running.status = "2";
    script("mail-1", {running, partly});
    Screen screen("a", heard);
    controller = WANMailRevokeController::createInstance(account, &screen);
    ASSERT_TRUE(controller);

    controller->revokeMail(QStringLiteral("mail-1"));
    ASSERT_TRUE(runQtUntil([&] { return !heard->lines.empty(); }));
    drainQt();
    EXPECT_EQ(heard->lines, std::vector<std::string>{"a finished mail-1 4 2"});
    EXPECT_FALSE(heard->offGui);
    EXPECT_EQ(creates(), 1u);
    EXPECT_EQ(controller->getMailRevokeStatus(QStringLiteral("mail-1")), 4);
    EXPECT_EQ(controller->getMailRevokeFailCount(QStringLiteral("mail-1")), 2);

    // A finished recall is answered from what the controller holds, with no
    // request, and still not inside the call.
    controller->revokeMail(QStringLiteral("mail-1"));
    EXPECT_EQ(heard->lines.size(), 1u) << "answered inside revokeMail";
    drainQt();
    EXPECT_EQ(heard->lines, (std::vector<std::string>{"a finished mail-1 4 2", "a finished mail-1 4 2"}));
    EXPECT_EQ(creates(), 1u);
    EXPECT_FALSE(heard->offGui);

    // The task list read on its own sends one request and tells no screen.
    const size_t before = reads();
    controller->getTaskByType();
    ASSERT_TRUE(runQtUntil([&] { return reads() == before + 1; }));
    drainQt();
    EXPECT_EQ(heard->lines.size(), 2u);
}

TEST_F(BridgeMailRevoke, ChangeUIMovesLaterResultsToTheNewScreenOrToNoOne) {
    Screen first("first", heard);
    Screen second("second", heard);
    controller = WANMailRevokeController::createInstance(account, &first);
    ASSERT_TRUE(controller);

    controller->changeUI(&second);
    controller->revokeMail(QStringLiteral("mail-1"));
    waitForEnd(QStringLiteral("mail-1"), 3);
    EXPECT_EQ(heard->lines, std::vector<std::string>{"second finished mail-1 3 0"});

    controller->changeUI(nullptr);
    controller->revokeMail(QStringLiteral("mail-2"));
    waitForEnd(QStringLiteral("mail-2"), 3);
    EXPECT_EQ(heard->lines.size(), 1u);

    controller->changeUI(&first);
    controller->revokeMail(QStringLiteral("mail-2"));
    drainQt();
    EXPECT_EQ(heard->lines, (std::vector<std::string>{"second finished mail-1 3 0", "first finished mail-2 3 0"}));
    EXPECT_FALSE(heard->offGui);
    EXPECT_EQ(creates(), 2u);
}

TEST_F(BridgeMailRevoke, ADeletedScreenHearsNothing) {
    auto* screen = new Screen("gone", heard);
    controller = WANMailRevokeController::createInstance(account, screen);
    ASSERT_TRUE(controller);

    // Deleted while the service still works on the recall.
    controller->revokeMail(QStringLiteral("mail-1"));
    delete screen;
    waitForEnd(QStringLiteral("mail-1"), 3);
    EXPECT_TRUE(heard->lines.empty());

    // Deleted after the controller answered and before the answer ran.
    screen = new Screen("late", heard);
    controller->changeUI(screen);
    controller->revokeMail(QStringLiteral("mail-1"));
    delete screen;
    drainQt();
    EXPECT_TRUE(heard->lines.empty());
}

TEST_F(BridgeMailRevoke, AControllerWithoutAScreenRecallsAndANullAccountGivesNone) {
    EXPECT_FALSE(WANMailRevokeController::createInstance(WANAccount(), nullptr));
    controller = WANMailRevokeController::createInstance(account, nullptr);
    ASSERT_TRUE(controller);
    EXPECT_EQ(WANMailRevokeController::fromCore(controller->toCore()), controller);
    controller->revokeMail(QStringLiteral("mail-1"));
    waitForEnd(QStringLiteral("mail-1"), 3);
    EXPECT_EQ(creates(), 1u);
}

// A core controller whose every operation throws.
class ThrowingCore final : public zorvel_gen::MailRevokeController {
public:
    void revokeMail(const std::string&) override { throw std::runtime_error("revokeMail"); }
    void getTaskByType() override { throw std::runtime_error("getTaskByType"); }
    int32_t getMailRevokeStatus(const std::string&) override { throw std::runtime_error("status"); }
    int32_t getMailRevokeFailCount(const std::string&) override { throw std::runtime_error("count"); }
    void changeUI(const std::shared_ptr<zorvel_gen::MailRevokeInterface>&) override {
        throw std::runtime_error("changeUI");
    }
};

TEST(BridgeMailRevokeGuard, AThrowingCoreAnswersEmptyValuesAndNothingEscapes) {
    qtApp();
    WANMailRevokeController proxy(std::make_shared<ThrowingCore>());
    Screen screen("s", std::make_shared<Heard>());
    EXPECT_NO_THROW(proxy.revokeMail(QStringLiteral("mail-1")));
    EXPECT_NO_THROW(proxy.getTaskByType());
    EXPECT_NO_THROW(proxy.changeUI(&screen));
    EXPECT_EQ(proxy.getMailRevokeStatus(QStringLiteral("mail-1")), 0);
    EXPECT_EQ(proxy.getMailRevokeFailCount(QStringLiteral("mail-1")), 0);
}

}  // namespace bridge_mail_revoke_controller
