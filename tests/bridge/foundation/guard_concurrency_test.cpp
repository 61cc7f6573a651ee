// The exception guard and the one-shot closures: whatever the core does
// (answers, throws, answers and then throws, answers from another thread),
// the screen hears once, on the GUI thread, and only while it exists.
#include <gtest/gtest.h>

#include <QObject>
#include <QThread>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "bridge/foundation/border.h"
#include "bridge/foundation/closure.h"
#include "bridge/foundation/guard.h"
#include "driver/zorvel_gen/callbacks.h"
#include "tests/bridge/qt_test_app.h"

namespace {

using quenrak::test::qtApp;
using quenrak::test::runQtUntil;

using ErrorClosure = bridge::Closure<zorvel_gen::BaseErrorCallback, bridge::Shots::Once, int64_t, const std::string&,
                                     const std::string&>;
using ProgressClosure = bridge::Closure<zorvel_gen::ProgressCallback, bridge::Shots::Many, int64_t, int64_t>;

// One delivery as the receiver saw it. The strings are copies, so a record outlives the call that
// made it, and `onGuiThread` is worked out while the closure runs, because the thread can no
// longer be told afterwards.
struct Answer {
    int64_t code;
    std::string message;
    std::string domain;
    bool onGuiThread;
};

// A proxy entry of the shape every asynchronous bridge operation has: the
// core call guarded, a throw answered through the same one-shot closure.
void proxyEntry(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback,
                const std::function<void(const std::shared_ptr<zorvel_gen::BaseErrorCallback>&)>& core) {
    // Both lambdas borrow `callback` and `core` by reference, so they are only valid while
    // `proxyEntry` is running. The error path calls the same callback as the core does, which
    // makes the closure's one shot decide between them: a core that answers 0 and then throws
    // "boom" leaves 0 as the answer.
    bridge::guardedAsync(
        "test operation", [&] { core(callback); },
        [&](const WANError& error) { callback->call(error.code(), bridge::toStd(error.message()), bridge::toStd(error.domain())); });
}

class BridgeGuard : public ::testing::Test {
protected:
    // Every thread comparison below uses `qtApp().thread()`, so the application is asked for
    // before a closure is made.
    void SetUp() override { qtApp(); }

    // The closure keeps a raw `this`, so no answer may still be waiting for a live receiver when
    // the fixture goes away; the tests drain the Qt queue for that reason. `receiver` may be null.
    std::shared_ptr<ErrorClosure> recordingClosure(QObject* receiver) {
        return ErrorClosure::make(receiver, [this](int64_t code, std::string message, std::string domain) {
            answers.push_back({code, message, domain, QThread::currentThread() == qtApp().thread()});
        });
    }

