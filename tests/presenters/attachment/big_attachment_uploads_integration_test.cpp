// Big attachments over a cloud drive the test drives by hand: adding files,
// reporting their uploads, completing their records (which is what lets the
// mail be sent), restarting and pausing, and rebuilding the rows of a
// stored mail's records.
#include <algorithm>
#include <filesystem>

#include "driver/rpc/rpc_task_queue.h"
#include "netdisk/entity/cfile.h"
#include "netdisk/queue/cfile_message_queue.h"
#include "netdisk/service/cfile_service_imp.h"
#include "open_file.h"
#include "presenters/attachment/attachments_presenter.h"
#include "src/skeleton/biz/biz_base_task.h"
#include "src/skeleton/sdk/sdk_task_queue_factory.h"
#include "tests/presenters/attachment/attachments_presenter_world.h"
#include "tests/presenters/attachment/fake_cloud_drive.h"

namespace presentertest {
namespace {

using namespace std::chrono_literals;

// Runs the attachment list against the drive found in the signed-in user's pool, and checks the
// outcome through the rows, their records and the recorders of screen and owner. The fixture
// installs a fake drive whose files report when a test tells them to. Some tests replace it with
// an object that is no drive, or with the real drive service, before they make their list.
// Recorders pile up entries until take() empties them, so tests call it before a step to compare
// only what that step caused.
class BigAttachments : public ::testing::Test {
protected:
    BigAttachments() { user->pool()->Set(drive); }

    // The size is only what the asset claims: the file on disk holds the single byte "x", so a
    // test can add a 600 MB file cheaply.
    std::shared_ptr<zorvel_gen::Asset> asset(const std::string& name, int64_t size) {
        return std::make_shared<FakeAsset>(world.fileUrl(name), size, false, name);
    }
    // Adds one file and answers its row and the file the drive made.
    std::pair<std::shared_ptr<wan::AttachmentViewModelImp>, std::shared_ptr<FakeCloudFile>> addOne(
        const std::shared_ptr<wan::AttachmentsPresenter>& list, const std::string& name, int64_t size) {
        // The new row is read from the end of the list, so the add must succeed. The casts below
        // are unchecked and rely on the fake drive being installed; tests with the real drive look
        // up their rows themselves.
        list->AddAssetsAsBigAttachment({asset(name, size)});
        auto row = std::static_pointer_cast<wan::AttachmentViewModelImp>(list->bigAttachments().back());
        return {row, std::static_pointer_cast<FakeCloudFile>(row->cloudFile())};
    }

