// The folder sync against the local test service: requests of at most five
// parents, answers applied through the test item kind, further passes while
// more changes wait, stale and failed answers, and what every parent hears.
#include <gtest/gtest.h>

#include "tests/src/mail_common/sync/sync_test_support.h"

namespace synctest {
namespace {

using Parents = std::vector<std::shared_ptr<wan::IAsSyncV1Parent>>;

class FolderSync : public ::testing::Test {
protected:
    void SetUp() override { hooks().takeSteps(); }
    void TearDown() override {
        std::lock_guard<std::mutex> lock(hooks().mutex);
        hooks().onStep = nullptr;
    }

    Parents parents(const std::vector<std::string>& ids) {
        Parents list;
        for (const auto& id : ids) list.push_back(world.parentOf(id));
        return list;
    }
    std::vector<json> sentFolders() {
        std::vector<json> out;
        for (const auto& request : world.service().requestsTo("api", "v1/items/sync")) {
            out.push_back(json::parse(request.param("data").value_or("{}")));
        }
        return out;
    }

    SyncWorld world;
};

TEST_F(FolderSync, TwelveParentsGoOutFiveFiveAndTwoAndEveryFolderEndsEqualToTheService) {
    std::vector<std::string> ids;
    for (int f = 0; f < 12; ++f) {
        ids.push_back("f" + std::to_string(f));
        world.addFolder(ids.back());
        for (int i = 0; i < 3; ++i) world.put(ids.back(), ids.back() + "-m" + std::to_string(i), "v" + std::to_string(i));
    }
    Reports reports;
    auto list = parents(ids);
    auto cancel = world.v1()->SyncItemsInParents(list, 0, kItemType, reports.callback(), 20, 0);
    ASSERT_NE(cancel, nullptr);
    ASSERT_TRUE(runMainUntil([&] { return reports.finals() >= 12; }));

    // Requests travel side by side and may arrive in any order; each holds a
    // run of the parents in their order.
    auto sent = sentFolders();
    ASSERT_EQ(sent.size(), 3u);
    auto firstIndex = [&](const json& data) {
        return std::find(ids.begin(), ids.end(), data["folders"][0]["folderId"].get<std::string>()) - ids.begin();
    };
    std::sort(sent.begin(), sent.end(), [&](const json& x, const json& y) { return firstIndex(x) < firstIndex(y); });
    std::vector<std::string> order;
    for (const auto& data : sent) {
        EXPECT_EQ(data["processXss"], 1);
        for (const auto& entry : data["folders"]) {
            order.push_back(entry["folderId"]);
            EXPECT_EQ(entry["windowSize"], 20);
            EXPECT_EQ(entry["filterType"], 0);
            EXPECT_EQ(entry["folderType"], kFolderServerType);
            EXPECT_FALSE(entry.contains("syncKey"));  // first sync
        }
    }
    EXPECT_EQ(sent[0]["folders"].size(), 5u);
    EXPECT_EQ(sent[1]["folders"].size(), 5u);
    EXPECT_EQ(sent[2]["folders"].size(), 2u);
    EXPECT_EQ(order, ids);

    const auto all = reports.all();
    ASSERT_EQ(all.size(), 12u);
    for (const auto& r : all) {
        EXPECT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.created, 3u);
        EXPECT_FALSE(r.willContinue);
        EXPECT_TRUE(r.onMain);
    }
    for (const auto& id : ids) {
        EXPECT_EQ(world.localItems(id), world.serviceItems(id)) << id;
        EXPECT_EQ(world.storedKey(id), world.items([&](testservice::ItemStore& s) { return s.currentKey(kEmail, id); }));
    }

    // A second pass with nothing new reports "no items" (1) for each parent.
    reports.clear();
    ASSERT_TRUE(syncToEnd(world, parents(ids), reports));
    for (const auto& r : reports.all()) {
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.created, 0u);
    }
}

