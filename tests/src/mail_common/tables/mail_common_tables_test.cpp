// The six tables as a user database holds them: the exact statement texts,
// the indexes the table step keeps, the migration of an older Folder table,
// and what insert and update write.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AccountConfig.pb.h"
#include "AccountProfile.pb.h"
#include "Attendee.pb.h"
#include "acd/values/acd_value.h"
#include "account_config.h"
#include "attachment.h"
#include "attendee.h"
#include "compose_signature.h"
#include "folder.h"
#include "space.h"
#include "tests/src/mail_common/mail_common_test_support.h"

namespace {

using mailcommontest::UserDatabase;

// The comparison is character by character, so the tabs count too: one after 'rid', two after the
// other names. The column order also fixes the positions used further down, such as 12 for
// lastVisitDate and 34 for mailCountInServer.
const char* const kFolderCreate =
    "CREATE TABLE IF NOT EXISTS Folder ( 'rid'\tINTEGER PRIMARY KEY AUTOINCREMENT, "
    "'spaceRID'\t\tBIGINT DEFAULT 0, 'syncKey'\t\tTEXT, 'folderID'\t\tTEXT, 'type'\t\tINTEGER, "
    "'groupType'\t\tINTEGER, 'groupName'\t\tTEXT, 'name'\t\tTEXT, 'parentID'\t\tTEXT, "
    "'level'\t\tINTEGER, 'shouldPush'\t\tINTEGER, 'isLocalFolder'\t\tINTEGER, "
    "'lastVisitDate'\t\tINTEGER DEFAULT 0, 'ancestorType'\t\tINTEGER, 'oldestItemID'\t\tTEXT, "
    "'path'\t\tTEXT, 'hasMore'\t\tINTEGER, 'folderAcl'\t\tTEXT, 'ownerEmail'\t\tTEXT, "
    "'unreadCount'\t\tINTEGER, 'pop'\t\tINTEGER, 'modificationStatus'\t\tINTEGER, "
    "'hasChildFolder'\t\tINTEGER, 'mailsCount'\t\tINTEGER, 'order'\t\tINTEGER, 'bizExtension'\t\tTEXT, "
    "'collapseStatus'\t\tINTEGER, 'calculatedHiddenStatus'\t\tINTEGER, 'calculatedOrder'\t\tINTEGER, "
    "'unreadCountSinceLastVisit'\t\tINTEGER, 'isFavorited'\t\tINTEGER, 'orderAtFavorite'\t\tINTEGER, "
    "'noSelect'\t\tINTEGER, 'delimter'\t\tINTEGER, 'mailCountInServer'\t\tINTEGER DEFAULT -1);";

// No column here has a default, so a row inserted by plain SQL with only a rid holds NULL in the
// other three.
const char* const kSpaceCreate =
    "CREATE TABLE IF NOT EXISTS Space ( 'rid'\tINTEGER PRIMARY KEY AUTOINCREMENT, 'spaceID'\t\tTEXT, "
    "'bizType'\t\tTEXT, 'folderSyncKey'\t\tTEXT);";

// cachedMonths is the one BLOB among the six tables: it holds a whole list of months in a single
// column.
const char* const kAccountConfigCreate =
    "CREATE TABLE IF NOT EXISTS AccountConfig ( 'rid'\tINTEGER PRIMARY KEY AUTOINCREMENT, "
    "'cachedMonths'\t\tBLOB, 'forwardWithAttachment'\t\tINTEGER, 'enablePush'\t\tINTEGER, "
    "'enablePushDnd'\t\tINTEGER, 'showBadge'\t\tINTEGER, 'dndDuration'\t\tINTEGER, "
    "'dndStartTime'\t\tINTEGER, 'timeZone'\t\tINTEGER, 'crawlLimitCount'\t\tINTEGER, "
    "'crawlTimeLimit'\t\tINTEGER, 'crawItemCountLimit'\t\tINTEGER, 'crawlMailBody'\t\tINTEGER, "
    "'crawlInlineResources'\t\tINTEGER);";

// parentType and encoding carry defaults, 0 and -1. They apply only when an INSERT leaves the
// column out; an explicit NULL is stored as NULL.
const char* const kAttachmentCreate =
    "CREATE TABLE IF NOT EXISTS Attachment ( 'rid'\tINTEGER PRIMARY KEY AUTOINCREMENT, "
    "'parentRID'\t\tINTEGER, 'parentType'\t\tINTEGER DEFAULT 0, 'attachmentID'\t\tTEXT, "
    "'contentID'\t\tTEXT, 'fileNameInServer'\t\tTEXT, 'byteLength'\t\tINTEGER, "
    "'tempLocationAtServer'\t\tTEXT, 'localURL'\t\tTEXT, 'relativePath'\t\tTEXT, 'width'\t\tREAL, "
    "'height'\t\tREAL, 'localID'\t\tTEXT, 'createDate'\t\tINTEGER, 'downloadStatus'\t\tINTEGER, "
    "'isInline'\t\tINTEGER, 'originSpaceID'\t\tTEXT, 'originID'\t\tTEXT, 'originToken'\t\tTEXT, "
    "'originAccountUUID'\t\tTEXT, 'scanResult'\t\tINTEGER, 'thumbnailPath'\t\tTEXT, 'itemId'\t\tTEXT, "
    "'mimeType'\t\tTEXT, 'charset'\t\tTEXT, 'encoding'\t\tINTEGER DEFAULT -1);";

const char* const kAttendeeCreate =
    "CREATE TABLE IF NOT EXISTS Attendee ( 'rid'\tINTEGER PRIMARY KEY AUTOINCREMENT, 'name'\t\tTEXT, "
    "'email'\t\tTEXT, 'pinYinName'\t\tTEXT, 'jianPinName'\t\tTEXT, 'positionMask'\t\tINTEGER, "
    "'updateTime'\t\tINTEGER);";

// folderRID has no default, unlike Folder's spaceRID, so a signature inserted by plain SQL without
// a folder holds NULL there and not 0.
const char* const kComposeSignatureCreate =
    "CREATE TABLE IF NOT EXISTS ComposeSignature ( 'rid'\tINTEGER PRIMARY KEY AUTOINCREMENT, "
    "'signature'\t\tTEXT, 'url'\t\tTEXT, 'user_id'\t\tTEXT, 'itemID'\t\tTEXT, 'title'\t\tTEXT, "
    "'folderRID'\t\tBIGINT, 'date'\t\tINTEGER, 'tagType'\t\tINTEGER, 'hasAttachments'\t\tINTEGER, "
    "'isLocal'\t\tINTEGER, 'needSync'\t\tINTEGER);";

// The statement names all 35 columns in the order of the CREATE text, with one placeholder for
// each. Because no column is left out, the schema defaults never apply to rows written this way:
// mailCountInServer gets the value that is bound, not the -1 of the schema.
const char* const kFolderInsert =
    "INSERT INTO Folder ('rid', 'spaceRID', 'syncKey', 'folderID', 'type', 'groupType', 'groupName', "
    "'name', 'parentID', 'level', 'shouldPush', 'isLocalFolder', 'lastVisitDate', 'ancestorType', "
    "'oldestItemID', 'path', 'hasMore', 'folderAcl', 'ownerEmail', 'unreadCount', 'pop', "
    "'modificationStatus', 'hasChildFolder', 'mailsCount', 'order', 'bizExtension', 'collapseStatus', "
    "'calculatedHiddenStatus', 'calculatedOrder', 'unreadCountSinceLastVisit', 'isFavorited', "
    "'orderAtFavorite', 'noSelect', 'delimter', 'mailCountInServer') VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

const char* const kSpaceInsert =
    "INSERT INTO Space ('rid', 'spaceID', 'bizType', 'folderSyncKey') VALUES(?, ?, ?, ?)";

const char* const kAccountConfigInsert =
    "INSERT INTO AccountConfig ('rid', 'cachedMonths', 'forwardWithAttachment', 'enablePush', "
    "'enablePushDnd', 'showBadge', 'dndDuration', 'dndStartTime', 'timeZone', 'crawlLimitCount', "
    "'crawlTimeLimit', 'crawItemCountLimit', 'crawlMailBody', 'crawlInlineResources') VALUES(?, ?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// encoding is the last of 26 placeholders. As it is always bound, the -1 seen in a new row comes
// from the row object and not from the column default.
const char* const kAttachmentInsert =
    "INSERT INTO Attachment ('rid', 'parentRID', 'parentType', 'attachmentID', 'contentID', "
    "'fileNameInServer', 'byteLength', 'tempLocationAtServer', 'localURL', 'relativePath', 'width', "
    "'height', 'localID', 'createDate', 'downloadStatus', 'isInline', 'originSpaceID', 'originID', "
    "'originToken', 'originAccountUUID', 'scanResult', 'thumbnailPath', 'itemId', 'mimeType', 'charset', "
    "'encoding') VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

const char* const kAttendeeInsert =
    "INSERT INTO Attendee ('rid', 'name', 'email', 'pinYinName', 'jianPinName', 'positionMask', "
    "'updateTime') VALUES(?, ?, ?, ?, ?, ?, ?)";

const char* const kComposeSignatureInsert =
    "INSERT INTO ComposeSignature ('rid', 'signature', 'url', 'user_id', 'itemID', 'title', 'folderRID', "
    "'date', 'tagType', 'hasAttachments', 'isLocal', 'needSync') VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?)";

// One row of the comparison: what the class gives beside what is expected. schema and insert are
// references, so the strings they are bound to must outlive the list.
struct TableText {
    std::string name;
    const std::string& schema;
    const std::string& insert;
    size_t columns;
    uint32_t classID;
    const char* expectedSchema;
    const char* expectedInsert;
};

TEST(MailCommonTables, GeneratedStatementsAreTheExactTexts) {
    const std::vector<TableText> tables = {
        {"Folder", wan::Folder::tableSchema(), wan::Folder::insertStatement(), wan::Folder::tableColumns().size(),
         wan::Folder::classID(), kFolderCreate, kFolderInsert},
        {"Space", wan::Space::tableSchema(), wan::Space::insertStatement(), wan::Space::tableColumns().size(),
         wan::Space::classID(), kSpaceCreate, kSpaceInsert},
        {"AccountConfig", wan::AccountConfig::tableSchema(), wan::AccountConfig::insertStatement(),
         wan::AccountConfig::tableColumns().size(), wan::AccountConfig::classID(), kAccountConfigCreate,
         kAccountConfigInsert},
        {"Attachment", wan::Attachment::tableSchema(), wan::Attachment::insertStatement(),
         wan::Attachment::tableColumns().size(), wan::Attachment::classID(), kAttachmentCreate, kAttachmentInsert},
        {"Attendee", wan::Attendee::tableSchema(), wan::Attendee::insertStatement(),
         wan::Attendee::tableColumns().size(), wan::Attendee::classID(), kAttendeeCreate, kAttendeeInsert},
        {"ComposeSignature", wan::ComposeSignature::tableSchema(), wan::ComposeSignature::insertStatement(),
         wan::ComposeSignature::tableColumns().size(), wan::ComposeSignature::classID(), kComposeSignatureCreate,
         kComposeSignatureInsert},
    };
    // Column count and class id for each table, matched to the list above by position only. Folder
    // comes first in both, with 35 columns and id 6; a table added to one list needs an entry at
    // the same place in the other.
    const std::vector<std::pair<size_t, uint32_t>> shapes = {{35, 6}, {4, 5}, {14, 9}, {26, 8}, {7, 4}, {12, 7}};
    for (size_t i = 0; i < tables.size(); ++i) {
        // The loop checks all tables on the same lines, so the trace is what tells which table a
        // failure belongs to.
        SCOPED_TRACE(tables[i].name);
        EXPECT_EQ(tables[i].schema, tables[i].expectedSchema);
        EXPECT_EQ(tables[i].insert, tables[i].expectedInsert);
        EXPECT_EQ(tables[i].columns, shapes[i].first);
        EXPECT_EQ(tables[i].classID, shapes[i].second);
    }
    // Both tables do get indexes in the database, as the index test below shows. Those belong to
    // single columns marked as indexed, and this separate list stays empty.
    EXPECT_TRUE(wan::Folder::tableIndexes().empty());
    EXPECT_TRUE(wan::Attachment::tableIndexes().empty());
}

// Their message files import the wrapper types, also where no field uses
// one.
TEST(MailCommonTables, MessageFilesImportTheWrapperTypes) {
    for (const auto* file : {wan::AccountConfigMessage::descriptor()->file(), wan::AttendeeMessage::descriptor()->file(),
                             wan::AccountProfileMessage::descriptor()->file()}) {
        // The count is asserted first because dependency(0) is valid only when the file has at
        // least one import.
        ASSERT_GE(file->dependency_count(), 1) << file->name();
        EXPECT_EQ(file->dependency(0)->name(), "google/protobuf/wrappers.proto") << file->name();
    }
}

TEST(MailCommonTables, ColumnDescriptionsCarryTheDefaultsAndIndexFlags) {
    // Columns are addressed by their position in the CREATE text: 1 is spaceRID and 12 is
    // lastVisitDate. Defaults are kept as SQL text, hence "-1" and not a number.
    const auto& folder = wan::Folder::tableColumns();
    EXPECT_EQ(folder[0].name, "rid");
    EXPECT_EQ(folder[0].type, "INTEGER");
    // rid is flagged as indexed, yet no index for it appears in the index test below. In SQLite an
    // INTEGER PRIMARY KEY is the row's own key and needs no separate index.
    EXPECT_TRUE(folder[0].indexed);
    EXPECT_EQ(folder[1].defaultValue, "0");
    EXPECT_EQ(folder[12].defaultValue, "0");
    EXPECT_EQ(folder[34].name, "mailCountInServer");
    EXPECT_EQ(folder[34].defaultValue, "-1");
    const auto& attachment = wan::Attachment::tableColumns();
    EXPECT_EQ(attachment[2].defaultValue, "0");
    EXPECT_EQ(attachment[10].type, "REAL");
    EXPECT_EQ(attachment[25].defaultValue, "-1");
}

// Every UPDATE names the changed columns in column order, whatever order the
// setters ran in.
TEST(MailCommonTables, UpdatesNameTheChangedColumnsInColumnOrder) {
    UserDatabase db;
    std::vector<std::string> statements;
    // The rows are created with plain SQL and only a rid, so the columns changed below start out
    // as NULL or as their schema default.
    statements = db.traced([&](const auto& c) {
        c->query("INSERT INTO Folder (rid) VALUES (42)")->execute();
        c->query("INSERT INTO Space (rid) VALUES (7)")->execute();
        c->query("INSERT INTO AccountConfig (rid) VALUES (1)")->execute();
        c->query("INSERT INTO Attachment (rid) VALUES (12)")->execute();
        c->query("INSERT INTO Attendee (rid) VALUES (12)")->execute();
        c->query("INSERT INTO ComposeSignature (rid) VALUES (5)")->execute();
    });
    // Six inserts give exactly six traced statements. The trace therefore adds nothing of its own,
    // such as transaction statements, and the next block can be compared as a complete list.
    ASSERT_EQ(statements.size(), 6u);
    statements = db.traced([&](const auto& c) {
        // Reading the row back leaves no entry in the trace, since the expected list below holds
        // nothing but the six updates.
        auto folder = wan::Folder::objectWithRID(42, c)->mutableCopy();
        // hasMore is column 16 and syncKey column 2, so these calls run against column order, and
        // the UPDATE still has to name syncKey first. The other five tables repeat this with their
        // own columns.
        folder->setHasMore(true);
        folder->setSyncKey("k2");
        EXPECT_TRUE(folder->updateObject(c));
        auto space = wan::Space::objectWithRID(7, c)->mutableCopy();
        space->setFolderSyncKey("f");
        space->setSpaceID("s");
        EXPECT_TRUE(space->updateObject(c));
        auto config = wan::AccountConfig::objectWithRID(1, c)->mutableCopy();
        config->setEnablePush(true);
        config->setCachedMonths({1});
        EXPECT_TRUE(config->updateObject(c));
        auto attachment = wan::Attachment::objectWithRID(12, c)->mutableCopy();
        attachment->setDownloadStatus(2);
        attachment->setLocalURL("file:///x");
        EXPECT_TRUE(attachment->updateObject(c));
        auto attendee = wan::Attendee::objectWithRID(12, c)->mutableCopy();
        attendee->setUpdateTime(5);
        attendee->setPositionMask(16);
        EXPECT_TRUE(attendee->updateObject(c));
        auto signature = wan::ComposeSignature::objectWithRID(5, c)->mutableCopy();
        signature->setNeedSync(true);
        // The stored value is NULL, which a flag getter reads as false. Setting false still marks
        // the column as changed, and the UPDATE names it.
        signature->setIsLocal(false);
        EXPECT_TRUE(signature->updateObject(c));
    });
    EXPECT_EQ(statements, (std::vector<std::string>{
                              "UPDATE Folder SET [syncKey] = (:syncKey), [hasMore] = (:hasMore) WHERE rid = ?",
                              "UPDATE Space SET [spaceID] = (:spaceID), [folderSyncKey] = (:folderSyncKey) WHERE rid = ?",
                              "UPDATE AccountConfig SET [cachedMonths] = (:cachedMonths), [enablePush] = (:enablePush) "
                              "WHERE rid = ?",
                              "UPDATE Attachment SET [localURL] = (:localURL), [downloadStatus] = (:downloadStatus) "
                              "WHERE rid = ?",
                              "UPDATE Attendee SET [positionMask] = (:positionMask), [updateTime] = (:updateTime) "
                              "WHERE rid = ?",
                              "UPDATE ComposeSignature SET [isLocal] = (:isLocal), [needSync] = (:needSync) "
                              "WHERE rid = ?",
                          }));
    // The texts above show only which columns are named; these reads show that each placeholder
    // received its own value. A swapped binding would give 1/k2. Flags are stored as 0 or 1.
    EXPECT_EQ(db.value("SELECT syncKey || '/' || hasMore FROM Folder WHERE rid = 42"), "k2/1");
    EXPECT_EQ(db.value("SELECT downloadStatus || ' ' || localURL FROM Attachment WHERE rid = 12"), "2 file:///x");
    // The months are stored as a protobuf message. In its wire format 0A opens field 1 as a
    // length-delimited value, 01 is its length in bytes and the last 01 is the month. The 1 after
    // the space is enablePush.
    EXPECT_EQ(db.value("SELECT hex(cachedMonths) || ' ' || enablePush FROM AccountConfig WHERE rid = 1"),
              "0A0101 1");
}

// An update leaves the row object as it was: its change bits stay, so a
// further update writes those columns again, with any new change.
TEST(MailCommonTables, AnUpdateKeepsItsChangeBits) {
    UserDatabase db;
    std::shared_ptr<wan::MutableFolder> folder;
    db.write([&](const auto& c) {
        // The object is created inside the write but kept outside it, so the traced block below
        // goes on with the same object and its state.
        folder = std::make_shared<wan::MutableFolder>(db.context);
        folder->setName("Inbox");
        ASSERT_TRUE(folder->insertObject(c));
        // A successful insert does clear the bits, unlike an update. Otherwise the first update
        // below would also name the name column.
        EXPECT_EQ(folder->changeBits(), 0u);
    });
    auto statements = db.traced([&](const auto& c) {
        folder->setSyncKey("a");
        EXPECT_TRUE(folder->updateObject(c));
        // The mask holds exactly this one bit, and the getter goes on giving the new value after
        // the update.
        EXPECT_EQ(folder->changeBits(), wan::MutableFolder::kSyncKeyBit);
        EXPECT_EQ(folder->syncKey(), "a");
        // The second update writes syncKey again along with unreadCount. An object that is kept
        // and updated repeatedly thus puts its earlier values back, even if something else has
        // changed those columns in between.
        folder->setUnreadCount(3);
        EXPECT_TRUE(folder->updateObject(c));
    });
    EXPECT_EQ(statements,
              (std::vector<std::string>{"UPDATE Folder SET [syncKey] = (:syncKey) WHERE rid = ?",
                                        "UPDATE Folder SET [syncKey] = (:syncKey), [unreadCount] = (:unreadCount) WHERE rid = ?"}));
    // name is in neither UPDATE, so the value from the insert is still there.
    EXPECT_EQ(db.value("SELECT syncKey || ' ' || unreadCount || ' ' || name FROM Folder"), "a 3 Inbox");
}

TEST(MailCommonTables, TheTableStepKeepsExactlyTheIndexesOfTheIndexedColumns) {
    UserDatabase db;
    std::set<std::string> indexes;
    db.read([&](const auto& c) {
        for (const char* table : {"Folder", "Space", "AccountConfig", "Attachment", "Attendee", "ComposeSignature"}) {
            auto q = gem::SQLQuery::prepare(c, std::string("PRAGMA index_list('") + table + "')", false);
            // A failed ASSERT leaves only the lambda, not the test. The comparison at the end
            // would then run on an incomplete set and fail as well.
            ASSERT_TRUE(q);
            // Columns: seq, name, unique, origin ("c": made by CREATE INDEX), partial.
            while (q->next()) {
                // An index that SQLite makes for a UNIQUE or PRIMARY KEY constraint has a
                // different origin letter, so this also shows that no such constraint added one.
                EXPECT_EQ(q->stringValueAtIndex(3), "c") << q->stringValueAtIndex(1);
                indexes.insert(q->stringValueAtIndex(1));
            }
        }
    });
    // Comparing the whole set catches surplus indexes as well as absent ones. Space and
    // AccountConfig contribute none.
    EXPECT_EQ(indexes, (std::set<std::string>{"Folder_folderID_idx", "Folder_type_idx", "Attachment_parentRID_idx",
                                              "Attachment_attachmentID_idx", "Attendee_email_idx",
                                              "ComposeSignature_itemID_idx", "ComposeSignature_folderRID_idx"}));
}

// An older Folder table without the two later columns: the stored rows take
// the columns' defaults, rows written now store what their getters give, and
// both are read through the positions of this database, where the two
// columns come last.
TEST(MailCommonTables, AnOlderFolderTableGainsItsMissingColumns) {
    // lastVisitDate is absent from the middle of this table and mailCountInServer from its end.
    // delimter is therefore at position 32 here, while the current CREATE text has it at 33.
    std::string before =
        "PRAGMA user_version = 1;"
        "CREATE TABLE Folder ( 'rid' INTEGER PRIMARY KEY AUTOINCREMENT, 'spaceRID' BIGINT DEFAULT 0, 'syncKey' TEXT, "
        "'folderID' TEXT, 'type' INTEGER, 'groupType' INTEGER, 'groupName' TEXT, 'name' TEXT, 'parentID' TEXT, "
        "'level' INTEGER, 'shouldPush' INTEGER, 'isLocalFolder' INTEGER, 'ancestorType' INTEGER, "
        "'oldestItemID' TEXT, 'path' TEXT, 'hasMore' INTEGER, 'folderAcl' TEXT, 'ownerEmail' TEXT, "
        "'unreadCount' INTEGER, 'pop' INTEGER, 'modificationStatus' INTEGER, 'hasChildFolder' INTEGER, "
        "'mailsCount' INTEGER, 'order' INTEGER, 'bizExtension' TEXT, 'collapseStatus' INTEGER, "
        "'calculatedHiddenStatus' INTEGER, 'calculatedOrder' INTEGER, 'unreadCountSinceLastVisit' INTEGER, "
        "'isFavorited' INTEGER, 'orderAtFavorite' INTEGER, 'noSelect' INTEGER, 'delimter' INTEGER);"
        "INSERT INTO Folder (rid, folderID, type, name, delimter) VALUES (3, 'f3', 8, 'Old', 47);";
    // The old table has to exist before the table step runs, so its SQL is handed to the
    // constructor. CREATE TABLE IF NOT EXISTS leaves an existing table as it is, and the two
    // columns have to be added separately.
    UserDatabase db("ana@example.com", before);
    std::shared_ptr<wan::Folder> old;
    std::shared_ptr<wan::MutableFolder> fresh;
    db.write([&](const auto& c) {
        old = wan::Folder::objectWithRID(3, c);
        fresh = std::make_shared<wan::MutableFolder>(db.context);
        fresh->setName("New");
        fresh->setDelimter(46);
        ASSERT_TRUE(fresh->insertObject(c));
    });
    EXPECT_EQ(fresh->rid(), 4u);  // the row ids were seeded from the stored rows
    ASSERT_TRUE(old);
    EXPECT_EQ(old->name(), "Old");
    // This is the value that shows a wrong position. Read at 33, where the current CREATE text
    // puts delimter, the row would give one of the two added columns, 0 or -1, and not 47.
    EXPECT_EQ(old->delimter(), 47);
    EXPECT_EQ(old->lastVisitDate(), 0);
    // A row stored before the column was added takes the column's default, and the getter passes
    // that -1 on.
    EXPECT_EQ(old->mailCountInServer(), -1);
    EXPECT_EQ(db.value("SELECT lastVisitDate || ' ' || mailCountInServer FROM Folder WHERE rid = 3"), "0 -1");
    // The new row has 0 where the old one has -1: the insert binds every column, and
    // mailCountInServer without a setter call gives 0.
    EXPECT_EQ(db.value("SELECT lastVisitDate || ' ' || mailCountInServer || ' ' || delimter FROM Folder WHERE rid = 4"),
              "0 0 46");
    std::shared_ptr<wan::Folder> back;
    db.read([&](const auto& c) { back = wan::Folder::objectWithRID(4, c); });
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name(), "New");
    EXPECT_EQ(back->delimter(), 46);
    EXPECT_EQ(back->mailCountInServer(), 0);
    // The migrated table ends up with the same two indexes as a newly created one, on folderID and
    // type.
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM pragma_index_list('Folder')"), "2");

