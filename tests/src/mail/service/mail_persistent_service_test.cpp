// The mail database step on a real file: the table set with its class ids,
// the triggers (also replacing older texts), the upgrade steps from version
// 1, the local folders and flag tags, and what deleting folders and mails
// takes with it.
#include <sqlite3.h>

#include <set>

#include <gtest/gtest.h>

#include "account.h"
#include "attachment.h"
#include "big_attachment.h"
#include "compose_signature.h"
#include "folder.h"
#include "gem/context.h"
#include "mail.h"
#include "mail_attendee_relation.h"
#include "mail_body.h"
#include "mail_tag_relation.h"
#include "session.h"
#include "session_tag_relation.h"
#include "src/mail/service/mail_persistent_service.h"
#include "src/mail_common/root/common_biz_persistent_service.h"
#include "space.h"
#include "tag.h"
#include "tests/src/mail/service/mail_database.h"

namespace {

using mailtest::MailDb;
using SqlTexts = std::vector<std::string>;

// Drives MailDb through fresh set-ups, reopened files and deletions, and compares what the file
// then holds, mostly as rows of text joined by bars. Test data goes in as plain SQL with fixed
// rids, so that rows of different tables can share a rid and the triggers have to tell them apart.
// Where a reopen matters, the context is reset first, and the next set-up works on what the
// earlier one stored. Rows made by prepare exist only in the tests that call it.
TEST(MailDatabase, AFreshDatabaseGetsTheTablesTriggersVersionAndLocalRows) {
    MailDb db;
    // Listed in the order of TableNames, because the loop compares by index. That is not the order
    // of the ids: BigAttachment has 12 and stands last.
    const std::vector<std::pair<std::string, uint32_t>> classes = {
        {"MailBody", 10},         {"Mail", 11},          {"Tag", 13},
        {"Session", 14},          {"SessionFolderRelation", 15}, {"MailReceiver", 16},
        {"MailAttendeeRelation", 17}, {"CrawlerItemTask", 18}, {"MailSearchCondition", 19},
        {"FailedRevokeInfo", 20}, {"MailRevokeTaskInfo", 21}, {"MailTagRelation", 22},
        {"SessionTagRelation", 23}, {"BigAttachment", 12}};
    ASSERT_EQ(wan::MailPersistentService::TableNames().size(), classes.size());
    for (size_t i = 0; i < classes.size(); ++i) {
        EXPECT_EQ(wan::MailPersistentService::TableNames()[i], classes[i].first);
        uint32_t id = 0;
        EXPECT_TRUE(db.context->classIDForTable(classes[i].first, id)) << classes[i].first;
        EXPECT_EQ(id, classes[i].second) << classes[i].first;
        EXPECT_EQ(db.value("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = '" +
                           classes[i].first + "'"),
                  "1");
    }
    EXPECT_EQ(db.value("PRAGMA user_version"), "5");
    // A new file is stamped with the latest version directly and runs no step, since its tables
    // already have their final form.
    EXPECT_TRUE(db.upgrades.empty());
    // The stored trigger text is compared character by character, so a change of spacing or
    // wording in a trigger fails here as well as a change of meaning.
    EXPECT_EQ(db.rowsOf("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' ORDER BY name"),
              (SqlTexts{"mail_folder_trigger|CREATE TRIGGER mail_folder_trigger AFTER DELETE ON Folder WHEN OLD.type < 100 "
                    "BEGIN DELETE FROM Mail WHERE folderRID = OLD.rid; END",
                    "mail_trigger|CREATE TRIGGER mail_trigger AFTER DELETE ON Mail BEGIN DELETE FROM MailBody WHERE "
                    "rid = OLD.mailBodyRID; DELETE FROM Attachment WHERE parentRID = OLD.rid AND parentType = 0; END",
                    "mail_trigger_path0|CREATE TRIGGER mail_trigger_path0 AFTER DELETE ON Mail BEGIN DELETE FROM "
                    "MailAttendeeRelation WHERE mailRid = OLD.rid; DELETE FROM MailTagRelation WHERE mailRid = "
                    "OLD.rid; END"}));
    // Mail's one declared index, and the tag relations' look-up by mail.
    EXPECT_EQ(db.rowsOf("SELECT name FROM sqlite_master WHERE type = 'index' AND (tbl_name = 'MailTagRelation' OR "
                        "name = 'Mail_folderRID_isRead_sendDate_rid_idx') ORDER BY name"),
              (SqlTexts{"MailTagRelation_mailRid_idx", "MailTagRelation_tagValue_idx",
                    "Mail_folderRID_isRead_sendDate_rid_idx"}));

    db.prepare(0);
    db.prepare(0);  // a second login adds nothing
    // Sorted by type, the four local folders are 1, 7, 9 and 11. Each is its own ancestor type,
    // and only the global unread folder has hasMore set.
    EXPECT_EQ(db.rowsOf("SELECT type, folderID, name, path, ancestorType, groupType, isLocalFolder, hasMore FROM "
                        "Folder ORDER BY type"),
              (SqlTexts{"1|localIDForRecentReadFolder|localNameForRecentReadFolder|localNameForRecentReadFolder/|1|0|1|0",
                    "7|localIDForOutbox|localNameForOutbox|localNameForOutbox/|7|0|1|0",
                    "9|localIDForMailInComposing|localNameForMailInComposing|localNameForMailInComposing/|9|0|1|0",
                    "11|localIDForGlobalUnread|localNameForGlobalUnread|localNameForGlobalUnread/|11|0|1|1"}));
    // Protocol 0 gives all three flag tags. The two favourites carry negative orders, -2 before
    // -1, while the complete flag is no favourite and keeps 0.
    EXPECT_EQ(db.rowsOf("SELECT tagName, tagValue, tagType, isFavorited, orderAtFavorite, isTop, startTime, endTime "
                        "FROM Tag ORDER BY rid"),
              (SqlTexts{"RED_FLAG|1|0|1|-2|0|0|0", "COMPLETE_FLAG|2|0|0|0|0|0|0", "IMPORTANT_FLAG|11|0|1|-1|0|0|0"}));
}

// One table an older or damaged file cannot migrate (here a view stands
// where the table was) must not leave the tables after it unmigrated: their
// row ids would start again at 1 over the stored rows. The failed table is
// named, and its failed statement still fails the whole set-up.
TEST(MailDatabase, ATableThatCannotBeMigratedLeavesTheLaterTablesSetUpAndFailsTheSetUp) {
    MailDb db;
    // The stored rids 7 and 40 are the measure for the row id checks below. The views take over
    // the names of two tables, one from each service, so each set-up call meets exactly one table
    // it cannot migrate.
    db.exec(
        "INSERT INTO Folder (rid, folderID, type) VALUES (7, 'inbox', 0);"
        "INSERT INTO Tag (rid, tagName, tagValue) VALUES (40, 'Mine', '40');"
        "DROP TABLE Attendee; CREATE VIEW Attendee AS SELECT 1 AS rid;"
        "DROP TABLE Mail; CREATE VIEW Mail AS SELECT 1 AS rid");
    const std::string path = db.path;
    // Lets go of the first context before the file is opened by another one. db itself has to
    // stay, because its TempDir and its two services are still used.
    db.context.reset();

    // Registers no migrations: the file is already at version 5, so no step is due.
    const auto reopened = [&] {
        auto context = std::make_shared<gem::Context>();
        context->setDBPath(path, nullptr);
        db.common.RegisterTables(context);
        db.mail.RegisterTables(context);
        context->setLatestVersion(5);
        context->setMinimumVersion(1);
        return context;
    };
    auto context = reopened();
    std::vector<std::string> commonFailed;
    std::vector<std::string> mailFailed;
    // Both flags start as true, so the false expected below can only come from the two calls and
    // not from a callback that did not run.
    bool commonDone = true;
    bool mailDone = true;
    context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        commonDone = wan::CommonBizPersistentService::SetupAllTables(context, c, &commonFailed);
        mailDone = wan::MailPersistentService::SetupAllTables(context, c, &mailFailed);
    });
    EXPECT_FALSE(commonDone);
    EXPECT_FALSE(mailDone);
    EXPECT_EQ(commonFailed, SqlTexts{"Attendee"});
    EXPECT_EQ(mailFailed, SqlTexts{"Mail"});
    // The next rid is one past the highest stored one: 7 gives 8 for Folder and 40 gives 41 for
    // Tag. A table left out of the set-up would not know these rows.
    EXPECT_EQ(context->nextRID(wan::Folder::kClassID), 8u);
    EXPECT_EQ(context->nextRID(wan::Tag::kClassID), 41u);
    // Known column positions show that a table was set up. BigAttachment is the last name in the
    // mail list, so it comes after the failing Mail.
    EXPECT_TRUE(context->columnPositions(wan::Space::kClassID));
    EXPECT_TRUE(context->columnPositions(wan::BigAttachment::kClassID));
    context.reset();

    // Through the set-up the sign-in runs: rolled back, so that the sign-in
    // gives the database up rather than using it.
    context = reopened();
    // The callback reports nothing itself; the rollback has to follow from the failed statements
    // inside it.
    const auto result = context->setupWithTableMigrationCB([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        db.common.SetupTables(context, c);
        db.mail.SetupTables(context, c);
    });
    EXPECT_EQ(result.outcome, gem::TransactionOutcome::kRolledBack);
}

