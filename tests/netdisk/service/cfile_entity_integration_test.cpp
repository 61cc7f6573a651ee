// The drive of a signed-in user as its callers reach it: the service in
// slot 9 of the user's pool, file entities made, stored, synchronised and
// queried through it, and the service operations over entities.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <tuple>

#include "netdisk/entity/cfile.h"
#include "netdisk/service/cfile_service_imp.h"
#include "netdisk/zorvel_gen/photo_preview.h"
#include "src/skeleton/registry/service_manager.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"
#include "tests/netdisk/drive_world.h"

namespace netdisktest {
namespace {

namespace faults = testservice::faults;

// Records every report of a transfer.
class Steps final : public zorvel_gen::CFileUpdateCallback {
public:
    // Keeps the newest file reported, whether or not the transfer is done, and counts only the
    // reports marked as finished. Tests wait on the count and then look at `last`.
    void call(const std::shared_ptr<zorvel_gen::CFile>& file, bool finished) override {
        last = file;
        if (finished) finishes++;
    }
    // Holds the reported file alive after the transfer has let go of it. It may be another object
    // than the entity the test started with, so results are read from here.
    std::shared_ptr<zorvel_gen::CFile> last;
    int finishes = 0;
};

// Gives each test a signed-in user, that user's drive service and a folder for local files, on top
// of a DriveWorld with its scripted service and its database. Answers come through the main queue,
// so a test starts an operation, runs the main queue until a counter moves, and only then checks
// the entity, the table or the requests received. A failed assertion in SetUp keeps the test body
// from running.
class DriveEntities : public ::testing::Test {
protected:
    void SetUp() override {
        user = w.world.root()->userCache()->GetUser(kEmail, false);
        ASSERT_TRUE(user);
        // Fetched through the public interface, then cast to the implementation, whose type the
        // tests hold so they can also look at its own state.
        drive = std::dynamic_pointer_cast<wan::CFileServiceImp>(zorvel_gen::CFileService::GetInstance(user));
        ASSERT_TRUE(drive);
        // Keeps the drive's own copies inside the world's folder, so tests do not share them.
        drive->SetLocalStorePath(w.world.folder.file("store"), false);
        doc = wan::SDKContext::sharedInstance()->GetConfigValue(wan::kConfigDocPath);
        // The tests write files straight into this folder, and opening a stream does not create
        // missing directories.
        std::filesystem::create_directories(doc);
    }
    // Writes `size` patterned bytes to one fixed file and wraps it as an asset. A second call in
    // the same test overwrites the first file, so only the latest asset matches its contents.
    std::shared_ptr<netdisktest::FileAsset> asset(size_t size) {
        std::string bytes(size, '\0');
        // The i / 251 term shifts the pattern so that it does not repeat every 256 bytes: byte 0
        // is 0, while byte 256 is (1792 + 1) mod 256 = 1. Blocks put in the wrong order would thus
        // differ.
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
        const std::string path = doc + "/asset.bin";
        std::ofstream(path, std::ios::binary) << bytes;
        return std::make_shared<netdisktest::FileAsset>(path, static_cast<int64_t>(size));
    }
    // Runs a condition with a single placeholder and waits for the answer, so it reads like a
    // direct call. The value is bound, not pasted into the SQL.
    wan::CFileServiceImp::Files query(const std::string& condition, const std::string& value) {
        wan::CFileServiceImp::Files found;
        int answers = 0;
        drive->QueryFiles(
            condition, [value](gem::SQLQuery& q) { q.bind(value); },
            [&](const auto& files, int64_t code, const auto&, const auto&) {
                EXPECT_EQ(code, 0);
                found = files;
                answers++;
            });
        // The answer writes to locals of this function through references, so the wait must come
        // before the return. If no answer arrives in time, the test fails and an empty list is
        // returned.
        EXPECT_TRUE(runMainUntil([&] { return answers > 0; }));
        return found;
    }

