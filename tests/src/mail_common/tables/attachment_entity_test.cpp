// The attachment entity between the service's attachment objects and the
// Attachment rows: what it reads, what it writes back, how it saves a
// parent's attachments and where their local files go.
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "driver/cache/cache_center.h"
#include "driver/rpc/json_serializer.h"
#include "src/mail_common/tables/attachment_entity.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "tests/src/mail_common/mail_common_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

using mailcommontest::UserDatabase;

// A mistake in a test's JSON is reported with its text. Otherwise it would pass on as a null value
// and look like a fault of the entity.
json11::Json parse(const std::string& text) {
    std::string error;
    auto json = json11::Json::parse(text, error);
    EXPECT_TRUE(error.empty()) << text;
    return json;
}

// Goes through the entity's own Unserialize, so a test states its input as the service's JSON.
wan::AttachmentEntity read(const std::string& text) {
    wan::AttachmentEntity entity;
    entity.Unserialize(parse(text));
    return entity;
}

// The cache root and the documents folder live in a private folder; the
// documents folder holds the cache, as in the application's data folder.
struct AttachmentEntityTest : ::testing::Test {
    void SetUp() override {
        // The cache must lie below the documents folder, because the stored paths are relative to
        // that folder and the tests expect them to begin with "caches/".
        documents = root.path() + "/documents";
        std::filesystem::create_directories(documents);
        wan::CacheCenter::sharedInstance()->setRootPath(documents + "/caches");
        wan::SDKContext::sharedInstance()->SetConfigValue(wan::kConfigDocPath, documents);
    }
    void TearDown() override {
        // The cache center and the SDK context are shared by the whole process, so the account's
        // cache and the documents path are taken back before the temporary folder goes away.
        wan::CacheCenter::sharedInstance()->RemoveCache("mail", db.address);
        wan::SDKContext::sharedInstance()->SetConfigValue(wan::kConfigDocPath, "");
    }

    std::shared_ptr<wan::Attachment> save(wan::AttachmentEntity& entity, int64_t parentRID, int32_t parentType,
                                          const std::string& itemId = "") {
        std::shared_ptr<wan::Attachment> row;
        // The row is set inside the write job and returned right after it, so the job has to be
        // finished when db.write returns. It stays null when saveToParent makes no row.
        db.write([&](const auto& c) { row = entity.saveToParent(c, db.context, parentRID, parentType, itemId); });
        return row;
    }

    quenrak::test::TempDir root;
    std::string documents;
    UserDatabase db{"ana@example.com"};
};

// An empty "id" counts as missing and lets "attachmentId" step in. A null or a number is not
// turned into text: {"id": 5} gives an empty id, not "5".
TEST(AttachmentEntityRead, IdComesFromIdElseAttachmentId) {
    const struct {
        const char* json;
        const char* id;
    } cases[] = {
        {R"({"attachmentId": "A1"})", "A1"},
        {R"({"id": "", "attachmentId": "A1"})", "A1"},
        {R"({"id": "X", "attachmentId": "A1"})", "X"},
        {R"({"attachmentId": null})", ""},
        {R"({"id": 5})", ""},
        {R"({})", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.json).id(), c.id) << c.json;
}

TEST(AttachmentEntityRead, FieldsAndSizesTakeOnlyTheirKinds) {
    // The size is 2^53 + 1, which a double cannot hold: read through one, it would end in 992
    // instead of 993. It has to be read as a 64-bit integer.
    auto entity = read(R"({"id": "a", "name": "n.png", "size": 9007199254740993, "tempLocation": "t",
                           "width": 300, "height": "200", "localId": "l", "volums": "v", "duration": 7,
                           "tempUrl": "u", "contentId": "c"})");
    EXPECT_EQ(entity.name(), "n.png");
    EXPECT_EQ(entity.size(), 9007199254740993LL);
    EXPECT_EQ(entity.tempLocation(), "t");
    EXPECT_EQ(entity.width(), 300.0);
    EXPECT_EQ(entity.height(), 0.0);  // a string is not a number
    // Reading takes the key "localId", while the write test below expects "localID". The spelling
    // "volums" is likewise the key that volumes() is filled from.
    EXPECT_EQ(entity.localId(), "l");
    EXPECT_EQ(entity.volumes(), "v");
    EXPECT_EQ(entity.duration(), 7);
    EXPECT_EQ(entity.tempUrl(), "u");
    EXPECT_EQ(entity.contentId(), "c");
    EXPECT_FALSE(entity.isInline());
}