TEST(MailDatabase, FlagTagsFollowTheProtocolAndExistingRowsBlockTheirDefaults) {
    MailDb db;
    // The user's tag already holds value 1, the red flag's value, and the user's folder already
    // has type 7, the type of the local outbox.
    db.exec("INSERT INTO Tag (rid, tagName, tagValue) VALUES (500, 'Mine', '1');"
            "INSERT INTO Folder (rid, folderID, type) VALUES (600, 'other', 7)");
    db.prepare(3);
    // Neither value 2 nor 11 is added under protocol 3, unlike under protocol 0, and value 1 stays
    // with the user's row alone.
    EXPECT_EQ(db.rowsOf("SELECT tagName, tagValue FROM Tag ORDER BY rid"), (SqlTexts{"Mine|1"}));
    EXPECT_EQ(db.rowsOf("SELECT folderID FROM Folder WHERE type = 7"), (SqlTexts{"other"}));
}

TEST(MailDatabase, AVersionOneDatabaseRunsTheUpgradeStepsInOrder) {
    // Runs the same table set-up as any other open and differs only in the stored version, so the
    // steps are tested on their data and not on older table layouts.
    MailDb db(1);
    // Tag sets are list BLOBs: the sessions are written through their rows.
    db.write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        // Together with the one relation row inserted below, this covers a session with part of
        // its relations (s1 has a but lacks b), one with none (s2) and one without tags (s3).
        const std::vector<std::pair<std::string, std::set<std::string>>> sessions = {
            {"s1", {"a", "b"}}, {"s2", {"b"}}, {"s3", {}}};
        for (const auto& [id, tags] : sessions) {
            auto session = std::make_shared<wan::MutableSession>(db.context);
            session->setSessionID(id);
            session->setTags(tags);
            ASSERT_TRUE(session->insertObject(c));
        }
    });
    // The session's rid was assigned by insertObject, so it is looked up by sessionID. Of the four
    // attachments only a1 may get an itemId: sig-8 is local, sig-9 has no attachments by its own
    // column, and a4 has parent type 0, so its parent 7 is a mail and not signature 7.
    db.exec(
        "INSERT INTO SessionTagRelation (rid, tagValue, sessionRid) SELECT 1, 'a', rid FROM Session WHERE "
        "sessionID = 's1';"
        "INSERT INTO ComposeSignature (rid, itemID, isLocal, hasAttachments) VALUES (7, 'sig-7', 0, 1);"
        "INSERT INTO ComposeSignature (rid, itemID, isLocal, hasAttachments) VALUES (8, 'sig-8', 1, 1);"
        "INSERT INTO ComposeSignature (rid, itemID, isLocal, hasAttachments) VALUES (9, 'sig-9', 0, 0);"
        "INSERT INTO Attachment (rid, attachmentID, parentRID, parentType, itemId) VALUES "
        "(1, 'a1', 7, 2, ''), (2, 'a2', 8, 2, ''), (3, 'a3', 9, 2, ''), (4, 'a4', 7, 0, '')");
    // A precondition: from any later version some steps would be skipped and the checks below
    // would say little.
    ASSERT_EQ(db.value("PRAGMA user_version"), "1");
    db.context.reset();
    db.open(5);

    EXPECT_EQ(db.upgrades, (std::vector<int32_t>{2, 3, 4, 5}));
    EXPECT_EQ(db.value("PRAGMA user_version"), "5");
    // Steps 3 and 4 both rebuild: each pair once, the one that was there kept.
    EXPECT_EQ(db.rowsOf("SELECT r.tagValue, s.sessionID FROM SessionTagRelation r JOIN Session s ON s.rid = "
                        "r.sessionRid ORDER BY s.sessionID, r.tagValue"),
              (SqlTexts{"a|s1", "b|s1", "b|s2"}));
    EXPECT_EQ(db.rowsOf("SELECT rid, itemId FROM Attachment ORDER BY rid"),
              (SqlTexts{"1|sig-7", "2|", "3|", "4|"}));
    // prepare is not called in this test, so the global unread folder must have come from opening
    // the file.
    EXPECT_EQ(db.rowsOf("SELECT folderID FROM Folder WHERE type = 11"), (SqlTexts{"localIDForGlobalUnread"}));

    // A later open runs no step again.
    db.upgrades.clear();
    db.context.reset();
    db.open(5);
    EXPECT_TRUE(db.upgrades.empty());
}

