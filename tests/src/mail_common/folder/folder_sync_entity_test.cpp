// The folder sync entity on a user database: how a folder item becomes a
// Folder row (types, paths, levels, order, flags), what a full sync clears,
// which rows a deleted item removes, and how the entity keeps a folder's
// sync point as a version-1 and version-2 parent.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include "src/mail_common/folder/folder_data_trigger.h"
#include "src/mail_common/folder/folder_sync_entity.h"
#include "src/mail_common/sync/sync_params.h"
#include "tests/src/mail_common/mail_common_test_support.h"

namespace {

using mailcommontest::UserDatabase;
using Connection = std::shared_ptr<gem::ReadWriteConnection>;

// Folder rows: rid, folderID, type, level, path, parentID, spaceRID, isLocalFolder, shouldPush, ancestorType.
constexpr const char* kSeed =
    "INSERT INTO Folder (rid, folderID, type, name, level, path, parentID, spaceRID, isLocalFolder, shouldPush, "
    "ancestorType, folderAcl, syncKey, oldestItemID, hasMore) VALUES "
    "(1001, '1', 0, 'Inbox', 0, 'Inbox/', '', 0, 0, 1, 0, 'rw', 'k1', 'o1', 0),"
    "(1002, 'u1', 8, 'U', 0, 'U/', '', 0, 0, 0, 8, '', '', '', 0),"
    "(1003, 'local', 8, 'Mine', 0, 'Mine/', '', 0, 1, 0, 8, '', '', '', 0),"
    "(1004, 's1', 600, 'Space one', 0, 'Space one/', '', 1050, 0, 0, 600, '', '', '', 0),"
    "(1005, 's1', 600, 'Space two', 0, 'Space two/', '', 1051, 0, 0, 600, '', '', '', 0),"
    "(1006, 'u1', 5, 'Trash twin', 0, 'T/', '', 0, 0, 0, 5, '', '', '', 0);"
    "INSERT INTO Space (rid, spaceID, bizType, folderSyncKey) VALUES (1050, 'A', 'A/NOTE', ''), (1051, 'B', 'A/X', '');"
    "INSERT INTO Attendee (rid, name, email) VALUES (1090, 'Ann', 'ann@example.com');";

// gtest builds a new fixture for each TEST_F, so every test starts from its own database with the
// seed rows. apply and remove push one item through the entity inside a write job; row and rids
// read the outcome back through SQL, so the checks look at stored rows and not at the entity's
// memory.
class FolderSyncEntityTest : public ::testing::Test {
protected:
    // Two ids in the seed are ambiguous: u1 names rows 1002 (type 8) and 1006 (type 5), and s1
    // names 1004 in space A and 1005 in space B. The tests below use these pairs to see whether
    // type and space take part in a lookup, so keep them when the seed changes.
    void SetUp() override { db.exec(kSeed); }

