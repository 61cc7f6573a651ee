// What a drive file entity answers about its row: the row as it was stored
// while the entity lives (a writable copy holds only what was asked of the
// service), its progress as it was when the entity was made, no local copy
// for a folder, and the owner's display name on a new entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "netdisk/entity/cfile.h"
#include "netdisk/service/cfile_service_imp.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"
#include "tests/netdisk/drive_world.h"

namespace netdisktest {
namespace {

class DriveEntityReads : public ::testing::Test {
protected:
    void SetUp() override {
        user = w.world.root()->userCache()->GetUser(kEmail, false);
        ASSERT_TRUE(user);
        drive = std::dynamic_pointer_cast<wan::CFileServiceImp>(zorvel_gen::CFileService::GetInstance(user));
        ASSERT_TRUE(drive);
        drive->SetLocalStorePath(w.world.folder.file("store"), false);
    }
    // A new entry stored as it is (status 2, nothing assigned), read back.
    std::shared_ptr<wan::CFile> stored(const std::string& name) {
        auto made = std::dynamic_pointer_cast<wan::CFile>(drive->CreateFile("", "/", name, 0));
        EXPECT_TRUE(made && made->SetupModel());
        auto row = w.row("name = '" + name + "'");
        EXPECT_TRUE(row);
        return row ? drive->FileOf(row) : nullptr;
    }
    std::string localFile(const std::string& bytes) {
        const std::string path = w.world.folder.file("picked.bin");
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    DriveWorld w;
    std::shared_ptr<wan::User> user;
    std::shared_ptr<wan::CFileServiceImp> drive;
};

TEST_F(DriveEntityReads, TheStoredRowIsReadWhileAWritableCopyHoldsTheChange) {
    auto file = stored("waiting.bin");
    ASSERT_TRUE(file);
    ASSERT_EQ(file->syncStatus(), 2);
    // A local file taken for the upload changes the writable copy, which is
    // stored; the entity goes on reading the row it was made from.
    EXPECT_EQ(file->AssignLocalFile(localFile("abc")), 0);
    EXPECT_EQ(file->syncStatus(), 2);
    EXPECT_EQ(file->size(), 0);
    EXPECT_EQ(file->mutableOpenFile()->status(), 3);
    EXPECT_EQ(file->mutableOpenFile()->size(), 3);
    // An entity made from the row as it is now shows the change.
    EXPECT_EQ(drive->FileOf(w.row("name = 'waiting.bin'"))->size(), 3);
}

TEST_F(DriveEntityReads, AWritableCopyHandedOutIsNotKept) {
    auto file = stored("kept.bin");
    ASSERT_TRUE(file);
    w.database->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        gem::SQLQuery::prepare(c, "UPDATE OpenFile SET status = 0 WHERE name = 'kept.bin'", false)->execute();
    });
    file = drive->FileOf(w.row("name = 'kept.bin'"));
    auto first = file->mutableOpenFile();
    auto second = file->mutableOpenFile();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    // Still without a writable row: a stored file not waiting for its upload
    // takes no local file.
    EXPECT_EQ(file->AssignLocalFile(localFile("abc")), wan::CFile::kNoWritableRow);
}

TEST_F(DriveEntityReads, ProgressIsThatOfTheRowTheEntityWasMadeFrom) {
    w.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        for (auto [name, type, offset, size] : std::vector<std::tuple<std::string, std::string, int64_t, int64_t>>{
                 {"half.bin", "file", 512, 1024}, {"third.bin", "file", 1, 3}, {"empty.bin", "file", 5, 0},
                 {"folder", "dir", 1, 2}}) {
            auto row = std::make_shared<wan::MutableOpenFile>(w.database);
            row->setName(name);
            row->setType(type);
            row->setDir("/#user/");
            row->setItemId(name);
            row->setBytesOffset(offset);
            row->setSize(size);
            ASSERT_TRUE(row->insertObject(c));
        }
    });
    for (auto [name, percent] : std::vector<std::pair<std::string, int32_t>>{
             {"half.bin", 50}, {"third.bin", 33}, {"empty.bin", 0}, {"folder", 0}}) {
        auto row = w.row("name = '" + name + "'");
        ASSERT_TRUE(row) << name;
        auto file = drive->FileOf(row);
        EXPECT_EQ(file->syncProgress(), percent) << name;
        // A folder has no local copy.
        if (name == "folder") EXPECT_EQ(file->localPath(), "") << name;
    }
}

TEST_F(DriveEntityReads, ANewEntryIsAuthoredUnderTheUsersDisplayName) {
    auto file = std::dynamic_pointer_cast<wan::CFile>(drive->CreateFile("", "/", "new.bin", 0));
    ASSERT_TRUE(file);
    ASSERT_FALSE(user->name().empty());
    EXPECT_EQ(file->authorAlias(), user->name());
    EXPECT_EQ(file->author(), kEmail);
}

}  // namespace
}  // namespace netdisktest
