// The contact kit's three tables in a user database: their statement
// texts, what an update writes, the list columns' stored bytes, the JSON
// forms that queued changes and the web pages use, and the two triggers
// that keep contacts and their extension fields together.
#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bad_key_value.h"
#include "company_contact.h"
#include "contact.h"
#include "driver/rpc/json_serializer.h"
#include "src/contact/service/contact_persistent_service.h"
#include "src/contact/tables/bad_key_value_serializer.h"
#include "src/contact/tables/company_contact_job_info.h"
#include "tests/src/contact/contact_test_support.h"
#include "tests/support/temp_dir.h"
#include "gem/sql_query.h"

namespace {

using contacttest::addContact;

using contacttest::addFolder;
using contacttest::ContactDatabase;

TEST(ContactTables, SchemaTextsAreExact) {
    const std::string& schema = wan::Contact::tableSchema();
    EXPECT_EQ(schema.size(), 530u);
    const std::string tail = "'smtpAccounts'\t\tBLOB, 'unsentChange'\t\tINTEGER DEFAULT 0, 'unsentReason'\t\tTEXT);";
    EXPECT_EQ(schema.substr(schema.size() - tail.size()), tail);
    EXPECT_EQ(schema.rfind("CREATE TABLE IF NOT EXISTS Contact ( 'rid'\tINTEGER PRIMARY KEY AUTOINCREMENT, 'itemID'\t\tTEXT", 0),
              0u);
    EXPECT_EQ(wan::Contact::tableColumns().size(), 24u);
    EXPECT_EQ(wan::BadKeyValue::tableSchema(),
              "CREATE TABLE IF NOT EXISTS BadKeyValue ( 'rid'\tINTEGER PRIMARY KEY AUTOINCREMENT, 'flag'\t\tINTEGER, "
              "'key'\t\tTEXT, 'value'\t\tTEXT, 'belongToRID'\t\tBIGINT);");
    EXPECT_EQ(wan::CompanyContact::tableSchema(),
              "CREATE TABLE IF NOT EXISTS CompanyContact ( 'rid'\tINTEGER PRIMARY KEY AUTOINCREMENT, 'workNo'\t\tTEXT, "
              "'type'\t\tINTEGER, 'jobTitle'\t\tTEXT, 'email'\t\tTEXT, 'departmentId'\t\tTEXT, "
              "'departmentName'\t\tTEXT, 'nickName'\t\tTEXT, 'name'\t\tTEXT, 'indirectPhone'\t\tTEXT, "
              "'companyId'\t\tTEXT, 'companyName'\t\tTEXT, 'mobile'\t\tTEXT);");
    EXPECT_EQ(wan::Contact::classID(), 33u);
    EXPECT_EQ(wan::BadKeyValue::classID(), 34u);
    EXPECT_EQ(wan::CompanyContact::classID(), 35u);
}

// Every synced item is looked up by its item id, a folder's contacts by
// address, a contact's fields by their owner and a directory card by its
// address: the table step keeps an index for each, under the names stored
// databases already carry, and the column lists flag the row id alone.
TEST(ContactTables, TheTableStepKeepsTheLookupIndexes) {
    ContactDatabase db;
    const auto indexesOf = [&](const std::string& table) {
        return db.column("SELECT l.name || ':' || (SELECT group_concat(name, ',') FROM pragma_index_info(l.name)) "
                         "FROM pragma_index_list('" + table + "') l WHERE l.origin = 'c' ORDER BY 1");
    };
    EXPECT_EQ(indexesOf("Contact"), (std::vector<std::string>{"Contact_Contact_folderRID_email_idx:folderRID,email",
                                                              "Contact_itemID_idx:itemID"}));
    EXPECT_EQ(indexesOf("BadKeyValue"), (std::vector<std::string>{"BadKeyValue_belongToRID_idx:belongToRID"}));
    EXPECT_EQ(indexesOf("CompanyContact"), (std::vector<std::string>{"CompanyContact_email_idx:email"}));
    for (const auto& columns : {wan::BadKeyValue::tableColumns(), wan::CompanyContact::tableColumns()}) {
        for (const auto& column : columns) EXPECT_EQ(column.indexed, column.name == "rid") << column.name;
    }
}

TEST(ContactTables, AnUpdateWritesOnlyTheChangedColumns) {
    ContactDatabase db;
    const uint64_t rid = addContact(db, 7, "ana@example.com");
    std::vector<std::string> statements;
    int parameters = -1;
    statements = db.traced([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto contact = wan::Contact::objectWithRID(rid, c)->mutableCopy();
        EXPECT_FALSE(contact->updateObject(c));  // nothing changed
        contact->setSmtpAccounts({"out@example.com", "out@example.com"});
        contact->setName("Ana");
        ASSERT_TRUE(contact->updateObject(c));
    });
    // The trace names a trigger's programs (the search stamp's) by the text
    // of the statement that fired them.
    statements.erase(std::unique(statements.begin(), statements.end()), statements.end());
    ASSERT_EQ(statements.size(), 1u);
    EXPECT_EQ(statements[0], "UPDATE Contact SET [name] = (:name), [smtpAccounts] = (:smtpAccounts) WHERE rid = ?");
    db.read([&](const std::shared_ptr<gem::ReadConnection>& c) {
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(c->handle(), statements[0].c_str(), -1, &statement, nullptr), SQLITE_OK);
        parameters = sqlite3_bind_parameter_count(statement);
        sqlite3_finalize(statement);
    });
    EXPECT_EQ(parameters, 3);  // the two columns and the row id
    EXPECT_EQ(db.value("SELECT name FROM Contact WHERE rid = " + std::to_string(rid)), "Ana");
    db.read([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto stored = wan::Contact::objectWithRID(rid, c);
        EXPECT_EQ(stored->smtpAccounts(), (std::vector<std::string>{"out@example.com", "out@example.com"}));
        EXPECT_EQ(stored->email(), "ana@example.com");
    });
}

