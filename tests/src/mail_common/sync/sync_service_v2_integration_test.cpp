// The space sync against the local test service: one request for all
// parents, the action table, further passes reported once at their end,
// full resyncs and the answers that fail.
#include <gtest/gtest.h>

#include "tests/src/mail_common/sync/sync_test_support.h"

namespace synctest {
namespace {

using Spaces = std::vector<std::shared_ptr<wan::IAsSyncV2Parent>>;

// Each test gets its own SyncWorld, with its own service state and local table. The usual shape is
// to fill spaces on the service, run one SyncItemsInParents, pump the main loop until enough
// reports have come in, then compare the local rows, the requests that went out and the reports.
class SpaceSyncService : public ::testing::Test {
protected:
    // The hooks object is shared by the whole process, so steps left by an earlier test are
    // dropped here. Without this the exact step list compared in the action table test could start
    // with foreign entries.
    void SetUp() override { hooks().takeSteps(); }

    // Gives the service's view of a space in the same id-to-body form as SyncWorld::localItems, so
    // a plain map comparison shows whether both sides agree. An item without a body counts as "",
    // which is also what the test entity stores for one.
    std::map<std::string, std::string> serviceSpace(const std::string& id) {
        std::map<std::string, std::string> out;
        for (const auto& item : world.items([&](testservice::ItemStore& s) { return s.spaceItems(kEmail, id); })) {
            out[item["id"].get<std::string>()] = item.value("body", "");
        }
        return out;
    }
    void putInSpace(const std::string& space, const std::string& id, const std::string& body = "b") {
        world.items([&](testservice::ItemStore& s) { return s.putInSpace(kEmail, space, id, {{"body", body}}); });
    }
    // The sync request travels as JSON text in the "data" parameter. A request without it becomes
    // an empty object here rather than a parse error.
    std::vector<json> sent() {
        std::vector<json> out;
        for (const auto& request : world.service().requestsTo("api", "v2/items/sync")) {
            out.push_back(json::parse(request.param("data").value_or("{}")));
        }
        return out;
    }

