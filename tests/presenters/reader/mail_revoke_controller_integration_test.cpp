// The recall controller against the local test service on the main loop's
// manual clock: an accepted recall is polled once a second until its task
// ends and the timer is gone; create replies that are no readable
// acceptance answer a failure; a destroyed controller and a poll past the
// wait limit leave no timer running.
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "presenters/reader/mail_revoke_controller.h"
#include "src/mail/recall/revoke_status_refresher.h"
#include "tests/presenters/reader/reader_world.h"
#include "tests/service/fault_script.h"

namespace readerworld {
namespace {

using mailworld::kEmail;
using quenrak::testservice::RecallStep;
using std::chrono::milliseconds;

// Each test scripts the steps a mail's task goes through, sends the recall and then moves the
// manual clock. A one-second tick sends a list read, the reply updates the mail's row, and a later
// tick that finds an ended row tells the screen and drops the poll. Replies are handled while the
// manual clock stands still, so the tests wait on the controller's counts of polls and open reads
// before they advance again.
constexpr const char* kListPath = "quenrak/openapi/task/getTaskByType.txt";
constexpr const char* kCreatePath = "quenrak/openapi/task/createMailRevoke.txt";

// The total is fixed at 3, so the recalled count alone sets the failures: step("3", "1") leaves 3
// - 1 = 2 recipients not recalled.
RecallStep step(const std::string& status, const std::string& recalled = "3") {
    RecallStep s;
    s.status = status;
    s.totalRcptCnt = "3";
    s.succRevokeRcptCnt = recalled;
    return s;
}

class RecallTest : public ::testing::Test {
protected:
    // The wait limit is static and outlives the fixture. Without this reset, the five seconds that
    // one test sets would also cut short the polls of tests run after it in the same process.
    ~RecallTest() override { wan::RevokeStatusRefresher::SetWaitLimit(std::chrono::minutes(10)); }

    // The steps belong to one mail id. Scripting the same id again gives its next recall a new
    // sequence, which the retry test relies on.
    void script(const std::string& mailId, std::vector<RecallStep> steps) {
        world.w.world.state([&](quenrak::testservice::StateData& d) {
            d.recalls.script(kEmail, mailId, std::move(steps));
            return 0;
        });
    }
    // Counts the list reads the service has seen since the world was made, for all mails and
    // controllers together, so a test that recalls twice must compare with a count taken in
    // between.
    size_t reads() { return world.w.world.world.service.requestsTo("webmail", kListPath).size(); }
    size_t creates() { return world.w.world.world.service.requestsTo("webmail", kCreatePath).size(); }
    void answerCreate(quenrak::testservice::Reply reply) {
        world.w.world.world.service.script("webmail", kCreatePath,
                                           quenrak::testservice::faults::answer(std::move(reply)));
    }
    // Recalls the mail and waits for the create reply to be handled: a
    // poll starts or the screen hears a failure.
    void recall(const std::string& mailId) {
        // Both counts are taken before the call because the controller can answer the screen from
        // inside revokeMail, as it does for a finished recall.
        const size_t polls = imp().pollCount();
        const size_t heard = screen->log.all().size();
        controller->revokeMail(mailId);
        // A recall that neither starts a poll nor reaches the screen would time out here, so
        // repeated recalls call revokeMail directly. The ASSERT leaves only this helper; the test
        // body still runs on.
        ASSERT_TRUE(runMainUntil([&] { return imp().pollCount() > polls || screen->log.all().size() > heard; }))
            << mailId;
        drainMain();
    }
    // Reaches the poll and read counters the waits are built on. It dereferences the controller,
    // so it must not be called once a test has reset it.
    wan::MailRevokeController& imp() { return static_cast<wan::MailRevokeController&>(*controller); }
    // Advances one second at a time until `done`, at most `seconds` times.
    // After each tick it waits for the list read the tick sent to be
    // answered and handled, not only seen by the service, so that the next
    // tick finds no read in flight.
    void tickUntil(const std::function<bool()>& done, int seconds) {
        // Running out of seconds is no failure in itself, so the caller has to check afterwards
        // that what it waited for did happen.
        for (int i = 0; i < seconds && !done(); ++i) {
            const size_t before = reads();
            const size_t polls = imp().pollCount();
            ReaderWorld::advance(milliseconds(1000));
            EXPECT_TRUE(runMainUntil([&] {
                // The second alternative covers a tick that ends a poll without sending a read:
                // the read count stays put, but the poll count drops.
                return imp().listReadsInFlight() == 0 && (reads() > before || imp().pollCount() < polls);
            })) << "tick " << i;
            drainMain();
        }
    }