    // A second user's database, set up later with the columns in place,
    // does not change how the first one is read.
    UserDatabase current("bo@example.com");
    // In this database delimter is at 33 and mailCountInServer at 34. If the positions were kept
    // once per class and not per database, setting this one up would shift the reads of the first.
    current.exec("INSERT INTO Folder (rid, name, delimter, mailCountInServer) VALUES (1, 'Current', 45, 5)");
    std::shared_ptr<wan::Folder> again;
    std::shared_ptr<wan::Folder> theirs;
    // Both rows are read after both databases are set up, so either one would show positions taken
    // from the other.
    db.read([&](const auto& c) { again = wan::Folder::objectWithRID(3, c); });
    current.read([&](const auto& c) { theirs = wan::Folder::objectWithRID(1, c); });
    ASSERT_TRUE(again && theirs);
    EXPECT_EQ(again->delimter(), 47);
    EXPECT_EQ(again->mailCountInServer(), -1);
    EXPECT_EQ(theirs->delimter(), 45);
    EXPECT_EQ(theirs->mailCountInServer(), 5);
}

// What a row without setter calls writes and reads back: texts empty, zeros,
// false; only Attachment's encoding is -1.
TEST(MailCommonTables, AnInsertWithoutSettersStoresTheDefaults) {
    UserDatabase db;
    std::shared_ptr<wan::MutableFolder> folder;
    std::shared_ptr<wan::MutableAttachment> attachment;
    std::shared_ptr<wan::MutableAccountConfig> config;
    db.write([&](const auto& c) {
        folder = std::make_shared<wan::MutableFolder>(db.context);
        attachment = std::make_shared<wan::MutableAttachment>(db.context);
        config = std::make_shared<wan::MutableAccountConfig>(db.context);
        EXPECT_TRUE(folder->insertObject(c));
        EXPECT_TRUE(attachment->insertObject(c));
        EXPECT_TRUE(config->insertObject(c));
    });
    // quote() is used because it prints NULL as a word, which tells it apart from empty text. The
    // result reads as spaceRID 0, syncKey '', then 0 for each of the other three columns.
    EXPECT_EQ(db.value("SELECT quote(spaceRID) || quote(syncKey) || quote(lastVisitDate) || quote(mailCountInServer)"
                       " || quote(shouldPush) FROM Folder"),
              "0''000");
    // width prints as 0.0 because the column is REAL. The -1 is the encoding that the object
    // supplied.
    EXPECT_EQ(db.value("SELECT quote(parentType) || ' ' || quote(encoding) || ' ' || quote(width) || ' ' || "
                       "quote(fileNameInServer) FROM Attachment"),
              "0 -1 0.0 ''");
    // The parts run together: type blob, length 0, enablePush 0. An empty list is thus stored as a
    // zero-length blob and not as NULL.
    EXPECT_EQ(db.value("SELECT typeof(cachedMonths) || length(cachedMonths) || quote(enablePush) FROM AccountConfig"),
              "blob00");
    EXPECT_EQ(attachment->encoding(), -1);
    EXPECT_EQ(attachment->parentType(), 0);
    // The object answers 0 although the schema default of this column is -1. For Attachment's
    // encoding the two agree, for this column they do not.
    EXPECT_EQ(folder->mailCountInServer(), 0);
    std::shared_ptr<wan::AccountConfig> readConfig;
    // The row is read back through a reader, to show that a zero-length blob turns into an empty
    // list again.
    db.read([&](const auto& c) { readConfig = wan::AccountConfig::objectWithRID(config->rid(), c); });
    ASSERT_TRUE(readConfig);
    EXPECT_TRUE(readConfig->cachedMonths().empty());
}

