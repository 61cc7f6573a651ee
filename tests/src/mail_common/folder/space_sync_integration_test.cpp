// The space folder sync task against the local test service: without a
// Space row it fetches and stores the space list, then syncs its space's
// folders into space rows and keeps the key in the Space row; later runs
// resume from that key; a space's full sync and deletes touch only that
// space; every failure is reported as one.
#include <gtest/gtest.h>

#include "tests/src/mail_common/folder/folder_sync_test_support.h"

namespace foldersynctest {
namespace {

namespace faults = testservice::faults;

// Each test gets a fresh world whose service offers three spaces, two of them of kind NOTE, plus
// one folder row outside any space. A test runs the sync task, then checks both sides: the
// requests the service received and the rows left in Space and Folder.
class SpaceSync : public ::testing::Test {
protected:
    void SetUp() override {
        // An own-mailbox folder with the id a space folder will have too.
        world.exec("INSERT INTO Folder (rid, folderID, type, name, spaceRID, isLocalFolder) VALUES "
                   "(6001, 'n1', 8, 'Own n1', 0, 0)");
        // The first id is listed as a number and the second as text; both must end up as text in
        // Space. Spaces 7 and 70 share a kind and so compete for one row key. The service's type
        // 12 is expected back as 600 in the Folder rows, and itemsTotal as mailsCount.
        world.service().state().with([](testservice::StateData& d) {
            d.items.listSpace(kEmail, 7, "NOTE");
            d.items.listSpace(kEmail, "9", "X");
            d.items.listSpace(kEmail, 70, "NOTE");
            d.items.putSpaceFolder(kEmail, "7", "n1", {{"name", "Notes"}, {"type", 12}, {"itemsTotal", 3}});
            d.items.putSpaceFolder(kEmail, "7", "n2",
                                   {{"name", "Ideas"}, {"type", 12}, {"itemsTotal", 1}, {"level", 1},
                                    {"parentId", "n1"}});
            return 0;
        });
    }
    // An empty owner gives row keys that start with A/, an owner of 7 gives keys that start with
    // P7/.
    Outcome syncSpace(const std::string& bizType = "NOTE", const std::string& owner = "") {
        return world.run(
            std::make_shared<wan::SyncFolderV2Task>(wan::SDKContext::sharedInstance(), world.account, bizType, owner));
    }
    // The "sync" entries of the version-2 requests, in order.
    std::vector<json> v2Requests() {
        // The space list and the folder sync go to the same path, so only the entry's dataScope
        // tells them apart: 0 for the list, 11 for a space's folders. The result covers requests
        // since the last clearRequests().
        std::vector<json> out;
        for (const auto& r : world.service().requestsTo("api", "v2/items/sync")) {
            out.push_back(json::parse(testservice::auth_support::param(r, "data"), nullptr, false)["sync"]);
        }
        return out;
    }
    std::string spaceRid(const std::string& spaceId) {
        return world.value("SELECT rid FROM Space WHERE spaceID = '" + spaceId + "'");
    }
    // folderID|name|type|mailsCount of the rows of one space, by folder id.
    std::vector<std::string> spaceFolders(const std::string& rid) {
        // In SQLite a NULL in any joined column makes the whole text NULL, so a row with one of
        // these values unset cannot match an expected string.
        return world.column("SELECT folderID || '|' || name || '|' || type || '|' || mailsCount FROM Folder WHERE "
                            "spaceRID = " + rid + " ORDER BY folderID");
    }