TEST_F(FolderSync, MoreChangesGiveFurtherPassesForThatParentOnlyAfterItsReports) {
    world.addFolder("big");
    world.addFolder("small");
    for (int i = 0; i < 45; ++i) world.put("big", "b" + std::to_string(i));
    world.put("small", "s0");
    world.remove("big", "b3");
    world.put("big", "b4", "changed");

    Reports reports;
    std::vector<std::pair<size_t, bool>> seen;  // (requests sent when reported, willContinue)
    auto callback = reports.callback([&](const Report& r) {
        seen.emplace_back(world.service().requestsTo("api", "v1/items/sync").size(), r.willContinue);
    });
    world.v1()->SyncItemsInParents(parents({"big", "small"}), 0, kItemType, callback, 20, 0);
    ASSERT_TRUE(runMainUntil([&] { return reports.finals() >= 2; }));

    const auto sent = sentFolders();
    ASSERT_EQ(sent.size(), 3u);  // 47 changes at 20 a pass
    EXPECT_EQ(sent[1]["folders"].size(), 1u);
    EXPECT_EQ(sent[1]["folders"][0]["folderId"], "big");
    EXPECT_EQ(sent[1]["folders"][0]["syncKey"], "1:20");
    EXPECT_EQ(sent[2]["folders"][0]["syncKey"], "1:40");
    EXPECT_EQ(sent[2]["folders"][0]["windowSize"], 20);

    const auto all = reports.all();
    ASSERT_EQ(all.size(), 4u);
    // Each pass's reports come before its further pass is sent.
    EXPECT_EQ(seen[0], std::make_pair(size_t{1}, true));
    EXPECT_EQ(seen[1], std::make_pair(size_t{1}, false));
    EXPECT_EQ(seen[2], std::make_pair(size_t{2}, true));
    EXPECT_EQ(seen[3], std::make_pair(size_t{3}, false));
    EXPECT_EQ(world.localItems("big"), world.serviceItems("big"));
    EXPECT_EQ(world.localItems("big").count("b3"), 0u);
    EXPECT_EQ(world.localItems("big")["b4"], "changed");
    EXPECT_EQ(world.localItems("small"), world.serviceItems("small"));
}