TEST(MailDatabase, DeletingMailsTakesTheirOwnRowsOnly) {
    MailDb db;
    // Mail 5 in folder 20 (inbox) shares its rid with signature 5, whose
    // attachment must survive; mail 6 lies in a contact folder (type 100).
    db.exec(
        "INSERT INTO Folder (rid, folderID, type) VALUES (20, '1', 0), (21, 'c', 100), (22, 'x', 500);"
        "INSERT INTO MailBody (rid, body) VALUES (50, 'b5'), (60, 'b6');"
        "INSERT INTO Mail (rid, itemID, folderRID, mailBodyRID) VALUES (5, 'm5', 20, 50), (6, 'm6', 21, 60);"
        "INSERT INTO ComposeSignature (rid, itemID) VALUES (5, 'sig');"
        "INSERT INTO Attachment (rid, attachmentID, parentRID, parentType) VALUES (1, 'mine', 5, 0), "
        "(2, 'signature', 5, 2), (3, 'other', 6, 0);"
        "INSERT INTO MailAttendeeRelation (rid, mailRid, type) VALUES (1, 5, 0), (2, 6, 0);"
        "INSERT INTO MailTagRelation (rid, tagValue, mailRid) VALUES (1, '1', 5), (2, '1', 6)");
    // Folder 20 has type 0, below 100, so its trigger deletes mail 5, and that deletion fires both
    // mail triggers: body 50, attachment 1 and the relation rows of mail 5 go. Folder 21 has type
    // 100 and fails the condition, so mail 6 keeps everything. Attachment 2 also has parent rid 5,
    // but parent type 2 saves it.
    db.exec("DELETE FROM Folder WHERE rid IN (20, 21)");
    EXPECT_EQ(db.rowsOf("SELECT itemID FROM Mail"), (SqlTexts{"m6"}));
    EXPECT_EQ(db.rowsOf("SELECT body FROM MailBody"), (SqlTexts{"b6"}));
    EXPECT_EQ(db.rowsOf("SELECT attachmentID FROM Attachment ORDER BY rid"), (SqlTexts{"signature", "other"}));
    EXPECT_EQ(db.rowsOf("SELECT mailRid FROM MailAttendeeRelation"), (SqlTexts{"6"}));
    EXPECT_EQ(db.rowsOf("SELECT mailRid FROM MailTagRelation"), (SqlTexts{"6"}));

    // A reset keeps folders and signatures with their attachments.
    db.write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) { db.mail.ClearTables(c); });
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM Mail"), "0");
    // The attachment of mail 6 goes with its mail, and the one with parent type 2 stays.
    EXPECT_EQ(db.rowsOf("SELECT attachmentID FROM Attachment ORDER BY rid"), (SqlTexts{"signature"}));
    // Folder 22 is the one left, as 20 and 21 were deleted above.
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM Folder"), "1");
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM ComposeSignature"), "1");
}