TEST(MailCommonTables, NullColumnsReadAsEmptyZeroAndFalse) {
    UserDatabase db;
    // Plain SQL goes around the class's insert statement, so columns that are not named get their
    // schema default or NULL. The second attachment names its columns with NULL, which keeps the
    // defaults from applying.
    db.exec("INSERT INTO Folder (rid) VALUES (1); INSERT INTO Attachment (rid) VALUES (1);"
            "INSERT INTO Attachment (rid, parentType, encoding) VALUES (2, NULL, NULL);"
            "INSERT INTO ComposeSignature (rid) VALUES (1); INSERT INTO AccountConfig (rid, cachedMonths) VALUES (1, NULL)");
    db.read([&](const auto& c) {
        auto folder = wan::Folder::objectWithRID(1, c);
        ASSERT_TRUE(folder);
        EXPECT_EQ(folder->name(), "");
        EXPECT_FALSE(folder->shouldPush());
        EXPECT_EQ(folder->mailCountInServer(), -1);  // the column's default, as stored
        auto defaulted = wan::Attachment::objectWithRID(1, c);
        ASSERT_TRUE(defaulted);
        EXPECT_EQ(defaulted->encoding(), -1);
        auto nulls = wan::Attachment::objectWithRID(2, c);
        ASSERT_TRUE(nulls);
        // A stored NULL reads as 0. The getter's own -1 is for an object without stored values, so
        // the three cases differ: no values gives -1, a column left out gives -1 from the schema,
        // and NULL gives 0.
        EXPECT_EQ(nulls->encoding(), 0);
        EXPECT_EQ(nulls->width(), 0.0);
        auto signature = wan::ComposeSignature::objectWithRID(1, c);
        ASSERT_TRUE(signature);
        EXPECT_FALSE(signature->hasAttachments());
        EXPECT_EQ(signature->title(), "");
        auto config = wan::AccountConfig::objectWithRID(1, c);
        ASSERT_TRUE(config);
        // A NULL blob reads as an empty list, just like the zero-length blob that an insert
        // writes.
        EXPECT_TRUE(config->cachedMonths().empty());
    });
}