    // Runs `work` with a sync context over one write job (rid and space id
    // as a space's pass sets them).
    void withContext(const std::function<void(const std::shared_ptr<wan::SyncBizStoreContext>&)>& work,
                     int64_t rid = 0, const std::string& spaceId = "") {
        db.write([&](const Connection& c) {
            // The context is tied to the connection of the running job, so it is built inside the
            // lambda and goes away with it. What a test needs from it later has to be copied out
            // by `work`.
            auto context = std::make_shared<wan::SyncBizStoreContext>(c, db.context);
            context->setFolderRID(rid);
            // The name field carries the space's id: "B" matches spaceID 'B' of Space row 1051.
            // The defaults, rid 0 and no id, stand for the own mailbox.
            context->setName(spaceId);
            work(context);
            // Checked after `work` has run, so a test using this helper also asserts that no write
            // failed. A test that expects a failure has to build its own context.
            EXPECT_FALSE(context->failed()) << context->failure();
        });
    }
    void apply(const json11::Json& item, int64_t rid = 0, const std::string& spaceId = "") {
        withContext(
            [&](const auto& context) {
                // A new entity per item keeps the values of one item from reaching the next. Parse
                // comes first because OnCreate stores what was parsed. OnCreate serves updates
                // too: it inserts a row, or changes the one that already has the id.
                wan::FolderSyncEntity entity;
                entity.Parse(item);
                entity.OnCreate(context);
            },
            rid, spaceId);
    }
    void remove(const json11::Json& item, const std::string& spaceId = "") {
        // The rid stays 0 even for a space, so OnDelete has to find the space through its id: "B"
        // leads to Space row 1051 and from there to folder row 1005.
        withContext(
            [&](const auto& context) {
                wan::FolderSyncEntity entity;
                entity.Parse(item);
                entity.OnDelete(context);
            },
            0, spaceId);
    }
    // "type|level|path|ancestorType|order|isLocalFolder|shouldPush|groupName|parentID|spaceRID|mailsCount" of
    // the one row with that folder id outside spaces (or in the space).
    std::string row(const std::string& folderId, int64_t spaceRID = 0) {
        // In SQLite one NULL operand makes a whole || chain NULL. The columns that may be unset go
        // through ifnull, so that a missing value shows as an empty field and does not wipe out
        // the others.
        return db.value(
            "SELECT type || '|' || level || '|' || ifnull(path, '') || '|' || ifnull(ancestorType, '') || '|' || "
            "ifnull(\"order\", '') || '|' || isLocalFolder || '|' || shouldPush || '|' || groupName || '|' || "
            "parentID || '|' || spaceRID || '|' || ifnull(mailsCount, '') FROM Folder WHERE folderID = '" +
            folderId + "' AND spaceRID = " + std::to_string(spaceRID));
    }
    std::vector<std::string> rids() { return db.column("SELECT rid FROM Folder ORDER BY rid"); }