TEST_F(FolderSync, AStaleAnswerIsDroppedWholeAndEveryParentOfItHearsOne) {
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
    };
    world.addFolder("a");
    world.addFolder("b");
    world.put("a", "a1");
    world.put("b", "b1");
    const std::vector<Case> cases = {
        {"key changed", [&] { world.exec("UPDATE Folder SET syncKey = '1:0' WHERE folderID = 'a'"); }},
        {"folder gone", [&] { world.exec("DELETE FROM Folder WHERE folderID = 'a'"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world.exec("DELETE FROM TestItem");
        world.exec("DELETE FROM Folder WHERE folderID = 'a'");
        world.exec("INSERT INTO Folder (rid, folderID, type, name, syncKey, oldestItemID) VALUES (1, 'a', 8, 'a', '', '')");
        world.exec("UPDATE Folder SET syncKey = '' WHERE folderID = 'b'");
        world.service().script("api", "v1/items/sync", testservice::faults::stall());
        Reports reports;
        world.v1()->SyncItemsInParents(parents({"a", "b"}), 0, kItemType, reports.callback(), 20, 0);
        ASSERT_TRUE(world.service().waitForInFlight("api", "v1/items/sync", 1, std::chrono::seconds(10)));
        c.meanwhile();
        world.service().releaseStalled();
        ASSERT_TRUE(runMainUntil([&] { return reports.finals() >= 2; }));
        quenrak::test::drainMain();
        const auto all = reports.all();
        ASSERT_EQ(all.size(), 2u);
        for (const auto& r : all) {
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.code, 0);
            EXPECT_EQ(r.message, "1");
            EXPECT_FALSE(r.willContinue);
        }
        EXPECT_TRUE(world.localItems("a").empty());
        EXPECT_TRUE(world.localItems("b").empty());
        EXPECT_EQ(world.storedKey("b"), "");
    }
}

TEST_F(FolderSync, AFullResyncReplacesTheFolderAlsoWhenTheServiceEmptiedIt) {
    world.addFolder("f");
    for (int i = 0; i < 5; ++i) world.put("f", "m" + std::to_string(i));
    Reports reports;
    ASSERT_TRUE(syncToEnd(world, parents({"f"}), reports));
    ASSERT_EQ(world.localItems("f").size(), 5u);

    struct Case {
        const char* name;
        bool keepItems;
        size_t expected;
    };
    for (const Case& c : {Case{"new epoch, items kept", true, 5}, Case{"emptied", false, 0}}) {
        SCOPED_TRACE(c.name);
        world.exec("INSERT INTO TestItem (folderId, itemId, body) VALUES ('f', 'stale-local', 'x')");
        world.items([&](testservice::ItemStore& s) {
            s.reset(kEmail, "f", c.keepItems);
            return 0;
        });
        hooks().takeSteps();
        reports.clear();
        ASSERT_TRUE(syncToEnd(world, parents({"f"}), reports));
        EXPECT_EQ(world.localItems("f").size(), c.expected);
        EXPECT_EQ(world.localItems("f"), world.serviceItems("f"));
        const auto steps = hooks().takeSteps();
        EXPECT_EQ(std::count(steps.begin(), steps.end(), "fullsync:f"), 1);
    }
}

TEST_F(FolderSync, LoadMorePagesOlderItemsAndIsNeverContinued) {
    world.addFolder("f");
    for (int i = 0; i < 30; ++i) {
        char id[8];
        std::snprintf(id, sizeof id, "m%02d", i);
        world.put("f", id);
    }
    // Here only the newest ten are held, down to m20.
    for (int i = 20; i < 30; ++i) {
        world.exec("INSERT INTO TestItem (folderId, itemId, body) VALUES ('f', 'm" + std::to_string(i) + "', 'b')");
    }
    world.exec("UPDATE Folder SET oldestItemID = 'm20' WHERE folderID = 'f'");

    Reports reports;
    auto parent = std::make_shared<TestFolderParent>("f", "", "m20", true);
    ASSERT_TRUE(syncToEnd(world, {parent}, reports, 15, wan::SyncV1Param::kFilterLoadMore));
    auto sent = sentFolders();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["folders"][0]["filterType"], 9);
    EXPECT_EQ(sent[0]["folders"][0]["oldestItemId"], "m20");
    ASSERT_EQ(reports.count(), 1u);
    EXPECT_TRUE(reports.all()[0].ok);
    EXPECT_FALSE(reports.all()[0].willContinue);
    EXPECT_EQ(world.localItems("f").size(), 25u);
    EXPECT_TRUE(parent->HasMore());  // m00 .. m04 remain

    // The last page leaves no older item: the parent's more flag drops.
    reports.clear();
    ASSERT_TRUE(syncToEnd(world, {parent}, reports, 15, wan::SyncV1Param::kFilterLoadMore));
    EXPECT_EQ(world.localItems("f").size(), 30u);
    EXPECT_FALSE(parent->HasMore());
    EXPECT_EQ(sentFolders().size(), 2u);
}

TEST_F(FolderSync, AFailedParentIsReportedAndTheOthersAreApplied) {
    world.addFolder("known");
    world.put("known", "k1");
    world.exec("INSERT INTO Folder (rid, folderID, type, name, syncKey) VALUES (77, 'gone-there', 8, 'x', '')");
    Reports reports;
    ASSERT_TRUE(syncToEnd(world, parents({"gone-there", "known"}), reports));
    const auto all = reports.all();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_FALSE(all[0].ok);
    EXPECT_EQ(all[0].message, testservice::ItemStore::kUnknownFolderError);
    EXPECT_TRUE(all[1].ok);
    EXPECT_EQ(world.localItems("known"), world.serviceItems("known"));
}

