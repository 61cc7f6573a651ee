// The folder type maps and look-ups, and the relations of folders to spaces
// and of signatures to folders.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compose_signature.h"
#include "folder.h"
#include "space.h"
#include "src/mail_common/tables/folder_lookup.h"
#include "tests/src/mail_common/mail_common_test_support.h"

namespace {

using mailcommontest::UserDatabase;

// The listed pairs must invert each other exactly, so each one is checked in both directions.
// Local 4 and 5 cross over to server 5 and 4, which a mapping that passed numbers through
// unchanged would get wrong.
TEST(FolderTypes, MapBothWays) {
    const struct {
        int32_t local;
        int32_t server;
    } pairs[] = {{0, 2},    {3, 3},    {4, 5},    {5, 4},    {6, 6},    {8, 12},   {100, 9},
                 {101, 15}, {102, 16}, {103, 17}, {104, 14}, {200, 8},  {203, 13}, {300, 30},
                 {301, 31}, {400, 41}, {401, 42}, {402, 43}, {500, 21}};
    for (const auto& p : pairs) {
        EXPECT_EQ(wan::LocalFolderTypeFromServerType(p.server), p.local) << p.server;
        EXPECT_EQ(wan::ServerFolderTypeFromLocalType(p.local), p.server) << p.local;
    }
    // Folders that exist only here, and values nobody uses.
    for (int32_t local : {1, 2, 7, 9, 10, 11, 12, 204, 600, -1, 13, 999}) {
        EXPECT_EQ(wan::ServerFolderTypeFromLocalType(local), -1) << local;
    }
    // An unknown type has to give -1 and not 0, because 0 is itself a valid local type, the one
    // paired with server 2.
    for (int32_t server : {0, 1, 7, 10, 11, 18, 20, 22, -1, 44, 999}) {
        EXPECT_EQ(wan::LocalFolderTypeFromServerType(server), -1) << server;
    }
}

TEST(FolderLookup, ByIdAndTypeAndTheMailFolders) {
    UserDatabase db;
    // Rows 1 and 2 share the folderID 'f' and differ only in type, so a look-up by id alone could
    // not tell them apart.
    db.exec("INSERT INTO Folder (rid, folderID, type, name) VALUES (1, 'f', 0, 'Inbox'), (2, 'f', 100, 'Contacts'),"
            "(3, 'g', 8, 'Work'), (4, 'h', 9, 'Composing'), (5, 'i', -1, 'Odd'), (6, 'j', 3, 'Drafts')");
    db.write([&](const auto& c) {
        auto inbox = wan::GetFolderWithFolderIdAndType(c, "f", 0);
        ASSERT_TRUE(inbox);
        EXPECT_EQ(inbox->rid(), 1u);
        auto contacts = wan::GetFolderWithFolderIdAndType(c, "f", 100);
        ASSERT_TRUE(contacts);
        EXPECT_EQ(contacts->rid(), 2u);
        // 'g' is stored, but with type 8, so a matching id with the wrong type finds nothing.
        EXPECT_EQ(wan::GetFolderWithFolderIdAndType(c, "g", 0), nullptr);
        // Spliced into the SQL text, this id would make the condition true for stored rows. Null
        // shows that it is compared as one plain value.
        EXPECT_EQ(wan::GetFolderWithFolderIdAndType(c, "f' OR '1'='1", 0), nullptr);
    });
    std::vector<uint64_t> rids;
    db.read([&](const auto& c) {
        for (const auto& folder : wan::GetMailFolders(c)) rids.push_back(folder->rid());
    });
    // The list is sorted first so that only its content counts. Types 0, 8 and 3 are in; 100, 9
    // and -1 stay out.
    std::sort(rids.begin(), rids.end());
    EXPECT_EQ(rids, (std::vector<uint64_t>{1, 3, 6}));
}

TEST(FolderRelations, FolderToSpaceAndSignatureToFolder) {
    UserDatabase db;
    // Folder 2 has no reference (0) and folder 3 names space 99, which has no row. Signatures 2
    // and 3 repeat both cases with 0 and 42.
    db.exec("INSERT INTO Space (rid, spaceID, bizType) VALUES (7, 's7', 'A/NOTE');"
            "INSERT INTO Folder (rid, spaceRID, type, name) VALUES (1, 7, 600, 'Notebook'), (2, 0, 500, 'Sig'),"
            "(3, 99, 600, 'Orphan');"
            "INSERT INTO ComposeSignature (rid, folderRID) VALUES (1, 2), (2, 0), (3, 42)");
    db.read([&](const auto& c) {
        auto notebook = wan::Folder::objectWithRID(1, c);
        auto signatures = wan::Folder::objectWithRID(2, c);
        auto orphan = wan::Folder::objectWithRID(3, c);
        ASSERT_TRUE(notebook && signatures && orphan);
        auto space = notebook->space(c);
        ASSERT_TRUE(space);
        EXPECT_EQ(space->spaceID(), "s7");
        EXPECT_EQ(signatures->space(c), nullptr);
        EXPECT_EQ(orphan->space(c), nullptr);

        // A writable row follows its pending reference.
        auto moved = signatures->mutableCopy();
        moved->setSpaceRID(7);
        ASSERT_TRUE(moved->space(c));
        // Passing null stores the reference 0 and keeps the change bit set, so a later update
        // would write the 0.
        moved->setSpace(nullptr);
        EXPECT_EQ(moved->spaceRID(), 0u);
        EXPECT_NE(moved->changeBits() & wan::MutableFolder::kSpaceRIDBit, 0u);
        EXPECT_EQ(moved->space(c), nullptr);
        moved->setSpace(space);
        EXPECT_EQ(moved->spaceRID(), 7u);

        auto signature = wan::ComposeSignature::objectWithRID(1, c);
        ASSERT_TRUE(signature);
        auto folder = signature->folder(c);
        ASSERT_TRUE(folder);
        EXPECT_EQ(folder->name(), "Sig");
        EXPECT_EQ(wan::ComposeSignature::objectWithRID(2, c)->folder(c), nullptr);
        EXPECT_EQ(wan::ComposeSignature::objectWithRID(3, c)->folder(c), nullptr);
        auto relinked = signature->mutableCopy();
        relinked->setFolder(nullptr);
        EXPECT_EQ(relinked->folderRID(), 0u);
        EXPECT_NE(relinked->changeBits() & wan::MutableComposeSignature::kFolderRIDBit, 0u);
        // Nothing is written here: the look-up uses the pending folderRID 1, taken from the folder
        // passed in.
        relinked->setFolder(notebook);
        EXPECT_EQ(relinked->folder(c)->name(), "Notebook");
    });
}

}  // namespace
