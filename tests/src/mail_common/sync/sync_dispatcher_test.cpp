// The sync dispatcher: worker types, the direct path, and batches of grouped
// requests on the main loop's manual clock.
#include <chrono>

#include <gtest/gtest.h>

#include "platform/linux/main_loop.h"
#include "src/mail_common/sync/sync_dispatcher.h"
#include "src/skeleton/sdk/cb_wrapper.h"
#include "tests/src/mail_common/mail_common_test_support.h"
#include "tests/src/skeleton/skeleton_test_support.h"

namespace {

using namespace std::chrono_literals;
using FolderList = std::vector<std::shared_ptr<wan::Folder>>;
using Callback = std::shared_ptr<zorvel_gen::BaseErrorCallback>;

// One worker call as it arrived. Folder names are copied in the order given, so both order and
// duplicates can be checked, and the callback is kept unanswered so that a test decides when the
// worker replies.
struct Call {
    std::string worker;
    bool loadMore;
    std::vector<std::string> folders;
    // Taken from the main loop's clock, which the fixture replaces with a manual one, so
    // differences between two times are exact.
    zorvel::platform::Clock::time_point at;
    Callback callback;
};

// Never answers by itself; it only appends to the fixture's list, which it borrows and which must
// outlive any call. DoSync and LoadMore share record() and differ only in the flag.
class FakeWorker final : public wan::ISyncWorker {
public:
    FakeWorker(std::string name, std::vector<Call>* calls) : name_(std::move(name)), calls_(calls) {}
    std::string GetName() override { return name_; }
    void DoSync(const FolderList& folders, const Callback& callback) override { record(folders, callback, false); }
    void LoadMore(const FolderList& folders, const Callback& callback) override { record(folders, callback, true); }

private:
    void record(const FolderList& folders, const Callback& callback, bool loadMore) {
        Call call{name_, loadMore, {}, zorvel::platform::MainLoop::instance()->now(), callback};
        for (const auto& f : folders) call.folders.push_back(f->name());
        calls_->push_back(std::move(call));
    }
    std::string name_;
    std::vector<Call>* calls_;
};

// Collects the codes requests are answered with, in order of arrival. A callback that is called
// twice leaves two entries, so double answers show up. The callbacks capture `this`, so the object
// must stay in place while any of them can still be called.
struct Answers {
    std::vector<std::pair<std::string, int64_t>> heard;
    Callback make(const std::string& name) {
        return std::make_shared<wan::_cbwrapper<zorvel_gen::BaseErrorCallback, void, int64_t, const std::string&,
                                                const std::string&>>(
            [this, name](int64_t code, const std::string&, const std::string&) { heard.emplace_back(name, code); });
    }
};

class Dispatcher : public ::testing::Test {
protected:
    // The manual clock goes in before any request can arm a timer. Workers are registered under a
    // type and their own name, and the name is the account's address, which is how a request for
    // an account finds its worker. Type 1 has a worker for the first account only, and type 2 has
    // none.
    void SetUp() override {
        clock = std::make_shared<zorvel::platform::ManualClock>();
        zorvel::platform::MainLoop::instance()->setTimeSource(clock);
        dispatcher = wan::SyncDispatcher::GetInstance(&pool);
        ada = quenrak::test::makeAccount("ada@example.com");
        bob = quenrak::test::makeAccount("bob@example.com");
        dispatcher->RegisterSyncWorker(0, std::make_shared<FakeWorker>("ada@example.com", &calls));
        dispatcher->RegisterSyncWorker(0, std::make_shared<FakeWorker>("bob@example.com", &calls));
        dispatcher->RegisterSyncWorker(1, std::make_shared<FakeWorker>("ada@example.com", &calls));
    }
    // Runs what is still queued while the manual clock is in place, then takes the clock out,
    // since the main loop is shared with the tests that follow.
    void TearDown() override {
        zorvel::platform::MainLoop::instance()->runUntilIdle();
        zorvel::platform::MainLoop::instance()->setTimeSource(nullptr);
    }