// The list columns hold the row message with only their own field: the
// alias set once per distinct alias, the account lists in order with their
// duplicates; an empty list is an empty BLOB.
TEST(ContactTables, ListColumnsStoreTheirOwnMessageField) {
    ContactDatabase db;
    auto fromJson = wan::Contact::fromJson(json11::Json::object{
        {"aliases", json11::Json::array{"a", "a"}},
        {"popAccounts", json11::Json::array{"x", "x", 5}},
        {"rid", 99},
    });
    ASSERT_TRUE(fromJson);
    EXPECT_EQ(fromJson->rid(), 0u);
    EXPECT_EQ(fromJson->aliases(), (std::set<std::string>{"a"}));
    EXPECT_EQ(fromJson->popAccounts(), (std::vector<std::string>{"x", "x", ""}));
    uint64_t rid = 0;
    db.write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto row = fromJson->mutableCopy();
        row->addToContext(db.context);
        row->setName("only a name");
        ASSERT_TRUE(row->insertObject(c));
        rid = row->rid();
    });
    const std::string where = " FROM Contact WHERE rid = " + std::to_string(rid);
    // Field 18 (tag 0x92 0x01), one element "a"; field 20 (0xA2 0x01) three.
    EXPECT_EQ(db.value("SELECT hex(aliases)" + where), "92010161");
    EXPECT_EQ(db.value("SELECT hex(popAccounts)" + where), "A2010178A2010178A20100");
    EXPECT_EQ(db.value("SELECT length(smtpAccounts) || '/' || typeof(smtpAccounts)" + where), "0/blob");
    EXPECT_EQ(db.value("SELECT email || '|' || type || '|' || folderRID" + where), "|0|0");
    db.exec("UPDATE Contact SET aliases = NULL");
    db.read([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto stored = wan::Contact::objectWithRID(rid, c);
        EXPECT_TRUE(stored->aliases().empty());
        EXPECT_EQ(stored->name(), "only a name");
        EXPECT_EQ(stored->folder(c), nullptr);
    });
    EXPECT_EQ(wan::Contact::fromJson(json11::Json()), nullptr);
}

