// The account's tag list synchronised from the service's tag log: what a
// page of created, changed and removed tag items leaves in table Tag and in
// the tag relations, the sync key kept between refreshes, and where the
// account row is found.
#include <gtest/gtest.h>

#include "account.h"
#include "src/mail/tag/refresh_tags_task.h"
#include "src/mail/tag/tag_util.h"
#include "tests/service/auth_support.h"
#include "tests/service/fault_script.h"
#include "tests/src/mail/mail_world.h"
#include "tests/support/capture_logger.h"

namespace {

namespace testservice = quenrak::testservice;
using mailworld::json;
using mailworld::kEmail;
using mailworld::MailWorld;
using testservice::ItemStore;
using Rows = std::vector<std::vector<std::string>>;

class TagSync : public ::testing::Test {
protected:
    MailWorld::Outcome refresh() {
        return world.run(std::make_shared<wan::RefreshTagsTask>(wan::SDKContext::sharedInstance(), kEmail));
    }
    void put(const std::string& id, const json& item) {
        world.state([&](testservice::StateData& d) { return d.items.put(kEmail, ItemStore::kTagLog, id, item); });
    }
    void remove(const std::string& id) {
        world.state([&](testservice::StateData& d) { return d.items.remove(kEmail, ItemStore::kTagLog, id); });
    }
    void raw(const json& change) {
        world.state([&](testservice::StateData& d) { return d.items.appendRaw(kEmail, ItemStore::kTagLog, change); });
    }
    // The "folders" entries of the tag sync requests sent so far.
    std::vector<json> tagParentsSent() {
        std::vector<json> sent;
        for (const auto& request : world.world.service.requestsTo("api", "v1/items/sync")) {
            auto data = testservice::auth_support::dataObject(request);
            if (!data) continue;
            for (const auto& folder : (*data)["folders"]) {
                if (folder.value("folderType", 0) == ItemStore::kAccountFolderType) sent.push_back(folder);
            }
        }
        return sent;
    }
    Rows userTags() {
        return world.rows("SELECT tagValue, tagName, tagColor, tagType, isTop FROM Tag "
                          "WHERE tagValue NOT IN ('1', '2', '11') ORDER BY tagValue");
    }

