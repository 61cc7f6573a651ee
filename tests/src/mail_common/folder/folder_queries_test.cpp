// The folder reads, kind and type rules, counts and the small writes, on a
// real user database.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/mail_common/folder/folder_queries.h"
#include "tests/src/mail_common/mail_common_test_support.h"

namespace {

using mailcommontest::UserDatabase;

// Rows go in by plain SQL with row ids chosen by the test, so a result can be compared as a short
// list of numbers. The database is a member and gtest builds a new fixture for each test, so no
// rows carry over.
class FolderQueries : public ::testing::Test {
protected:
    // Inserts a row; `columns` and `values` continue the column and value lists.
    void add(uint64_t rid, const std::string& folderId, int32_t type, const std::string& columns = "",
             const std::string& values = "") {
        // Both extras must begin with a comma. For example, rid 5, "local", 8 with ", unreadCount,
        // isLocalFolder" and ", 100, 1" ends in VALUES (5, 'local', 8, 100, 1). The text is pasted
        // in as it stands, so a folder id containing a quote would break the statement.
        db.exec("INSERT INTO Folder (rid, folderID, type" + columns + ") VALUES (" + std::to_string(rid) + ", '" +
                folderId + "', " + std::to_string(type) + values + ")");
    }

    template <class F>
    auto onRead(F&& f) {
        // The call inside decltype is not evaluated; it just names the type `f` returns, so the
        // null connection is never used. The braces start the result as null, empty, 0 or false,
        // which is what comes back if the read job does not run.
        decltype(f(std::shared_ptr<gem::Connection>())) out{};
        db.read([&](const std::shared_ptr<gem::ReadConnection>& c) { out = f(c); });
        return out;
    }

    // Sorted by row id, so these comparisons check which folders were found and say nothing about
    // their order. Every entry must be non-null.
    static std::vector<uint64_t> rids(const std::vector<std::shared_ptr<wan::Folder>>& rows) {
        std::vector<uint64_t> out;
        for (const auto& row : rows) out.push_back(row->rid());
        std::sort(out.begin(), out.end());
        return out;
    }

    // Rows written by `job` (the database's change counter).
    int changes(const quenrak::test::WriteJob& job) {
        // Stays -1 if the job does not run, which keeps that case apart from a job that wrote
        // nothing.
        int n = -1;
        db.write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            // SQLite's counter runs over the life of the connection, so both readings are taken on
            // the same handle around the job. An UPDATE counts the rows it matches even when the
            // values stay equal, so a difference of 0 means no row was touched at all.
            const int before = sqlite3_total_changes(c->handle());
            job(c);
            n = sqlite3_total_changes(c->handle()) - before;
        });
        return n;
    }

    UserDatabase db;
};

TEST(FolderKinds, OneRuleForEveryType) {
    // The values sit on the edges of the ranges: 8 is still kind 0 and 9 is already 1, 106 is
    // still 1 and 107 is already 2. The unknown type -1 counts as kind 0.
    const struct {
        int32_t type;
        int32_t kind;
    } cases[] = {{-1, 0},  {0, 0},   {5, 0},   {8, 0},   {9, 1},   {100, 1}, {103, 1},
                 {104, 1}, {106, 1}, {107, 2}, {200, 2}, {203, 2}, {600, 2}};
    for (const auto& c : cases) EXPECT_EQ(wan::FolderKindOfType(c.type), c.kind) << c.type;

    EXPECT_EQ(wan::FolderTypeParam(wan::kFolderKindMail), "1");
    EXPECT_EQ(wan::FolderTypeParam(wan::kFolderKindContacts), "2");
    // Only the mail and contact kinds have a parameter. Other kinds give an empty string,
    // including 2, which is a real kind.
    for (int32_t kind : {2, 3, -1}) EXPECT_EQ(wan::FolderTypeParam(kind), "") << kind;
}