TEST(ContactTables, ExtensionAndCompanyRowsKeepEveryMemberThroughJson) {
    auto field = std::make_shared<wan::MutableBadKeyValue>();
    field->setFlag(5);
    field->setKey("title");
    field->setValue("Engineer");
    field->setBelongToRID(4000000000ULL);
    const json11::Json fieldJson = field->toJson();
    EXPECT_EQ(fieldJson.dump(), R"({"belongToRID": 4000000000, "flag": 5, "key": "title", "value": "Engineer"})");
    auto fieldBack = wan::BadKeyValue::fromJson(fieldJson);
    ASSERT_TRUE(fieldBack);
    EXPECT_EQ(fieldBack->rid(), 0u);
    EXPECT_EQ(json11::Json(fieldBack->toJson()), fieldJson);

    auto company = std::make_shared<wan::MutableCompanyContact>();
    company->setWorkNo("W1");
    company->setType(3);
    company->setJobTitle("Lead");
    company->setEmail("ana@example.com");
    company->setDepartmentId("d1");
    company->setDepartmentName("Sales");
    company->setNickName("an");
    company->setName("Ana");
    company->setIndirectPhone("021");
    company->setCompanyId("c1");
    company->setCompanyName("Example");
    company->setMobile("138");
    const json11::Json companyJson = company->toJson();
    EXPECT_EQ(companyJson.object_items().size(), 12u);
    EXPECT_EQ(companyJson["indirectPhone"].string_value(), "021");
    auto companyBack = wan::CompanyContact::fromJson(companyJson);
    ASSERT_TRUE(companyBack);
    EXPECT_EQ(json11::Json(companyBack->toJson()), companyJson);
    EXPECT_EQ(wan::CompanyContact::fromJson(json11::Json::object{})->type(), 0);

    // The web pages' job information names the office phone "phone".
    const json11::Json jobInfo = wan::CompanyContactToJobInfoJson(*companyBack);
    EXPECT_EQ(jobInfo.object_items().size(), 12u);
    EXPECT_EQ(jobInfo["phone"].string_value(), "021");
    EXPECT_TRUE(jobInfo["indirectPhone"].is_null());
    EXPECT_EQ(jobInfo["type"].int_value(), 3);

    // The service's contact item names the field's key "name".
    EXPECT_EQ(wan::JSONSerializer::ToJson(std::make_shared<wan::BadKeyValueSerializer>(field)).dump(),
              R"({"flag": 5, "name": "title", "value": "Engineer"})");
}

TEST(ContactTables, DeletingAContactFolderDeletesItsContactsAndTheirFields) {
    ContactDatabase db;
    struct Case {
        int32_t type;
        bool deletes;
    };
    const Case cases[] = {{99, false}, {100, true}, {199, true}, {200, false}};
    for (const auto& c : cases) {
        const uint64_t folder = addFolder(db, c.type, "f" + std::to_string(c.type));
        addContact(db, folder, "a" + std::to_string(c.type) + "@example.com", 2);
        addContact(db, folder, "b" + std::to_string(c.type) + "@example.com", 1);
        db.exec("DELETE FROM Folder WHERE rid = " + std::to_string(folder));
        const std::string contacts = db.value("SELECT count(*) FROM Contact WHERE folderRID = " + std::to_string(folder));
        EXPECT_EQ(contacts, c.deletes ? "0" : "2") << c.type;
    }
    EXPECT_EQ(db.value("SELECT count(*) FROM Contact"), "4");
    EXPECT_EQ(db.value("SELECT count(*) FROM BadKeyValue"), "6");
    EXPECT_EQ(db.value("SELECT count(*) FROM BadKeyValue WHERE belongToRID NOT IN (SELECT rid FROM Contact)"), "0");
}

// A deleted contact takes its extension rows along, so that the rid the
// counter hands out again after a restart never finds a stranger's fields.
TEST(ContactTables, ARidGivenOutAgainFindsNoFormerFields) {
    ContactDatabase db;
    addContact(db, 3, "keep@example.com", 1);
    const uint64_t last = addContact(db, 3, "gone@example.com", 2);
    db.write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        ASSERT_TRUE(wan::Contact::objectWithRID(last, c)->mutableCopy()->deleteObject(c));
    });
    EXPECT_EQ(db.value("SELECT count(*) FROM BadKeyValue"), "1");
    db.reopen();
    const uint64_t again = addContact(db, 3, "new@example.com");
    EXPECT_EQ(again, last);
    EXPECT_EQ(db.value("SELECT count(*) FROM BadKeyValue WHERE belongToRID = " + std::to_string(again)), "0");
}