    MailWorld world;
};

TEST_F(TagSync, APageOfChangesLeavesExactlyTheExpectedRows) {
    world.exec("INSERT INTO Tag (rid, tagValue, tagName, tagColor, tagType, isTop, mailTotal, mailUnread) VALUES "
               "(900, 'keep', 'Old', '#111', 0, 0, 7, 0), (901, 'gone', 'Gone', '', 0, 0, 0, 0), "
               "(902, 'mox', 'Mox', '#222', 1, 1, 0, 0), (903, 'mox2', 'Mox2', '', 1, 0, 0, 0)");
    for (const char* value : {"keep", "gone", "mox", "mox2"}) {
        world.exec(std::string("INSERT INTO MailTagRelation (tagValue, mailRid) VALUES ('") + value + "', 5)");
        world.exec(std::string("INSERT INTO SessionTagRelation (tagValue, sessionRid) VALUES ('") + value + "', 6)");
    }
    put("new", {{"name", "Work"}, {"color", "#ff0000"}, {"moxbin", false}, {"mailTotal", 40}, {"mailUnread", 3}});
    // The service leaves out what did not change: the stored name and colour stay.
    put("keep", {{"name", ""}, {"moxbin", false}});
    remove("gone");
    put("mox", {{"moxbin", true}, {"bySearch", true}});
    remove("mox");
    remove("mox2");
    raw({{"action", ItemStore::kCreate}, {"name", "No id"}});
    raw({{"action", ItemStore::kCreate}, {"id", 77}, {"name", "Numeric id"}});

    quenrak::test::ScopedCaptureLogger log;
    const auto outcome = refresh();
    ASSERT_TRUE(outcome.ok) << outcome.code << " " << outcome.message;
    EXPECT_EQ(outcome.calls, 1);

    EXPECT_EQ(userTags(), (Rows{{"keep", "Old", "#111", "0", "0"},
                                // A moxbin tag shown by search keeps its row, no longer shown.
                                {"mox", "Mox", "#222", "1", "0"},
                                {"new", "Work", "#ff0000", "0", "0"}}));
    // The service's counts are never stored.
    EXPECT_EQ(world.rows("SELECT mailTotal, mailUnread FROM Tag WHERE tagValue IN ('new', 'keep') ORDER BY tagValue"),
              (Rows{{"7", "0"}, {"0", "0"}}));
    EXPECT_EQ(world.rows("SELECT tagValue FROM MailTagRelation ORDER BY tagValue"), (Rows{{"keep"}}));
    EXPECT_EQ(world.rows("SELECT tagValue FROM SessionTagRelation ORDER BY tagValue"), (Rows{{"keep"}}));
    quenrak::test::CaptureLogger::flush();
    size_t skipped = 0;
    for (const auto& line : log->lines()) {
        if (line.message.find("<Sync> tag item without a text id skipped") != std::string::npos) skipped++;
    }
    EXPECT_EQ(skipped, 2u);

    // A second removal of the moxbin tag deletes its row.
    put("mox", {{"moxbin", true}});
    remove("mox");
    ASSERT_TRUE(refresh().ok);
    EXPECT_EQ(world.value("SELECT COUNT(*) FROM Tag WHERE tagValue = 'mox'"), "0");
}

TEST_F(TagSync, TheSyncKeyIsStoredAndSentNextTime) {
    put("a", {{"name", "A"}});
    quenrak::test::ScopedCaptureLogger log;
    ASSERT_TRUE(refresh().ok);
    const std::string key = world.state(
        [](testservice::StateData& d) { return d.items.currentKey(kEmail, ItemStore::kTagLog); });
    EXPECT_EQ(world.value("SELECT tagSyncKey FROM Account"), key);
    quenrak::test::CaptureLogger::flush();
    EXPECT_FALSE(log->contains("not found account in user db"));

    put("b", {{"name", "B"}});
    ASSERT_TRUE(refresh().ok);
    auto sent = tagParentsSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_FALSE(sent[0].contains("syncKey")) << "a first sync sends no key";
    EXPECT_EQ(sent[1].value("syncKey", ""), key);
    EXPECT_EQ(sent[1].value("windowSize", 0), wan::RefreshTagsTask::kWindowSize);
    EXPECT_EQ(world.value("SELECT COUNT(*) FROM Tag WHERE tagValue IN ('a', 'b')"), "2");
}

TEST_F(TagSync, TheAccountIsFoundInTheRootDatabaseOrNowhere) {
    put("a", {{"name", "A"}});
    // An account the user database does not hold (yet).
    world.exec("DELETE FROM Account");
    {
        quenrak::test::ScopedCaptureLogger log;
        ASSERT_TRUE(refresh().ok);
        EXPECT_EQ(world.value("SELECT tagName FROM Tag WHERE tagValue = 'a'"), "A");
        quenrak::test::CaptureLogger::flush();
        size_t warnings = 0;
        for (const auto& line : log->lines()) {
            warnings += line.message.find("not found account in user db") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(warnings, 1u);
    }
    // Without a row in the user database no key is kept: the next refresh
    // starts from the beginning again.
    ASSERT_TRUE(refresh().ok);
    auto sent = tagParentsSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_FALSE(sent[1].contains("syncKey"));

    auto accounts = wan::SDKContext::sharedInstance()->rootContext();
    MailWorld::Exec(accounts, "DELETE FROM Account");
    const auto outcome = refresh();
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(tagParentsSent().size(), 2u) << "nothing sent for an unknown account";
}

TEST_F(TagSync, AFailedSyncFailsOnceAndChangesNothing) {
    put("a", {{"name", "A"}});
    const auto before = world.value("SELECT COUNT(*) FROM Tag");
    world.world.service.script("api", "v1/items/sync", testservice::faults::resultCode(1500, "busy"));
    const auto outcome = refresh();
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_NE(outcome.code, 0);
    EXPECT_EQ(world.value("SELECT COUNT(*) FROM Tag"), before);
}

}  // namespace