    // Declared before the user because members are initialized in order and the user is looked up
    // through this world. The constructor body runs last, when user and drive both exist.
    PresenterWorld world;
    // The signed-in user, as the process's converter finds it.
    std::shared_ptr<wan::User> user = world.world.root()->userCache()->GetUser(world.account->email(), false);
    std::shared_ptr<FakeCloudDrive> drive = std::make_shared<FakeCloudDrive>();
};

TEST_F(BigAttachments, WithoutACloudDriveNothingIsAddedAndTheScreenHearsWhy) {
    // The user's slot holds something that is not a drive.
    user->pool()->Set(std::make_shared<NotADrive>());
    auto list = world.makeList(true);
    list->AddAssetsAsBigAttachment({asset("big.iso", 10)});
    EXPECT_TRUE(list->bigAttachments().empty());
    EXPECT_EQ(world.screen->take(), std::vector<std::string>{"failure 2 big attachments not available"});
    // A refused add is not a modification, so the owner hears nothing.
    EXPECT_TRUE(world.owner.take().empty());
}

TEST_F(BigAttachments, AnAddedFileGoesToTheTemporarySpaceWithADetachedRecordAndStartsUploading) {
    auto list = world.makeList(true);
    // Gives the list its parent, mail 77, which the new record and the screen's update must then
    // carry. Whatever the load itself reported is cleared before the add.
    world.loadAndWait(list, 77, "mail-77");
    world.screen->take();
    world.owner.take();
    auto [row, file] = addOne(list, "movie.mkv", 600 * 1024 * 1024);
    EXPECT_EQ(drive->created, std::vector<std::string>{"|/|movie.mkv|1"});
    EXPECT_EQ(file->syncs, 1);
    const auto record = row->writableBigDataModel();
    EXPECT_EQ(record->parentRID(), 77);
    EXPECT_EQ(record->parentType(), 0);
    EXPECT_EQ(record->name(), "movie.mkv");
    EXPECT_EQ(record->size(), 600 * 1024 * 1024);
    EXPECT_EQ(record->openFileRid(), file->rid);
    // A zero rid and an empty id: the record is neither stored nor known to the service yet,
    // although it already points at the drive's file through openFileRid.
    EXPECT_EQ(record->rid(), 0u);
    EXPECT_TRUE(record->bigAttachmentID().empty());
    EXPECT_FALSE(row->isBigAttachmentCompleted());
    EXPECT_EQ(world.owner.take(), std::vector<bool>{true});
    EXPECT_EQ(world.screen->take(), std::vector<std::string>{"update 3 mail-77"});
    // The owner was told of the addition, yet the list's own changed flag stays false for a big
    // file.
    EXPECT_FALSE(list->hasChanged());
    // No size limit, and no share of the ordinary list's.
    list->AddAssetsAsAttachment({asset("small.txt", 50 * 1024 * 1024)});
    // The 50 MB file is accepted next to the 600 MB one, so the big file's size is not counted
    // against the ordinary list.
    EXPECT_EQ(list->attachments().size(), 1u);
}

TEST_F(BigAttachments, ProgressIsTheShareOfTheFileRoundedDown) {
    const struct {
        // Needs 64 bits: the last case is 5368709120 bytes, and half of it is already more than a
        // 32-bit integer can hold.
        int64_t size;
        int32_t percent;
        const char* heard;
    } cases[] = {
        {1000, 33, "progress 330/1000"},
        {7, 99, "progress 6/7"},
        {1000, 0, "progress 0/1000"},
        {5LL << 30, 50, "progress 2684354560/5368709120"},
    };
    auto list = world.makeList(true);
    int n = 0;
    for (const auto& c : cases) {
        auto [row, file] = addOne(list, "p" + std::to_string(n++), 1);
        // The total that is heard comes from the drive's file, not from the asset, which was added
        // with size 1. For 7 bytes at 99 percent the share is 6.93, reported as 6.
        file->bytes = c.size;
        file->progress = c.percent;
        world.screen->take();
        file->report(false);
        EXPECT_EQ(world.screen->take(), std::vector<std::string>{c.heard});
        EXPECT_FALSE(row->isBigAttachmentCompleted());
    }
}

TEST_F(BigAttachments, OnlyAFinishedTransferWithNothingLeftCompletesTheRecordAndUnblocksSending) {
    const struct {
        const char* what;
        int32_t status;
        int32_t error;
        bool finished;
        const char* heard;
        bool complete;
    } cases[] = {
        {"finished, nothing left", 0, 0, true, "finished", true},
        {"finished, still pending", 3, 0, true, "finished", false},
        {"finished with an error", 1, 500, true, "failed 500", false},
        {"an error on the way", 1, 503, false, "failed 503", false},
    };
    for (const auto& c : cases) {
        // A new list for each case, so that HasUnfinishedBigAttachment answers for this case's row
        // alone.
        auto list = world.makeList(true);
        auto [row, file] = addOne(list, "report.pdf", 1000);
        EXPECT_TRUE(list->HasUnfinishedBigAttachment()) << c.what;
        world.screen->take();
        // Set in every case, also the failing ones, so an empty id in the record later shows that
        // the id is copied only on completion.
        file->serviceId = "drive-file-1";
        file->status = c.status;
        // An error wins over the finished flag: status 1 with error 500 and finished set is heard
        // as "failed 500", not as "finished".
        if (c.error) file->fail(c.error);
        file->report(c.finished);
        EXPECT_EQ(world.screen->take(), std::vector<std::string>{c.heard}) << c.what;
        // "finished" on the screen does not imply a complete record. With status 3 the screen
        // hears it, but the row stays incomplete and still counts as unfinished.
        EXPECT_EQ(row->isBigAttachmentCompleted(), c.complete) << c.what;
        EXPECT_EQ(list->HasUnfinishedBigAttachment(), !c.complete) << c.what;
        // Records of incomplete rows are handed out too, just without id and icon, so a caller has
        // to ask HasUnfinishedBigAttachment before relying on them.
        const auto records = list->GenerateBigAttachmentDataModel();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0]->bigAttachmentID(), c.complete ? "drive-file-1" : "") << c.what;
        if (c.complete) {
            EXPECT_NE(records[0]->iconUrl().find("/reference/images/filetypes/"), std::string::npos);
        } else {
            EXPECT_TRUE(records[0]->iconUrl().empty()) << c.what;
        }
        EXPECT_TRUE(records[0]->downloadUrl().empty());
    }
}