// Clearing the user's data empties the contacts (and so their fields); the
// company-directory records stay.
TEST(ContactTables, ClearingEmptiesContactsAndKeepsCompanyContacts) {
    ContactDatabase db;
    addContact(db, 3, "a@example.com", 2);
    db.write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto company = std::make_shared<wan::MutableCompanyContact>(db.context);
        company->setEmail("a@example.com");
        ASSERT_TRUE(company->insertObject(c));
        wan::ContactPersistentService().ClearTables(c);
    });
    EXPECT_EQ(db.value("SELECT count(*) FROM Contact"), "0");
    EXPECT_EQ(db.value("SELECT count(*) FROM BadKeyValue"), "0");
    EXPECT_EQ(db.value("SELECT count(*) FROM CompanyContact"), "1");
}

// A table whose migration fails (here a view stands where CompanyContact
// belongs) is named, and every later table and both triggers are still
// made. (The database layer then rolls the whole set-up back, so the state
// is read inside the set-up job.)
TEST(ContactTables, AFailedTableLeavesTheLaterTablesAndTriggersSetUp) {
    quenrak::test::TempDir dir;
    auto context = std::make_shared<gem::Context>();
    context->setName("contactbroken@example.com");
    context->setDBPath(dir.file("user.sqlite"), nullptr);
    wan::CommonBizPersistentService common;
    common.RegisterTables(context);
    wan::ContactPersistentService().RegisterTables(context);
    context->setLatestVersion(1);
    context->setMinimumVersion(1);
    std::vector<std::string> failed, made;
    context->setupWithTableMigrationCB([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        ASSERT_TRUE(wan::CommonBizPersistentService::SetupAllTables(context, c));
        ASSERT_EQ(sqlite3_exec(c->handle(), "CREATE VIEW CompanyContact AS SELECT 1 AS rid", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        EXPECT_FALSE(wan::ContactPersistentService::SetupAllTables(context, c, &failed));
        auto q = gem::SQLQuery::prepare(c,
                                        "SELECT name FROM sqlite_master WHERE (type = 'table' AND name IN "
                                        "('CompanyName', 'Department', 'Member', 'Organization')) OR (type = 'trigger' "
                                        "AND name LIKE 'contact%') ORDER BY name",
                                        false);
        ASSERT_TRUE(q);
        while (q->next()) made.push_back(q->stringValueAtIndex(0));
    });
    EXPECT_EQ(failed, std::vector<std::string>{"CompanyContact"});
    EXPECT_EQ(made, (std::vector<std::string>{"CompanyName", "Department", "Member", "Organization",
                                              "contact_extension_trigger", "contact_folder_trigger",
                                              "contact_further_stamp_delete", "contact_further_stamp_insert",
                                              "contact_further_stamp_update", "contact_search_stamp_delete",
                                              "contact_search_stamp_insert", "contact_search_stamp_update"}));
}

// A database of a build without the search stamp (its contact tables and
// the extension trigger, with rows) gains the stamp and its triggers when it is set
// up, keeps its rows, and from then on every write that changes what the
// keyword search compares moves the stamp, and no other write does.
TEST(ContactTables, AnOlderDatabaseGainsTheSearchStampAndKeepsItsRows) {
    const std::string older =
        wan::Contact::tableSchema() + wan::BadKeyValue::tableSchema() +
        wan::ContactPersistentService::kExtensionTrigger +
        "INSERT INTO Contact (rid, name, email, folderRID) VALUES (5, 'Old Friend', 'old@example.com', 1);"
        "INSERT INTO BadKeyValue (rid, flag, key, value, belongToRID) VALUES (9, 1, 'email', 'o2@example.com', 5);";
    ContactDatabase db(older);
    EXPECT_EQ(db.column("SELECT name || '/' || email FROM Contact"), std::vector<std::string>{"Old Friend/old@example.com"});
    EXPECT_EQ(db.value("SELECT value FROM BadKeyValue WHERE belongToRID = 5"), "o2@example.com");
    EXPECT_EQ(db.value("SELECT count(*) FROM ContactSearchStamp"), "1");
    EXPECT_EQ(db.value("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'contact_%stamp%'"), "6");

    auto stamp = [&] { return db.value("SELECT stamp FROM ContactSearchStamp"); };
    struct Case {
        const char* write;
        bool moves;
    };
    const Case cases[] = {
        {"UPDATE Contact SET name = 'New Friend' WHERE rid = 5", true},
        {"UPDATE Contact SET email = 'NEW@example.com' WHERE rid = 5", true},
        {"UPDATE Contact SET pinYinName = 'xin' WHERE rid = 5", true},
        {"UPDATE Contact SET jianPinName = 'x' WHERE rid = 5", true},
        {"UPDATE Contact SET folderRID = 2 WHERE rid = 5", true},
        {"UPDATE Contact SET rid = 6 WHERE rid = 5", true},
        {"UPDATE Contact SET remark = 'met at work', mobile = '1' WHERE rid = 6", false},
        {"UPDATE Contact SET unsentChange = 2, unsentReason = 'The address book is full' WHERE rid = 6", false},
        {"INSERT INTO BadKeyValue (flag, key, value, belongToRID) VALUES (1, 'email', 'o3@example.com', 6)", true},
        {"UPDATE BadKeyValue SET value = 'o4@example.com' WHERE rid = 9", true},
        {"UPDATE BadKeyValue SET flag = 2 WHERE rid = 9", true},
        {"UPDATE BadKeyValue SET key = 'phone' WHERE rid = 9", false},
        {"DELETE FROM BadKeyValue WHERE rid = 9", true},
        {"INSERT INTO Contact (rid, name, folderRID) VALUES (7, 'Another', 1)", true},
        {"INSERT OR REPLACE INTO Contact (rid, name, folderRID) VALUES (7, 'Replaced', 1)", true},
        {"DELETE FROM Contact WHERE rid = 7", true},
    };
    for (const auto& c : cases) {
        const std::string before = stamp();
        db.exec(c.write);
        EXPECT_EQ(stamp() != before, c.moves) << c.write;
    }
    db.reopen();
    EXPECT_EQ(db.value("SELECT count(*) FROM ContactSearchStamp"), "1") << "set up again, the stamp stays one row";
    EXPECT_EQ(db.value("SELECT name FROM Contact WHERE rid = 6"), "New Friend");
}

// A contact table of a build before refused changes were kept (without
// their two columns, with a row) gains them when it is set up: its rows
// stay as they were and wait for nothing, which the sync's conditions on
// the new column must read as such, not as NULL; a mark written then is
// still there at the next start.
TEST(ContactTables, AnOlderContactTableGainsTheUnsentChangeColumns) {
    const std::string older =
        "CREATE TABLE Contact (rid INTEGER PRIMARY KEY AUTOINCREMENT, itemID TEXT, avatarID TEXT, name TEXT, "
        "firstName TEXT, middleName TEXT, lastName TEXT, displayName TEXT, email TEXT, mobile TEXT, pinYinName TEXT, "
        "jianPinName TEXT, groupName TEXT, remark TEXT, phoneExt TEXT, departmentId TEXT, departmentName TEXT, "
        "type INTEGER, aliases BLOB, folderRID BIGINT, popAccounts BLOB, smtpAccounts BLOB);"
        "INSERT INTO Contact (rid, itemID, name, email, folderRID) VALUES (5, 'c-5', 'Old Friend', 'old@example.com', 1);";
    ContactDatabase db(older);
    EXPECT_EQ(db.value("SELECT count(*) FROM Contact WHERE folderRID = 1 AND itemID != '' AND unsentChange = 0"), "1");
    db.read([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto row = wan::Contact::objectWithRID(5, c);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->name(), "Old Friend");
        EXPECT_EQ(row->itemID(), "c-5");
        EXPECT_EQ(row->unsentChange(), 0);
        EXPECT_EQ(row->unsentReason(), "");
    });
    db.write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto row = wan::Contact::objectWithRID(5, c)->mutableCopy();
        row->setUnsentChange(2);
        row->setUnsentReason("The address book is full");
        ASSERT_TRUE(row->updateObject(c));
    });
    db.reopen();
    EXPECT_EQ(db.value("SELECT unsentChange || '/' || unsentReason || '/' || email FROM Contact WHERE rid = 5"),
              "2/The address book is full/old@example.com");
}

}  // namespace
