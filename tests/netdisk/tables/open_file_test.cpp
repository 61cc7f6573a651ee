// The drive's file table on a real user database: its creation text and
// indexes, the JSON text of its two list columns, the UPDATE it writes and
// the writes it refuses.
#include <gtest/gtest.h>

#include "tests/netdisk/netdisk_test_support.h"

namespace {

using netdisktest::DriveDatabase;

// Kept in name order, because indexes() sorts by name and the two vectors are compared element by
// element.
const std::vector<std::string> kIndexes{"OpenFile_dir_name_idx", "OpenFile_itemId_idx", "OpenFile_parentItemId_idx",
                                        "OpenFile_parentRid_idx"};

// Indexes that SQLite makes by itself are named sqlite_autoindex_..., so the name filter keeps
// them out of the comparison with kIndexes.
std::vector<std::string> indexes(DriveDatabase& db) {
    return db.column("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'OpenFile' "
                     "AND name LIKE 'OpenFile_%' ORDER BY name");
}

// How SQLite finds a folder by its place, as the listing asks for it.
std::string folderLookupPlan(DriveDatabase& db) {
    // Each row of EXPLAIN QUERY PLAN carries its readable text in column 3, after two ids and an
    // unused column. The rows are joined into one string so that a test can search it for an index
    // name.
    std::string plan;
    db.read([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto q = gem::SQLQuery::prepare(c,
                                        "EXPLAIN QUERY PLAN SELECT * FROM OpenFile WHERE partition = '' and dir = "
                                        "'/#user/' and name = 'docs' and type = 'dir'",
                                        false);
        while (q && q->next()) plan += q->stringValueAtIndex(3) + "\n";
    });
    return plan;
}

TEST(OpenFileTable, IsCreatedWithItsTextAndItsIndexes) {
    DriveDatabase db;
    const auto sql = db.column("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'OpenFile'");
    // This must hold before sql[0] is read. "CREATE TABLE" is 12 characters, so substr(12) starts
    // at the space before the table name; the longer opening and the final ";" are put back around
    // it to match tableSchema().
    ASSERT_EQ(sql.size(), 1u);
    // SQLite keeps the text without "IF NOT EXISTS".
    EXPECT_EQ("CREATE TABLE IF NOT EXISTS" + sql[0].substr(12) + ";", wan::OpenFile::tableSchema());
    // The expected text is compared character for character, tabs included: one tab follows 'rid'
    // and two follow each later column. A new, moved or retyped column therefore has to be changed
    // here as well.
    std::string expected = "CREATE TABLE IF NOT EXISTS OpenFile ( 'rid'\tINTEGER PRIMARY KEY AUTOINCREMENT";
    for (const char* column : {"partition'\t\tTEXT",
                               "itemId'\t\tTEXT",
                               "parentItemId'\t\tTEXT",
                               "name'\t\tTEXT",
                               "type'\t\tTEXT",
                               "dir'\t\tTEXT",
                               "version'\t\tTEXT",
                               "uploadId'\t\tTEXT",
                               "fileInfo'\t\tTEXT",
                               "localFilePath'\t\tTEXT",
                               "thumbnailPath'\t\tTEXT",
                               "pinyinName'\t\tTEXT",
                               "parentRid'\t\tINTEGER",
                               "size'\t\tINTEGER",
                               "bytesOffset'\t\tINTEGER",
                               "cTime'\t\tINTEGER",
                               "uTime'\t\tINTEGER",
                               "lastErrCode'\t\tINTEGER",
                               "status'\t\tINTEGER",
                               "uploadFlag'\t\tINTEGER",
                               "childrenCount'\t\tINTEGER",
                               "childrenTotal'\t\tINTEGER",
                               "creatorEmail'\t\tTEXT",
                               "creatorAlias'\t\tTEXT"}) {
        // The entries leave out their opening quote because it is added here with the separator:
        // "partition'\t\tTEXT" becomes ", 'partition'\t\tTEXT".
        expected += std::string(", '") + column;
    }
    expected += ", 'mimeType'\t\tINTEGER DEFAULT 0, 'tags'\t\tBLOB, 'shareList'\t\tBLOB);";
    EXPECT_EQ(wan::OpenFile::tableSchema(), expected);
    EXPECT_EQ(indexes(db), kIndexes);
    // An index that exists may still go unused, so the plan itself is checked for its name.
    EXPECT_NE(folderLookupPlan(db).find("OpenFile_dir_name_idx"), std::string::npos) << folderLookupPlan(db);
    EXPECT_EQ(wan::OpenFile::kClassID, 40u);
}

// A database the previous version made has the single-column indexes only;
// opened now, the listing's folder look-up gets its index there too.
TEST(OpenFileTable, AStoredDatabaseWithoutTheFolderAndNameIndexGainsIt) {
    // The stored table has only some of today's columns, but partition, dir, name and type must be
    // among them, since the query in folderLookupPlan names all four. Three of the four indexes
    // exist already, so opening has to add the missing one without failing on the others.
    DriveDatabase db("ana@example.com",
                     "PRAGMA user_version = 1;CREATE TABLE OpenFile ('rid' INTEGER PRIMARY KEY AUTOINCREMENT, "
                     "'partition' TEXT, 'itemId' TEXT, 'parentItemId' TEXT, 'name' TEXT, 'type' TEXT, 'dir' TEXT, "
                     "'parentRid' INTEGER);CREATE INDEX OpenFile_itemId_idx ON OpenFile ('itemId');"
                     "CREATE INDEX OpenFile_parentItemId_idx ON OpenFile ('parentItemId');"
                     "CREATE INDEX OpenFile_parentRid_idx ON OpenFile ('parentRid')");
    EXPECT_EQ(indexes(db), kIndexes);
    EXPECT_NE(folderLookupPlan(db).find("OpenFile_dir_name_idx"), std::string::npos) << folderLookupPlan(db);
}

TEST(OpenFileTable, AnOlderTableGainsMimeTypeAsZero) {
    // The stored table has nothing but rid and name, and its one row has rid 7, the largest rid
    // that new rows must go beyond.
    DriveDatabase db(
        "ana@example.com",
        "PRAGMA user_version = 1;CREATE TABLE OpenFile ('rid' INTEGER PRIMARY KEY AUTOINCREMENT, 'name' TEXT);"
        "INSERT INTO OpenFile (rid, name) VALUES (7, 'old.txt')");
    // The row was stored before the column existed, so its 0 comes from the upgrade and not from
    // an insert. A NULL here would not compare equal to "0".
    EXPECT_EQ(db.column("SELECT mimeType FROM OpenFile WHERE rid = 7"), (std::vector<std::string>{"0"}));
    auto row = db.load(7);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->name(), "old.txt");
    EXPECT_EQ(row->mimeType(), 0);
    // New rows continue after the largest stored rid.
    EXPECT_GT(wan::MutableOpenFile(db.context).rid(), 7u);
}