    UserDatabase db;
};

// Server types become local ones: 12 is stored as 8, 2 as 0, 5 as 4 and 4 as 5. For item 10, the
// name Work gives the path Work/, its own type 8 is also the ancestor type, and order 5 is kept;
// without an order the row gets 9999999. If the parent is not found, the path stays empty and the
// order 0, even though the orphan sent 4.
TEST_F(FolderSyncEntityTest, AFolderItemBecomesARowWithMappedTypePathLevelAndFlags) {
    const struct {
        const char* what;
        json11::Json item;
        const char* folderId;
        const char* expected;
    } cases[] = {
        {"top-level user folder",
         json11::Json::object{{"folderId", "10"}, {"type", 12}, {"name", "Work"}, {"level", 0}, {"order", 5}},
         "10", "8|0|Work/|8|5|0|0|default||0|0"},
        {"no order: the service gave none",
         json11::Json::object{{"folderId", "11"}, {"type", 12}, {"name", "Plain"}}, "11",
         "8|0|Plain/|8|9999999|0|0|default||0|0"},
        {"folderId wins over id",
         json11::Json::object{{"id", "ignored"}, {"folderId", "12"}, {"type", 12}, {"name", "Both"}}, "12",
         "8|0|Both/|8|9999999|0|0|default||0|0"},
        {"id alone", json11::Json::object{{"id", "13"}, {"type", 12}, {"name", "Id"}}, "13",
         "8|0|Id/|8|9999999|0|0|default||0|0"},
        {"inbox is pushed", json11::Json::object{{"folderId", "in2"}, {"type", 2}, {"name", "Inbox"}, {"isSystem", true}},
         "in2", "0|0|Inbox/|0|9999999|0|1|default||0|0"},
        {"server sent (5) is local sent (4)", json11::Json::object{{"folderId", "sent"}, {"type", 5}, {"name", "Sent"}},
         "sent", "4|0|Sent/|4|9999999|0|0|default||0|0"},
        {"server trash (4) is local trash (5)", json11::Json::object{{"folderId", "trash"}, {"type", 4}, {"name", "T"}},
         "trash", "5|0|T/|5|9999999|0|0|default||0|0"},
        {"child of the inbox is shown at the top level",
         json11::Json::object{
             {"folderId", "kid"}, {"type", 12}, {"name", "Kid"}, {"level", 1}, {"parentId", "1"}, {"order", 2}},
         "kid", "8|0|Kid/|0|2|0|0|default|1|0|0"},
        {"child of a user folder keeps its level under the parent's path",
         json11::Json::object{{"folderId", "kid2"}, {"type", 12}, {"name", "Kid2"}, {"level", 1}, {"parentId", "u1"}},
         "kid2", "8|1|U/Kid2/|8|9999999|0|0|default|u1|0|0"},
        {"orphan: path, ancestor and order untouched",
         json11::Json::object{{"folderId", "orphan"}, {"type", 12}, {"name", "O"}, {"level", 2}, {"parentId", "none"},
                              {"order", 4}},
         "orphan", "8|2||0|0|0|0|default|none|0|0"},
        {"isSystem false makes a local folder",
         json11::Json::object{{"folderId", "lf"}, {"type", 12}, {"name", "L"}, {"isSystem", false}}, "lf",
         "8|0|L/|8|9999999|1|0|default||0|0"},
        {"an owner makes it shared",
         json11::Json::object{{"folderId", "sh"}, {"type", 12}, {"name", "S"}, {"ownerEmail", "bob@example.com"}},
         "sh", "8|0|S/|8|9999999|0|0|shared||0|0"},
        {"a parent id of a space folder is no parent here",
         json11::Json::object{{"folderId", "sk"}, {"type", 12}, {"name", "SK"}, {"level", 1}, {"parentId", "s1"}},
         "sk", "8|1||0|0|0|0|default|s1|0|0"},
    };
    // The cases share one database and their rows pile up, so each needs an id of its own or it
    // would turn into an update. kid2 names the parent u1, which two rows have; the path U/Kid2/
    // shows that 1002 was taken and not the type 5 row 1006, whose path is T/.
    for (const auto& c : cases) {
        apply(c.item);
        EXPECT_EQ(row(c.folderId), c.expected) << c.what;
    }
}

TEST_F(FolderSyncEntityTest, AnUpdateKeepsTypeLocalFlagPushAndAclAndAFolderInASpaceGetsTheSpaceType) {
    // isSystem false makes a new folder local, yet row 1001 keeps isLocalFolder 0 and its push
    // flag 1. Name, path, order and unread count do follow the item. The last field is empty
    // because neither the seed nor the item gives a count of mails.
    apply(json11::Json::object{{"folderId", "1"}, {"type", 2}, {"name", "In"}, {"isSystem", false}, {"unread", 7}});
    EXPECT_EQ(rids(), (std::vector<std::string>{"1001", "1002", "1003", "1004", "1005", "1006"})) << "updated in place";
    EXPECT_EQ(row("1"), "0|0|In/|0|9999999|0|1|default||0|");
    EXPECT_EQ(db.value("SELECT folderAcl || '|' || unreadCount FROM Folder WHERE rid = 1001"), "rw|7");

    // A new folder of space B, whatever its server type; the same id in
    // space A is another row.
    apply(json11::Json::object{{"id", "s1"}, {"type", 12}, {"name", "Renamed"}, {"itemsTotal", 3}}, 1051, "B");
    // Rows 1004 and 1005 share the id s1. The context's space selects the second, and the check on
    // 1004 catches an update that ignores the space.
    EXPECT_EQ(db.value("SELECT name FROM Folder WHERE rid = 1005"), "Renamed");
    EXPECT_EQ(db.value("SELECT name FROM Folder WHERE rid = 1004"), "Space one");
    apply(json11::Json::object{{"id", "s9"}, {"type", 12}, {"name", "New"}, {"itemsTotal", 3}}, 1051, "B");
    // Type 12 would be stored as 8 in the own mailbox; in a space the row gets 600 as type and
    // ancestor type. itemsTotal 3 ends up in mailsCount, the last field.
    EXPECT_EQ(row("s9", 1051), "600|0|New/|600|9999999|0|0|default||1051|3");
}

// Counts what it was handed, on the connection of the job that fired it.
class RecordingHandler final : public wan::FolderDataTriggerHandler {
public:
    explicit RecordingHandler(bool wants) : wants_(wants) {}
    // The event is recorded before the answer is given, so a handler that refuses can still prove
    // that it was asked.
    bool CanHandle(int32_t event) override {
        events.push_back(event);
        return wants_;
    }
    void Handle(const Connection& connection) override {
        // SQLite switches autocommit off while an explicit transaction is open, so 0 here means
        // that the handler runs inside one.
        inTransaction = sqlite3_get_autocommit(connection->handle()) == 0;
        auto q = gem::SQLQuery::prepare(connection, "SELECT count(*) FROM Folder", false);
        // The count runs on the connection that was handed in, so it sees deletes that are not
        // committed yet. -1 marks a failed query and cannot be mistaken for an empty table.
        foldersSeen = q && q->next() ? q->int32ValueAtIndex(0) : -1;
        handled++;
    }
    std::vector<int32_t> events;
    int handled = 0;
    int foldersSeen = -1;
    bool inTransaction = false;

private:
    const bool wants_;
};

// In the own mailbox the clean-up takes 1001, 1002 and 1006; it leaves 1003, which is local, and
// 1004 and 1005, which belong to spaces. With a space id it takes that space's rows alone. An id
// without a Space row must not fall back to the own mailbox, or a space's sync would empty it.
TEST_F(FolderSyncEntityTest, AFullSyncClearsOnlyTheServerFoldersItReplaces) {
    const struct {
        const char* what;
        std::string spaceId;
        std::vector<std::string> left;
        std::string attendees;
    } cases[] = {
        {"own mailbox: server folders outside spaces, and the address cache", "", {"1003", "1004", "1005"}, "0"},
        {"space A: only its own", "A", {"1001", "1002", "1003", "1005", "1006"}, "1"},
        {"a space without its row: nothing", "Z", {"1001", "1002", "1003", "1004", "1005", "1006"}, "1"},
    };
    for (const auto& c : cases) {
        // The clean-up deletes rows and the seed inserts fixed rids, so the tables are emptied and
        // filled again to give each case the same six folders.
        db.exec("DELETE FROM Folder; DELETE FROM Space; DELETE FROM Attendee;");
        db.exec(kSeed);
        auto wanted = std::make_shared<RecordingHandler>(true);
        auto refused = std::make_shared<RecordingHandler>(false);
        auto trigger = std::make_shared<wan::FolderDataTrigger>();
        // The refusing handler is added first, so the checks also show that a refusal does not
        // keep the next handler from being called.
        trigger->AddHandler(refused);
        trigger->AddHandler(wanted);
        withContext(
            [&](const auto& context) {
                wan::FolderSyncEntity entity;
                entity.SetDataTrigger(trigger);
                entity.OnFullSyncBegin(context);
            },
            0, c.spaceId);
        EXPECT_EQ(rids(), c.left) << c.what;
        EXPECT_EQ(db.value("SELECT count(*) FROM Attendee"), c.attendees) << c.what;
        // The handler runs once even for space Z, where no row is deleted: it follows the start of
        // the full sync, not the number of rows removed.
        EXPECT_EQ(wanted->handled, 1) << c.what;
        EXPECT_EQ(refused->handled, 0) << c.what;
        EXPECT_EQ(refused->events, std::vector<int32_t>{1});
        EXPECT_TRUE(wanted->inTransaction) << "inside the sync's own write";
        // 3 rows are left in the own mailbox case, 5 for space A and 6 for space Z. A handler
        // called before the deletes would count 6 in all three.
        EXPECT_EQ(wanted->foldersSeen, static_cast<int>(c.left.size())) << "after the clean-up";
    }
}

// The item's type narrows the delete through its local mapping: 12 becomes 8, so of the two u1
// rows 1002 goes and 1006 stays, while without a type both go. Type 7 has no mapping and must not
// be treated like a missing type. In a space the type is ignored, as the rows there have 600: type
// 12 still removes 1005.
TEST_F(FolderSyncEntityTest, ADeletedItemRemovesRowsOnlyInItsOwnSpace) {
    const struct {
        const char* what;
        json11::Json item;
        std::string spaceId;
        std::vector<std::string> left;
    } cases[] = {
        {"with a type: that type only", json11::Json::object{{"folderId", "u1"}, {"type", 12}}, "",
         {"1001", "1003", "1004", "1005", "1006"}},
        {"without a type: every own-mailbox row of that id", json11::Json::object{{"folderId", "u1"}}, "",
         {"1001", "1003", "1004", "1005"}},
        {"a type with no local mapping: nothing", json11::Json::object{{"folderId", "u1"}, {"type", 7}}, "",
         {"1001", "1002", "1003", "1004", "1005", "1006"}},
        {"outside a space, space rows stay", json11::Json::object{{"folderId", "s1"}}, "",
         {"1001", "1002", "1003", "1004", "1005", "1006"}},
        {"inside a space: only that space's row, whatever the type",
         json11::Json::object{{"id", "s1"}, {"type", 12}}, "B", {"1001", "1002", "1003", "1004", "1006"}},
        {"a space without its row: nothing", json11::Json::object{{"id", "s1"}}, "Z",
         {"1001", "1002", "1003", "1004", "1005", "1006"}},
    };
    for (const auto& c : cases) {
        db.exec("DELETE FROM Folder; DELETE FROM Space; DELETE FROM Attendee;");
        db.exec(kSeed);
        remove(c.item, c.spaceId);
        EXPECT_EQ(rids(), c.left) << c.what;
    }
}

TEST_F(FolderSyncEntityTest, AsAParentItKeepsTheFoldersSyncPoint) {
    std::shared_ptr<wan::Folder> inbox;
    db.read([&](const auto& c) { inbox = wan::Folder::objectWithRID(1001, c); });
    ASSERT_TRUE(inbox);
    wan::FolderSyncEntity parent;
    parent.InitWithFolder(inbox, "space", "scope");
    EXPECT_EQ(parent.SyncKey(), "k1");
    EXPECT_EQ(parent.FolderId(), "1");
    // The row holds local type 0, and the entity gives back the service's number 2, the reverse of
    // the mapping used when an item is stored.
    EXPECT_EQ(parent.FolderType(), 2);
    EXPECT_EQ(parent.OldestItemId(), "o1");
    EXPECT_EQ(parent.ReservedKey(), "o1");
    EXPECT_EQ(parent.SpaceId(), "space");
    EXPECT_EQ(parent.ScopeId(), "scope");
    EXPECT_EQ(parent.Support(), 0);

    // A pass without a key keeps the stored one; only what differs is written.
    auto result = std::make_shared<wan::SyncV1Result>();
    // No syncKey is set on this result, so k1 has to stay both in the row and in the entity.
    result->oldestItemId = "o2";
    result->more = true;
    std::vector<std::string> writes;
    int64_t rid = 0;
    withContext([&](const auto& context) {
        writes = quenrak::test::traceWrites(context->connection->handle(),
                                            [&] { parent.OnSyncPointV1Update(result, context); });
        // The context starts with rid 0. The update puts the rid of the bound folder into it,
        // which is why 1001 is expected below.
        rid = context->folderRID();
    });
    // The exact text matters: syncKey in the SET list would mean that an untouched column is
    // written again.
    EXPECT_EQ(writes, std::vector<std::string>{"UPDATE Folder SET [oldestItemID] = (:oldestItemID), [hasMore] = (:hasMore) WHERE rid = ?"});
    EXPECT_EQ(rid, 1001);
    EXPECT_EQ(db.value("SELECT syncKey || '|' || oldestItemID || '|' || hasMore FROM Folder WHERE rid = 1001"), "k1|o2|1");
    EXPECT_EQ(parent.SyncKey(), "k1");

    // A pass that brings nothing new writes nothing and does not fail the
    // answer.
    auto same = std::make_shared<wan::SyncV1Result>();
    same->syncKey = "k1";
    same->more = true;
    // Starts as true, so that the check below fails if the lambda does not run.
    bool failed = true;
    withContext([&](const auto& context) {
        writes = quenrak::test::traceWrites(context->connection->handle(),
                                            [&] { parent.OnSyncPointV1Update(same, context); });
        failed = context->failed();
    });
    EXPECT_FALSE(failed);
    // gtest evaluates the streamed part just when the check fails, and then the list has a first
    // element.
    EXPECT_TRUE(writes.empty()) << writes.front();
    EXPECT_EQ(db.value("SELECT syncKey || '|' || oldestItemID || '|' || hasMore FROM Folder WHERE rid = 1001"), "k1|o2|1");

    // Version 2 writes what the pass brought.
    auto param = std::make_shared<wan::SyncV2Param>("space", 11, "scope", "folder");
    param->SetSyncKey("k2");
    param->SetLoadMoreId("o3");
    param->SetMore(false);
    withContext([&](const auto& context) { parent.OnSyncPointV2Update(param, context); });
    EXPECT_EQ(db.value("SELECT syncKey || '|' || oldestItemID || '|' || hasMore FROM Folder WHERE rid = 1001"), "k2|o3|0");
    EXPECT_EQ(parent.SyncKey(11), "k2");

    // Unbound, the parent finds its row by id and mapped type.
    wan::FolderSyncEntity signature;
    // InitWithFolder was not called on this entity, so the update has to look for the row: type 12
    // maps to 8 and picks 1002 over 1006, which has the same id.
    signature.Parse(json11::Json::object{{"folderId", "u1"}, {"type", 12}});
    result->syncKey = "k9";
    withContext([&](const auto& context) { signature.OnSyncPointV1Update(result, context); });
    EXPECT_EQ(db.value("SELECT syncKey FROM Folder WHERE rid = 1002"), "k9");
    EXPECT_EQ(db.value("SELECT syncKey FROM Folder WHERE rid = 1006"), "");
    // Parsing again on the same entity replaces the type from the item before, so Support now
    // answers for type 21.
    signature.Parse(json11::Json::object{{"type", 21}});
    EXPECT_EQ(signature.Support(), 1) << "only the signature folder asks for support";
}

TEST_F(FolderSyncEntityTest, AWriteThatFailsMarksTheAnswerFailed) {
    // The trigger makes SQLite refuse inserts into Folder, so OnCreate meets a real write error,
    // which has to arrive in the context.
    db.exec("CREATE TRIGGER refuse BEFORE INSERT ON Folder BEGIN SELECT RAISE(ABORT, 'refused'); END");
    bool failed = false;
    // withContext expects success, so the job and its context are written out here. The flag is
    // read inside the job, while the context still exists.
    db.context->executeReadWriteAndWait([&](const Connection& c) {
        auto context = std::make_shared<wan::SyncBizStoreContext>(c, db.context);
        wan::FolderSyncEntity entity;
        entity.Parse(json11::Json::object{{"folderId", "new"}, {"type", 12}, {"name", "N"}});
        entity.OnCreate(context);
        failed = context->failed();
    });
    EXPECT_TRUE(failed);
}

}  // namespace