    // Has no lock: it is filled by closures on the GUI thread and read by the test body on that
    // same thread.
    std::vector<Answer> answers;
};

TEST_F(BridgeGuard, AThrowingCoreIsAnsweredOnceAsAnExceptionError) {
    struct Case {
        const char* name;
        std::function<void(const std::shared_ptr<zorvel_gen::BaseErrorCallback>&)> core;
        int64_t code;
        std::string message;
    };
    // Code -1 marks the cases where the guard itself answers. A thrown `int` carries no text of
    // its own, hence the fixed "unknown exception"; in the other cases the core's first call wins,
    // so "answers twice" expects 5 and not 6.
    const std::vector<Case> cases{
        {"throws", [](auto&) { throw std::runtime_error("boom"); }, -1, "boom"},
        {"throws a non-exception", [](auto&) { throw 7; }, -1, "unknown exception"},
        {"answers then throws", [](auto& cb) { cb->call(0, "", ""); throw std::runtime_error("boom"); }, 0, ""},
        {"answers twice", [](auto& cb) { cb->call(5, "first", "d"); cb->call(6, "second", "d"); }, 5, "first"},
        {"answers later from another thread",
         [](auto& cb) { std::thread([cb] { cb->call(3, "late", "d"); }).detach(); }, 3, "late"},
    };
    for (const Case& c : cases) {
        // The fixture is shared by all the cases, so the record is emptied for each one, while the
        // receiver is new each time.
        answers.clear();
        QObject receiver;
        proxyEntry(recordingClosure(&receiver), c.core);
        // Most of these cores call back on the GUI thread itself, and even then the closure must
        // queue the answer and not run it at once.
        EXPECT_TRUE(answers.empty()) << c.name << ": answered inside the call";
        ASSERT_TRUE(runQtUntil([&] { return !answers.empty(); })) << c.name;
        // The wait above ends at the first answer. Draining lets a second one that is still queued
        // arrive, without which the count of 1 would prove little.
        quenrak::test::drainQt();
        ASSERT_EQ(answers.size(), 1u) << c.name;
        EXPECT_EQ(answers[0].code, c.code) << c.name;
        EXPECT_EQ(answers[0].message, c.message) << c.name;
        if (c.code == -1) EXPECT_EQ(answers[0].domain, "exception") << c.name;
        EXPECT_TRUE(answers[0].onGuiThread) << c.name;
    }
}

TEST_F(BridgeGuard, SynchronousEntriesGiveTheEmptyValueWhenTheCoreThrows) {
    // With no fallback argument a throw gives the empty value of the return type, 0 here and an
    // empty list for `QStringList` below, while a normal result such as 4 passes through
    // unchanged.
    EXPECT_EQ(bridge::guarded("count", []() -> int { throw std::runtime_error("boom"); }), 0);
    EXPECT_EQ(bridge::guarded("count", []() -> int { return 4; }), 4);
    EXPECT_EQ(bridge::guarded("name", []() -> QString { throw std::runtime_error("boom"); }, QStringLiteral("")), "");
    EXPECT_TRUE(bridge::guarded("list", []() -> QStringList { throw std::logic_error("boom"); }).isEmpty());
    // Tells a body that ran and had its throw swallowed from a body that was never called.
    bool ran = false;
    bridge::guardedVoid("void", [&] {
        ran = true;
        throw std::runtime_error("boom");
    });
    EXPECT_TRUE(ran);
}

TEST_F(BridgeGuard, AReceiverDeletedBeforeTheAnswerGetsNothing) {
    auto receiver = std::make_unique<QObject>();
    auto closure = recordingClosure(receiver.get());
    std::thread core([closure] { closure->call(0, "", ""); });
    // Joining before the reset fixes the order: the answer has already been given when the
    // receiver dies, so what is tested is a deletion between the call and its delivery.
    core.join();
    receiver.reset();
    quenrak::test::drainQt();
    EXPECT_TRUE(answers.empty());
    // A closure made without a receiver answers nobody.
    auto orphan = recordingClosure(nullptr);
    orphan->call(1, "x", "y");
    quenrak::test::drainQt();
    EXPECT_TRUE(answers.empty());
}

TEST_F(BridgeGuard, RepeatedNoticesFromManyThreadsAllArriveOnTheGuiThread) {
    QObject receiver;
    // Plain variables are enough only because every notice runs on one thread; a closure run
    // directly on the workers would race on them.
    int received = 0;
    bool allOnGui = true;
    auto progress = ProgressClosure::make(&receiver, [&](int64_t, int64_t) {
        ++received;
        allOnGui = allOnGui && QThread::currentThread() == qtApp().thread();
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([progress] {
            for (int i = 0; i < 50; ++i) progress->call(i, 50);
        });
    }
    // The GUI thread is blocked here while the workers call, so `call` must not wait for delivery
    // or the join would never return. All 4 * 50 = 200 notices are then delivered by the loop
    // below, none merged or dropped.
    for (auto& thread : threads) thread.join();
    ASSERT_TRUE(runQtUntil([&] { return received == 200; }));
    EXPECT_TRUE(allOnGui);
}

}  // namespace