TEST(FolderKinds, StandardNamesOfTheSystemFolders) {
    const struct {
        int32_t type;
        const char* name;
    } cases[] = {{0, "INBOX"}, {3, "DRAFTS"}, {4, "SENT"}, {5, "Deleted Messages"}, {6, "SPAM"}, {1, ""}, {2, ""},
                 {7, ""},      {8, ""},       {-1, ""}};
    for (const auto& c : cases) EXPECT_EQ(wan::StandardFolderName(c.type), c.name) << c.type;
}

TEST(FolderKinds, ServerTypeSetsLocalTypeAndInboxPush) {
    auto inbox = std::make_shared<wan::MutableFolder>();
    // Server and local types are numbered differently: server 2 becomes local 0, the inbox, and
    // server 4 becomes local 5, the trash. Passing one where the other is expected would pick the
    // wrong folder.
    wan::SetFolderTypeFromServerType(inbox, 2);
    EXPECT_EQ(inbox->type(), 0);
    EXPECT_TRUE(inbox->shouldPush());

    auto unknown = std::make_shared<wan::MutableFolder>();
    // Turned off beforehand, so the check below shows that an unmapped server type does not switch
    // push on. The type becomes -1 and is not left at its former value.
    unknown->setShouldPush(false);
    wan::SetFolderTypeFromServerType(unknown, 7);
    EXPECT_EQ(unknown->type(), -1);
    EXPECT_FALSE(unknown->shouldPush());

    auto trash = std::make_shared<wan::MutableFolder>();
    wan::SetFolderTypeFromServerType(trash, 4);
    EXPECT_EQ(trash->type(), 5);
    EXPECT_FALSE(trash->shouldPush());
    wan::SetFolderTypeFromServerType(nullptr, 2);  // nothing to set
}

TEST_F(FolderQueries, ReadsByTypeIdAndLists) {
    add(1, "1", 0);
    add(2, "2", 8);
    add(3, "3", 8);
    add(4, "4", 104);

    EXPECT_EQ(onRead([](auto c) { return wan::GetFolderWithType(c, 0); })->rid(), 1u);
    EXPECT_EQ(onRead([](auto c) { return wan::GetFolderWithType(c, 200); }), nullptr);
    EXPECT_EQ(onRead([](auto c) { return wan::GetFolderWithFolderId(c, "4"); })->rid(), 4u);
    EXPECT_EQ(onRead([](auto c) { return wan::GetFolderWithFolderId(c, "9"); }), nullptr);
    EXPECT_EQ(rids(onRead([](auto c) { return wan::GetFoldersWithType(c, 8); })), (std::vector<uint64_t>{2, 3}));

    // The list reads: an empty list keeps the condition "1 = 1".
    EXPECT_EQ(rids(onRead([](auto c) {
                  return wan::GetFoldersWithTypes(c, {0, 104});
              })),
              (std::vector<uint64_t>{1, 4}));
    // An empty list widens the read to every folder instead of giving none. A caller whose list
    // may turn out empty, and who then wants no rows, has to test for that before calling; the
    // read by folder ids behaves the same way.
    EXPECT_EQ(rids(onRead([](auto c) { return wan::GetFoldersWithTypes(c, {}); })),
              (std::vector<uint64_t>{1, 2, 3, 4}));
    EXPECT_EQ(rids(onRead([](auto c) {
                  return wan::GetFoldersWithFolderIds(c, {"2", "4", "x"});
              })),
              (std::vector<uint64_t>{2, 4}));
    EXPECT_EQ(rids(onRead([](auto c) { return wan::GetFoldersWithFolderIds(c, {}); })),
              (std::vector<uint64_t>{1, 2, 3, 4}));
    // A value is bound, never part of the statement.
    EXPECT_TRUE(onRead([](auto c) { return wan::GetFoldersWithFolderIds(c, {"1' OR '1'='1"}); }).empty());
}