// Which keys the service's object gets, by owner kind and by what the row
// holds.
TEST(AttachmentEntityWrite, KeysFollowTheOwnerAndTheRow) {
    // One row with its fields set and one left as made are each written for two owner kinds. With
    // the owner "note" the temporary location goes under "tempUrl", otherwise under
    // "tempLocation"; "objectType" stays "mail" in both cases.
    auto full = std::make_shared<wan::MutableAttachment>();
    full->setTempLocationAtServer("tmp");
    full->setAttachmentID("a1");
    full->setContentID("cid");
    full->setFileNameInServer("f.txt");
    full->setByteLength(9007199254740993LL);
    full->setWidth(1024.5);
    // The row keeps the height as a float, so 0.1 comes back as 0.10000000149011612 once widened.
    // The width 1024.5 has an exact float form and stays as it is.
    full->setHeight(0.1);
    full->setLocalID("l1");
    full->setOriginID("oi");
    full->setOriginSpaceID("os");
    full->setOriginToken("ot");
    full->setItemId("S9");
    auto bare = std::make_shared<wan::MutableAttachment>();

    const struct {
        std::shared_ptr<wan::Attachment> row;
        const char* owner;
        const char* json;
    } cases[] = {
        {full, "",
         R"({"contentId": "cid", "height": 0.10000000149011612, "id": "a1", "localID": "l1", "name": "f.txt", )"
         R"("objectId": "S9", "objectType": "mail", "originId": "oi", "originSpaceId": "os", "originToken": "ot", )"
         R"("size": 9007199254740993, "tempLocation": "tmp", "width": 1024.5})"},
        {full, "note",
         R"({"contentId": "cid", "height": 0.10000000149011612, "id": "a1", "localID": "l1", "name": "f.txt", )"
         R"("objectId": "S9", "objectType": "mail", "originId": "oi", "originSpaceId": "os", "originToken": "ot", )"
         R"("size": 9007199254740993, "tempUrl": "tmp", "width": 1024.5})"},
        {bare, "", R"({"height": 0, "localID": "", "name": "", "size": 0, "width": 0})"},
        {bare, "note", R"({"height": 0, "localID": "", "name": "", "size": 0, "width": 0})"},
    };
    for (const auto& c : cases) {
        auto entity = std::make_shared<wan::AttachmentEntity>(c.row, c.owner);
        // Both sides are compared as values, so key order is free, but an extra or a missing key
        // fails. The bare row shows which keys are written even when empty: height, localID, name,
        // size and width. Ids, origins and the temporary location are left out.
        EXPECT_EQ(wan::JSONSerializer::ToJson(entity), parse(c.json)) << c.owner << " " << c.json;
    }
    // An entity made to read writes nothing.
    EXPECT_EQ(wan::JSONSerializer::ToJson(std::make_shared<wan::AttachmentEntity>()), json11::Json::object{});
}