    // Declared first and so destroyed last: the drive and the user are released before the world
    // they came from.
    DriveWorld w;
    std::shared_ptr<wan::User> user;
    std::shared_ptr<wan::CFileServiceImp> drive;
    std::string doc;
};

// Installing again must not replace a drive already made: the same user still gets the same
// instance. Without a user there is no drive.
TEST_F(DriveEntities, TheUsersDriveIsInSlotNineAndInstallsOnce) {
    EXPECT_EQ(drive->GetObjectID(), 9);
    zorvel_gen::CFileService::Install();
    wan::CFileServiceFactory::Install();
    EXPECT_EQ(zorvel_gen::CFileService::GetInstance(user), drive);
    EXPECT_FALSE(zorvel_gen::CFileService::GetInstance(nullptr));
}

// Making a file entity touches no storage; the row is written by SetupModel or by a later step. A
// folder is stored at once. Directories are kept with a trailing slash, so "docs" becomes "docs/",
// and the root "/" becomes "/#user/".
TEST_F(DriveEntities, NewFilesAreStoredOnlyWhenTheyAreSetUpOrAFolderIsMade) {
    auto file = drive->CreateFile("", "docs", "plan.txt", 0);
    auto entity = std::dynamic_pointer_cast<wan::CFile>(file);
    ASSERT_TRUE(entity);
    EXPECT_EQ(entity->row()->dir(), "docs/");
    EXPECT_EQ(file->syncStatus(), 2);
    EXPECT_EQ(entity->row()->creatorEmail(), kEmail);
    EXPECT_EQ(w.column("SELECT name FROM OpenFile").size(), 0u);

    auto dir = drive->CreateDir("", "/", "Reports", 0);
    EXPECT_EQ(w.column("SELECT type || ':' || dir || ':' || status FROM OpenFile WHERE name = 'Reports'"),
              std::vector<std::string>{"dir:/#user/:2"});
    // A row id above 0 shows that the returned entity knows its stored row, not just that a row
    // exists.
    EXPECT_GT(dir->dataId(), 0);

    // Files of one folder queue their uploads in order.
    auto a = std::make_shared<wan::CFile>(entity->owner(), "a", "/#user/q/", "", false, 0, false);
    auto b = std::make_shared<wan::CFile>(entity->owner(), "b", "/#user/q/", "", false, 0, false);
    // The order of these two calls decides the result: each new row takes the upload flag after
    // the last one in its folder, so b gets a's flag plus 1.
    ASSERT_TRUE(a->SetupModel());
    ASSERT_TRUE(b->SetupModel());
    EXPECT_EQ(b->row()->uploadFlag(), a->row()->uploadFlag() + 1);
    EXPECT_EQ(query("dir = ?", "/#user/q/").size(), 2u);
}

// Follows one file through its states: status 2 when created, 3 once an asset is assigned and
// waits for upload, 0 when the service has it. The upload flag stays set until the file is
// explicitly marked complete.
TEST_F(DriveEntities, AnAssignedAssetSyncsToTheServiceAndIsMarkedComplete) {
    auto file = drive->CreateFile("", "/", "a.bin", 0);
    file->AssignAsset(asset(600000));
    EXPECT_EQ(file->syncStatus(), 3);
    EXPECT_EQ(file->size(), 600000);
    EXPECT_EQ(file->path(), "/#user/a.bin");
    // The assigned file is stored, waiting for its upload.
    EXPECT_EQ(w.column("SELECT status || ':' || localFilePath FROM OpenFile WHERE name = 'a.bin'"),
              std::vector<std::string>{"3:asset.bin"});
    auto steps = std::make_shared<Steps>();
    drive->SyncFiles({file}, steps);
    // Waits for two finished reports, so a single one does not end the wait. The drain after it
    // lets work already queued on the main queue run before the results are read.
    ASSERT_TRUE(runMainUntil([&] { return steps->finishes >= 2; }));
    quenrak::test::drainMain();
    ASSERT_TRUE(steps->last);
    EXPECT_EQ(steps->last->syncStatus(), 0);
    EXPECT_FALSE(steps->last->lastError());
    EXPECT_EQ(steps->last->syncProgress(), 100);
    const std::string id = steps->last->fileId();
    EXPECT_FALSE(id.empty());
    // The id the service gave must be in the table as well as in the reported entity.
    EXPECT_EQ(w.column("SELECT itemId FROM OpenFile WHERE name = 'a.bin'"), std::vector<std::string>{id});

    drive->MarkFilesUploadComplete({steps->last});
    // An empty write that is waited for: it takes its turn behind the write that marks the file,
    // so the query below sees the new flag.
    w.database->executeReadWriteAndWait([](const auto&) {});
    EXPECT_EQ(w.column("SELECT uploadFlag FROM OpenFile WHERE name = 'a.bin'"), std::vector<std::string>{"0"});
}

// Both rows look the same in the table. What tells them apart is whether a file exists at the
// entity's local path, and only "here" gets one.
TEST_F(DriveEntities, DownloadedFilesAreThoseWhoseCopyIsOnTheDisk) {
    w.database->executeReadWriteAndWait([&](const auto& c) {
        for (const char* id : {"here", "gone"}) {
            auto row = std::make_shared<wan::MutableOpenFile>(w.database);
            row->setName(std::string(id) + ".txt");
            row->setType("file");
            row->setDir("/#user/");
            row->setItemId(id);
            row->setStatus(0);
            // Inside the lambda a failed assertion leaves only the lambda; the test itself goes
            // on.
            ASSERT_TRUE(row->insertObject(c));
        }
    });
    auto here = w.row("itemId = 'here'");
    // The path is given although nothing is there yet. Asking the entity for it puts the file
    // exactly where the drive will look.
    auto path = drive->FileOf(here)->localPath();
    ASSERT_FALSE(path.empty());
    // Without the parent folders the stream would fail to open without a word, and the query would
    // find nothing.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "x";

    int answers = 0;
    wan::CFileServiceImp::Files found;
    drive->QueryDownloadedFiles([&](const auto& files, int64_t, const auto&, const auto&) {
        found = files;
        answers++;
    });
    ASSERT_TRUE(runMainUntil([&] { return answers > 0; }));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->fileId(), "here");
}

// Covers a file whose row does not exist when the upload starts. The transfer must still be
// recognised as the same one after the row gets its id, both when Sync is called again and when
// the pause looks for it.
TEST_F(DriveEntities, ANewRowStoredByItsUploadKeepsItsTransferAndPauseCancelsIt) {
    // Not set up: the upload stores the row, which gets its row id then.
    auto file = std::dynamic_pointer_cast<wan::CFile>(drive->CreateFile("", "/", "a.bin", 0));
    // Called only for the file it writes; the asset object is dropped, and the row is pointed at
    // the file by hand below.
    asset(1200000);
    // For a new file this is the entity's own writable row, so the values set here are what Sync
    // uploads.
    auto row = file->mutableOpenFile();
    row->setSize(1200000);
    row->setStatus(3);
    row->setLocalFilePath("asset.bin");
    auto steps = std::make_shared<Steps>();
    // Has to be scripted before Sync. The held chunk keeps the transfer running while the row id,
    // the second Sync and the pause are tried.
    w.world.service.script("content", "v1/openfile/uploadchunk", faults::stall());
    file->Sync(steps);
    ASSERT_TRUE(runMainUntil([&] {
        // A zero timeout only asks for the current state; the waiting is done by the surrounding
        // loop, which keeps the main queue running.
        return w.world.service.waitForInFlight("content", "v1/openfile/uploadchunk", 1, std::chrono::milliseconds(0));
    }));
    // Asked again while it runs: still the one transfer.
    EXPECT_GT(file->dataId(), 0);
    file->Sync(steps);
    quenrak::test::drainMain();
    EXPECT_EQ(drive->UploadingFilesCount(), 1);
    // One pre-create request after two calls to Sync proves that the second did not start another
    // transfer.
    EXPECT_EQ(w.world.service.requestsTo("content", "v1/openfile/precreate").size(), 1u);
    // Paused before the stalled answer is let go, so the upload cannot complete first. The
    // cancelled transfer then ends with error 1008 and is no longer counted.
    drive->PauseSyncFiles({file});
    w.world.service.releaseStalled();
    ASSERT_TRUE(runMainUntil([&] { return steps->finishes > 0; }));
    quenrak::test::drainMain();
    EXPECT_EQ(drive->UploadingFilesCount(), 0);
    EXPECT_EQ(steps->last->lastError()->error_code(), 1008);
    // A file without a transfer is left as it is.
    drive->PauseSyncFiles({file});
    EXPECT_EQ(drive->UploadingFilesCount(), 0);
}

// A temporary upload goes through without a row: its outcome exists only in the reported file, and
// the table stays empty.
TEST_F(DriveEntities, ATemporaryAssetUploadEndsWithTheItemIdAndStoresNothing) {
    auto steps = std::make_shared<Steps>();
    drive->UploadTempFileWithAsset("outer-1", "1", "a.bin", asset(300000), steps);
    ASSERT_TRUE(runMainUntil([&] { return steps->finishes > 0; }));
    ASSERT_TRUE(steps->last);
    EXPECT_EQ(steps->last->syncStatus(), 0) << (steps->last->lastError() ? steps->last->lastError()->error_code() : 0);
    // Searching backwards from position 0 matches only at the start, so this tests for the prefix
    // "temp-".
    EXPECT_EQ(steps->last->fileId().rfind("temp-", 0), 0u) << steps->last->fileId();
    EXPECT_EQ(w.column("SELECT name FROM OpenFile").size(), 0u);
}

// The file has no item id from the service yet, so each of the three operations must refuse
// through its error callback. They share one counter: 3 means one answer each, and `code` holds
// the latest.
TEST_F(DriveEntities, SharingAFileNotOnTheServiceAnswers1013Once) {
    auto entity = std::dynamic_pointer_cast<wan::CFile>(drive->CreateFile("", "/", "n.txt", 0));
    int answers = 0;
    int64_t code = 0;
    auto count = [&](int64_t c, const std::string&, const std::string&) {
        answers++;
        code = c;
    };
    entity->AppendSharedTo({"x@example.com"}, count);
    entity->CancelSharedTo({"x@example.com"}, count);
    int urls = 0;
    entity->GetDocPreviewURL([&](const std::string&) { urls++; }, count);
    quenrak::test::drainMain();
    EXPECT_EQ(answers, 3);
    // The success callback of the preview must stay silent when the error callback has answered.
    EXPECT_EQ(urls, 0);
    EXPECT_EQ(code, 1013);
}

// Assigning a path does at once what an asset does: it sets size and status and stores the row.
// Reading needs a row that is not being downloaded.
TEST_F(DriveEntities, ALocalFileIsAssignedStoredAndReadBackButNotWhileDownloading) {
    const std::string path = doc + "/local.txt";
    std::ofstream(path, std::ios::binary) << "hello";
    auto entity = std::dynamic_pointer_cast<wan::CFile>(drive->CreateFile("", "/", "local.txt", 0));
    ASSERT_EQ(entity->AssignLocalFile(path), 0);
    EXPECT_EQ(entity->size(), 5);
    EXPECT_EQ(entity->syncStatus(), 3);
    EXPECT_FALSE(entity->isDir());
    EXPECT_EQ(entity->accessType(), 1);
    EXPECT_EQ(entity->author(), kEmail);
    EXPECT_TRUE(entity->shareList().empty());
    auto stored = w.row("name = 'local.txt'");
    ASSERT_TRUE(stored);
    // The document folder is cut off and only the name is stored, so the row does not depend on
    // where that folder lies.
    EXPECT_EQ(stored->localFilePath(), "local.txt");
    std::string read;
    // The bytes are handed over before Read returns, which is why the next line checks them
    // without waiting.
    EXPECT_EQ(entity->Read([&](const std::string& bytes, const std::string&) { read = bytes; }), 0);
    EXPECT_EQ(read, "hello");
    // A row whose download runs is not read.
    auto downloading = stored->mutableCopy();
    // Set on a copy only; the stored row keeps its status. Status 1 makes Read answer 1002
    // although the bytes are on the disk.
    downloading->setStatus(1);
    wan::CFile busy(downloading, wan::CFileOwner::Of(user), false);
    EXPECT_EQ(busy.Read(nullptr), 1002);
    // An entity may be made without a row at all. It has nothing to assign to and answers 1001.
    wan::CFile none(nullptr, wan::CFileOwner::Of(user), false);
    EXPECT_EQ(none.AssignLocalFile(path), 1001);
}

// A reset of the service's database must keep the rows of uploads that are not finished, since the
// service does not have those files yet. The name contains a space, which has to survive in the
// stored path.
TEST_F(DriveEntities, AnUnfinishedUploadsRowOutlivesAResetAndNamesTheUsersOwnFile) {
    const std::string path = doc + "/draft attachment.bin";
    std::ofstream(path, std::ios::binary) << "big bytes";
    auto entity = std::dynamic_pointer_cast<wan::CFile>(drive->CreateFile("", "/", "draft attachment.bin", 0));
    ASSERT_EQ(entity->AssignLocalFile(path), 0);
    ASSERT_TRUE(w.row("name = 'draft attachment.bin'"));

    // Atomic, so that the flag may be set from another thread than the one polling it.
    std::atomic<bool> reset{false};
    w.world.root()->serviceManager()->ResetServiceDatabase(user, [&](bool) { reset = true; });
    ASSERT_TRUE(runMainUntil([&] { return reset.load(); }));
    auto stored = w.row("name = 'draft attachment.bin'");
    ASSERT_TRUE(stored) << "the reset dropped the upload's row";

    // An entity made again from the row, as a restored draft makes it.
    wan::CFile again(stored, wan::CFileOwner::Of(user), false);
    // While the user's own file exists, the new entity points at it and not at a place in the
    // drive's store.
    EXPECT_EQ(again.localPath(), path);
    // Without the user's file the drive's own copy is the place.
    std::filesystem::remove(path);
    // A new entity is needed here: the local path is settled when an entity is made, so `again`
    // would go on naming the removed file.
    wan::CFile moved(stored, wan::CFileOwner::Of(user), false);
    EXPECT_NE(moved.localPath(), path);
    EXPECT_FALSE(moved.localPath().empty());
}

}  // namespace
}  // namespace netdisktest

