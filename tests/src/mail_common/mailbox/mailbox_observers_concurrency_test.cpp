// The data source's observer list under concurrent use: observers added and
// removed from several threads while visits notify on "main", and an
// observer that changes the list from inside its own call.
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/src/mail_common/mailbox/mailbox_test_support.h"
#include "tests/src/skeleton/main_loop_wait.h"

namespace {

using mailboxtest::AccountDatabase;
using mailboxtest::RecordingObserver;
using quenrak::test::drainMain;
using quenrak::test::flushWrites;
using quenrak::test::runMainUntil;

// Removes itself and adds a successor the first time it is told.
class HandingOver final : public wan::MailboxDataSourceObserver {
public:
    HandingOver(wan::MailboxDataSource& source, std::shared_ptr<RecordingObserver> successor)
        : source_(source), successor_(std::move(successor)) {}
    void OnMailboxChanged(const std::string&, int32_t) override {
        if (handed_.exchange(true)) return;
        source_.RemoveObserver(self.lock());
        source_.AddObserver(successor_);
    }
    std::weak_ptr<HandingOver> self;

private:
    wan::MailboxDataSource& source_;
    std::shared_ptr<RecordingObserver> successor_;
    std::atomic<bool> handed_{false};
};

TEST(MailboxObservers, AddsAndRemovesFromManyThreadsWhileVisitsNotifyOnMain) {
    AccountDatabase db;
    auto source = std::make_shared<wan::MailboxDataSource>(wan::SDKContext::sharedInstance());
    auto steady = std::make_shared<RecordingObserver>();
    source->AddObserver(steady);
    auto successor = std::make_shared<RecordingObserver>();
    auto handing = std::make_shared<HandingOver>(*source, successor);
    handing->self = handing;
    source->AddObserver(handing);

    constexpr int kThreads = 4;
    constexpr int kRounds = 300;
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                auto passing = std::make_shared<RecordingObserver>();
                source->AddObserver(passing);
                (void)source->Observers();
                source->RemoveObserver(passing);
            }
            running--;
        });
    }
    int visits = 0;
    while (running.load() > 0 || visits < 5) {
        source->VisitMailbox(db.address);
        visits++;
        flushWrites(db.context);
        drainMain();
    }
    for (auto& t : threads) t.join();
    drainMain();

    // Every visit reached the steady observer once; the hand-over happened
    // once; only the steady observer and the successor are left.
    EXPECT_TRUE(runMainUntil([&] { return steady->count() == static_cast<size_t>(visits); }));
    EXPECT_GE(successor->count(), 1u);
    const auto left = source->Observers();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0], steady);
    EXPECT_EQ(left[1], successor);
}

}  // namespace