    // The order of these members matters. The controller is built from the world's account and the
    // screen, and it is destroyed first, while the world's counting timer is still installed to
    // see its timer go.
    ReaderWorld world;
    std::shared_ptr<RecallScreen> screen = std::make_shared<RecallScreen>();
    std::shared_ptr<zorvel_gen::MailRevokeController> controller =
        zorvel_gen::MailRevokeController::createInstance(world.w.world.account, screen);
};

TEST_F(RecallTest, AcceptedRecallIsPolledEverySecondUntilItsTaskEndsThenNoTimerIsLeft) {
    // The create answer shows the first step; each list read moves one on.
    script("r1", {step("2"), step("2"), step("2"), step("3")});
    recall("r1");
    EXPECT_EQ(world.timer->live(), 1u);
    EXPECT_EQ(controller->getMailRevokeStatus("r1"), 0) << "the create answer is not a task row";

    // Three list reads, one per second, each answered before the next.
    for (size_t n = 1; n <= 3; ++n) {
        // Stopping one millisecond short shows that the tick comes neither early nor at the moment
        // of the recall; the next millisecond completes the second.
        ReaderWorld::advance(milliseconds(999));
        EXPECT_EQ(reads(), n - 1) << "not before a second has passed";
        ReaderWorld::advance(milliseconds(1));
        // Answered, too: a tick sends no read while one is in flight.
        ASSERT_TRUE(runMainUntil([&] { return reads() == n && imp().listReadsInFlight() == 0; })) << "read " << n;
        // The create answer used up the first of the four steps, so reads 1 and 2 bring running
        // rows and read 3 brings the finished one.
        const int32_t shown = n < 3 ? 2 : 3;
        EXPECT_TRUE(runMainUntil([&] { return controller->getMailRevokeStatus("r1") == shown; })) << "read " << n;
        drainMain();
    }
    EXPECT_TRUE(screen->log.all().empty());
    // The row already shows 3 after the third read, yet the screen hears of it only on the fourth
    // tick, which finds the ended row and stops the timer without another read.
    ReaderWorld::advance(milliseconds(1000));
    EXPECT_EQ(screen->log.all(), std::vector<std::string>{"finished r1 3 0"});
    EXPECT_FALSE(screen->log.offMain());
    EXPECT_EQ(world.timer->live(), 0u);
    EXPECT_EQ(imp().pollCount(), 0u);

    ReaderWorld::advance(milliseconds(5000));
    EXPECT_EQ(reads(), 3u) << "an ended poll reads no more";

    // A finished recall answers again at once, without a request.
    controller->revokeMail("r1");
    EXPECT_EQ(screen->log.all().back(), "finished r1 3 0");
    EXPECT_EQ(creates(), 1u);
}

TEST_F(RecallTest, EachEndOfATaskReachesTheScreenAsItsOwnCallback) {
    struct Case {
        std::string mailId;
        RecallStep last;
        std::string heard;
        int32_t status;
        int32_t failed;
    };
    // The failed count is the total less the recalled: 3 - 1 = 2 for the partly recalled mail, 3 -
    // 0 = 3 for the cancelled one. A finished task with failures shows status 4, and a cancelled
    // one goes back to 0.
    const std::vector<Case> cases = {
        {"partly", step("3", "1"), "finished partly 4 2", 4, 2},
        {"cancelled", step("4", "0"), "cancelled cancelled", 0, 3},
        {"failed", step("5", "1"), "failed failed", 5, 2},
    };
    for (const auto& c : cases) {
        script(c.mailId, {step("2"), c.last});
        recall(c.mailId);
    }
    tickUntil([&] { return screen->log.all().size() == cases.size(); }, 10);
    const auto heard = screen->log.all();
    for (const auto& c : cases) {
        // The three polls run side by side, so the entries are looked up without relying on the
        // order in which they arrived.
        EXPECT_NE(std::find(heard.begin(), heard.end(), c.heard), heard.end()) << c.heard;
        EXPECT_EQ(controller->getMailRevokeStatus(c.mailId), c.status) << c.mailId;
        EXPECT_EQ(controller->getMailRevokeFailCount(c.mailId), c.failed) << c.mailId;
    }
    EXPECT_EQ(world.timer->live(), 0u);
}

TEST_F(RecallTest, CreateRepliesThatAreNoReadableAcceptanceAnswerAFailureAndStartNoPoll) {
    using quenrak::testservice::Reply;
    struct Case {
        const char* name;
        Reply reply;
    };
    // The cases fail at different stages: no object at all, an object that breaks off, a
    // well-formed refusal, and an HTTP error.
    const std::vector<Case> cases = {
        {"html page", Reply::text(200, "<html><body>Service busy</body></html>", "text/html; charset=utf-8")},
        {"broken object", Reply::text(200, "<p>{\"resultCode\": \"succ", "application/json")},
        {"refused", Reply::json({{"resultCode", "failure"}, {"message", "not allowed"}})},
        {"server error", Reply::text(500, "oops")},
    };
    for (const auto& c : cases) {
        screen->log.clear();
        answerCreate(c.reply);
        recall(std::string("m-") + c.name);
        EXPECT_EQ(screen->log.all(), std::vector<std::string>{std::string("failed m-") + c.name}) << c.name;
    }
    EXPECT_EQ(world.timer->live(), 0u);
    // Three seconds would be room for three ticks, so a poll started by mistake would show up as
    // reads.
    ReaderWorld::advance(milliseconds(3000));
    EXPECT_EQ(reads(), 0u);
}

TEST_F(RecallTest, ADestroyedControllerLeavesNoTimerAndReadsNoMore) {
    script("r3", {step("2")});
    recall("r3");
    ReaderWorld::advance(milliseconds(1000));
    ASSERT_TRUE(runMainUntil([&] { return reads() == 1 && imp().listReadsInFlight() == 0; }));
    ASSERT_EQ(world.timer->live(), 1u);

    controller.reset();
    // Checked with no drain of the main loop in between: the timer has to be invalidated during
    // destruction itself, not by a task posted for later.
    EXPECT_EQ(world.timer->live(), 0u);
    ReaderWorld::advance(milliseconds(5000));
    EXPECT_EQ(reads(), 1u);
    EXPECT_TRUE(screen->log.all().empty());
}

TEST_F(RecallTest, APollStillRunningAtTheWaitLimitEndsWithAFailure) {
    // Set before the recall starts. The world ties the core's clock to the manual one, so the
    // limit passes by advancing and not by real waiting.
    wan::RevokeStatusRefresher::SetWaitLimit(std::chrono::seconds(5));
    script("r4", {step("1")});
    recall("r4");
    tickUntil([&] { return !screen->log.all().empty(); }, 10);
    EXPECT_EQ(screen->log.all(), std::vector<std::string>{"failed r4"});
    EXPECT_EQ(controller->getMailRevokeStatus("r4"), 2) << "the last row read stays";
    EXPECT_EQ(world.timer->live(), 0u);
    const size_t read = reads();
    // Ticks at 1 to 4 seconds each read once. The tick at 5 seconds falls right on the limit and
    // may or may not read, so both 4 and 5 are accepted.
    EXPECT_GE(read, 4u);
    EXPECT_LE(read, 5u);
    ReaderWorld::advance(milliseconds(3000));
    EXPECT_EQ(reads(), read);
}

TEST_F(RecallTest, ARetriedRecallReportsItsNewTaskOnlyAfterReadingTheList) {
    script("r7", {step("2"), step("5", "0")});
    recall("r7");
    tickUntil([&] { return !screen->log.all().empty(); }, 10);
    ASSERT_EQ(screen->log.all(), std::vector<std::string>{"failed r7"});

    // The new task is still running at its first read and finishes later.
    script("r7", {step("2"), step("2"), step("3")});
    screen->log.clear();
    const size_t before = reads();
    recall("r7");
    // The old row must go when the retry is accepted. If its failed state stayed, the first tick
    // could take it for the end of the new task and report a failure.
    EXPECT_EQ(controller->getMailRevokeStatus("r7"), 0) << "the failed task's row is gone";
    ReaderWorld::advance(milliseconds(1000));
    ASSERT_TRUE(runMainUntil([&] { return reads() == before + 1 && imp().listReadsInFlight() == 0; }));
    drainMain();
    EXPECT_TRUE(screen->log.all().empty()) << "nothing is told before the new task is read";
    EXPECT_EQ(controller->getMailRevokeStatus("r7"), 2);
    tickUntil([&] { return !screen->log.all().empty(); }, 10);
    EXPECT_EQ(screen->log.all(), std::vector<std::string>{"finished r7 3 0"});
}

TEST_F(RecallTest, ATickSendsNoListReadWhileTheLastOneIsUnanswered) {
    auto& service = world.w.world.world.service;
    script("r8", {step("2"), step("3")});
    recall("r8");
    service.script("webmail", kListPath, quenrak::testservice::faults::sticky(quenrak::testservice::faults::stall()));
    // tickUntil cannot be used here, since it waits after each tick for the open read to finish,
    // and this one stays stalled.
    for (int i = 0; i < 5; ++i) {
        ReaderWorld::advance(milliseconds(1000));
        drainMain();
    }
    ASSERT_TRUE(service.waitForInFlight("webmail", kListPath, 1, std::chrono::seconds(10)));
    EXPECT_EQ(imp().listReadsInFlight(), 1u);
    // The sticky stall is removed so that the reads of later ticks are answered; releasing alone
    // would free only the request already held.
    service.clearScripts("webmail", kListPath);
    service.releaseStalled();
    ASSERT_TRUE(runMainUntil([&] { return imp().listReadsInFlight() == 0; }));
    ASSERT_TRUE(service.waitForInFlight("webmail", kListPath, 0, std::chrono::seconds(10)));
    EXPECT_EQ(reads(), 1u) << "five ticks, one read";
    tickUntil([&] { return !screen->log.all().empty(); }, 5);
    EXPECT_EQ(screen->log.all(), std::vector<std::string>{"finished r8 3 0"});
}

TEST_F(RecallTest, ARecallBeingPolledIsNotSentAgain) {
    script("r5", {step("2")});
    recall("r5");
    controller->revokeMail("r5");
    drainMain();
    EXPECT_EQ(creates(), 1u);
    EXPECT_EQ(world.timer->live(), 1u);
}

TEST_F(RecallTest, AControllerWithoutScreenLoadsTheStatusesAndAnswersTheScreenItIsGivenLater) {
    script("r6", {step("2"), step("3", "2")});
    recall("r6");

    // As the application keeps one controller per account, without a
    // screen, and loads the statuses after a login.
    auto shared = zorvel_gen::MailRevokeController::createInstance(world.w.world.account, nullptr);
    // Rows are held per controller: the recall went through the other one, so this one knows
    // nothing of the mail until it loads the list.
    EXPECT_EQ(shared->getMailRevokeStatus("r6"), 0);
    shared->getTaskByType();
    // The clock has not moved, so the first controller has not ticked, and this load is what takes
    // the task to its second step: 2 of 3 recalled, hence status 4 and one failure.
    ASSERT_TRUE(runMainUntil([&] { return shared->getMailRevokeStatus("r6") == 4; }));
    EXPECT_EQ(shared->getMailRevokeFailCount("r6"), 1);

    auto later = std::make_shared<RecallScreen>();
    shared->changeUI(later);
    shared->revokeMail("r6");
    EXPECT_EQ(later->log.all(), std::vector<std::string>{"finished r6 4 1"});
    shared->changeUI(nullptr);
    drainMain();
    EXPECT_EQ(creates(), 1u) << "a finished recall is answered from its row";
    EXPECT_TRUE(screen->log.all().empty()) << "the first controller's screen hears only its own poll";
}

}  // namespace
}  // namespace readerworld