TEST_F(BigAttachments, AFileIsAddedOnceADirectoryNeverAndOrdinaryAndBigListsAreApart) {
    auto list = world.makeList(true);
    auto same = asset("same.bin", 5);
    // The same asset twice in one call gives one row. The ordinary list does not look at the big
    // one, so it takes the asset once more.
    list->AddAssetsAsBigAttachment({same, same});
    list->AddAssetsAsAttachment({same});
    EXPECT_EQ(list->bigAttachments().size(), 1u);
    EXPECT_EQ(list->attachments().size(), 1u);
    world.screen->take();
    const std::string folder = world.world.folder.file("assets/a-folder");
    std::filesystem::create_directories(folder);
    list->AddAssetsAsBigAttachment({std::make_shared<FakeAsset>(zorvel::StringUtils::URLFromFilePath(folder), 0)});
    // The code is 2 here as well as for a missing drive; only the message tells the two apart.
    EXPECT_EQ(world.screen->take(), std::vector<std::string>{"failure 2 Selected path can not be dir"});
    EXPECT_EQ(list->bigAttachments().size(), 1u);
    // Neither the duplicate nor the folder led to a file on the drive: one creation for three big
    // assets offered.
    EXPECT_EQ(drive->created.size(), 1u);
    // Ordinary and big rows interleave by the order they were added.
    EXPECT_EQ(namesOf(list->attachmentsIncludeBigAttachment()), (std::vector<std::string>{"same.bin", "same.bin"}));
    EXPECT_TRUE(list->attachmentsIncludeBigAttachment()[0]->isBigAttachment());
}

TEST_F(BigAttachments, RowsRestartAndPauseTheirUploadAndNothingIsHeardOnceTheListIsGone) {
    auto list = world.makeList(true);
    auto [row, file] = addOne(list, "a.zip", 10);
    row->restartBigAttachmentUpload();
    // The add started the first sync and the restart asks for the second.
    EXPECT_EQ(file->syncs, 2);
    file->status = 0;
    // With status 0 nothing is left to transfer, so the pause is not passed on to the file. With
    // status 1 below it is.
    row->pauseBigAttachmentUpload();
    EXPECT_EQ(file->pauses, 0);
    file->status = 1;
    row->pauseBigAttachmentUpload();
    EXPECT_EQ(file->pauses, 1);

    // Removing the row from the list does not stop it while someone holds it.
    list->RemoveAttachments({row});
    EXPECT_TRUE(list->bigAttachments().empty());
    // Only the last entry matters, as the add was heard before it. The text ends in a space
    // because this list never loaded a mail and its parent id is empty.
    EXPECT_EQ(world.screen->take().back(), "update 1 ");
    EXPECT_EQ(file->pauses, 1);
    auto [second, secondFile] = addOne(list, "b.zip", 10);
    // Discard itself pauses the upload: the test still holds the second row, so the pause cannot
    // come from the row being destroyed.
    list->Discard();
    EXPECT_EQ(secondFile->pauses, 1);
    EXPECT_TRUE(list->bigAttachments().empty());

    world.screen->take();
    // The rows and their files outlive the list here, so the reports below reach rows whose list
    // is gone and must end there.
    list.reset();
    file->progress = 50;
    file->report(false);
    secondFile->report(true);
    drainMain();
    EXPECT_TRUE(world.screen->take().empty());
    // A row dropped by everyone stops its upload.
    const int before = file->pauses;
    // This was the last holder of the row, and its destruction adds exactly one pause.
    row.reset();
    EXPECT_EQ(file->pauses, before + 1);
}