TEST(MailDatabase, AnOlderTriggerIsReplacedAndTheFirstFolderOfType500IsEmptiedAtOpen) {
    MailDb db;
    // The older trigger deletes attachments by parent rid alone. Mail 1 and the signature
    // attachment's parent share rid 1, so emptying folder 30 while this trigger is still in place
    // would take the signature's attachment too. The open therefore has to replace the trigger
    // before it deletes the mails.
    db.exec(
        "DROP TRIGGER mail_trigger;"
        "CREATE TRIGGER mail_trigger AFTER DELETE ON Mail BEGIN DELETE FROM Attachment WHERE parentRID = OLD.rid; "
        "END;"
        "CREATE TRIGGER folder_trigger AFTER DELETE ON Folder BEGIN SELECT 1; END;"
        "INSERT INTO Folder (rid, folderID, type) VALUES (30, 'p', 500), (31, 'q', 500);"
        "INSERT INTO Mail (rid, itemID, folderRID) VALUES (1, 'in30', 30), (2, 'in31', 31);"
        "INSERT INTO Attachment (rid, attachmentID, parentRID, parentType) VALUES (1, 'signature', 1, 2)");
    db.context.reset();
    db.open(5);
    // Both folders have type 500, but only the mail of folder 30, the lower rid, is gone.
    EXPECT_EQ(db.rowsOf("SELECT itemID FROM Mail"), (SqlTexts{"in31"}));
    EXPECT_EQ(db.rowsOf("SELECT attachmentID FROM Attachment"), (SqlTexts{"signature"}));
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM sqlite_master WHERE name = 'folder_trigger'"), "0");
    // The folder is emptied, not deleted: both rows remain.
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM Folder"), "2");
}

}  // namespace