TEST_F(FolderQueries, PushFoldersWithAndWithoutTheInbox) {
    // The inbox has push off and still appears in the second read: the flag passed in adds it
    // whatever its own setting. The contact folder has push on and is in neither result, as its
    // type is not a mail one.
    add(1, "inbox", 0, ", shouldPush", ", 0");
    add(2, "user", 8, ", shouldPush", ", 1");
    add(3, "quiet", 8, ", shouldPush", ", 0");
    add(4, "contacts", 104, ", shouldPush", ", 1");

    EXPECT_EQ(rids(onRead([](auto c) { return wan::GetPushFolders(c, false); })), (std::vector<uint64_t>{2}));
    EXPECT_EQ(rids(onRead([](auto c) { return wan::GetPushFolders(c, true); })), (std::vector<uint64_t>{1, 2}));
}

TEST_F(FolderQueries, ChildrenAndItemCounts) {
    add(1, "p", 8);
    // A child names its parent by folder id, while the Mail and Contact rows below point at the
    // folder's row id. Mixing the two keys would make the counts come out as zero.
    add(2, "c1", 8, ", parentID", ", 'p'");
    add(3, "c2", 8, ", parentID", ", 'p'");
    add(4, "lone", 8);
    db.exec(
        "CREATE TABLE Mail (rid INTEGER PRIMARY KEY, folderRID INTEGER);"
        "CREATE TABLE Contact (rid INTEGER PRIMARY KEY, folderRID INTEGER);"
        "INSERT INTO Mail VALUES (1, 1), (2, 1), (3, 4);"
        "INSERT INTO Contact VALUES (1, 1)");

    EXPECT_TRUE(onRead([](auto c) { return wan::HasChildFolder(c, "p"); }));
    EXPECT_FALSE(onRead([](auto c) { return wan::HasChildFolder(c, "lone"); }));
    EXPECT_EQ(onRead([](auto c) { return wan::CountChildFolders(c, "p"); }), 2);
    EXPECT_EQ(onRead([](auto c) { return wan::CountChildFolders(c, "lone"); }), 0);

    auto p = onRead([](auto c) { return wan::GetFolderWithFolderId(c, "p"); });
    auto lone = onRead([](auto c) { return wan::GetFolderWithFolderId(c, "lone"); });
    // "p" has row id 1, with two mails and one contact; "lone" has row id 4, with one mail and no
    // contacts. Kinds 3 and -7 give 2, the mail count, so an unknown kind is counted as mail. A
    // caller must keep -1 apart from 0, since a folder whose count failed may still hold items.
    const struct {
        int32_t kind;
        std::shared_ptr<wan::Folder> folder;
        int32_t count;
    } cases[] = {
        {0, p, 2},
        {3, p, 2},
        {-7, p, 2},
        {1, p, 1},
        {0, lone, 1},
        {1, lone, 0},
        // No Calendar table: the count cannot be read, which is not "empty".
        {2, p, -1},
        {0, nullptr, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(onRead([&](auto conn) { return wan::CountItemsInFolder(conn, c.kind, c.folder); }), c.count)
            << "kind " << c.kind;
    }
}

TEST_F(FolderQueries, SameFolderAndLoadMore) {
    auto row = [](int32_t type, const std::string& id) {
        auto f = std::make_shared<wan::MutableFolder>();
        f->setType(type);
        f->setFolderID(id);
        return f;
    };
    // Two nulls count as the same folder, and a null never equals a real one. Otherwise type and
    // folder id must both agree, so id "1" as type 8 and as type 104 are different folders.
    EXPECT_TRUE(wan::IsSameFolder(nullptr, nullptr));
    EXPECT_FALSE(wan::IsSameFolder(row(8, "1"), nullptr));
    EXPECT_FALSE(wan::IsSameFolder(nullptr, row(8, "1")));
    EXPECT_TRUE(wan::IsSameFolder(row(8, "1"), row(8, "1")));
    EXPECT_FALSE(wan::IsSameFolder(row(8, "1"), row(104, "1")));
    EXPECT_FALSE(wan::IsSameFolder(row(8, "1"), row(8, "2")));

    // A server count of 0 settles the matter first, and after that hasMore is enough for a yes.
    // With hasMore false, a folder can load more only if it is on the server and has neither a
    // sync key nor an oldest item. A count of -1 does not block loading.
    const struct {
        int64_t inServer;
        bool hasMore;
        bool local;
        const char* syncKey;
        const char* oldest;
        bool can;
    } cases[] = {
        {0, true, false, "", "", false},    // nothing on the service, whatever hasMore says
        {-1, false, false, "", "", true},   // a fresh server folder
        {5, true, true, "k", "o", true},    // more is waiting
        {5, false, true, "", "", false},    // local
        {5, false, false, "k", "", false},  // synced
        {5, false, false, "", "o", false},  // has loaded its oldest item
    };
    for (const auto& c : cases) {
        auto f = std::make_shared<wan::MutableFolder>();
        f->setMailCountInServer(c.inServer);
        f->setHasMore(c.hasMore);
        f->setIsLocalFolder(c.local);
        f->setSyncKey(c.syncKey);
        f->setOldestItemID(c.oldest);
        EXPECT_EQ(wan::FolderCanLoadMore(f), c.can) << c.inServer << c.hasMore << c.local << c.syncKey << c.oldest;
    }
    EXPECT_FALSE(wan::FolderCanLoadMore(nullptr));
}

TEST_F(FolderQueries, UnreadFolderSumsServerMailFoldersOnly) {
    // Without an unread folder nothing is written.
    add(1, "inbox", 0, ", unreadCount", ", 4");
    EXPECT_EQ(changes([](auto c) { wan::UpdateUnreadFolderCount(c); }), 0);

    // Each folder that must stay out of the sum carries 100, so a single wrong inclusion is plain
    // to see. The inbox has 4 and the user folder 3, giving 7; counting the drafts too would give
    // 107.
    add(2, "drafts", 3, ", unreadCount", ", 100");
    add(3, "trash", 5, ", unreadCount", ", 100");
    add(4, "spam", 6, ", unreadCount", ", 100");
    add(5, "local", 8, ", unreadCount, isLocalFolder", ", 100, 1");
    add(6, "user", 8, ", unreadCount", ", 3");
    add(7, "contacts", 104, ", unreadCount", ", 100");
    add(8, "", 11, ", unreadCount", ", 0");

    // Exactly one row is written, the unread folder's own. The second run writes none because the
    // stored count already matches the sum.
    EXPECT_EQ(changes([](auto c) { wan::UpdateUnreadFolderCount(c); }), 1);
    EXPECT_EQ(db.value("SELECT unreadCount FROM Folder WHERE type = 11"), "7");
    // Already right: nothing written.
    EXPECT_EQ(changes([](auto c) { wan::UpdateUnreadFolderCount(c); }), 0);
}

TEST_F(FolderQueries, FavouritesStoreTheirOrderOnlyWhenMarked) {
    add(1, "a", 8);
    add(2, "b", 3);
    // The order is kept when the folder is marked: "a" ends as 1:5. Folder "b" is unmarked with
    // order 9, but the 9 is dropped and -1 stored. The unknown id and the null folder change
    // neither row.
    db.write([](auto c) { wan::SetFolderFavoriteWithFolderId(c, "a", true, 5); });
    db.write([](auto c) { wan::SetFolderFavoriteWithType(c, 3, false, 9); });
    db.write([](auto c) { wan::SetFolderFavoriteWithFolderId(c, "missing", true, 1); });
    db.write([](auto c) { wan::SetFolderFavorite(c, nullptr, true, 1); });
    EXPECT_EQ(db.column("SELECT isFavorited || ':' || orderAtFavorite FROM Folder ORDER BY rid"),
              (std::vector<std::string>{"1:5", "0:-1"}));
}

TEST(SpaceKeys, OwnerOrAll) {
    // An empty owner gives the prefix "A/", and owner "7" gives "P7/". The name after the slash is
    // kept as passed, including its case.
    EXPECT_EQ(wan::MakeSpaceBizType("NOTE", ""), "A/NOTE");
    EXPECT_EQ(wan::MakeSpaceBizType("x", "7"), "P7/x");
}

}  // namespace