// Hears the transfers the files ask the drive for.
class SyncRequests final : public wan::IMessageSubscriber<wan::CFileSyncData> {
public:
    // A message without a row is recorded as text, so it shows up as a failed comparison instead
    // of a null access.
    void OnMessage(const std::shared_ptr<wan::Message<wan::CFileSyncData>>& message) override {
        const auto& row = std::get<0>(message->data);
        names.push_back(row ? row->name() : "<no row>");
    }
    std::vector<std::string> names;
};

TEST_F(BigAttachments, ARebuildRestartsPendingFilesCompletesFinishedOnesAndPutsFileRowsFirst) {
    // The user's drive, and the drive's records the mail's records name.
    wan::InstallDriveQueueRegistries();
    auto requests = std::make_shared<SyncRequests>();
    // Held, as the drive's service holds it: a queue lives while it is used.
    auto syncQueue = wan::FindOrCreateDriveQueue<wan::CFileSyncData>(wan::kQueueOpenFileSync);
    syncQueue->Subscribe(wan::kTopicFileSync, requests);
    user->pool()->Set(std::make_shared<wan::CFileServiceImp>(wan::SDKContext::sharedInstance(), world.account,
                                                             world.account->email()));
    auto database = wan::SDKContext::sharedInstance()->GetContext(world.account->email());
    ASSERT_TRUE(database);
    // The drive's table, as the drive kit sets it up in a user database.
    wan::OpenFile::registerClass(database);
    // The table must exist before storedRow inserts into it.
    database->executeReadWriteAndWait([&](const auto& c) { ASSERT_TRUE(wan::OpenFile::setupTable(database, c)); });
    auto storedRow = [&](const std::string& name, int64_t size, int32_t status) {
        auto row = std::make_shared<wan::MutableOpenFile>(database);
        row->setName(name);
        row->setType("file");
        row->setDir("/#user/");
        row->setSize(size);
        row->setStatus(status);
        row->setMimeType(1);
        // Only a row with status 0 gets an item id; the rebuild later copies it into the record of
        // done.txt.
        if (status == 0) row->setItemId("drive-" + name);
        database->executeReadWriteAndWait([&](const auto& c) { EXPECT_TRUE(row->insertObject(c)); });
        return row;
    };
    auto onService = std::make_shared<wan::MutableBigAttachment>();
    onService->setName("old.iso");
    onService->setIconUrl("icon-of-old");
    onService->setBigAttachmentID("drive-old");
    onService->setSize(42);
    // Ties a mail's record to a drive row by rid, so the row has to be inserted before this is
    // called.
    auto recordOf = [](const std::shared_ptr<wan::MutableOpenFile>& row, const std::string& downloadUrl) {
        auto record = std::make_shared<wan::MutableBigAttachment>();
        record->setOpenFileRid(static_cast<int64_t>(row->rid()));
        record->setName(row->name());
        record->setDownloadUrl(downloadUrl);
        return record;
    };
    auto pending = storedRow("pending.bin", 10, 3);
    auto done = storedRow("done.txt", 20, 0);
    auto linked = storedRow("linked.txt", 30, 0);
    auto missing = std::make_shared<wan::MutableBigAttachment>();
    // No stored row has this rid, so this record must yield no row in the list.
    missing->setOpenFileRid(999999);

    auto list = world.makeList(true);
    world.screen->take();
    // Six entries go in and four rows come out: the null entry and the record with the unknown rid
    // are dropped.
    list->BuildBigAttachmentViewModel({onService, recordOf(pending, ""), nullptr, recordOf(done, ""),
                                       recordOf(linked, "https://dl/linked"), missing});
    // The rebuilt rows arrive later through "main", so the test pumps it until the screen hears
    // something.
    ASSERT_TRUE(runMainUntil([&] { return !world.screen->heard.empty(); }, 20s));
    EXPECT_EQ(world.screen->take(), std::vector<std::string>{"update 2 "});
    // A rebuild reaches the owner with false, unlike the true of an added file.
    EXPECT_EQ(world.owner.take(), std::vector<bool>{false});

    const auto rows = list->bigAttachments();
    // The three rows with files keep their given order, and old.iso moves from first to last
    // because it has no drive file.
    EXPECT_EQ(namesOf(rows), (std::vector<std::string>{"pending.bin", "done.txt", "linked.txt", "old.iso"}));
    ASSERT_EQ(rows.size(), 4u);
    // Only the pending file asked for its transfer again.
    EXPECT_EQ(requests->names, std::vector<std::string>{"pending.bin"});
    // The rows' files are the drive's files of the stored records.
    for (size_t i = 0; i < 3; ++i) {
        auto file = std::dynamic_pointer_cast<wan::CFile>(
            std::static_pointer_cast<wan::AttachmentViewModelImp>(rows[i])->cloudFile());
        ASSERT_TRUE(file) << i;
        EXPECT_EQ(file->owner().email, world.account->email());
        EXPECT_EQ(rows[i]->localUrl(), file->localPath());
    }
    EXPECT_EQ(std::static_pointer_cast<wan::AttachmentViewModelImp>(rows[0])->cloudFile()->dataId(), static_cast<int64_t>(pending->rid()));
    EXPECT_FALSE(rows[0]->isBigAttachmentCompleted());
    // The mail's record carried no id; it was filled in from the drive row's item id.
    EXPECT_EQ(rows[1]->bigDataModel()->bigAttachmentID(), "drive-done.txt");
    // The drive row of linked.txt has status 0 and an item id just like done.txt, but its record
    // already has a download address. That address is kept and the row is not counted as
    // completed.
    EXPECT_FALSE(rows[2]->isBigAttachmentCompleted());
    EXPECT_EQ(rows[2]->bigDataModel()->downloadUrl(), "https://dl/linked");
    EXPECT_EQ(rows[3]->thumbnailUrl(), "icon-of-old");
    // Without a drive file the record speaks for itself: old.iso came with its service id and
    // counts as complete.
    EXPECT_TRUE(rows[3]->isBigAttachmentCompleted());
    EXPECT_EQ(rows[3]->localUrl(), "");
    // The rows hold copies: the stored records stay as they were.
    EXPECT_NE(rows[3]->bigDataModel(), onService);
    // A row without a file has nothing to restart or pause.
    rows[3]->restartBigAttachmentUpload();
    rows[3]->pauseBigAttachmentUpload();
    rows[0]->restartBigAttachmentUpload();
    // Just one more request than before: the calls on the row without a file asked for nothing.
    EXPECT_EQ(requests->names, (std::vector<std::string>{"pending.bin", "pending.bin"}));
    EXPECT_TRUE(list->HasUnfinishedBigAttachment());

    // Nothing to rebuild: nothing heard.
    list->BuildBigAttachmentViewModel({});
    drainMain();
    EXPECT_TRUE(world.screen->take().empty());
}