TEST_F(FolderSync, MalformedAndFailedAnswersGiveEachParentOneReport) {
    world.addFolder("a");
    world.addFolder("b");
    world.put("a", "a1");
    world.put("b", "b1");
    struct Case {
        const char* name;
        std::function<void()> script;
        size_t reports;  // a failed request is one report for all
        std::vector<bool> ok;
        int32_t code;
    };
    const std::vector<Case> cases = {
        // No results: the request fails once, as an answer that cannot be
        // applied (never with the 0 a caller would take for success).
        {"data not an object",
         [&] { world.items([](testservice::ItemStore& s) { s.shapeNext("v1", testservice::AnswerShape::DataNotObject); return 0; }); },
         1, {false}, wan::SyncServiceV1::kMalformedAnswerCode},
        {"empty folders",
         [&] { world.items([](testservice::ItemStore& s) { s.shapeNext("v1", testservice::AnswerShape::EmptyList); return 0; }); },
         1, {false}, wan::SyncServiceV1::kMalformedAnswerCode},
        {"folders short",
         [&] { world.items([](testservice::ItemStore& s) { s.shapeNext("v1", testservice::AnswerShape::ShortList); return 0; }); },
         2, {true, false}, 0},
        {"status 500", [&] { world.service().script("api", "v1/items/sync", testservice::faults::serverError()); },
         1, {false}, -1},
        {"dropped",
         [&] { world.service().script("api", "v1/items/sync", testservice::faults::sticky(testservice::faults::drop())); },
         1, {false}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world.exec("DELETE FROM TestItem; UPDATE Folder SET syncKey = ''");
        c.script();
        Reports reports;
        world.v1()->SyncItemsInParents(parents({"a", "b"}), 0, kItemType, reports.callback(), 20, 0);
        ASSERT_TRUE(runMainUntil([&] { return reports.count() >= c.reports; }));
        quenrak::test::drainMain();
        const auto all = reports.all();
        world.service().clearScripts("api", "v1/items/sync");
        ASSERT_EQ(all.size(), c.reports);
        for (size_t i = 0; i < all.size(); ++i) {
            EXPECT_EQ(all[i].ok, c.ok[i]) << i;
            EXPECT_FALSE(all[i].willContinue);
            EXPECT_TRUE(all[i].onMain);
            if (c.code >= 0 && !all[i].ok) EXPECT_EQ(all[i].code, c.code);
        }
        if (c.code == wan::SyncServiceV1::kMalformedAnswerCode) {
            EXPECT_EQ(all.front().message, wan::SyncServiceV1::kNoResultsMessage);
        }
        if (c.ok.size() == 2) {
            EXPECT_EQ(all[1].message, "1");
            EXPECT_EQ(world.localItems("a").size(), 1u);
            EXPECT_TRUE(world.localItems("b").empty());
        }
    }
}

TEST_F(FolderSync, ItemsWithoutAnActionGoToTheEntityAsActionZero) {
    world.addFolder("a");
    world.put("a", "a1");
    world.items([](testservice::ItemStore& s) {
        s.shapeNext("v1", testservice::AnswerShape::NoAction);
        return 0;
    });
    Reports reports;
    ASSERT_TRUE(syncToEnd(world, parents({"a"}), reports));
    const auto steps = hooks().takeSteps();
    EXPECT_NE(std::find(steps.begin(), steps.end(), "action0:a1"), steps.end());
    EXPECT_TRUE(world.localItems("a").empty());
}

TEST_F(FolderSync, AnAnswerThatCannotBeAppliedWholeIsNotAppliedAtAll) {
    world.addFolder("a");
    world.addFolder("b");
    for (int i = 0; i < 30; ++i) {
        world.put("a", "a" + std::to_string(i));
        world.put("b", "b" + std::to_string(i));
    }
    {
        std::lock_guard<std::mutex> lock(hooks().mutex);
        hooks().onStep = [](const std::string& step, const std::string& id,
                            const std::shared_ptr<wan::SyncContext>& context) {
            if (step == "create" && id == "b7") markFailed(context, "disk full");
        };
    }
    auto sink = std::make_shared<GroupSink>();
    auto producer = wan::IncrementProducer::GetInstance(nullptr);
    ASSERT_NE(producer, nullptr);
    producer->AddConsumer(sink, kItemType, nullptr);

    Reports reports;
    ASSERT_TRUE(syncToEnd(world, parents({"a", "b"}), reports));
    quenrak::test::drainMain();
    const auto all = reports.all();
    ASSERT_EQ(all.size(), 2u);
    for (const auto& r : all) {
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, "disk full");
        EXPECT_FALSE(r.willContinue);
    }
    EXPECT_TRUE(world.localItems("a").empty());
    EXPECT_TRUE(world.localItems("b").empty());
    EXPECT_EQ(world.storedKey("a"), "");
    EXPECT_EQ(world.service().requestsTo("api", "v1/items/sync").size(), 1u);  // no further pass
    EXPECT_TRUE(sink->groups.empty());
    producer->RemoveConsumers(kItemType);
}

