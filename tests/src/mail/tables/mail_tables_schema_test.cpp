// The eight mail tables as a user database holds them: the exact statement
// texts, the indexes the table steps keep, and the migrations of older Mail
// and MailBody tables.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/src/mail/mail_test_support.h"

namespace {

using mailtest::MailDatabase;

const char* const kMailCreate =
    "CREATE TABLE IF NOT EXISTS Mail ( 'rid'\tINTEGER PRIMARY KEY AUTOINCREMENT, 'itemID'\t\tTEXT, "
    "'localID'\t\tTEXT DEFAULT '', 'referType'\t\tINTEGER, 'referItemID'\t\tTEXT, 'referHtmlMailBody'\t\tTEXT, "
    "'referHtmlHeader'\t\tTEXT, 'autoQuote'\t\tINTEGER, 'subject'\t\tTEXT, 'sendDate'\t\tINTEGER, "
    "'isRead'\t\tINTEGER, 'isReplied'\t\tINTEGER, 'isForwarded'\t\tINTEGER, 'priority'\t\tINTEGER, "
    "'flagType'\t\tINTEGER, 'brief'\t\tTEXT, 'messageID'\t\tTEXT, 'sessionID'\t\tTEXT, 'hiddenFlag'\t\tINTEGER, "
    "'isLocalDeleted'\t\tINTEGER, 'lastVisitDate'\t\tINTEGER, 'holdFlag'\t\tINTEGER, 'sender'\t\tBLOB, "
    "'from'\t\tBLOB, 'replyTo'\t\tBLOB, 'toRecipients'\t\tBLOB, 'ccRecipients'\t\tBLOB, 'bccRecipients'\t\tBLOB, "
    "'replyTos'\t\tBLOB, 'atRecipients'\t\tBLOB, 'attachList'\t\tBLOB, 'bigAttachList'\t\tBLOB, "
    "'resourceList'\t\tBLOB, 'sourceFolderRID'\t\tBIGINT, 'folderRID'\t\tBIGINT, 'contentType'\t\tINTEGER, "
    "'localTags'\t\tBLOB, 'unReadReceiverCount'\t\tINTEGER, 'totoalReceiverCount'\t\tINTEGER, "
    "'shouldDetail'\t\tINTEGER, 'tags'\t\tBLOB, 'parentMailRID'\t\tBIGINT, 'mailBodyRID'\t\tBIGINT, "
    "'generatedCalendarRID'\t\tINTEGER, 'reminderCalendarRID'\t\tINTEGER, 'hasAttachment'\t\tINTEGER, "
    "'isFromSearch'\t\tINTEGER, 'moxbines'\t\tBLOB, 'bizType'\t\tINTEGER, 'bizKey'\t\tTEXT, "
    "'bizExtension'\t\tTEXT, 'bizSessionId'\t\tTEXT, 'sendErrorCode'\t\tINTEGER DEFAULT 0, "
    "'sendErrorMsg'\t\tTEXT DEFAULT '', 'mailfrom'\t\tTEXT, 'separatedSend'\t\tINTEGER, "
    "'hasBigAttachment'\t\tINTEGER DEFAULT 0, 'isDelete'\t\tINTEGER DEFAULT 0, 'deleteReason'\t\tTEXT DEFAULT '', "
    "'timingSend'\t\tTEXT DEFAULT '', 'receipt'\t\tTEXT DEFAULT '', 'extData'\t\tTEXT DEFAULT '', "
    "'uid'\t\tINTEGER DEFAULT -1, 'bodyPart'\t\tTEXT);";

const char* const kMailInsert =
    "INSERT INTO Mail ('rid', 'itemID', 'localID', 'referType', 'referItemID', 'referHtmlMailBody', "
    "'referHtmlHeader', 'autoQuote', 'subject', 'sendDate', 'isRead', 'isReplied', 'isForwarded', 'priority', "
    "'flagType', 'brief', 'messageID', 'sessionID', 'hiddenFlag', 'isLocalDeleted', 'lastVisitDate', 'holdFlag', "
    "'sender', 'from', 'replyTo', 'toRecipients', 'ccRecipients', 'bccRecipients', 'replyTos', 'atRecipients', "
    "'attachList', 'bigAttachList', 'resourceList', 'sourceFolderRID', 'folderRID', 'contentType', 'localTags', "
    "'unReadReceiverCount', 'totoalReceiverCount', 'shouldDetail', 'tags', 'parentMailRID', 'mailBodyRID', "
    "'generatedCalendarRID', 'reminderCalendarRID', 'hasAttachment', 'isFromSearch', 'moxbines', 'bizType', "
    "'bizKey', 'bizExtension', 'bizSessionId', 'sendErrorCode', 'sendErrorMsg', 'mailfrom', 'separatedSend', "
    "'hasBigAttachment', 'isDelete', 'deleteReason', 'timingSend', 'receipt', 'extData', 'uid', 'bodyPart') "
    "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

struct TableCase {
    std::string name;
    std::string create;
    std::string insert;
    std::set<std::string> indexes;
};

std::vector<TableCase> tableCases() {
    return {
        {"Mail", kMailCreate, kMailInsert,
         {"Mail_itemID_idx", "Mail_localID_idx", "Mail_sendDate_idx", "Mail_isRead_idx", "Mail_flagType_idx",
          "Mail_sessionID_idx", "Mail_folderRID_idx", "Mail_bizKey_idx", "Mail_bizSessionId_idx",
          "Mail_folderRID_isRead_sendDate_rid_idx"}},
        {"MailBody",
         "CREATE TABLE IF NOT EXISTS MailBody ( 'rid'\tINTEGER PRIMARY KEY AUTOINCREMENT, 'body'\t\tTEXT, "
         "'isFullBody'\t\tINTEGER, 'isDelete'\t\tINTEGER DEFAULT 0, 'deleteReason'\t\tTEXT DEFAULT '');",
         "INSERT INTO MailBody ('rid', 'body', 'isFullBody', 'isDelete', 'deleteReason') VALUES(?, ?, ?, ?, ?)",
         {}},
        {"MailAttendeeRelation",
         "CREATE TABLE IF NOT EXISTS MailAttendeeRelation ( 'rid'\tINTEGER PRIMARY KEY AUTOINCREMENT, "
         "'mailRid'\t\tINTEGER, 'recipientRid'\t\tINTEGER, 'type'\t\tINTEGER, 'email'\t\tTEXT, 'name'\t\tTEXT);",
         "INSERT INTO MailAttendeeRelation ('rid', 'mailRid', 'recipientRid', 'type', 'email', 'name') "
         "VALUES(?, ?, ?, ?, ?, ?)",
         {"MailAttendeeRelation_mailRid_idx", "MailAttendeeRelation_recipientRid_idx",
          "MailAttendeeRelation_email_idx", "MailAttendeeRelation_name_idx"}},
        {"BigAttachment",
         "CREATE TABLE IF NOT EXISTS BigAttachment ( 'rid'\tINTEGER PRIMARY KEY AUTOINCREMENT, "
         "'parentRID'\t\tINTEGER, 'parentType'\t\tINTEGER DEFAULT 0, 'bigAttachmentID'\t\tTEXT, "
         "'downloadUrl'\t\tTEXT, 'openFileRid'\t\tINTEGER DEFAULT 0, 'name'\t\tTEXT, 'iconUrl'\t\tTEXT, "
         "'size'\t\tINTEGER, 'expireTime'\t\tINTEGER);",
         "INSERT INTO BigAttachment ('rid', 'parentRID', 'parentType', 'bigAttachmentID', 'downloadUrl', "
         "'openFileRid', 'name', 'iconUrl', 'size', 'expireTime') VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
         {"BigAttachment_parentRID_idx"}},
        {"FailedRevokeInfo",
         "CREATE TABLE IF NOT EXISTS FailedRevokeInfo ( 'rid'\tINTEGER PRIMARY KEY AUTOINCREMENT, "
         "'avatarAddr'\t\tTEXT, 'departmentId'\t\tTEXT, 'displayEmail'\t\tTEXT, 'displayName'\t\tTEXT, "
         "'status'\t\tINTEGER);",
         "INSERT INTO FailedRevokeInfo ('rid', 'avatarAddr', 'departmentId', 'displayEmail', 'displayName', "
         "'status') VALUES(?, ?, ?, ?, ?, ?)",
         {}},
        {"CrawlerItemTask",
         "CREATE TABLE IF NOT EXISTS CrawlerItemTask ( 'rid'\tINTEGER PRIMARY KEY AUTOINCREMENT, "
         "'bizModule'\t\tTEXT, 'bizType'\t\tINTEGER, 'bizID'\t\tINTEGER, 'parentBizItemID'\t\tTEXT, "
         "'issueDate'\t\tINTEGER, 'status'\t\tINTEGER, 'priority'\t\tINTEGER DEFAULT 0);",
         "INSERT INTO CrawlerItemTask ('rid', 'bizModule', 'bizType', 'bizID', 'parentBizItemID', 'issueDate', "
         "'status', 'priority') VALUES(?, ?, ?, ?, ?, ?, ?, ?)",
         {"CrawlerItemTask_status_idx"}},
        {"MailReceiver",
         "CREATE TABLE IF NOT EXISTS MailReceiver ( 'rid'\tINTEGER PRIMARY KEY AUTOINCREMENT, 'mailId'\t\tTEXT, "
         "'email'\t\tTEXT, 'alias'\t\tTEXT, 'receiverType'\t\tINTEGER, 'deliverStatus'\t\tINTEGER, "
         "'position'\t\tINTEGER, 'timestamp'\t\tINTEGER);",
         "INSERT INTO MailReceiver ('rid', 'mailId', 'email', 'alias', 'receiverType', 'deliverStatus', "
         "'position', 'timestamp') VALUES(?, ?, ?, ?, ?, ?, ?, ?)",
         {}},
        {"MailSearchCondition",
         "CREATE TABLE IF NOT EXISTS MailSearchCondition ( 'rid'\tINTEGER PRIMARY KEY AUTOINCREMENT, "
         "'searchTerm'\t\tTEXT, 'searchScope'\t\tINTEGER);",
         "INSERT INTO MailSearchCondition ('rid', 'searchTerm', 'searchScope') VALUES(?, ?, ?)",
         {}},
    };
}

struct Statics {
    std::string schema;
    std::string insert;
    uint32_t classID;
};

Statics staticsOf(const std::string& table) {
    if (table == "Mail") return {wan::Mail::tableSchema(), wan::Mail::insertStatement(), wan::Mail::classID()};
    if (table == "MailBody")
        return {wan::MailBody::tableSchema(), wan::MailBody::insertStatement(), wan::MailBody::classID()};
    if (table == "MailAttendeeRelation")
        return {wan::MailAttendeeRelation::tableSchema(), wan::MailAttendeeRelation::insertStatement(),
                wan::MailAttendeeRelation::classID()};
    if (table == "BigAttachment")
        return {wan::BigAttachment::tableSchema(), wan::BigAttachment::insertStatement(),
                wan::BigAttachment::classID()};
    if (table == "FailedRevokeInfo")
        return {wan::FailedRevokeInfo::tableSchema(), wan::FailedRevokeInfo::insertStatement(),
                wan::FailedRevokeInfo::classID()};
    if (table == "CrawlerItemTask")
        return {wan::CrawlerItemTask::tableSchema(), wan::CrawlerItemTask::insertStatement(),
                wan::CrawlerItemTask::classID()};
    if (table == "MailReceiver")
        return {wan::MailReceiver::tableSchema(), wan::MailReceiver::insertStatement(),
                wan::MailReceiver::classID()};
    return {wan::MailSearchCondition::tableSchema(), wan::MailSearchCondition::insertStatement(),
            wan::MailSearchCondition::classID()};
}

std::set<std::string> indexesOf(MailDatabase& db, const std::string& table) {
    std::set<std::string> names;
    for (const auto& name : db.column("SELECT name FROM pragma_index_list('" + table + "')")) {
        if (name.rfind("sqlite_autoindex", 0) != 0) names.insert(name);
    }
    return names;
}

TEST(MailTablesSchema, StatementsAndClassIdsAreTheExactTexts) {
    const std::vector<std::pair<std::string, uint32_t>> ids = {
        {"Mail", 11},         {"MailBody", 10},     {"MailAttendeeRelation", 17}, {"BigAttachment", 12},
        {"FailedRevokeInfo", 20}, {"CrawlerItemTask", 18}, {"MailReceiver", 16},  {"MailSearchCondition", 19}};
    size_t i = 0;
    for (const auto& c : tableCases()) {
        const Statics s = staticsOf(c.name);
        EXPECT_EQ(s.schema, c.create) << c.name;
        EXPECT_EQ(s.insert, c.insert) << c.name;
        EXPECT_EQ(s.classID, ids[i++].second) << c.name;
    }
    EXPECT_EQ(wan::Mail::columnDefinitions().size(), 64u);
    EXPECT_EQ(wan::Mail::columnDefinitions()[9].formerNames, (std::vector<std::string>{"senderDate"}));
    EXPECT_EQ(wan::Mail::columnDefinitions()[62].defaultValue, "-1");
}

TEST(MailTablesSchema, TheStoredTablesAreTheTextsWithExactlyTheirIndexes) {
    MailDatabase db;
    for (int setup = 0; setup < 2; ++setup) {
        for (const auto& c : tableCases()) {
            EXPECT_EQ(db.value("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = '" + c.name + "'"),
                      c.create.substr(std::string("CREATE TABLE IF NOT EXISTS ").size(),
                                      c.create.size() - std::string("CREATE TABLE IF NOT EXISTS ").size() - 1)
                          .insert(0, "CREATE TABLE "))
                << c.name;
            EXPECT_EQ(indexesOf(db, c.name), c.indexes) << c.name << " after set-up " << setup + 1;
        }
        db.reopen();
    }
    EXPECT_EQ(db.column("SELECT name FROM pragma_index_info('Mail_folderRID_isRead_sendDate_rid_idx')"),
              (std::vector<std::string>{"folderRID", "isRead", "sendDate", "rid"}));
}

// Each insert runs the insert text; an update of two changed columns runs
// only those two, in column order, by rid.
TEST(MailTablesSchema, InsertAndAnUpdateOfTwoColumnsRunTheirTexts) {
    MailDatabase db;
    struct WriteCase {
        std::string table;
        std::function<std::vector<std::string>(MailDatabase&)> run;
        std::string update;
    };
    auto twoStep = [](auto row, auto change) {
        return [row, change](MailDatabase& db) {
            std::vector<std::string> all = db.traced([&](const auto& c) { EXPECT_TRUE(row->insertObject(c)); });
            change(*row);
            auto updated = db.traced([&](const auto& c) { EXPECT_TRUE(row->updateObject(c)); });
            all.insert(all.end(), updated.begin(), updated.end());
            all.push_back(std::to_string(row->rid()));
            return all;
        };
    };
    const std::vector<WriteCase> cases = {
        {"Mail", twoStep(std::make_shared<wan::MutableMail>(db.context), [](wan::MutableMail& m) {
             m.setUid(7);
             m.setSubject("s");
         }),
         "UPDATE Mail SET [subject] = (:subject), [uid] = (:uid) WHERE rid = ?"},
        {"MailBody", twoStep(std::make_shared<wan::MutableMailBody>(db.context), [](wan::MutableMailBody& m) {
             m.setDeleteReason("r");
             m.setIsFullBody(true);
         }),
         "UPDATE MailBody SET [isFullBody] = (:isFullBody), [deleteReason] = (:deleteReason) WHERE rid = ?"},
        {"MailAttendeeRelation",
         twoStep(std::make_shared<wan::MutableMailAttendeeRelation>(db.context),
                 [](wan::MutableMailAttendeeRelation& m) {
                     m.setName("n");
                     m.setMailRid(3);
                 }),
         "UPDATE MailAttendeeRelation SET [mailRid] = (:mailRid), [name] = (:name) WHERE rid = ?"},
        {"BigAttachment",
         twoStep(std::make_shared<wan::MutableBigAttachment>(db.context), [](wan::MutableBigAttachment& m) {
             m.setSize(9);
             m.setParentType(1);
         }),
         "UPDATE BigAttachment SET [parentType] = (:parentType), [size] = (:size) WHERE rid = ?"},
        {"FailedRevokeInfo",
         twoStep(std::make_shared<wan::MutableFailedRevokeInfo>(db.context), [](wan::MutableFailedRevokeInfo& m) {
             m.setStatus(2);
             m.setAvatarAddr("a");
         }),
         "UPDATE FailedRevokeInfo SET [avatarAddr] = (:avatarAddr), [status] = (:status) WHERE rid = ?"},
        {"CrawlerItemTask",
         twoStep(std::make_shared<wan::MutableCrawlerItemTask>(db.context), [](wan::MutableCrawlerItemTask& m) {
             m.setPriority(4);
             m.setStatus(1);
         }),
         "UPDATE CrawlerItemTask SET [status] = (:status), [priority] = (:priority) WHERE rid = ?"},
        {"MailReceiver",
         twoStep(std::make_shared<wan::MutableMailReceiver>(db.context), [](wan::MutableMailReceiver& m) {
             m.setTimestamp(5);
             m.setDeliverStatus(4);
         }),
         "UPDATE MailReceiver SET [deliverStatus] = (:deliverStatus), [timestamp] = (:timestamp) WHERE rid = ?"},
        {"MailSearchCondition",
         twoStep(std::make_shared<wan::MutableMailSearchCondition>(db.context),
                 [](wan::MutableMailSearchCondition& m) {
                     m.setSearchScope(2);
                     m.setSearchTerm("t");
                 }),
         "UPDATE MailSearchCondition SET [searchTerm] = (:searchTerm), [searchScope] = (:searchScope) WHERE rid = ?"},
    };
    for (const auto& c : cases) {
        const auto run = c.run(db);
        ASSERT_EQ(run.size(), 3u) << c.table;
        EXPECT_EQ(run[0], staticsOf(c.table).insert) << c.table;
        EXPECT_EQ(run[1], c.update) << c.table;
    }
}

// Rows written by an insert that set only a few columns hold zero values
// elsewhere, and the declared defaults where there are any.
TEST(MailTablesSchema, AnInsertWritesEveryColumn) {
    MailDatabase db;
    auto body = std::make_shared<wan::MutableMailBody>(db.context);
    body->setBody("<p>hi</p>");
    auto task = std::make_shared<wan::MutableCrawlerItemTask>(db.context);
    task->setBizModule("Mail");
    auto mail = std::make_shared<wan::MutableMail>(db.context);
    db.write([&](const auto& c) {
        ASSERT_TRUE(body->insertObject(c));
        ASSERT_TRUE(task->insertObject(c));
        ASSERT_TRUE(mail->insertObject(c));
    });
    EXPECT_EQ(db.value("SELECT isFullBody || '|' || isDelete || '|' || quote(deleteReason) FROM MailBody"), "0|0|''");
    EXPECT_EQ(db.value("SELECT priority || '|' || status FROM CrawlerItemTask"), "0|0");
    EXPECT_EQ(db.value("SELECT uid || '|' || sendErrorCode || '|' || quote(localID) || '|' || length(sender) FROM Mail"),
              "-1|0|''|0");
}

TEST(MailTablesSchema, AnOlderMailTableMigrates) {
    // An older Mail table: the send date under its former name, no uid, no
    // send error columns.
    MailDatabase db(
        "CREATE TABLE Mail ('rid' INTEGER PRIMARY KEY AUTOINCREMENT, 'itemID' TEXT, 'subject' TEXT, "
        "'senderDate' INTEGER, 'folderRID' BIGINT);"
        "INSERT INTO Mail (rid, itemID, subject, senderDate, folderRID) VALUES (5, 'i5', 'old', 1700000000, 2);"
        "CREATE TABLE MailBody ('rid' INTEGER PRIMARY KEY AUTOINCREMENT, 'body' TEXT, 'isFullBody' INTEGER);"
        "INSERT INTO MailBody (rid, body, isFullBody) VALUES (3, 'b', 1);");
    const auto columns = db.column("SELECT name FROM pragma_table_info('Mail')");
    EXPECT_EQ(std::count(columns.begin(), columns.end(), "senderDate"), 0);
    EXPECT_EQ(std::count(columns.begin(), columns.end(), "sendDate"), 1);
    EXPECT_EQ(db.value("SELECT sendDate || '|' || uid || '|' || sendErrorCode || '|' || quote(receipt) FROM Mail"),
              "1700000000|-1|0|''");

    std::shared_ptr<wan::Mail> mail;
    std::shared_ptr<wan::MailBody> body;
    db.read([&](const auto& c) {
        mail = wan::Mail::objectWithRID(5, c);
        body = wan::MailBody::objectWithRID(3, c);
    });
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->sendDate(), 1700000000);
    EXPECT_EQ(mail->uid(), -1);
    EXPECT_EQ(mail->subject(), "old");
    EXPECT_EQ(mail->folderRID(), 2u);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->body(), "b");
    EXPECT_TRUE(body->isFullBody());
    EXPECT_FALSE(body->isDelete());
    EXPECT_EQ(db.value("SELECT isDelete || '|' || quote(deleteReason) FROM MailBody"), "0|''");
    EXPECT_EQ(indexesOf(db, "Mail").size(), 10u);

    // The next start finds nothing left to do.
    db.reopen();
    EXPECT_EQ(db.value("SELECT sendDate || '|' || uid FROM Mail"), "1700000000|-1");
}

TEST(MailTablesSchema, ATableWithBothDateColumnsKeepsItsSendDate) {
    MailDatabase db(
        "CREATE TABLE Mail ('rid' INTEGER PRIMARY KEY AUTOINCREMENT, 'senderDate' INTEGER, 'sendDate' INTEGER);"
        "INSERT INTO Mail (rid, senderDate, sendDate) VALUES (1, 10, 20);");
    EXPECT_EQ(db.value("SELECT sendDate FROM Mail"), "20");
}

}  // namespace