namespace netdisktest {
namespace {

// Uses rows without a database and an entity without an owner, so only the mapping from row to
// answers is tested.
TEST(DriveEntityRows, WhatAFileShowsOfItsRow) {
    struct Case {
        const char* what;
        const char* itemId;
        int64_t size;
        int64_t offset;
        int32_t lastErrCode;
        const char* fileId;
        int32_t progress;
        int64_t error;  // 0: none
    };
    // Progress is the offset in percent of the size, cut to a whole number: 100 of 200 gives 50, 1
    // of 3 gives 33. A size of 0 gives 0 and must not be divided by. A last error code of -4 shows
    // as no error, while 1008 does. The id "0" is that of a row never stored.
    const Case cases[] = {
        {"no item id: the row id", "", 200, 100, 0, "0", 50, 0},
        {"item id", "it-7", 3, 1, -4, "it-7", 33, 0},
        {"empty file", "x", 0, 0, 1008, "x", 0, 1008},
    };
    for (const auto& c : cases) {
        auto row = std::make_shared<wan::MutableOpenFile>();
        row->setItemId(c.itemId);
        row->setName("f.txt");
        row->setDir("/#user/a/");
        row->setSize(c.size);
        row->setBytesOffset(c.offset);
        row->setLastErrCode(c.lastErrCode);
        wan::CFile file(row, {}, false);
        EXPECT_EQ(file.fileId(), c.fileId) << c.what;
        EXPECT_EQ(file.syncProgress(), c.progress) << c.what;
        EXPECT_EQ(file.lastError() ? file.lastError()->error_code() : 0, c.error) << c.what;
        EXPECT_EQ(file.path(), "/#user/a/f.txt") << c.what;
        EXPECT_EQ(file.extension(), "txt") << c.what;
    }
    // Without a row the entity still answers: status 5 and an empty id.
    wan::CFile none(nullptr, {}, false);
    EXPECT_EQ(none.syncStatus(), 5);
    EXPECT_EQ(none.fileId(), "");
}

// A folder has no extension, so one named like an image gets no preview.
TEST(DriveEntityRows, AnExtensionIsAFilesOnly) {
    struct Case {
        const char* name;
        const char* type;
        const char* extension;
        bool preview;
    };
    // The text after the last dot is returned with its case kept, so "JPG" stays "JPG" and still
    // gets a preview. A trailing dot and a name without a dot both give an empty extension.
    const Case cases[] = {
        {"x.png", "dir", "", false},
        {"x.png", "file", "png", true},
        {"Photo.JPG", "file", "JPG", true},
        {"notes.", "file", "", false},
        {"README", "file", "", false},
    };
    for (const auto& c : cases) {
        auto row = std::make_shared<wan::MutableOpenFile>();
        row->setName(c.name);
        row->setType(c.type);
        row->setDir("/#user/");
        wan::CFile file(row, {}, false);
        EXPECT_EQ(file.extension(), c.extension) << c.name << " " << c.type;
        EXPECT_EQ(file.previewItem() != nullptr, c.preview) << c.name << " " << c.type;
    }
}

// The answer has to come before Rename returns, since nothing here runs a queue and the counter is
// checked straight away.
TEST(DriveEntityRows, ARenameWithoutADriveAnswersOnceThatItIsNotReady) {
    // Registries without queues: no drive has been made in them.
    wan::InstallDriveQueueRegistries();
    auto row = std::make_shared<wan::MutableOpenFile>();
    row->setName("a.txt");
    wan::CFile file(row, {}, false);
    int answers = 0;
    int64_t code = 0;
    std::string message;
    file.Rename("b.txt", [&](int64_t c, const std::string& m, const std::string&) {
        answers++;
        code = c;
        message = m;
    });
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(message, "cloud drive not ready");
}

}  // namespace
}  // namespace netdisktest