// The two columns share a text form but not a type in memory: tags is a set, so order and repeats
// are lost on reading, while shareList is a vector that keeps both.
TEST(OpenFileTable, ListColumnsAreJsonArrayText) {
    DriveDatabase db;
    auto tagged = db.insert([](wan::MutableOpenFile& r) {
        r.setTags({"10"});
        // The repeated address and the unsorted order are deliberate: sorting or removing
        // duplicates anywhere on the way to the table and back would fail the comparisons below.
        r.setShareList({"b@example.com", "a@example.com", "b@example.com"});
    });
    auto bare = db.insert([](wan::MutableOpenFile& r) { r.setName("bare"); });
    // The columns are declared BLOB, so the cast makes the query return comparable text whichever
    // way the value was stored.
    EXPECT_EQ(db.column("SELECT CAST(tags AS TEXT) FROM OpenFile WHERE rid = " + std::to_string(tagged->rid())),
              (std::vector<std::string>{"[\"10\"]"}));
    EXPECT_EQ(db.column("SELECT CAST(shareList AS TEXT) FROM OpenFile WHERE rid = " + std::to_string(tagged->rid())),
              (std::vector<std::string>{"[\"b@example.com\", \"a@example.com\", \"b@example.com\"]"}));
    // Lists that were never set are written as an empty array, not as NULL.
    EXPECT_EQ(db.column("SELECT CAST(tags AS TEXT) FROM OpenFile WHERE rid = " + std::to_string(bare->rid())),
              (std::vector<std::string>{"[]"}));

    auto read = db.load(tagged->rid());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->tags(), (std::unordered_set<std::string>{"10"}));
    EXPECT_EQ(read->shareList(), (std::vector<std::string>{"b@example.com", "a@example.com", "b@example.com"}));

    // What another writer may have left: NULL, an empty or broken text, an
    // element that is not a string.
    struct Case {
        const char* stored;
        std::unordered_set<std::string> tags;
        std::vector<std::string> shareList;
    };
    // Text that is missing, broken or not an array reads as an empty list, and the row still
    // loads. An element that is not a string becomes an empty string and is not dropped: ["7", 8]
    // gives "7" and "". The last row is stored as a blob and has a repeat, which the set folds
    // into one entry and the vector keeps as two.
    const Case cases[] = {
        {"NULL", {}, {}},
        {"''", {}, {}},
        {"'[\"1'", {}, {}},
        {"'{\"a\": 1}'", {}, {}},
        {"'[\"7\", 8]'", {"7", ""}, {"7", ""}},
        {"CAST('[\"3\",\"3\"]' AS BLOB)", {"3"}, {"3", "3"}},
    };
    for (const auto& c : cases) {
        // The stored value is spliced in as an SQL expression, which is what lets a case be NULL
        // or a CAST. Both columns get the same value, so one case checks both readers.
        db.exec(std::string("UPDATE OpenFile SET tags = ") + c.stored + ", shareList = " + c.stored +
                " WHERE rid = " + std::to_string(bare->rid()));
        auto row = db.load(bare->rid());
        ASSERT_TRUE(row) << c.stored;
        EXPECT_EQ(row->tags(), c.tags) << c.stored;
        EXPECT_EQ(row->shareList(), c.shareList) << c.stored;
    }
}