TEST_F(FolderSync, ReportsComeAfterCommitThenIncrementsThenTheFurtherPass) {
    world.addFolder("a");
    for (int i = 0; i < 25; ++i) world.put("a", "a" + std::to_string(i));
    std::vector<std::string> events;
    auto sink = std::make_shared<GroupSink>();
    sink->also = [&](const std::shared_ptr<const wan::IncrementDataGroup>& group) {
        events.push_back("increment kind " + std::to_string(group->kind) + " created " +
                         std::to_string(group->created.size()) + " requests " +
                         std::to_string(world.service().requestsTo("api", "v1/items/sync").size()));
    };
    auto producer = wan::IncrementProducer::GetInstance(nullptr);
    producer->AddConsumer(sink, kItemType, nullptr);
    auto database = world.database;
    Reports reports;
    auto callback = reports.callback([&](const Report& r) {
        // Read on another connection: the rows are committed already.
        events.push_back("report rows " + std::to_string(SyncWorld::localItemsOf(database, "a").size()) +
                         (r.willContinue ? " continue" : " final"));
    });
    world.v1()->SyncItemsInParents(parents({"a"}), 0, kItemType, callback, 20, 0);
    ASSERT_TRUE(runMainUntil([&] { return reports.finals() >= 1; }));
    quenrak::test::drainMain();
    EXPECT_EQ(events, (std::vector<std::string>{"report rows 20 continue", "increment kind 1 created 20 requests 1",
                                                "report rows 25 final", "increment kind 0 created 5 requests 2"}));
    for (bool main : sink->onMainToo) EXPECT_TRUE(main);
    producer->RemoveConsumers(kItemType);
}

TEST_F(FolderSync, AnswersApplyInArrivalOrder) {
    world.addFolder("a");
    world.addFolder("b");
    world.put("a", "a1");
    world.put("b", "b1");
    // "a" is held at the service until "b" has answered; "b" is sent only once
    // "a" is there, since the hold goes to whichever request arrives first.
    world.service().script("api", "v1/items/sync", testservice::faults::stall());
    std::vector<std::string> order;
    Reports first;
    Reports second;
    world.v1()->SyncItemsInParents(parents({"a"}), 0, kItemType, first.callback([&](const Report&) { order.push_back("a"); }), 20, 0);
    ASSERT_TRUE(runMainUntil([&] {
        return world.service().waitForInFlight("api", "v1/items/sync", 1, std::chrono::milliseconds(0));
    }));
    world.v1()->SyncItemsInParents(parents({"b"}), 0, kItemType, second.callback([&](const Report&) { order.push_back("b"); }), 20, 0);
    ASSERT_TRUE(runMainUntil([&] { return second.finals() >= 1; }));
    world.service().releaseStalled();
    ASSERT_TRUE(runMainUntil([&] { return first.finals() + second.finals() >= 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a"}));
    const auto steps = hooks().takeSteps();
    const auto posA = std::find(steps.begin(), steps.end(), "create:a1");
    const auto posB = std::find(steps.begin(), steps.end(), "create:b1");
    ASSERT_NE(posA, steps.end());
    ASSERT_NE(posB, steps.end());
    EXPECT_LT(posB, posA);
}

TEST_F(FolderSync, AnAnswerForARemovedServiceStillReachesItsCallbackOnce) {
    world.addFolder("a");
    world.put("a", "a1");
    world.service().script("api", "v1/items/sync", testservice::faults::stall());
    Reports reports;
    {
        auto service = world.v1();
        service->SyncItemsInParents(parents({"a"}), 0, kItemType, reports.callback(), 20, 0);
    }
    ASSERT_TRUE(world.service().waitForInFlight("api", "v1/items/sync", 1, std::chrono::seconds(10)));
    wan::RemoveSyncService<wan::SyncServiceV1>(kEmail);
    world.service().releaseStalled();
    ASSERT_TRUE(runMainUntil([&] { return reports.count() >= 1; }));
    quenrak::test::drainMain();
    ASSERT_EQ(reports.count(), 1u);
    EXPECT_FALSE(reports.all()[0].ok);
    EXPECT_TRUE(world.localItems("a").empty());
}

}  // namespace
}  // namespace synctest