    // The default type 8 belongs to worker type 0. Each call makes a new row, so a test that wants
    // a duplicate must pass the same object twice.
    std::shared_ptr<wan::Folder> folder(const std::string& name, int32_t type = 8) {
        auto row = std::make_shared<wan::MutableFolder>(db.context);  // takes a row id
        row->setName(name);
        row->setType(type);
        return row;
    }
    void runFor(zorvel::platform::Clock::duration d) { zorvel::platform::MainLoop::instance()->runFor(d); }

    mailcommontest::UserDatabase db;
    wan::ObjectPool pool{wan::kRootPoolSize};
    std::shared_ptr<zorvel::platform::ManualClock> clock;
    std::shared_ptr<wan::SyncDispatcher> dispatcher;
    std::shared_ptr<wan::Account> ada;
    std::shared_ptr<wan::Account> bob;
    std::vector<Call> calls;
    Answers answers;
};

TEST_F(Dispatcher, FolderTypesPickTheirWorkerType) {
    // Pairs of folder type and expected worker type. The last three show the fallback: 8, 0 and -1
    // all give worker type 0.
    const std::vector<std::pair<int32_t, int32_t>> cases = {{103, 3}, {102, 1}, {104, 1}, {106, 1}, {9, 1},
                                                            {107, 2}, {500, 2}, {8, 0},   {0, 0},   {-1, 0}};
    for (const auto& [type, worker] : cases) {
        EXPECT_EQ(wan::SyncDispatcher::WorkerTypeOfFolder(folder("f", type)), worker) << type;
    }
    // SetUp put nothing into the pool, so the first GetInstance made the dispatcher; later calls
    // find the same one in slot 1. Without a pool there is nowhere to keep it, and the result is
    // null.
    EXPECT_EQ(wan::SyncDispatcher::GetInstance(&pool), dispatcher);
    EXPECT_EQ(pool.Get(1), dispatcher);
    EXPECT_EQ(wan::SyncDispatcher::GetInstance(nullptr), nullptr);
}

TEST_F(Dispatcher, TheDirectPathCallsTheWorkerAtOnceWithoutDuplicates) {
    auto inbox = folder("inbox");
    // The inbox is passed first and third; the worker must see it once, in its first place. The
    // clock is never advanced in this test, so both calls have to happen inside SyncFolders.
    dispatcher->SyncFolders(ada, {inbox, folder("sent"), inbox}, 0, answers.make("sync"), false);
    dispatcher->SyncFolders(ada, {inbox}, 0, answers.make("more"), true);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].folders, (std::vector<std::string>{"inbox", "sent"}));
    EXPECT_FALSE(calls[0].loadMore);
    EXPECT_TRUE(calls[1].loadMore);
    EXPECT_EQ(calls[0].worker, "ada@example.com");
}

