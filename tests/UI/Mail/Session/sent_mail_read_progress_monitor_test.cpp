// The read-progress poll on a clock moved by hand, with the core's
// recipients requests answered by the test.
#include <gtest/gtest.h>

#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Mail/Session/sent_mail_read_progress_monitor.h"
#include "mail.h"

namespace {

using kvm::SentMailReadProgressMonitor;

// Sets the id and nothing more, because the fake request function in make() reads only itemID()
// from a mail.
WANMail sentMail(const std::string& id) {
    auto row = std::make_shared<wan::MutableMail>();
    row->setItemID(id);
    return WANMail(row);
}

struct Screen final : kvm::SendMailReadProgressUpdateCallback {
    void mailIDProgressUpdated(const QString& mailId, double progress) override { told.push_back({mailId, progress}); }
    std::vector<std::pair<QString, double>> told;
};

// One recipients request of the monitor, held open until a test calls done or fail. Until then the
// poll it belongs to is unfinished.
struct Request {
    QString mailId;
    std::function<void(double)> done;
    std::function<void()> fail;
};

class ReadProgressMonitor : public ::testing::Test {
protected:
    void SetUp() override { kvm::setUiClock(clock); }
    // The monitor is destroyed while the hand-moved clock is still installed. Unsetting the clock
    // afterwards keeps it from reaching later tests.
    void TearDown() override {
        monitor.reset();
        kvm::setUiClock(nullptr);
    }
    void make() {
        monitor = std::make_unique<SentMailReadProgressMonitor>(
            [this](const WANMail& mail, QObject*, std::function<void(double)> done, std::function<void()> fail) {
                requests.push_back({mail.itemID(), std::move(done), std::move(fail)});
            });
    }
    // Moves the clock to the next poll and answers nothing yet.
    void poll() { clock->advance(SentMailReadProgressMonitor::kPollIntervalMs); }
    // Empties the list, so each call gives only the requests made since the last one, and a
    // request made while answers run cannot disturb the list being walked.
    std::vector<Request> take() { return std::exchange(requests, {}); }