    FolderSyncWorld world;
};

TEST_F(SpaceSync, WithoutASpaceRowTheListIsStoredAndTheSpaceSyncedThenLaterRunsResumeFromItsKey) {
    const Outcome first = syncSpace();
    ASSERT_TRUE(first.ok) << first.code << " " << first.message;
    EXPECT_EQ(first.calls, 1);
    // Spaces 7 and 70 both lead to the key A/NOTE, and the row keeps 7, the one listed first.
    EXPECT_EQ(world.column("SELECT bizType || '|' || spaceID FROM Space ORDER BY bizType"),
              (std::vector<std::string>{"A/NOTE|7", "A/X|9"}))
        << "one row per key: the second NOTE space finds the first's row";

    const std::string rid = spaceRid("7");
    EXPECT_EQ(spaceFolders(rid), (std::vector<std::string>{"n1|Notes|600|3", "n2|Ideas|600|1"}));
    // Row 6001 has the folder id n1 as well. It would be renamed to Notes if synced folders were
    // matched by folder id without the space.
    EXPECT_EQ(world.value("SELECT name FROM Folder WHERE rid = 6001"), "Own n1");
    // The key is read before the next run, which may replace it; the second request must carry
    // exactly this value.
    const std::string key = world.value("SELECT folderSyncKey FROM Space WHERE spaceID = '7'");
    EXPECT_FALSE(key.empty());

    auto requests = v2Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The list request names neither a space nor a key. The folder request names space 7 but has
    // no syncKey, because the row was just made and holds none.
    EXPECT_EQ(requests[0], json::array({{{"dataScope", 0}, {"windowSize", 20}}}));
    EXPECT_EQ(requests[1], json::array({{{"spaceId", "7"}, {"dataScope", 11}, {"windowSize", 20}}}));

    world.service().state().with([](testservice::StateData& d) {
        return d.items.putSpaceFolder(kEmail, "7", "n3", {{"name", "Drafts"}, {"type", 12}, {"itemsTotal", 0}});
    });
    // Forgetting the first run's two requests makes index 0 below the first request of the second
    // run.
    world.service().clearRequests();
    const Outcome second = syncSpace();
    ASSERT_TRUE(second.ok) << second.message;
    requests = v2Requests();
    ASSERT_EQ(requests.size(), 1u) << "no list request once the space is stored";
    EXPECT_EQ(requests[0], json::array({{{"spaceId", "7"}, {"dataScope", 11}, {"syncKey", key}, {"windowSize", 20}}}));
    EXPECT_EQ(spaceFolders(rid), (std::vector<std::string>{"n1|Notes|600|3", "n2|Ideas|600|1", "n3|Drafts|600|0"}));
}

TEST_F(SpaceSync, AFullSyncAndADeleteOfOneSpaceTouchOnlyThatSpace) {
    ASSERT_TRUE(syncSpace().ok);
    const std::string rid = spaceRid("7");
    const std::string other = spaceRid("9");
    // Row 6002 repeats a folder id of space 7, which catches a delete by folder id alone. Row 6003
    // has an id space 7 never had, which catches a full sync that clears folders of other spaces.
    world.exec("INSERT INTO Folder (rid, folderID, type, name, spaceRID, isLocalFolder) VALUES "
               "(6002, 'n1', 600, 'Other n1', " + other + ", 0), (6003, 'x2', 600, 'Other x2', " + other + ", 0)");

    // The service forgets the key: the space's folders come again in full.
    world.service().state().with([](testservice::StateData& d) {
        // n2 is gone before the full sync runs, so its stored row has to go because the new full
        // set does not contain it.
        d.items.removeSpaceFolder(kEmail, "7", "n2");
        d.items.resetSpaceFolders(kEmail, "7");
        return 0;
    });
    ASSERT_TRUE(syncSpace().ok);
    EXPECT_EQ(spaceFolders(rid), std::vector<std::string>{"n1|Notes|600|3"});

    // The key is not reset this time, so the removal of n1 has to arrive through a sync that
    // resumes from the stored key.
    world.service().state().with([](testservice::StateData& d) { return d.items.removeSpaceFolder(kEmail, "7", "n1"); });
    ASSERT_TRUE(syncSpace().ok);
    EXPECT_TRUE(spaceFolders(rid).empty());
    // Space 7 has no folder rows left at this point, so the filter finds just the three rows
    // inserted by hand.
    EXPECT_EQ(world.column("SELECT rid FROM Folder WHERE rid >= 6001 ORDER BY rid"),
              (std::vector<std::string>{"6001", "6002", "6003"}))
        << "the own mailbox's and the other space's folders stay";
}

TEST_F(SpaceSync, EveryFailureIsReportedAsOne) {
    const struct {
        const char* what;
        std::function<void()> arrange;
        int64_t code;  // 0: any failure code
        std::vector<std::string> spaces;
    } cases[] = {
        {"the space list fails",
         [&] { world.service().script("api", "v2/items/sync", faults::status(500)); }, 0, {}},
        {"the list has no space of the task's kind",
         [&] {
             // The new store lists only a space of kind X, so the list request succeeds but gives
             // nothing for NOTE. The store is not put back, so the cases after this one run
             // against it too.
             world.service().state().with([](testservice::StateData& d) {
                 d.items = testservice::ItemStore();
                 d.items.listSpace(kEmail, "9", "X");
                 return 0;
             });
         },
         wan::SyncFolderV2Task::kNoSpaceCode, {"A/X|9"}},
        {"the service refuses the stored space",
         [&] { world.exec("INSERT INTO Space (rid, spaceID, bizType) VALUES (7001, '8', 'A/NOTE')"); },
         wan::SyncFolderV2Task::kLocalFailureCode, {"A/NOTE|8"}},
        {"the space's folder sync fails",
         [&] {
             // With the row in place the scripted 500 hits the folder sync. In the first case the
             // same script hits the list request, because no row exists there.
             world.exec("INSERT INTO Space (rid, spaceID, bizType) VALUES (7001, '7', 'A/NOTE')");
             world.service().script("api", "v2/items/sync", faults::status(500));
         },
         0, {"A/NOTE|7"}},
    };
    for (const auto& c : cases) {
        // Rows and scripts of the previous case must go first: a leftover A/NOTE row would skip
        // the list request, and a leftover script could fail the wrong step.
        world.exec("DELETE FROM Space");
        world.service().clearAllScripts();
        c.arrange();
        const Outcome outcome = syncSpace();
        EXPECT_EQ(outcome.calls, 1) << c.what;
        EXPECT_FALSE(outcome.ok) << c.what;
        // Where the exact code is left open, it must still not look like success, so both 0 and
        // 200 are ruled out.
        if (c.code != 0) {
            EXPECT_EQ(outcome.code, c.code) << c.what;
        } else {
            EXPECT_NE(outcome.code, 0) << c.what;
            EXPECT_NE(outcome.code, 200) << c.what;
        }
        // A failed task keeps what it had stored before failing: in the second case the row A/X|9
        // from the list stays although the task found no NOTE space.
        EXPECT_EQ(world.column("SELECT bizType || '|' || spaceID FROM Space ORDER BY bizType"), c.spaces) << c.what;
    }
}

TEST_F(SpaceSync, AnOwnersSpaceIsStoredUnderItsOwnKey) {
    ASSERT_TRUE(syncSpace("NOTE", "7").ok);
    // The prefix comes from the owner given to the task and not from the space's id, so space 9 is
    // stored under P7/ too.
    EXPECT_EQ(world.column("SELECT bizType || '|' || spaceID FROM Space ORDER BY bizType"),
              (std::vector<std::string>{"P7/NOTE|7", "P7/X|9"}));
    EXPECT_EQ(spaceFolders(spaceRid("7")).size(), 2u);
}

}  // namespace
}  // namespace foldersynctest