TEST(OpenFileTable, AnUpdateWritesOnlyTheMarkedColumnsByPosition) {
    DriveDatabase db;
    auto row = db.insert([](wan::MutableOpenFile& r) {
        r.setName("a.txt");
        r.setStatus(1);
    });
    row->setStatus(1);  // the same value still counts as a change
    row->setUploadFlag(3);
    // Only the update runs inside the traced call, so the single statement expected below also
    // shows that nothing else is written along with it.
    const auto statements = db.traced([&](const auto& c) { EXPECT_TRUE(row->updateObject(c)); });
    ASSERT_EQ(statements.size(), 1u);
    EXPECT_EQ(statements[0], "UPDATE OpenFile SET [status] = (:status), [uploadFlag] = (:uploadFlag) WHERE rid = ?");
    auto read = db.load(row->rid());
    EXPECT_EQ(read->status(), 1);
    EXPECT_EQ(read->uploadFlag(), 3);
    // The name was not marked after the insert, so it is absent from the statement and must still
    // have its stored value.
    EXPECT_EQ(read->name(), "a.txt");

    // Nothing marked: nothing written.
    auto copy = read->mutableCopy();
    // A fresh mutable copy starts with no marked columns. updateObject then returns false, so a
    // caller cannot read false as a database error alone.
    db.write([&](const auto& c) { EXPECT_FALSE(copy->updateObject(c)); });
}

TEST(OpenFileTable, RefusesRowsWithoutIdOrOfAnotherDatabase) {
    DriveDatabase db;
    DriveDatabase other("bo@example.com");
    // Two different reasons for refusal: this row was made without any database, while the next
    // one belongs to another user's database and is offered to this one's connection.
    wan::MutableOpenFile unbound;
    unbound.setName("x");
    auto foreign = std::make_shared<wan::MutableOpenFile>(other.context);
    foreign->setName("y");
    db.write([&](const auto& c) {
        EXPECT_FALSE(unbound.insertObject(c));
        EXPECT_FALSE(foreign->insertObject(c));
    });
    // The false results alone would not show that the table stayed empty, so the rows are counted
    // too.
    EXPECT_EQ(db.column("SELECT COUNT(*) FROM OpenFile"), (std::vector<std::string>{"0"}));
}

TEST(OpenFileTable, KeysAnswerScalarsOnly) {
    DriveDatabase db;
    auto row = db.load(db.insert([](wan::MutableOpenFile& r) {
                             r.setTags({"10"});
                             r.setStatus(4);
                             // 1 << 40 does not fit in 32 bits, so a size cut to an int on its way
                             // through the table, valueForKey or the JSON form would show.
                             r.setSize(int64_t{1} << 40);
                         })->rid());
    // A list column answers Null just as an unknown key does, so a caller cannot tell the two
    // apart by the value. The lists have to be read through tags(), shareList() or the JSON form.
    EXPECT_EQ(row->valueForKey("tags").type(), acd::ACDVariant::Null);
    EXPECT_EQ(row->valueForKey("shareList").type(), acd::ACDVariant::Null);
    EXPECT_EQ(row->valueForKey("nothing").type(), acd::ACDVariant::Null);
    EXPECT_EQ(row->valueForKey("rid").longLongValue(), static_cast<int64_t>(row->rid()));
    EXPECT_EQ(row->valueForKey("status").intValue(), 4);
    EXPECT_EQ(row->valueForKey("size").longLongValue(), int64_t{1} << 40);
    // The JSON form carries the lists as arrays.
    const auto json = row->toJson();
    EXPECT_EQ(json["tags"].dump(), "[\"10\"]");
    // Reading the JSON back checks both directions at once: the tags array becomes a set again and
    // the large size keeps its value.
    auto back = wan::OpenFile::fromJson(json);
    EXPECT_EQ(back->tags(), (std::unordered_set<std::string>{"10"}));
    EXPECT_EQ(back->size(), int64_t{1} << 40);
}

}  // namespace