namespace netdisktest {
namespace {

// The preview refers to its file without owning it. If it owned the file, the two could keep each
// other alive.
TEST_F(DriveEntities, AnImagesPreviewNamesItsFileUntilTheFileIsGone) {
    auto row = std::make_shared<wan::MutableOpenFile>();
    row->setName("p.png");
    row->setItemId("img-1");
    row->setDir("/#user/");
    auto file = drive->FileOf(row);
    auto preview = file->previewItem();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->sourceFile(), file);
    // Drops the test's only reference. That the source is gone afterwards also shows that the
    // drive keeps none.
    file.reset();
    EXPECT_FALSE(preview->sourceFile()) << "the preview does not keep its file";
    // A file made on the stack names no source and still gives its preview.
    wan::CFile onStack(row, wan::CFileOwner::Of(user), false);
    // No shared pointer owns an entity on the stack, so there is none the preview could hand out
    // as its source.
    ASSERT_TRUE(onStack.previewItem());
    EXPECT_FALSE(onStack.previewItem()->sourceFile());
}

// What a file entity answers about its row: the row as it was stored while
// the entity lives (a writable copy holds only what was asked of the
// service), its progress as it was when the entity was made, no local copy
// for a folder, and the owner's display name on a new entry.

// A new entry stored as it is (status 2, nothing assigned), read back.
std::shared_ptr<wan::CFile> storedEntry(DriveWorld& w, wan::CFileServiceImp& drive, const std::string& name) {
    // Stores a new entry, then makes a second entity from the row read back, so the tests start
    // from a stored row and not from the writable one of a fresh file. The name is pasted into the
    // condition and must not contain a quote. Returns null if the row is not found, which callers
    // check.
    auto made = std::dynamic_pointer_cast<wan::CFile>(drive.CreateFile("", "/", name, 0));
    EXPECT_TRUE(made && made->SetupModel());
    auto row = w.row("name = '" + name + "'");
    EXPECT_TRUE(row);
    return row ? drive.FileOf(row) : nullptr;
}

// Writes to one fixed path, so each call replaces the file of the call before. Use the result
// before asking for another.
std::string pickedFile(DriveWorld& w, const std::string& bytes) {
    const std::string path = w.world.folder.file("picked.bin");
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST_F(DriveEntities, TheStoredRowIsReadWhileAWritableCopyHoldsTheChange) {
    auto file = storedEntry(w, *drive, "waiting.bin");
    ASSERT_TRUE(file);
    ASSERT_EQ(file->syncStatus(), 2);
    // A local file taken for the upload changes the writable copy, which is
    // stored; the entity goes on reading the row it was made from.
    EXPECT_EQ(file->AssignLocalFile(pickedFile(w, "abc")), 0);
    // Status 2 and size 0 are those of the row the entity was made from; the writable copy already
    // has status 3 and the 3 bytes of "abc".
    EXPECT_EQ(file->syncStatus(), 2);
    EXPECT_EQ(file->size(), 0);
    EXPECT_EQ(file->mutableOpenFile()->status(), 3);
    EXPECT_EQ(file->mutableOpenFile()->size(), 3);
    // An entity made from the row as it is now shows the change.
    EXPECT_EQ(drive->FileOf(w.row("name = 'waiting.bin'"))->size(), 3);
}

// A transfer reports its task's own writable row: an entity made from it
// reads it as given, and no change of the entity goes into it, nor into
// the stored row.
TEST_F(DriveEntities, AnEntityOfAWritableRowTakesNoChangeIntoIt) {
    ASSERT_TRUE(storedEntry(w, *drive, "report.bin"));
    // Stands in for a transfer's row: it is changed in memory only, so the table keeps status 2
    // while this copy says 0.
    auto given = w.row("name = 'report.bin'")->mutableCopy();
    given->setStatus(0);
    const std::string own = doc + "/mine.bin";
    // Has to exist before the entity is made, because that is when the local path is looked up.
    std::ofstream(own, std::ios::binary) << "abc";
    given->setLocalFilePath("mine.bin");
    wan::CFile entity(given, wan::CFileOwner::Of(user), false);
    EXPECT_EQ(entity.AssignLocalFile(pickedFile(w, "abcd")), wan::CFile::kNoWritableRow);
    // AssignAsset reports no result, so the refusal shows only in what stays the same: status and
    // size of the given row remain 0, not 5 bytes.
    entity.AssignAsset(std::make_shared<netdisktest::FileAsset>(pickedFile(w, "abcde"), 5));
    EXPECT_EQ(given->status(), 0);
    EXPECT_EQ(given->size(), 0);
    EXPECT_EQ(entity.syncStatus(), 0);
    EXPECT_NE(entity.mutableOpenFile(), given) << "a copy is handed out, not the task's row";
    // Waits for pending writes first; otherwise a wrong write still in the queue would go
    // unnoticed by the next check.
    quenrak::test::flushWrites(w.database);
    EXPECT_EQ(w.row("name = 'report.bin'")->status(), 2);
    // The local path is the one found when the entity was made.
    EXPECT_EQ(entity.localPath(), own);
    std::filesystem::remove(own);
    EXPECT_EQ(entity.localPath(), own);
}

TEST_F(DriveEntities, AWritableCopyHandedOutIsNotKept) {
    auto file = storedEntry(w, *drive, "kept.bin");
    ASSERT_TRUE(file);
    // Changed directly in the table, because an entry with status 2 does get a writable row when a
    // local file is assigned, and this test needs one that does not.
    w.database->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        gem::SQLQuery::prepare(c, "UPDATE OpenFile SET status = 0 WHERE name = 'kept.bin'", false)->execute();
    });
    // The old entity still reads the row as it was, so one is made from the changed row.
    file = drive->FileOf(w.row("name = 'kept.bin'"));
    auto first = file->mutableOpenFile();
    auto second = file->mutableOpenFile();
    ASSERT_TRUE(first && second);
    // Two calls give two separate copies, so a change to one reaches neither the other nor the
    // entity.
    EXPECT_NE(first, second);
    // Still without a writable row: a stored file not waiting for its upload
    // takes no local file.
    EXPECT_EQ(file->AssignLocalFile(pickedFile(w, "abc")), wan::CFile::kNoWritableRow);
}

TEST_F(DriveEntities, ProgressIsThatOfTheRowTheEntityWasMadeFrom) {
    w.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        // The odd rows are the last two: "empty.bin" has an offset of 5 but size 0, and "folder"
        // would come to 50 percent if it were treated as a file. Both must show 0.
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

TEST_F(DriveEntities, ANewEntryIsAuthoredUnderTheUsersDisplayName) {
    auto file = std::dynamic_pointer_cast<wan::CFile>(drive->CreateFile("", "/", "new.bin", 0));
    ASSERT_TRUE(file);
    // Makes sure the comparison below cannot pass with two empty names.
    ASSERT_FALSE(user->name().empty());
    EXPECT_EQ(file->authorAlias(), user->name());
    EXPECT_EQ(file->author(), kEmail);
}

}  // namespace
}  // namespace netdisktest