// A reader without stored values answers every getter's default and null
// from valueForKey.
TEST(MailCommonTables, RowsWithoutValuesAnswerDefaults) {
    // This object has no database context and was never inserted, so its rid is 0.
    wan::MutableAttachment attachment;
    EXPECT_EQ(attachment.rid(), 0u);
    EXPECT_EQ(attachment.encoding(), -1);
    EXPECT_EQ(attachment.parentType(), 0);
    EXPECT_EQ(attachment.downloadStatus(), 0);
    // The getter above answers -1 for the same column, while valueForKey gives null: it looks at
    // stored values and does not fall back on the getter's default.
    EXPECT_EQ(attachment.valueForKey("encoding").type(), acd::ACDVariant::Null);
    wan::MutableFolder folder;
    EXPECT_EQ(folder.mailCountInServer(), 0);
    EXPECT_EQ(folder.valueForKey("rid").type(), acd::ACDVariant::Null);
}

// Int and Long are kept apart, as are Long and Double, because the checks below are about the
// width of a value and not just about its being a number.
enum class Kind { Null, Bool, Int, Long, Double, Text };

// The number kinds are told apart by the class of the held object, the other two by the variant's
// type. A null object fails all three casts and falls through. Null is also the answer for
// anything that fits no other kind.
Kind kindOf(const acd::ACDVariant& value) {
    const acd::ACDValue* held = value.valueObject();
    if (dynamic_cast<const acd::ACDInt*>(held)) return Kind::Int;
    if (dynamic_cast<const acd::ACDLong*>(held)) return Kind::Long;
    if (dynamic_cast<const acd::ACDDouble*>(held)) return Kind::Double;
    if (value.type() == acd::ACDVariant::Boolean) return Kind::Bool;
    if (value.type() == acd::ACDVariant::String) return Kind::Text;
    return Kind::Null;
}

