// Folder-sync answers that cannot be applied: an answer without its item
// list (read as empty, a full sync would empty the folder for good), one
// that asks to go on without a sync key, and one that keeps asking for more
// with the key it was given. Each is applied not at all: the folder's mails,
// its counts and its stored key stay, the caller hears one failure 300, and
// the next good answer carries on from the kept key. So is an answer with
// an entry that cannot be read (not an object, without its id, an action
// no mail has or past 32 bits) or with a sync key that is missing or not a
// text. An empty list is still an empty folder.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/service/fault_script.h"
#include "tests/src/mail/mail_world.h"

namespace {

using mailworld::json;
using mailworld::kEmail;
using mailworld::serverMail;
namespace faults = quenrak::testservice::faults;
using quenrak::test::runMainUntil;

// Every report one sync of a folder gives, final or not.
struct Reports {
    std::vector<std::string> finals;  // "ok" or "failure <code>"
    int nonFinal = 0;
};

Reports syncOnce(mailworld::MailWorld& w, const std::string& folderId, int32_t window) {
    auto parent = std::make_shared<wan::MailFolderSyncEntity>();
    parent->InitWithFolder(w.folder(folderId));
    auto reports = std::make_shared<Reports>();
    auto service = wan::GetSyncService<wan::SyncServiceV1>(kEmail, w.database);
    service->SyncItemsInParents(
        {parent}, 0, wan::MailSyncEntity::kItemType,
        [reports](bool ok, int32_t code, const std::string&, const wan::SyncEntityList&, bool willContinue) {
            if (willContinue) {
                reports->nonFinal++;
                return;
            }
            reports->finals.push_back(ok ? "ok" : "failure " + std::to_string(code));
        },
        window, 0);
    EXPECT_TRUE(runMainUntil([&] { return !reports->finals.empty(); }));
    // A second final report would come right behind the first.
    quenrak::test::drainMain();
    quenrak::test::flushWrites(w.database);
    quenrak::test::drainMain();
    return *reports;
}

// What the client holds of folder "1": its mails, its key and its counts.
std::vector<std::vector<std::string>> heldInInbox(mailworld::MailWorld& w) {
    auto rows = w.rows(
        "SELECT m.itemID, m.subject FROM Mail m JOIN Folder f ON f.rid = m.folderRID WHERE f.folderID = '1' "
        "ORDER BY m.itemID");
    rows.push_back({w.value("SELECT syncKey FROM Folder WHERE folderID = '1'")});
    rows.push_back(w.rows("SELECT unreadCount, mailsCount, hasMore, oldestItemID FROM Folder WHERE folderID = '1'").front());
    return rows;
}

TEST(MailMalformedSync, AnAnswerThatCannotBeAppliedChangesNothingFailsOnceAndTheNextSyncRecovers) {
    mailworld::MailWorld w;
    for (int i = 0; i < 3; ++i) w.file("1", serverMail("m" + std::to_string(i), "a@x.test", 1700000000000 + i));
    ASSERT_TRUE(w.sync("1").ok);
    const std::string goodKey = w.value("SELECT syncKey FROM Folder WHERE folderID = '1'");
    // Two changes wait on the service, so that a window of 1 asks for more.
    w.file("1", serverMail("later-a", "b@x.test", 1700000010000));
    w.file("1", serverMail("later-b", "b@x.test", 1700000020000));

    struct Case {
        const char* what;
        quenrak::testservice::FaultScript fault;
        bool fullSync;   // the stored key is unknown to the service: it answers the whole folder
        int32_t window;  // 1: the answer says more changes wait
    };
    const std::vector<Case> cases = {
        {"a full sync without \"items\"", faults::dropField("items"), true, 500},
        {"changes without \"items\"", faults::dropField("items"), false, 500},
        {"a full sync without \"syncKey\"", faults::dropField("syncKey"), true, 500},
        {"\"more\" without \"syncKey\"", faults::dropField("syncKey"), false, 1},
        {"\"more\" with the key it was given", faults::stickyMore(), false, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string storedKey = c.fullSync ? "an-old-epoch" : goodKey;
        w.exec("UPDATE Folder SET syncKey = '" + storedKey + "' WHERE folderID = '1'");
        const auto before = heldInInbox(w);
        w.world.service.script("api", "v1/items/sync", faults::sticky(c.fault));
        const auto reports = syncOnce(w, "1", c.window);
        w.world.service.clearScripts("api", "v1/items/sync");
        EXPECT_EQ(reports.finals, std::vector<std::string>{"failure 300"});
        EXPECT_EQ(reports.nonFinal, 0);
        EXPECT_EQ(heldInInbox(w), before);
    }

    // From the kept key the next good answer brings the two changes once.
    w.exec("UPDATE Folder SET syncKey = '" + goodKey + "' WHERE folderID = '1'");
    EXPECT_EQ(syncOnce(w, "1", 500).finals, std::vector<std::string>{"ok"});
    EXPECT_EQ(w.value("SELECT COUNT(*) FROM Mail m JOIN Folder f ON f.rid = m.folderRID WHERE f.folderID = '1'"),
              "5");
    EXPECT_EQ(w.value("SELECT syncKey FROM Folder WHERE folderID = '1'"),
              w.state([](quenrak::testservice::StateData& d) { return d.items.currentKey(kEmail, "1"); }));
}

// A whole "v1/items/sync" answer with one folder result, as text, so that
// numbers past what a JSON library keeps can be written.
quenrak::testservice::FaultScript answerWith(const std::string& folderResult) {
    return faults::stickySyncAnswer("folders", folderResult);
}

TEST(MailMalformedSync, AnEntryOrKeyThatCannotBeReadKeepsTheInboxFailsOnceAndTheNextSyncRecovers) {
    mailworld::MailWorld w;
    std::vector<std::string> ids;
    for (int i = 0; i < 4; ++i) {
        ids.push_back(w.file("1", serverMail("m" + std::to_string(i), "a@x.test", 1700000000000 + i)));
    }
    ASSERT_TRUE(w.sync("1").ok);
    w.file("1", serverMail("later", "b@x.test", 1700000010000));

    const std::string good = R"({"action": 1, "itemId": ")" + ids[0] + R"(", "folderId": "1", "subject": "s"})";
    const auto full = [](const std::string& items, const std::string& key = R"("syncKey": "k-next", )") {
        return R"({"folderId": "1", )" + key + R"("forceFullSync": true, "items": [)" + items + "]}";
    };
    const auto changes = [](const std::string& items, const std::string& key = R"("syncKey": "k-next", )") {
        return R"({"folderId": "1", )" + key + R"("items": [)" + items + "]}";
    };
    struct Case {
        const char* what;
        std::string answer;
    };
    const std::vector<Case> cases = {
        {"full: entries that are not objects", full(R"(1, "two", [3])")},
        {"full: an action outside the known codes", full(good + R"(, {"action": 99, "itemId": "x"})")},
        {"full: no action", full(good + R"(, {"itemId": "x", "subject": "s"})")},
        {"full: an entry without its id", full(good + R"(, {"action": 1, "subject": "s"})")},
        {"full: an id that is a number", full(good + R"(, {"action": 1, "itemId": 9007199254740993})")},
        {"changes: an action past 32 bits",
         changes(R"({"action": 4294967299, "itemId": ")" + ids[1] + R"("})")},
        {"changes: an action past 64 bits",
         changes(R"({"action": 123456789012345678901234, "itemId": ")" + ids[1] + R"("})")},
        {"changes: a change kind no mail has", changes(R"({"action": 4, "itemId": ")" + ids[1] + R"("})")},
        {"changes: no sync key", changes(good, "")},
        {"changes: a number as the sync key", changes(good, R"("syncKey": 12, )")},
        {"full: no sync key", full("", "")},
    };
    const auto before = heldInInbox(w);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        w.world.service.script("api", "v1/items/sync", answerWith(c.answer));
        const auto reports = syncOnce(w, "1", 500);
        w.world.service.clearScripts("api", "v1/items/sync");
        EXPECT_EQ(reports.finals, std::vector<std::string>{"failure 300"});
        EXPECT_EQ(heldInInbox(w), before);
    }

    EXPECT_EQ(syncOnce(w, "1", 500).finals, std::vector<std::string>{"ok"});
    EXPECT_EQ(w.value("SELECT COUNT(*) FROM Mail m JOIN Folder f ON f.rid = m.folderRID WHERE f.folderID = '1'"),
              "5");
}

TEST(MailMalformedSync, AnEmptyListOfAFullSyncStillEmptiesTheFolder) {
    mailworld::MailWorld w;
    for (int i = 0; i < 3; ++i) w.file("1", serverMail("m" + std::to_string(i), "a@x.test", 1700000000000 + i));
    ASSERT_TRUE(w.sync("1").ok);
    ASSERT_EQ(w.value("SELECT COUNT(*) FROM Mail m JOIN Folder f ON f.rid = m.folderRID WHERE f.folderID = '1'"),
              "3");
    w.state([](quenrak::testservice::StateData& d) {
        d.items.reset(kEmail, "1", false);
        return 0;
    });
    EXPECT_EQ(syncOnce(w, "1", 500).finals, std::vector<std::string>{"ok"});
    EXPECT_EQ(w.value("SELECT COUNT(*) FROM Mail m JOIN Folder f ON f.rid = m.folderRID WHERE f.folderID = '1'"),
              "0");
}

}  // namespace