    std::shared_ptr<kvm::ManualUiClock> clock = std::make_shared<kvm::ManualUiClock>();
    std::unique_ptr<SentMailReadProgressMonitor> monitor;
    std::vector<Request> requests;
};

TEST_F(ReadProgressMonitor, TheStartUpPollFindsNothingAndStops) {
    make();
    // Creating the monitor already schedules one poll, before any mail is registered.
    EXPECT_EQ(clock->pending(), 1u);
    clock->advance(SentMailReadProgressMonitor::kPollIntervalMs - 1);
    EXPECT_TRUE(monitor->pollPending());
    // The last millisecond fires the poll. With no mail to ask about it makes no request and sets
    // no new timer, so the clock's queue ends empty.
    clock->advance(1);
    EXPECT_TRUE(requests.empty());
    EXPECT_FALSE(monitor->pollPending());
    EXPECT_EQ(clock->pending(), 0u);
    EXPECT_EQ(monitor->progressForMailID("never"), 0.0);
}

TEST_F(ReadProgressMonitor, ChangesAreToldAndFullyReadMailsLeave) {
    make();
    auto screen = std::make_shared<Screen>();
    monitor->monitorSentProgressForMail(sentMail("a"), screen);
    monitor->monitorSentProgressForMail(sentMail("a"), screen);  // once per object
    EXPECT_EQ(monitor->slotCount("a"), 1u);

    poll();
    auto round = take();
    ASSERT_EQ(round.size(), 1u);
    round[0].done(0.5);
    ASSERT_EQ(screen->told.size(), 1u);
    EXPECT_DOUBLE_EQ(screen->told[0].second, 0.5);

    poll();
    round = take();
    // The difference is 0.00005, below the threshold, so the count told stays at 1.
    round[0].done(0.50005);  // within 0.0001: no change
    EXPECT_EQ(screen->told.size(), 1u);

    poll();
    round = take();
    // Full progress is told one last time and then ends the monitoring; the value itself stays
    // readable by id.
    round[0].done(1.0);
    EXPECT_EQ(screen->told.size(), 2u);
    EXPECT_TRUE(monitor->monitoredMailIds().isEmpty());
    EXPECT_DOUBLE_EQ(monitor->progressForMailID("a"), 1.0);
    poll();
    EXPECT_TRUE(take().empty());  // not polled again
}

TEST_F(ReadProgressMonitor, APollEndsWithItsLastAnswerOrFailure) {
    make();
    auto screen = std::make_shared<Screen>();
    for (const char* id : {"a", "b", "c"}) monitor->monitorSentProgressForMail(sentMail(id), screen);
    poll();
    auto round = take();
    ASSERT_EQ(round.size(), 3u);
    round[0].done(0.2);
    // A failure counts towards the end of the poll just as an answer does: after two of three the
    // timer is still unset, and the third sets it.
    round[1].fail();
    EXPECT_FALSE(monitor->pollPending());  // still waiting for "c"
    round[2].done(0.4);
    EXPECT_TRUE(monitor->pollPending());
    EXPECT_EQ(monitor->monitoredMailIds(), (QStringList{"a", "b", "c"}));  // the failed one stays
    EXPECT_DOUBLE_EQ(monitor->progressForMailID("b"), 0.0);
    // The new timer runs a full interval, after which all three mails are asked again, "b"
    // included.
    clock->advance(SentMailReadProgressMonitor::kPollIntervalMs - 1);
    EXPECT_TRUE(requests.empty());
    clock->advance(1);
    EXPECT_EQ(take().size(), 3u);
}

TEST_F(ReadProgressMonitor, ReleasedScreensArePrunedAndTheirMailDropped) {
    make();
    auto kept = std::make_shared<Screen>();
    auto gone = std::make_shared<Screen>();
    monitor->monitorSentProgressForMail(sentMail("a"), kept);
    monitor->monitorSentProgressForMail(sentMail("a"), gone);
    monitor->monitorSentProgressForMail(sentMail("b"), gone);
    // Releases the last owner, which works because the monitor does not keep screens alive. Mail
    // "a" drops from two slots to one, and "b", left with none, leaves the list.
    gone.reset();
    poll();
    for (auto& request : take()) request.done(0.3);
    EXPECT_EQ(monitor->slotCount("a"), 1u);
    EXPECT_EQ(monitor->monitoredMailIds(), QStringList{"a"});
    EXPECT_EQ(kept->told.size(), 1u);
}

TEST_F(ReadProgressMonitor, RegistrationPostponesThePollAndCancelLeavesIt) {
    make();
    auto screen = std::make_shared<Screen>();
    clock->advance(20'000);
    // Registering at 20 s starts the wait anew: nothing goes out at 40 s, and the request for "a"
    // comes at 50 s.
    monitor->monitorSentProgressForMail(sentMail("a"), screen);
    clock->advance(20'000);  // the start-up poll's time has passed
    EXPECT_TRUE(requests.empty());
    clock->advance(10'000);
    // The request is taken but never answered, so the registration and cancel below happen while a
    // poll is still open.
    EXPECT_EQ(take().size(), 1u);

    auto other = std::make_shared<Screen>();
    monitor->monitorSentProgressForMail(sentMail("b"), other);
    monitor->cancelMonitorForMail(sentMail("b"), other.get());
    EXPECT_EQ(monitor->monitoredMailIds(), QStringList{"a"});
    monitor->cancelMonitorForMail(sentMail("zzz"), other.get());  // unknown: nothing
}

TEST_F(ReadProgressMonitor, APollWhoseMailLeftMeanwhileStillEnds) {
    make();
    auto screen = std::make_shared<Screen>();
    monitor->monitorSentProgressForMail(sentMail("a"), screen);
    monitor->monitorSentProgressForMail(sentMail("b"), screen);
    poll();
    auto round = take();
    ASSERT_EQ(round.size(), 2u);
    round[0].done(0.1);
    // "b" leaves while its request is out; the poll must not wait for ever.
    monitor->cancelMonitorForMail(sentMail("b"), screen.get());
    // The late answer for the departed "b" must still be counted, or the next poll would never be
    // scheduled.
    round[1].done(0.2);
    EXPECT_TRUE(monitor->pollPending());
    poll();
    EXPECT_EQ(take().size(), 1u);
}

}  // namespace