// The list models read columns by name: each answers in its own width, and
// from the stored values only.
TEST(MailCommonTables, ValueForKeyAnswersEachColumnInItsKind) {
    UserDatabase db;
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold; passed through
    // one it would come back as 9007199254740992. order is in double quotes because it is an SQL
    // keyword.
    db.exec("INSERT INTO Folder (rid, spaceRID, \"order\", level, name) VALUES (1, 9007199254740993, 5, 2, 'n');"
            "INSERT INTO Attachment (rid, width, encoding, isInline) VALUES (1, 1.5, 4, 1);"
            "INSERT INTO AccountConfig (rid, timeZone) VALUES (1, -5);"
            "INSERT INTO ComposeSignature (rid, folderRID, hasAttachments) VALUES (1, 3, 1);"
            "INSERT INTO Attendee (rid, positionMask, updateTime) VALUES (1, 17, 99)");
    db.read([&](const auto& c) {
        auto folder = wan::Folder::objectWithRID(1, c);
        auto attachment = wan::Attachment::objectWithRID(1, c);
        auto config = wan::AccountConfig::objectWithRID(1, c);
        auto signature = wan::ComposeSignature::objectWithRID(1, c);
        auto attendee = wan::Attendee::objectWithRID(1, c);
        ASSERT_TRUE(folder && attachment && config && signature && attendee);
        // The kind follows from the column and not from what is stored: shouldPush and dndDuration
        // are NULL in these rows and still answer as Bool and Long. rowid is a name SQLite knows
        // but not a column of the class, so it answers null, and so does the list column
        // cachedMonths.
        const struct {
            acd::ACDVariant value;
            Kind kind;
        } cases[] = {
            {folder->valueForKey("rid"), Kind::Long},
            {folder->valueForKey("spaceRID"), Kind::Long},
            {folder->valueForKey("order"), Kind::Long},
            {folder->valueForKey("level"), Kind::Int},
            {folder->valueForKey("name"), Kind::Text},
            {folder->valueForKey("shouldPush"), Kind::Bool},
            {folder->valueForKey("rowid"), Kind::Null},
            {attachment->valueForKey("width"), Kind::Double},
            {attachment->valueForKey("encoding"), Kind::Int},
            {attachment->valueForKey("isInline"), Kind::Bool},
            {attachment->valueForKey("rowid"), Kind::Null},
            {config->valueForKey("cachedMonths"), Kind::Null},
            {config->valueForKey("timeZone"), Kind::Int},
            {config->valueForKey("dndDuration"), Kind::Long},
            {signature->valueForKey("folderRID"), Kind::Long},
            {signature->valueForKey("hasAttachments"), Kind::Bool},
            {attendee->valueForKey("positionMask"), Kind::Int},
            {attendee->valueForKey("updateTime"), Kind::Long},
        };
        // The index is printed on failure because the cases carry no names of their own.
        for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].kind, kindOf(cases[i].value)) << i;
        EXPECT_EQ(static_cast<uint64_t>(folder->valueForKey("spaceRID").longLongValue()), 9007199254740993ULL);
        EXPECT_EQ(attachment->valueForKey("width").doubleValue(), 1.5);
        EXPECT_EQ(config->valueForKey("timeZone").intValue(), -5);
        auto changed = folder->mutableCopy();
        changed->setName("other");
        // The copy has a pending name, but valueForKey still gives the stored one. Code that needs
        // the pending value has to use the getter.
        EXPECT_EQ(changed->valueForKey("name").stringValue(), "n");
        EXPECT_EQ(folder->className(), "Folder");
        // The object with the stored values has its own class name, whereas reader and mutable
        // copy both answer with the plain table name.
        EXPECT_EQ(folder->storedValues()->className(), "FolderImp");
        EXPECT_EQ(changed->className(), "Folder");
    });
}

