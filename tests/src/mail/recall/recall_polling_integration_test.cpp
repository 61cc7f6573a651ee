// A recall from start to end against the local test service, on the main
// loop's manual clock: the executor starts the recall, the user's poller
// reads the task list every 2 seconds until the mail's state is final, tells
// every executor waiting for it and stops; a failed read is read again, and
// a recall that never ends is given up after the wait limit.
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/util/clock.h"
#include "src/mail/recall/mail_revoke_info.h"
#include "src/mail/recall/mail_revoke_task_cache.h"
#include "src/mail/recall/revoke_executor_impl.h"
#include "src/mail/recall/revoke_status_refresher.h"
#include "src/mail/zorvel_gen/mail_service.h"
#include "src/skeleton/user/user_cache.h"
#include "tests/service/fault_script.h"
#include "tests/support/capture_logger.h"
#include "tests/src/mail/mail_world.h"
#include "tests/src/skeleton/account/account_world.h"

namespace {

using mailworld::json;
using mailworld::kEmail;
using quenrak::test::runMainUntil;
using quenrak::testservice::RecallStep;

constexpr const char* kListPath = "quenrak/openapi/task/getTaskByType.txt";
constexpr const char* kCreatePath = "quenrak/openapi/task/createMailRevoke.txt";

// What a finish callback heard.
class Finished final : public zorvel_gen::MailRevokeInfoCallback {
public:
    Finished(std::vector<std::string>* order, std::string name) : order_(order), name_(std::move(name)) {}
    void call(const std::shared_ptr<zorvel_gen::MailRevokeInfo>& info) override {
        infos.push_back(info);
        if (order_) order_->push_back(name_);
    }
    std::vector<std::shared_ptr<zorvel_gen::MailRevokeInfo>> infos;

private:
    std::vector<std::string>* order_;
    std::string name_;
};

// A listener for a mail nobody recalls.
class Waiter final : public wan::RevokeStatusListener {
public:
    std::string GetMailId() override { return "ghost"; }
    void OnRevokeStatusChanged(const std::shared_ptr<wan::MailRevokeInfo>& info) override { infos.push_back(info); }
    std::vector<std::shared_ptr<wan::MailRevokeInfo>> infos;
};

std::shared_ptr<wan::Attendee> person(const std::string& email) {
    auto row = std::make_shared<wan::MutableAttendee>();
    row->setEmail(email);
    row->setName(email.substr(0, 1));
    return row;
}

class RecallPolling : public ::testing::Test {
protected:
    RecallPolling() {
        // The core's clock follows the main loop's, so that the wait limit
        // and the signed timestamps move with the timers; the service takes
        // timestamps from the whole run.
        const int64_t startMs = wan::NowMillis();
        const auto startAt = zorvel::platform::MainLoop::instance()->now();
        wan::SetNowMillisSource([startMs, startAt] {
            const auto moved = zorvel::platform::MainLoop::instance()->now() - startAt;
            return startMs + std::chrono::duration_cast<std::chrono::milliseconds>(moved).count();
        });
        w.world.service.setTimestampWindow(std::chrono::hours(3));
        user = w.world.root()->userCache()->GetUser(kEmail, false);
        refresher = wan::RevokeStatusRefresher::GetInstance(user);
        cache = wan::MailRevokeTaskCache::GetInstance(user);
        mail = std::make_shared<wan::MutableMail>();
        mail->setItemID("r1");
        mail->setToRecipients({person("a@x"), person("b@x")});
        mail->setCcRecipients({person("c@x")});
    }
    ~RecallPolling() override {
        wan::SetNowMillisSource(nullptr);
        wan::RevokeStatusRefresher::SetWaitLimit(std::chrono::minutes(10));
    }

    void script(std::vector<RecallStep> steps) {
        w.state([&](quenrak::testservice::StateData& d) {
            d.recalls.script(kEmail, "r1", std::move(steps));
            return 0;
        });
    }
    static RecallStep step(const std::string& status) {
        RecallStep s;
        s.status = status;
        s.totalRcptCnt = "3";
        s.succRevokeRcptCnt = status == "3" ? "1" : "0";
        return s;
    }

