// The runtime's small interfaces from Qt: the event bus brings each event
// to a listener on the GUI thread while its receiver lives; a change set and
// a byte range cross with every value.
#include <gtest/gtest.h>

#include <QThread>
#include <memory>
#include <thread>
#include <vector>

#include "bridge/foundation/wan_runtime_values.h"
#include "driver/zorvel_gen/file_range.h"
#include "driver/zorvel_gen/model_source.h"
#include "tests/bridge/qt_test_app.h"

namespace bridge_runtime_values {

using quenrak::test::qtApp;
using quenrak::test::runQtUntil;

TEST(BridgeRuntimeValues, BusEventsReachLiveListenersOnTheGuiThread) {
    qtApp();
    auto bus = WANEventBus::sharedInstance();
    ASSERT_NE(bus, nullptr);
    struct Heard {
        std::vector<QString> infos;
        bool offGui = false;
    };
    // Shared with each copy of the listener, so a copy that the bus still holds after the test
    // does not point into a dead stack frame.
    auto heard = std::make_shared<Heard>();
    auto listen = [heard](const QString& name, const QString& info) {
        EXPECT_EQ(name, "bridge-test-event");
        heard->infos.push_back(info);
        if (QThread::currentThread() != qtApp().thread()) heard->offGui = true;
    };
    QObject twice;
    auto gone = std::make_unique<QObject>();
    // Registering the same receiver and listener twice is not merged: the single event posted
    // below is expected twice.
    bus->addListener("bridge-test-event", &twice, listen);
    bus->addListener("bridge-test-event", &twice, listen);
    bus->addListener("bridge-test-event", gone.get(), listen);
    // Deleted before the post, so this third registration must add nothing.
    gone.reset();

    std::thread poster([&] { bus->postEvent("bridge-test-event", "from a worker"); });
    poster.join();
    ASSERT_TRUE(runQtUntil([&] { return heard->infos.size() >= 2; }));
    // The wait stops at two events; draining gives an unwanted third the chance to show up in the
    // exact comparison.
    quenrak::test::drainQt();
    EXPECT_EQ(heard->infos, (std::vector<QString>{"from a worker", "from a worker"}));
    EXPECT_FALSE(heard->offGui);
}

// Each getter gives different numbers, so two lists swapped on the way across would be noticed;
// the empty list checks that nothing is made up.
class FixedDelta final : public zorvel_gen::ModelSourceDelta {
public:
    std::vector<int64_t> updates() override { return {1}; }
    // This is 8589934595, which needs more than 32 bits: cut to 32 bits it would arrive as 3.
    std::vector<int64_t> deletes() override { return {(int64_t{2} << 32) | 3}; }
    std::vector<int64_t> inserts() override { return {4, 5}; }
    std::vector<int32_t> sectionDeletes() override { return {6}; }
    std::vector<int32_t> sectionInserts() override { return {}; }
    int32_t willInsertPredicateSize() override { return 7; }
};

TEST(BridgeRuntimeValues, ChangeSetsAndRangesCrossWithEveryValue) {
    const WANModelSourceDelta delta = WANModelSourceDelta::fromCore(std::make_shared<FixedDelta>());
    EXPECT_EQ(delta.updates, QList<qint64>{1});
    EXPECT_EQ(delta.deletes, QList<qint64>{(qint64{2} << 32) | 3});
    EXPECT_EQ(delta.inserts, (QList<qint64>{4, 5}));
    EXPECT_EQ(delta.sectionDeletes, QList<qint32>{6});
    EXPECT_TRUE(delta.sectionInserts.isEmpty());
    EXPECT_EQ(delta.willInsertPredicateSize, 7);
    // A null core object gives an empty change set, not a failure.
    EXPECT_TRUE(WANModelSourceDelta::fromCore(nullptr).updates.isEmpty());

    // The first range is closed and the second is open, because an end below the start marks a
    // range without an end: 99 < 0 is false, -1 < 100 is true. Both ends must survive the trip to
    // the core and back.
    for (const WANFileRange range : {WANFileRange{0, 99}, WANFileRange{100, -1}}) {
        const WANFileRange back = WANFileRange::fromCore(range.toCore());
        EXPECT_EQ(back.start, range.start);
        EXPECT_EQ(back.end, range.end);
        EXPECT_EQ(back.isOpen(), range.end < range.start);
    }
    // A null core range reads as open.
    EXPECT_TRUE(WANFileRange::fromCore(nullptr).isOpen());
}

}  // namespace bridge_runtime_values