// Two reads of one rid on one read connection give the same snapshot.
TEST(MailCommonTables, ReadsOfOneRowShareTheCachedObject) {
    UserDatabase db;
    db.exec("INSERT INTO Space (rid, spaceID) VALUES (3, 's')");
    db.read([&](const auto& c) {
        auto first = wan::Space::objectWithRID(3, c);
        auto query = wan::Space::queryWithCondition("spaceID = ?", c);
        query->bind(std::string("s"));
        // This read finds the row by its text and not by rid, and still has to end at the object
        // that the first read cached. The pointers are compared, since equal contents would not
        // show the sharing.
        auto second = wan::Space::objectsFromQuery(query);
        ASSERT_TRUE(first);
        ASSERT_EQ(second.size(), 1u);
        EXPECT_EQ(first.get(), second[0].get());
    });
}

TEST(MailCommonTables, InsertIsRefusedOnAnotherDatabasesConnection) {
    UserDatabase ours("ana@example.com");
    UserDatabase theirs("bo@example.com");
    // The row belongs to the database whose context it was created with, and the insert compares
    // that with the connection it is given.
    auto folder = std::make_shared<wan::MutableFolder>(ours.context);
    folder->setName("x");
    theirs.write([&](const auto& c) { EXPECT_FALSE(folder->insertObject(c)); });
    // A refused insert leaves the changes pending, so the object has not lost its name.
    EXPECT_NE(folder->changeBits(), 0u);
    // Both tables are checked: the row must not land in the foreign database, nor be sent to its
    // own one instead.
    EXPECT_EQ(theirs.value("SELECT COUNT(*) FROM Folder"), "0");
    EXPECT_EQ(ours.value("SELECT COUNT(*) FROM Folder"), "0");
}