    std::vector<quenrak::testservice::RecordedRequest> reads() {
        return w.world.service.requestsTo("webmail", kListPath);
    }
    // The signing time of a read, in seconds of the core's clock.
    static int64_t signedAt(const quenrak::testservice::RecordedRequest& request) {
        for (const auto& list : {request.form, request.query}) {
            for (const auto& [name, value] : list) {
                if (name == "timestamp") return std::atoll(value.c_str());
            }
        }
        return -1;
    }

    // Moves the main loop's clock, firing the timers due on the way.
    static void advance(zorvel::platform::Clock::duration by) { zorvel::platform::MainLoop::instance()->runFor(by); }

    // Hears `Run` and notes the state the create answer stored, before
    // the first read can replace it.
    class Started final : public zorvel_gen::BaseErrorCallback {
    public:
        Started(RecallPolling* test, std::shared_ptr<mailworld::Answers> answers)
            : test_(test), answers_(std::move(answers)) {}
        void call(int64_t code, const std::string& message, const std::string& domain) override {
            test_->lastSeen_ = test_->cache->GetRevokeInfo("r1");
            answers_->call(code, message, domain);
        }

    private:
        RecallPolling* test_;
        std::shared_ptr<mailworld::Answers> answers_;
    };

    // Starts the recall and waits for its callback.
    std::shared_ptr<wan::RevokeExecutorImpl> run(const std::shared_ptr<mailworld::Answers>& answers,
                                                 const std::shared_ptr<Finished>& finished) {
        auto executor = std::make_shared<wan::RevokeExecutorImpl>(mail, user);
        executor->OnFinish(finished);
        executor->Run(std::make_shared<Started>(this, answers));
        EXPECT_TRUE(runMainUntil([&] { return answers->count() == 1; }));
        return executor;
    }

    // Waits for read `n` to be answered and checked (each answer stores a
    // new state object for the mail, or tells its listeners).
    void awaitRead(size_t n) {
        ASSERT_TRUE(runMainUntil([&] {
            return reads().size() >= n && (cache->GetRevokeInfo("r1") != lastSeen_ || !refresher->polling());
        })) << "read " << n;
        lastSeen_ = cache->GetRevokeInfo("r1");
        quenrak::test::drainMain();
    }