    SyncWorld world;
};

// One item in each of seven spaces keeps every parent to a single pass, so one request and seven
// final reports are the whole exchange.
TEST_F(SpaceSyncService, SevenSpacesGoInOneRequestAndEachIsReportedOnce) {
    Spaces spaces;
    for (int i = 0; i < 7; ++i) {
        const std::string id = "s" + std::to_string(i);
        world.addSpace(id);
        putInSpace(id, id + "-n1");
        spaces.push_back(std::make_shared<TestSpaceParent>(id));
    }
    Reports reports;
    world.v2()->SyncItemsInParents(spaces, 11, kItemType, reports.callback(), 50, 0);
    ASSERT_TRUE(runMainUntil([&] { return reports.finals() >= 7; }));
    const auto requests = sent();
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_EQ(requests[0]["sync"].size(), 7u);
    EXPECT_FALSE(world.service().requestsTo("api", "v2/items/sync")[0].param("fp").has_value());
    for (const auto& entry : requests[0]["sync"]) {
        // The call asked for a window of 50, yet each entry must carry 20. The filter argument 11
        // comes back out as dataScope.
        EXPECT_EQ(entry["windowSize"], 20);
        EXPECT_EQ(entry["dataScope"], 11);
        // contains() is needed because the entry is const, and operator[] on a const json object
        // must not be used with a key that is absent.
        EXPECT_FALSE(entry.contains("windowOffser"));
        EXPECT_FALSE(entry.contains("loadMoreId"));
    }
    for (const auto& r : reports.all()) {
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.code, 0);
        EXPECT_FALSE(r.willContinue);
        EXPECT_TRUE(r.onMain);
    }
    for (int i = 0; i < 7; ++i) {
        const std::string id = "s" + std::to_string(i);
        EXPECT_EQ(world.localItems(id), serviceSpace(id));
    }
}

// With a window of 20, the 45 items of "big" take three passes of 20, 20 and 5, while "small" is
// finished after the first. The caller must still see just two reports, one for each space.
TEST_F(SpaceSyncService, ASpaceWithMoreIsReportedOnlyAfterItsLastPass) {
    world.addSpace("big");
    world.addSpace("small");
    for (int i = 0; i < 45; ++i) putInSpace("big", "n" + std::to_string(i));
    putInSpace("small", "x");
    auto big = std::make_shared<TestSpaceParent>("big");
    auto small = std::make_shared<TestSpaceParent>("small");
    Reports reports;
    world.v2()->SyncItemsInParents({big, small}, 11, kItemType, reports.callback(), 20, 0);
    ASSERT_TRUE(runMainUntil([&] { return reports.finals() >= 2; }));
    // The wait ends at the second final report. Draining the loop lets a surplus report arrive
    // before the count is checked.
    quenrak::test::drainMain();
    EXPECT_EQ(reports.count(), 2u);
    const auto requests = sent();
    ASSERT_EQ(requests.size(), 3u);
    // Only "big" is asked for again. Its key moves from 1:20 to 1:40, and its sync point is
    // updated once in each of the three passes.
    EXPECT_EQ(requests[1]["sync"].size(), 1u);
    EXPECT_EQ(requests[1]["sync"][0]["syncKey"], "1:20");
    EXPECT_EQ(requests[2]["sync"][0]["syncKey"], "1:40");
    EXPECT_EQ(big->updates, 3);
    EXPECT_EQ(world.localItems("big"), serviceSpace("big"));
}

TEST_F(SpaceSyncService, TheActionTableAndTheFullResync) {
    world.addSpace("s");
    // "old" is not named in the answer, so only the full resync can remove it. "gone" is removed
    // by the resync as well, and its later delete matches no row, which still succeeds.
    world.exec("INSERT INTO TestItem (folderId, itemId, body) VALUES ('s', 'old', 'x'), ('s', 'gone', 'x')");
    // The answer covers an action given as a string, numeric actions, two actions for the same
    // item and an item with no action, which must be treated as a create.
    const json answer = {{"sync",
                          {{{"success", true},
                            {"syncKey", "k1"},
                            {"forceFullSync", true},
                            {"items",
                             {{{"id", "a"}, {"action", "1"}},
                              {{"id", "b"}, {"action", 50}},
                              {{"id", "b"}, {"action", 51}},
                              {{"id", "gone"}, {"action", 52}},
                              {{"id", "c"}, {"action", 4}},
                              {{"id", "d"}}}}}}}};
    world.service().script("api", "v2/items/sync", testservice::faults::answer(testservice::Reply::success(answer)));
    Reports reports;
    auto space = std::make_shared<TestSpaceParent>("s");
    world.v2()->SyncItemsInParents({space}, 11, kItemType, reports.callback(), 20, 0);
    ASSERT_TRUE(runMainUntil([&] { return reports.finals() >= 1; }));
    // The order matters as much as the content: the sync point comes first, then the wipe, then
    // the items in answer order. If the wipe ran later it would take the newly created rows with
    // it.
    EXPECT_EQ(hooks().takeSteps(),
              (std::vector<std::string>{"syncpoint:s", "fullsync:s", "create:a", "create:b", "modify:b", "delete:gone",
                                        "action4:c", "create:d"}));
    EXPECT_EQ(space->SyncKey(11), "k1");
    // "c" is missing because OnAction writes no row. The bodies are empty since the answer has no
    // body fields.
    std::map<std::string, std::string> expected{{"a", ""}, {"b", ""}, {"d", ""}};
    EXPECT_EQ(world.localItems("s"), expected);
}

// The parent starts from a key the service never gave out, for a space that holds nothing there.
// The run must count as a success and also remove the stale local row.
TEST_F(SpaceSyncService, AnUnknownKeyOfAnEmptiedSpaceEmptiesItHere) {
    world.addSpace("s");
    world.exec("INSERT INTO TestItem (folderId, itemId, body) VALUES ('s', 'old', 'x')");
    Reports reports;
    world.v2()->SyncItemsInParents({std::make_shared<TestSpaceParent>("s", "7:77")}, 11, kItemType,
                                   reports.callback(), 20, 0);
    ASSERT_TRUE(runMainUntil([&] { return reports.finals() >= 1; }));
    EXPECT_TRUE(reports.all()[0].ok);
    EXPECT_TRUE(world.localItems("s").empty());
}

// The cases share one world, so rows stored by one case are still there in the next, but each case
// builds new parents with an empty key. The expected flags follow the order of the parents: a
// short answer for a and b gives {true, false}, as the first was answered and the second was not.
TEST_F(SpaceSyncService, FailedAndMalformedAnswersGiveEachParentOneReport) {
    world.addSpace("a");
    world.addSpace("b");
    putInSpace("a", "a1");
    putInSpace("b", "b1");
    struct Case {
        const char* name;
        std::function<void()> script;
        std::vector<std::string> spaces;
        std::vector<bool> ok;  // one entry for a request that fails as a whole
    };
    // Returns a script to run later, so the shape is captured by value: the parameter itself is
    // gone by the time the loop calls it.
    auto shape = [&](testservice::AnswerShape s) {
        return [this, s] { world.items([s](testservice::ItemStore& store) { store.shapeNext("v2", s); return 0; }); };
    };
    const std::vector<Case> cases = {
        {"unknown space", [] {}, {"nowhere", "b"}, {false, true}},
        {"empty sync", shape(testservice::AnswerShape::EmptyList), {"a", "b"}, {false}},
        {"data not an object", shape(testservice::AnswerShape::DataNotObject), {"a", "b"}, {false}},
        {"sync short", shape(testservice::AnswerShape::ShortList), {"a", "b"}, {true, false}},
        {"status 500", [&] { world.service().script("api", "v2/items/sync", testservice::faults::serverError()); },
         {"a", "b"}, {false}},
        // Neither is applied at all: one failure for the request.
        {"no items", [&] { world.service().script("api", "v2/items/sync", testservice::faults::dropField("items")); },
         {"a", "b"}, {false}},
        {"more with the key it was given",
         [&] { world.service().script("api", "v2/items/sync", testservice::faults::stickyMore()); }, {"a", "b"}, {false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Spaces spaces;
        for (const auto& id : c.spaces) spaces.push_back(std::make_shared<TestSpaceParent>(id));
        // The fault has to be in place before the sync call below, or the request could get an
        // ordinary answer.
        c.script();
        Reports reports;
        world.v2()->SyncItemsInParents(spaces, 11, kItemType, reports.callback(), 20, 0);
        ASSERT_TRUE(runMainUntil([&] { return reports.count() >= c.ok.size(); }));
        quenrak::test::drainMain();
        const auto all = reports.all();
        // This must stop the test on a mismatch, because the loop below uses the report index to
        // read c.ok.
        ASSERT_EQ(all.size(), c.ok.size());
        for (size_t i = 0; i < all.size(); ++i) {
            EXPECT_EQ(all[i].ok, c.ok[i]) << i;
            EXPECT_TRUE(all[i].onMain);
        }
        if (std::string(c.name) == "empty sync") {
            EXPECT_EQ(all.front().code, wan::SyncServiceV2::kMalformedAnswerCode);
            EXPECT_EQ(all.front().message, "the sync answer has no results");
        }
    }
}

}  // namespace
}  // namespace synctest