TEST(MailCommonTables, AStoredRowIsDeletedByItsRid) {
    UserDatabase db;
    UserDatabase other("bo@example.com");
    db.exec("INSERT INTO Folder (rid, name) VALUES (1, 'a'), (2, 'b')");
    other.exec("INSERT INTO Folder (rid, name) VALUES (1, 'a')");
    db.write([&](const auto& c) {
        auto never = std::make_shared<wan::MutableFolder>(db.context);
        // Without an insert the object has no rid, so there is no row to delete and the call
        // answers false.
        EXPECT_FALSE(never->deleteObject(c));
        auto reader = wan::Folder::objectWithRID(1, c);
        ASSERT_TRUE(reader);
        EXPECT_TRUE(reader->deleteObject(c));
        // The reader is a snapshot: it keeps its values after its row is gone.
        EXPECT_EQ(reader->name(), "a");
    });
    other.write([&](const auto& c) {
        std::shared_ptr<wan::Folder> ours;
        // The row is read from the first database while c writes to the second, so the delete is
        // given a connection that does not belong to the row.
        db.read([&](const auto& r) { ours = wan::Folder::objectWithRID(2, r); });
        ASSERT_TRUE(ours);
        EXPECT_FALSE(ours->deleteObject(c));
    });
    // Only row 1 of the first database is gone. The second keeps its own row 1, although the same
    // rid was deleted next door.
    EXPECT_EQ(db.value("SELECT group_concat(rid) FROM Folder"), "2");
    EXPECT_EQ(other.value("SELECT group_concat(rid) FROM Folder"), "1");
}

TEST(MailCommonTables, ClearingTheKitsDataEmptiesEveryTable) {
    UserDatabase db;
    // Each of the six tables gets one row, so a table that the clearing skips leaves a count of 1.
    db.exec("INSERT INTO Folder (rid) VALUES (1); INSERT INTO Space (rid) VALUES (1);"
            "INSERT INTO AccountConfig (rid) VALUES (1); INSERT INTO Attachment (rid) VALUES (1);"
            "INSERT INTO Attendee (rid) VALUES (1); INSERT INTO ComposeSignature (rid) VALUES (1)");
    db.write([&](const auto& c) { db.service.ClearTables(c); });
    // Counts cannot be negative, so a sum of 0 means that all six tables are empty.
    EXPECT_EQ(db.value("SELECT (SELECT COUNT(*) FROM Folder) + (SELECT COUNT(*) FROM Space) + "
                       "(SELECT COUNT(*) FROM AccountConfig) + (SELECT COUNT(*) FROM Attachment) + "
                       "(SELECT COUNT(*) FROM Attendee) + (SELECT COUNT(*) FROM ComposeSignature)"),
              "0");
}

}  // namespace