    mailworld::MailWorld w;
    quenrak::test::ManualMainClock clock;
    std::shared_ptr<wan::User> user;
    std::shared_ptr<wan::RevokeStatusRefresher> refresher;
    std::shared_ptr<wan::MailRevokeTaskCache> cache;
    std::shared_ptr<wan::MutableMail> mail;
    // The mail's state object as of the last read waited for.
    std::shared_ptr<wan::MailRevokeInfo> lastSeen_;
};

TEST_F(RecallPolling, ReadsEveryTwoSecondsUntilTheStateIsFinalThenStops) {
    quenrak::test::ScopedCaptureLogger log;
    auto last = step("3");
    last.failedRcpList = json::array({{{"displayEmail", "b@x"}, {"displayName", "B"}},
                                      {{"displayEmail", "c@x"}, {"displayName", "C"}}});
    last.failedRcpStatus = json::array({2});  // none for c@x
    script({step("2"), step("2"), step("2"), last});

    auto answers = std::make_shared<mailworld::Answers>();
    auto finished = std::make_shared<Finished>(nullptr, "");
    auto executor = run(answers, finished);
    EXPECT_EQ(answers->codes(), std::vector<int64_t>{0});
    EXPECT_EQ(w.world.service.requestsTo("webmail", kCreatePath).size(), 1u);

    awaitRead(1);
    for (size_t n = 2; n <= 3; ++n) {
        advance(std::chrono::milliseconds(1999));
        quenrak::test::drainMain();
        EXPECT_EQ(reads().size(), n - 1) << "not before 2 s";
        advance(std::chrono::milliseconds(1));
        awaitRead(n);
    }
    const auto all = reads();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(signedAt(all[1]) - signedAt(all[0]), 2);
    EXPECT_EQ(signedAt(all[2]) - signedAt(all[1]), 2);

    ASSERT_EQ(finished->infos.size(), 1u);
    auto info = finished->infos[0];
    EXPECT_EQ(info->status(), 3);
    EXPECT_EQ(info->successReovkeRecipientCount(), 1);
    EXPECT_EQ(info->totalRecipientCount(), 3);
    std::vector<std::pair<std::string, int32_t>> failed;
    for (const auto& r : info->failedRevokeRecipients()) failed.emplace_back(r->email(), r->reason());
    EXPECT_EQ(failed, (std::vector<std::pair<std::string, int32_t>>{{"b@x", 2}, {"c@x", 6}}));
    ASSERT_EQ(info->successRevokeRecipients().size(), 1u);
    EXPECT_EQ(info->successRevokeRecipients()[0]->email(), "a@x");

    EXPECT_FALSE(refresher->polling());
    EXPECT_EQ(refresher->listenerCount(), 0u);
    quenrak::test::CaptureLogger::flush();
    EXPECT_TRUE(log->contains("polling stop"));
    // Nothing more is read, and `result` answers the final state at once.
    advance(std::chrono::seconds(10));
    quenrak::test::drainMain();
    EXPECT_EQ(reads().size(), 3u);
    EXPECT_EQ(executor->result()->status(), 3);
    EXPECT_FALSE(refresher->polling());
}

TEST_F(RecallPolling, AFailedReadIsReadAgain) {
    script({step("2"), step("2"), step("3")});
    auto answers = std::make_shared<mailworld::Answers>();
    auto finished = std::make_shared<Finished>(nullptr, "");
    // The first read fails; the list moves on only with reads it answers.
    w.world.service.script("webmail", kListPath, quenrak::testservice::faults::status(503));
    auto executor = run(answers, finished);
    ASSERT_TRUE(runMainUntil([&] { return reads().size() == 1; }));
    for (int i = 0; i < 40 && finished->infos.empty(); ++i) {
        runMainUntil([] { return false; }, std::chrono::milliseconds(25));
        advance(std::chrono::seconds(2));
    }
    ASSERT_EQ(finished->infos.size(), 1u);
    EXPECT_EQ(finished->infos[0]->status(), 3);
    EXPECT_EQ(reads().size(), 3u) << "the failed read, then two answered ones";
    EXPECT_FALSE(refresher->polling());
}

// A recall the service takes long to finish keeps polling going: nobody
// hears a state that is not final, however long it takes.
TEST_F(RecallPolling, ARecallFinishedAfterElevenMinutesIsPolledUntilThenAndToldOnlyItsFinalState) {
    // The create answer and reads 1 to 329 find the recall running; read 330,
    // 11 minutes after the first, finds it final.
    std::vector<RecallStep> steps(330, step("2"));
    steps.push_back(step("3"));
    script(steps);
    auto answers = std::make_shared<mailworld::Answers>();
    auto finished = std::make_shared<Finished>(nullptr, "");
    auto executor = run(answers, finished);
    auto ghost = std::make_shared<Waiter>();
    refresher->AddListener(ghost);
    const auto started = zorvel::platform::MainLoop::instance()->now();

    awaitRead(1);
    size_t n = 1;
    while (finished->infos.empty() && n < 400) {
        advance(std::chrono::seconds(2));
        awaitRead(++n);
        EXPECT_TRUE(refresher->polling()) << "read " << n;
    }
    EXPECT_EQ(n, 330u);
    EXPECT_GE(zorvel::platform::MainLoop::instance()->now() - started, std::chrono::minutes(10));
    ASSERT_EQ(finished->infos.size(), 1u);
    EXPECT_EQ(finished->infos[0]->status(), 3);
    // The listener of a mail the list never names keeps waiting, and
    // polling goes on for it.
    EXPECT_TRUE(ghost->infos.empty());
    EXPECT_TRUE(refresher->polling());
    EXPECT_EQ(refresher->listenerCount(), 1u);
    advance(std::chrono::seconds(2));
    awaitRead(n + 1);
    EXPECT_TRUE(ghost->infos.empty());
}

// The wall clock set forward (by the user, or by time synchronisation)
// does not end the wait.
TEST_F(RecallPolling, AWallClockSetForwardDoesNotEndTheWait) {
    // The create answer takes the first state; reads 1 to 4 find the recall
    // running, read 5 final.
    script({step("2"), step("2"), step("2"), step("2"), step("2"), step("3")});
    auto answers = std::make_shared<mailworld::Answers>();
    auto finished = std::make_shared<Finished>(nullptr, "");
    auto executor = run(answers, finished);
    awaitRead(1);
    const int64_t setForward = wan::NowMillis() + std::chrono::milliseconds(std::chrono::minutes(11)).count();
    const auto at = zorvel::platform::MainLoop::instance()->now();
    wan::SetNowMillisSource([setForward, at] {
        const auto moved = zorvel::platform::MainLoop::instance()->now() - at;
        return setForward + std::chrono::duration_cast<std::chrono::milliseconds>(moved).count();
    });
    for (size_t n = 2; n <= 4; ++n) {
        advance(std::chrono::seconds(2));
        awaitRead(n);
        EXPECT_TRUE(refresher->polling()) << "read " << n;
        EXPECT_TRUE(finished->infos.empty()) << "read " << n;
    }
    advance(std::chrono::seconds(2));
    awaitRead(5);
    ASSERT_EQ(finished->infos.size(), 1u);
    EXPECT_EQ(finished->infos[0]->status(), 3);
    EXPECT_FALSE(refresher->polling());
}

TEST_F(RecallPolling, EveryExecutorOfTheMailIsToldLastRegisteredFirst) {
    script({step("2"), step("2"), step("3")});
    std::vector<std::string> order;
    auto firstFinished = std::make_shared<Finished>(&order, "first");
    auto first = run(std::make_shared<mailworld::Answers>(), firstFinished);
    awaitRead(1);
    auto second = std::make_shared<wan::RevokeExecutorImpl>(mail, user);
    auto secondFinished = std::make_shared<Finished>(&order, "second");
    second->OnFinish(secondFinished);
    // A running state joins the wait, once however often it is asked.
    EXPECT_EQ(second->result()->status(), 2);
    EXPECT_EQ(second->result()->status(), 2);
    EXPECT_EQ(refresher->listenerCount(), 2u);
    advance(std::chrono::seconds(2));
    awaitRead(2);
    EXPECT_EQ(order, (std::vector<std::string>{"second", "first"}));
    EXPECT_FALSE(refresher->polling());
}

TEST_F(RecallPolling, ARefusedRecallIsReportedAndNotPolled) {
    // Unknown before any answer: nothing to report, nobody waits.
    auto executor = std::make_shared<wan::RevokeExecutorImpl>(mail, user);
    EXPECT_EQ(executor->result(), nullptr);
    EXPECT_EQ(refresher->listenerCount(), 0u);

    w.world.service.script("webmail", kCreatePath, quenrak::testservice::faults::resultCode(200));
    auto answers = std::make_shared<mailworld::Answers>();
    executor->Run(answers);
    ASSERT_TRUE(runMainUntil([&] { return answers->count() == 1; }));
    EXPECT_EQ(answers->codes(), std::vector<int64_t>{300});
    advance(std::chrono::seconds(5));
    quenrak::test::drainMain();
    EXPECT_FALSE(refresher->polling());
    EXPECT_TRUE(reads().empty());
    EXPECT_EQ(cache->GetRevokeInfo("r1"), nullptr);
}

TEST_F(RecallPolling, TheMailServiceReadsTheListOnDemand) {
    script({step("2"), step("5")});
    w.state([](quenrak::testservice::StateData& d) { return d.recalls.create(kEmail, "r1"); });
    const auto saved = wan::MailKitSeams::Get();
    wan::InstallMailRecall();
    auto service = zorvel_gen::MailService::GetInstance(user);
    ASSERT_NE(service, nullptr);
    auto answers = std::make_shared<mailworld::Answers>();
    service->RefreshAllRevokeStatus(answers);
    ASSERT_TRUE(runMainUntil([&] { return answers->count() == 1; }));
    wan::MailKitSeams::Set(saved);
    EXPECT_EQ(answers->codes(), std::vector<int64_t>{0});
    ASSERT_NE(cache->GetRevokeInfo("r1"), nullptr);
    EXPECT_EQ(cache->GetRevokeInfo("r1")->status(), 5);
    EXPECT_FALSE(refresher->polling()) << "an on-demand read starts no polling";
}

}  // namespace