TEST_F(Dispatcher, GroupedRequestsWithinHalfASecondMakeOneCallPerAccountAndKind) {
    const auto start = clock->now();
    auto inbox = folder("inbox");
    dispatcher->SyncByGroup(ada, inbox, answers.make("r1"), false);
    // The first request's timer is due at 500 ms, so nothing has run at 300. The next run ends at
    // 600: if the later requests pushed the timer back, it would be due at 800 and no call would
    // have been made.
    runFor(300ms);
    EXPECT_TRUE(calls.empty());
    dispatcher->SyncByGroup(ada, folder("sent"), answers.make("r2"), false);
    dispatcher->SyncByGroup(ada, inbox, answers.make("r3"), false);       // same folder again
    dispatcher->SyncByGroup(ada, folder("older"), answers.make("r4"), true);  // a load-more
    dispatcher->SyncByGroup(bob, folder("bob-inbox"), answers.make("r5"), false);
    // Folder type 100 goes to worker type 1, so this request needs a call of its own although
    // account and flag match the first one.
    dispatcher->SyncByGroup(ada, folder("contacts", 100), answers.make("r6"), false);
    runFor(300ms);

    // Six requests make four calls: the account's sync of inbox and sent, its load-more, its
    // contacts, and the other account's sync.
    ASSERT_EQ(calls.size(), 4u);
    std::map<std::pair<std::string, bool>, Call> byWorker;
    int contactCalls = 0;
    for (const auto& call : calls) {
        EXPECT_EQ(call.at - start, std::chrono::duration_cast<zorvel::platform::Clock::duration>(500ms));
        // The contacts worker has the same name and flag as the mail worker, so in the map one
        // would overwrite the other; it is counted separately.
        if (call.folders == std::vector<std::string>{"contacts"}) {
            contactCalls++;
            continue;
        }
        byWorker[{call.worker, call.loadMore}] = call;
    }
    EXPECT_EQ(contactCalls, 1);
    EXPECT_EQ(byWorker[std::make_pair(std::string("ada@example.com"), false)].folders, (std::vector<std::string>{"inbox", "sent"}));
    EXPECT_EQ(byWorker[std::make_pair(std::string("ada@example.com"), true)].folders, (std::vector<std::string>{"older"}));
    EXPECT_EQ(byWorker[std::make_pair(std::string("bob@example.com"), false)].folders, (std::vector<std::string>{"bob-inbox"}));
    // The sync call of a kind comes before its load-more call.
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].worker == "ada@example.com" && calls[i].loadMore) {
            ASSERT_GT(i, 0u);
            EXPECT_FALSE(calls[i - 1].loadMore);
        }
    }

    // One answer from the worker reaches every request of the call, once.
    byWorker[std::make_pair(std::string("ada@example.com"), false)].callback->call(7, "failed", "d");
    // r3 repeated a folder already in the batch; the folder was merged but its callback was kept.
    // r4 to r6 belong to other calls and hear nothing.
    EXPECT_EQ(answers.heard, (std::vector<std::pair<std::string, int64_t>>{{"r1", 7}, {"r2", 7}, {"r3", 7}}));

    // A later request arms a new timer and runs alone.
    calls.clear();
    // Two idle seconds show that the timer fired once and does not repeat.
    runFor(2s);
    EXPECT_TRUE(calls.empty());
    const auto again = clock->now();
    dispatcher->SyncByGroup(ada, folder("drafts"), answers.make("r7"), false);
    runFor(1s);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].folders, (std::vector<std::string>{"drafts"}));
    EXPECT_EQ(calls[0].at - again, std::chrono::duration_cast<zorvel::platform::Clock::duration>(500ms));
}

TEST_F(Dispatcher, ARequestWithoutAWorkerFailsAtOnce) {
    dispatcher->UnregisterSyncWorker(0, "ada@example.com");
    dispatcher->SyncFolders(ada, {folder("inbox")}, 0, answers.make("direct"), false);
    dispatcher->SyncByGroup(ada, folder("sent"), answers.make("grouped"), false);
    // Folder type 200 needs a worker of type 2, and none was ever registered.
    dispatcher->SyncByGroup(ada, folder("calendar", 200), answers.make("no kind"), false);
    // Moves past the half second, so a batch parked in spite of the missing worker would show up
    // in `calls`.
    runFor(1s);
    EXPECT_TRUE(calls.empty());
    ASSERT_EQ(answers.heard.size(), 3u);
    for (const auto& [name, code] : answers.heard) EXPECT_EQ(code, wan::SyncDispatcher::kNoWorkerErrorCode) << name;

    // Bob's worker of every type goes too.
    dispatcher->UnregisterSyncWorkerOfAllTypes("bob@example.com");
    dispatcher->SyncFolders(bob, {folder("inbox")}, 0, answers.make("bob"), false);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(answers.heard.size(), 4u);
}

TEST_F(Dispatcher, AParkedBatchOfAGoneDispatcherIsDropped) {
    std::weak_ptr<wan::SyncDispatcher> weak = dispatcher;
    dispatcher->SyncByGroup(ada, folder("inbox"), answers.make("r"), false);
    // The fixture and the pool both own the dispatcher. Only when both let go can the weak pointer
    // expire, which also proves that the waiting timer holds no strong reference.
    dispatcher.reset();
    pool.Clear();
    EXPECT_TRUE(weak.expired());
    // Passes the moment at which the parked batch would have run.
    runFor(1s);
    EXPECT_TRUE(calls.empty());
}

}  // namespace