// A token expiry (421) is retried after each "refresh" up to three times,
// as the accounts kit's queue does; after that the engine gives the task up.
class RefreshingQueue : public wan::RPCTaskQueue {
public:
    using RPCTaskQueue::RPCTaskQueue;
    // The count lives on the task, so each task has its own three retries. Failures one to three
    // raise it from 0 to 3 and force a retry; the fourth finds 3 and passes on with the retry type
    // the engine chose. Other errors, and tasks that are not a BizBaseTask, take that path at
    // once.
    bool onTaskFailedWithError(const wan::AMTaskPtr& task, const wan::ErrorPtr& error,
                               wan::KVTaskRetryType retryType) override {
        auto biz = std::dynamic_pointer_cast<wan::BizBaseTask>(task);
        if (biz && wan::Error::IsTokenExpired(error) && biz->tokenRetryCount.load() < 3) {
            biz->tokenRetryCount++;
            return RPCTaskQueue::onTaskFailedWithError(task, error, wan::KVTaskRetryTypeRetry);
        }
        return RPCTaskQueue::onTaskFailedWithError(task, error, retryType);
    }
};

TEST_F(BigAttachments, AnUploadTheDriveGivesUpOnIsAFailureTheRowCanRetry) {
    // The maker is a static setting shared by the process, so it is installed before the drive is
    // built and taken back at the end of the test.
    wan::SDKTaskQueueFactory::SetAuthQueueMaker(
        [](const std::string& id, const std::shared_ptr<wan::AccountRepository>&) {
            return std::make_shared<RefreshingQueue>(id);
        });
    // The user's real drive over the local test service.
    wan::InstallDriveQueueRegistries();
    auto database = wan::SDKContext::sharedInstance()->GetContext(world.account->email());
    ASSERT_TRUE(database);
    wan::OpenFile::registerClass(database);
    database->executeReadWriteAndWait([&](const auto& c) { ASSERT_TRUE(wan::OpenFile::setupTable(database, c)); });
    auto cloud = std::make_shared<wan::CFileServiceImp>(wan::SDKContext::sharedInstance(), world.account,
                                                        world.account->email());
    cloud->Setup();
    user->pool()->Set(cloud);
    // The content service keeps refusing the token, refreshed or not.
    world.service().script("content", "v1/openfile/uploadchunk",
                           attachmenttest::faults::sticky(attachmenttest::faults::status(421)));

    auto list = world.makeList(true);
    world.screen->take();
    // The real drive reads the file, so here the content on disk really is as long as the claimed
    // 600000 bytes.
    list->AddAssetsAsBigAttachment(
        {std::make_shared<FakeAsset>(world.fileUrl("slides.pdf", std::string(600000, 's')), 600000, false,
                                     "slides.pdf")});
    ASSERT_EQ(list->bigAttachments().size(), 1u);
    auto row = list->bigAttachments().front();
    auto heardEnd = [&](const std::vector<std::string>& heard) {
        for (const auto& entry : heard) {
            // Matches only at the start of the text: "failed 1007" ends the wait, while "failure 2
            // ..." from a refused add does not.
            if (entry.rfind("failed", 0) == 0 || entry == "finished") return true;
        }
        return false;
    };
    // Looks at the entries without taking them, so the full history is still there for the counts
    // below.
    ASSERT_TRUE(runMainUntil([&] { return heardEnd(world.screen->heard); }, 60s));
    const auto heard = world.screen->take();
    std::string all;
    for (const auto& entry : heard) all += entry + ";";
    // However many retries ran underneath, the screen hears one failure, and its code is 1007
    // rather than the 421 of the service.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "failed 1007"), 1) << all;
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "finished"), 0) << all;
    EXPECT_FALSE(row->isBigAttachmentCompleted());
    EXPECT_TRUE(list->HasUnfinishedBigAttachment());

    // The retry the row offers uploads it once the service takes it again.
    world.service().clearScripts("content", "v1/openfile/uploadchunk");
    // The same row and record are used again, so the file need not be added a second time. The
    // scripted refusal has to be cleared first, or this attempt would fail like the last.
    row->restartBigAttachmentUpload();
    ASSERT_TRUE(runMainUntil([&] { return row->isBigAttachmentCompleted(); }, 60s));
    EXPECT_FALSE(list->HasUnfinishedBigAttachment());
    // Restores the default queues for the tests that run after this one in the process.
    wan::SDKTaskQueueFactory::SetAuthQueueMaker(nullptr);
    drainMain();
}

TEST_F(BigAttachments, WithoutADriveAStoredMailsFileRecordsAreLeftOut) {
    user->pool()->Set(std::make_shared<NotADrive>());
    auto record = std::make_shared<wan::MutableBigAttachment>();
    // The rid makes this record depend on a drive. The plain one below has none, so it can be
    // shown from its own fields.
    record->setOpenFileRid(5);
    record->setName("file.bin");
    auto plain = std::make_shared<wan::MutableBigAttachment>();
    plain->setName("plain.bin");
    plain->setBigAttachmentID("drive-plain");
    auto list = world.makeList(true);
    world.screen->take();
    list->BuildBigAttachmentViewModel({record, plain});
    // The update is heard even though one record was left out, so a missing drive does not stop
    // the rebuild.
    ASSERT_TRUE(runMainUntil([&] { return !world.screen->heard.empty(); }, 20s));
    EXPECT_EQ(namesOf(list->bigAttachments()), std::vector<std::string>{"plain.bin"});
}

}  // namespace
}  // namespace presentertest
