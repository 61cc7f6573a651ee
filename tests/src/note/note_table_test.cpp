// The note table on a real user database: its resource list, its JSON
// form, the insert guard and the trigger that removes a notebook's notes.
#include <gtest/gtest.h>

#include "folder.h"
#include "note_model.h"
#include "src/note/service/note_service.h"
#include "tests/src/mail_common/mail_common_test_support.h"

namespace {

struct NoteKit {
    static constexpr const char* kName = "notes";
    static void Register(const std::shared_ptr<gem::Context>& context) {
        wan::NotePersistentService().RegisterTables(context);
    }
    static bool Setup(const std::shared_ptr<gem::Context>& context,
                      const std::shared_ptr<gem::ReadWriteConnection>& connection) {
        return wan::NotePersistentService::SetupAllTables(context, connection);
    }
};

using NoteDatabase = mailcommontest::KitDatabase<NoteKit>;

// Read past the row cache, as the table holds it now.
std::shared_ptr<wan::NoteModel> readNote(NoteDatabase& db, uint64_t rid) {
    std::shared_ptr<wan::NoteModel> row;
    db.context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto q = wan::NoteModel::queryWithCondition("rid = ?", c);
        q->bind(static_cast<int64_t>(rid));
        if (q->next()) row = wan::NoteModel::objectFromQuery(q, 0, false);
        q->reset();
    });
    return row;
}

int64_t count(NoteDatabase& db, const std::string& sql) {
    int64_t n = -1;
    db.context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto q = gem::SQLQuery::prepare(c, sql, false);
        if (q && q->next()) n = q->int64ValueAtIndex(0);
    });
    return n;
}

uint64_t insertFolder(NoteDatabase& db, uint64_t spaceRID) {
    auto folder = std::make_shared<wan::MutableFolder>(db.context);
    folder->setSpaceRID(spaceRID);
    folder->setFolderID("f" + std::to_string(folder->rid()));
    folder->setType(200);
    db.context->executeReadWriteAndWait(
        [&](const std::shared_ptr<gem::ReadWriteConnection>& c) { ASSERT_TRUE(folder->insertObject(c)); });
    return folder->rid();
}

void insertNote(NoteDatabase& db, uint64_t folderRID) {
    auto row = std::make_shared<wan::MutableNoteModel>(db.context);
    row->setFolderRID(folderRID);
    db.context->executeReadWriteAndWait(
        [&](const std::shared_ptr<gem::ReadWriteConnection>& c) { ASSERT_TRUE(row->insertObject(c)); });
}

TEST(NoteTable, ResourcesKeepTheirPlacesAndTimesStayIntegers) {
    NoteDatabase db;
    auto row = std::make_shared<wan::MutableNoteModel>(db.context);
    auto resource = std::make_shared<wan::MutableAttachment>();
    resource->setFileNameInServer("a.png");
    resource->setContentID("cid-a");
    row->setResourceList({nullptr, resource});
    row->setCreateDate(int64_t{1} << 40);
    row->setLocalId("L1");
    const uint64_t rid = row->rid();
    db.context->executeReadWriteAndWait(
        [&](const std::shared_ptr<gem::ReadWriteConnection>& c) { ASSERT_TRUE(row->insertObject(c)); });

    auto stored = readNote(db, rid);
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(stored->resourceList().size(), 2u);
    EXPECT_EQ(stored->resourceList()[0], nullptr) << "an empty entry keeps its position";
    ASSERT_NE(stored->resourceList()[1], nullptr);
    EXPECT_EQ(stored->resourceList()[1]->contentID(), "cid-a");
    EXPECT_EQ(stored->createDate(), int64_t{1} << 40);
    const std::string text = stored->toJson().dump();
    EXPECT_NE(text.find("\"createDate\": 1099511627776"), std::string::npos) << text;
    EXPECT_TRUE(stored->toJson()["resourceList"][0].is_null());
    EXPECT_EQ(stored->valueForKey("resourceList").type(), acd::ACDVariant::Null);

    // A NULL or empty BLOB reads as an empty list.
    for (const char* blob : {"NULL", "X''"}) {
        db.exec(std::string("UPDATE NoteModel SET resourceList = ") + blob);
        auto emptied = readNote(db, rid);
        ASSERT_NE(emptied, nullptr) << blob;
        EXPECT_TRUE(emptied->resourceList().empty()) << blob;
    }
}

TEST(NoteTable, ARowWithoutRidIsNotInserted) {
    NoteDatabase db;
    auto row = std::make_shared<wan::MutableNoteModel>();
    row->setLocalId("none");
    row->addToContext(nullptr);
    db.context->executeReadWriteAndWait(
        [&](const std::shared_ptr<gem::ReadWriteConnection>& c) { EXPECT_FALSE(row->insertObject(c)); });
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM NoteModel"), 0);
}

TEST(NoteTable, DeletingANotebooksFolderRowDeletesItsNotesButAFolderOutsideASpaceLeavesThem) {
    NoteDatabase db;
    const uint64_t notebook = insertFolder(db, 5);
    const uint64_t outside = insertFolder(db, 0);
    insertNote(db, notebook);
    insertNote(db, notebook);
    insertNote(db, outside);
    db.exec("DELETE FROM Folder WHERE rid = " + std::to_string(notebook));
    db.exec("DELETE FROM Folder WHERE rid = " + std::to_string(outside));
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM NoteModel WHERE folderRID = " + std::to_string(notebook)), 0);
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM NoteModel WHERE folderRID = " + std::to_string(outside)), 1);
}

// The trigger is on Folder: a note table an older file cannot migrate
// fails the set-up, but the notebooks' trigger is still made.
TEST(NoteTable, ANoteTableThatCannotBeMigratedStillLeavesTheNotebookTrigger) {
    NoteDatabase db;
    db.exec("DROP TRIGGER note_folder_trigger; DROP TABLE NoteModel; CREATE VIEW NoteModel AS SELECT 1 AS rid");
    bool done = true;
    db.context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        done = wan::NotePersistentService::SetupAllTables(db.context, c);
    });
    EXPECT_FALSE(done);
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = 'note_folder_trigger'"),
              1);
}

}  // namespace