// A saved row is found again by the attachment's id, the parent's row id and the parent type
// together. Saving the same id once more under the same parent returns the stored row instead of
// adding one.
TEST_F(AttachmentEntityTest, ASavedAttachmentIsOneRowPerParentAndParentType) {
    auto entity = read(R"({"id": "a1", "name": "x.pdf", "size": 12, "localId": "l", "width": 2.5})");
    // Set by hand, since reading the service's object leaves the flag false.
    entity.setInline(true);
    auto first = save(entity, 7, wan::kAttachmentParentMail);
    ASSERT_TRUE(first);
    EXPECT_NE(first->rid(), 0u);
    EXPECT_EQ(first->attachmentID(), "a1");
    EXPECT_EQ(first->fileNameInServer(), "x.pdf");
    EXPECT_EQ(first->byteLength(), 12);
    EXPECT_EQ(first->localID(), "l");
    EXPECT_TRUE(first->isInline());
    EXPECT_EQ(first->width(), 2.5);
    EXPECT_EQ(first->downloadStatus(), 0);
    EXPECT_EQ(first->createDate(), 0);
    // A new row starts with an encoding of -1, not 0, while the download status and the create
    // date start at 0.
    EXPECT_EQ(first->encoding(), -1);
    EXPECT_EQ(first->itemId(), "");

    // The service renamed it since: the stored row stays as it is.
    auto renamed = read(R"({"id": "a1", "name": "y.pdf", "size": 99})");
    auto again = save(renamed, 7, wan::kAttachmentParentMail);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->rid(), first->rid());
    EXPECT_EQ(again->fileNameInServer(), "x.pdf");
    // Same id and same parent number as the first row, but another parent type, so a new row is
    // made. It also takes the item id given here, which the mail rows above leave empty.
    auto signature = save(renamed, 7, wan::kAttachmentParentSignature, "S9");
    auto otherMail = save(renamed, 8, wan::kAttachmentParentMail);
    ASSERT_TRUE(signature && otherMail);
    EXPECT_NE(signature->rid(), first->rid());
    EXPECT_NE(otherMail->rid(), first->rid());
    EXPECT_EQ(signature->itemId(), "S9");
    // Four saves leave three rows: (a1, 7, mail), (a1, 7, signature) and (a1, 8, mail). The second
    // save added none.
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM Attachment"), "3");
    // Read from the table itself, so the defaults are known to be stored and not just present in
    // the object.
    EXPECT_EQ(db.value("SELECT downloadStatus || ' ' || encoding || ' ' || scanResult || ' ' || createDate "
                       "FROM Attachment WHERE rid = " + std::to_string(first->rid())),
              "0 -1 0 0");

    // The lookup needs both the parent's id and its type. Parent 7 has one mail row and one
    // signature row, and each query finds its own; the note type finds none.
    auto ofMail = wan::AttachmentEntity::attachmentsInParent(7, db.context, wan::kAttachmentParentMail);
    ASSERT_EQ(ofMail.size(), 1u);
    EXPECT_EQ(ofMail[0]->rid(), first->rid());
    EXPECT_EQ(wan::AttachmentEntity::attachmentsInParent(7, db.context, wan::kAttachmentParentSignature).size(), 1u);
    EXPECT_TRUE(wan::AttachmentEntity::attachmentsInParent(7, db.context, wan::kAttachmentParentNote).empty());
}

// Both ways of making a row need an id and a context, and each gives null when one is missing. The
// write connection alone is not enough, as the saveToParent call with a null context shows.
TEST_F(AttachmentEntityTest, WithoutAnIdOrAContextNothingIsMade) {
    auto noId = read(R"({"name": "x"})");
    EXPECT_EQ(save(noId, 1, 0), nullptr);
    EXPECT_EQ(noId.toMutableAttachment(db.context, 1, 0), nullptr);
    auto withId = read(R"({"id": "a"})");
    EXPECT_EQ(withId.toMutableAttachment(nullptr, 1, 0), nullptr);
    db.write([&](const auto& c) { EXPECT_EQ(withId.saveToParent(c, nullptr, 1, 0, ""), nullptr); });
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM Attachment"), "0");
}

// A failed insert must not hand back a row that a parent would then list.
TEST_F(AttachmentEntityTest, AFailedInsertGivesNoRow) {
    // SQLite's RAISE(ABORT) makes the INSERT statement fail. Lookups still work, so saveToParent
    // gets as far as the insert and fails there.
    db.exec("CREATE TRIGGER refuse BEFORE INSERT ON Attachment BEGIN SELECT RAISE(ABORT, 'refused'); END");
    auto entity = read(R"({"id": "a1", "name": "x"})");
    std::shared_ptr<wan::Attachment> row;
    db.context->executeReadWriteAndWait([&](const auto& c) { row = entity.saveToParent(c, db.context, 1, 0, ""); });
    EXPECT_EQ(row, nullptr);
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM Attachment"), "0");
}

// The row has its own rid, its context and its local path before anything is written. The table
// stays empty until the caller inserts the row in a write job.
TEST_F(AttachmentEntityTest, AnUnsavedRowIsBoundButNotWritten) {
    auto entity = read(R"({"id": "a1", "name": "cal.ics", "tempLocation": "t", "contentId": "c"})");
    auto row = entity.toMutableAttachment(db.context, 4, wan::kAttachmentParentCalendar);
    ASSERT_TRUE(row);
    EXPECT_NE(row->rid(), 0u);
    EXPECT_EQ(row->context(), db.context);
    EXPECT_EQ(row->parentType(), 1);
    EXPECT_EQ(row->tempLocationAtServer(), "t");
    EXPECT_EQ(row->contentID(), "c");
    EXPECT_FALSE(row->relativePath().empty());
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM Attachment"), "0");
    db.write([&](const auto& c) { EXPECT_TRUE(row->insertObject(c)); });
    EXPECT_EQ(db.value("SELECT fileNameInServer FROM Attachment"), "cal.ics");
}

// Whatever name the service sends, the local file is one entry inside the
// account's "mail" cache; the name itself is kept for display.
TEST_F(AttachmentEntityTest, ServiceNamesNeverLeaveTheMailCache) {
    const std::string cache = wan::CacheCenter::sharedInstance()->GetCache("mail", db.address, "")->basePath();
    const struct {
        const char* name;
        const char* file;
    } cases[] = {
        {"report.pdf", "report.pdf"}, {"../../x", "_._.._x"}, {"a/b", "a_b"},      {"..", "_."},
        {".hidden", "_hidden"},       {"a\\b", "a_b"},     {"/etc/passwd", "_etc_passwd"},
    };
    // Each case needs a parent of its own. They all use the id "a", so under one parent the second
    // save would return the first row with its old name.
    int parent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built as a value and then dumped, so the backslash in one of the names is escaped
        // properly.
        auto entity = read(json11::Json(json11::Json::object{{"id", "a"}, {"name", c.name}}).dump());
        auto row = save(entity, ++parent, 0);
        ASSERT_TRUE(row);
        // The cleaned form is used for the file alone. Slashes, backslashes and a leading dot
        // become "_", so "../../x" is stored as "_._.._x" while the row still shows "../../x".
        EXPECT_EQ(row->fileNameInServer(), c.name);
        const std::string path =
            zorvel::StringUtils::fullPathFromRelativePath(row->relativePath(), documents);
        // A match at position 0 means the path begins with the cache folder. The added "/" keeps a
        // sibling folder whose name merely starts the same from passing.
        ASSERT_EQ(path.rfind(cache + "/", 0), 0u) << path;
        const std::string rest = path.substr(cache.size() + 1);
        // After the cache folder come 32 characters, a "/" and the file name. For "report.pdf"
        // that is 33 + 10 = 43 characters.
        ASSERT_EQ(rest.size(), 33u + std::string(c.file).size()) << rest;
        // The entry folder's name is made of upper-case hexadecimal digits. The cast is needed
        // because std::isdigit must not be given a negative char.
        for (size_t i = 0; i < 32; ++i) {
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(rest[i])) || (rest[i] >= 'A' && rest[i] <= 'F'))
                << rest;
        }
        EXPECT_EQ(rest.substr(32), std::string("/") + c.file);
        // Normalizing changes nothing, so the path holds no "." or ".." step and no doubled slash.
        EXPECT_EQ(std::filesystem::path(path).lexically_normal().string(), path);
        // The local URL and the relative path must lead to the same file.
        EXPECT_EQ(zorvel::StringUtils::FilePathFromURL(row->localURL()), path);
        EXPECT_EQ(row->relativePath().rfind("caches/", 0), 0u) << row->relativePath();
    }
    // Each new row has an entry of its own.
    auto entity = read(R"({"id": "b", "name": "same"})");
    auto one = save(entity, 100, 0);
    auto two = save(entity, 101, 0);
    ASSERT_TRUE(one && two);
    // The id and the name are the same for both, so the paths can differ in the entry folder
    // alone.
    EXPECT_NE(one->relativePath(), two->relativePath());
}

TEST_F(AttachmentEntityTest, ARowWithoutANameGetsTheEntryFolder) {
    auto entity = read(R"({"id": "a"})");
    auto row = save(entity, 1, 0);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->fileNameInServer(), "");
    const std::string path = zorvel::StringUtils::fullPathFromRelativePath(row->relativePath(), documents);
    const std::string cache = wan::CacheCenter::sharedInstance()->GetCache("mail", db.address, "")->basePath();
    // Here the 33 characters are the "/" after the cache folder and the 32 of the entry's name.
    // Nothing follows them, not even a closing slash.
    EXPECT_EQ(path.size(), cache.size() + 33) << path;
}

}  // namespace
