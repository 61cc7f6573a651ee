// Scheduling of the drive's transfers against the local test service: an
// upload followed by the entry's creation, a row synced twice transferred
// once, pause and rename during a transfer, and the transfer table emptied
// on every end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "driver/rpc/rpc_task_queue.h"
#include "netdisk/service/cfile_transfers.h"
#include "src/skeleton/biz/biz_base_task.h"
#include "src/skeleton/sdk/sdk_task_queue_factory.h"
#include "tests/netdisk/drive_world.h"
#include "tests/support/capture_logger.h"

namespace netdisktest {
namespace {

namespace faults = testservice::faults;

// What a transfer has told its caller so far. Reports that are not the last of a step are counted
// apart, and the newest row is kept so its status and error can be read.
struct Reports {
    int progress = 0;
    int finished = 0;
    std::shared_ptr<wan::OpenFile> last;
};

// Drives CFileTransfers directly, without the service around it. Tests start a row with Sync,
// watch the reports and the number of running transfers, and then read the stored row back to see
// how it ended.
class Transfers : public ::testing::Test {
protected:
    void SetUp() override {
        transfers.fileCache = w.cache;
        // Writes into the fixture's members, so transfers given this report must end while the
        // fixture is alive.
        report = [this](const std::shared_ptr<wan::OpenFile>& row, bool finished) {
            (finished ? reports.finished : reports.progress)++;
            reports.last = row;
        };
    }

    // Makes a file in the document folder and the row that asks for its upload: status 3, the
    // upload flag set, a path relative to that folder and no item id yet.
    std::shared_ptr<wan::MutableOpenFile> localFile(size_t size) {
        const std::string doc = wan::SDKContext::sharedInstance()->GetConfigValue(wan::kConfigDocPath);
        std::filesystem::create_directories(doc);
        content.assign(size, '\0');
        // The first term alone repeats after 256 bytes. The second shifts it by one every 1000
        // bytes: byte 0 is 0, but byte 1024 is 7168 + 1, which leaves 1. Parts stored in the wrong
        // place would therefore differ from the original.
        for (size_t i = 0; i < size; ++i) content[i] = static_cast<char>((i * 7 + i / 1000) & 0xff);
        std::ofstream(doc + "/up.bin", std::ios::binary) << content;
        auto row = std::make_shared<wan::MutableOpenFile>(w.database);
        row->setName("up.bin");
        row->setType("file");
        row->setDir("/#user/");
        row->setSize(static_cast<int64_t>(size));
        row->setStatus(3);
        row->setUploadFlag(1);
        row->setLocalFilePath("up.bin");
        w.database->executeReadWriteAndWait([&](const auto& c) { EXPECT_TRUE(row->insertObject(c)); });
        return row;
    }
    // The opposite case to localFile: the content exists on the test service and the row with
    // status 1 asks for its download.
    std::shared_ptr<wan::MutableOpenFile> remoteFile(const std::string& bytes) {
        const std::string id =
            w.drive([&](auto& drive, auto& tree) { return drive.add(tree, "/#user/", "d.bin", false, bytes); });
        auto row = std::make_shared<wan::MutableOpenFile>(w.database);
        row->setName("d.bin");
        row->setType("file");
        row->setDir("/#user/");
        row->setItemId(id);
        row->setSize(static_cast<int64_t>(bytes.size()));
        row->setStatus(1);
        w.database->executeReadWriteAndWait([&](const auto& c) { EXPECT_TRUE(row->insertObject(c)); });
        return row;
    }
    size_t requests(const char* service, const char* path) { return w.world.service.requestsTo(service, path).size(); }
    bool waitIdle() {
        return runMainUntil([&] { return transfers.UploadingFilesCount() == 0; });
    }

    DriveWorld w;
    // Built from the world's account, so it has to stay declared after the world.
    wan::CFileTransfers transfers{wan::SDKContext::sharedInstance(), w.account, kEmail};
    wan::TransferReport report;
    Reports reports;
    std::string content;
};

TEST_F(Transfers, AnUploadIsFollowedByTheEntryAndTheRowEndsSynchronised) {
    // An empty file goes as one chunk of no bytes: without it the entry
    // would have no content to name.
    struct Case {
        size_t size;
        size_t chunks;
    };
    for (const Case c : {Case{1300000, 3}, Case{0, 1}}) {
        SCOPED_TRACE(c.size);
        // Both cases run against the same test service, whose record of requests goes on growing,
        // so the counts are compared with those from before the round.
        const size_t pre = requests("content", "v1/openfile/precreate");
        const size_t chunks = requests("content", "v1/openfile/uploadchunk");
        const size_t entries = requests("api", "v2/cj/MMS2/NetDiskCreateFile");
        reports = Reports{};
        auto row = localFile(c.size);
        transfers.Sync(row, report);
        EXPECT_EQ(transfers.UploadingFilesCount(), 1);
        // Two finished reports are awaited because the upload is followed by the creation of its
        // entry; stopping at the first could check the row too early.
        ASSERT_TRUE(runMainUntil([&] { return reports.finished >= 2; }));
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(requests("content", "v1/openfile/precreate"), pre + 1);
        EXPECT_EQ(requests("content", "v1/openfile/uploadchunk"), chunks + c.chunks);
        EXPECT_EQ(requests("api", "v2/cj/MMS2/NetDiskCreateFile"), entries + 1);
        auto saved = w.row("rid = " + std::to_string(row->rid()));
        EXPECT_EQ(saved->status(), 0);
        EXPECT_EQ(saved->lastErrCode(), 0);
        EXPECT_FALSE(saved->itemId().empty());
        EXPECT_EQ(saved->parentItemId(), "/#user/");
        // Compares the bytes stored under the new item id with the file that was written; a
        // missing id makes the lookup throw, which also fails the test.
        const bool same = w.drive([&](auto&, auto& tree) { return tree.items.at(saved->itemId()).content == content; });
        EXPECT_TRUE(same);
    }
}

TEST_F(Transfers, ARowSyncedTwiceIsTransferredOnce) {
    quenrak::test::ScopedCaptureLogger log;
    auto row = remoteFile(std::string(1000, 'd'));
    transfers.Sync(row, report);
    // A copy is passed, so the second sync has to be recognised by what the row holds and not by
    // the object's address.
    transfers.Sync(row->mutableCopy(), report);
    quenrak::test::CaptureLogger::flush();
    EXPECT_TRUE(log->contains("existed in _sync_file_tasks"));
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(runMainUntil([&] { return reports.finished == 1; }));
    quenrak::test::drainMain();
    EXPECT_EQ(reports.finished, 1);
    EXPECT_EQ(requests("content", "v1/openfile/download"), 1u);
}

// A rename gets its action as a callback. While the row is being downloaded the action is not run
// and the report carries 1042; once the row is idle the same call runs it at once.
TEST_F(Transfers, ARenameDuringADownloadIsRefusedWith1042) {
    auto row = remoteFile(std::string(1000, 'd'));
    w.world.service.script("content", "v1/openfile/download", faults::stall());
    transfers.Sync(row, report);
    ASSERT_TRUE(runMainUntil([&] {
        return w.world.service.waitForInFlight("content", "v1/openfile/download", 1, std::chrono::milliseconds(0));
    }));
    bool renamed = false;
    transfers.Rename(
        row, [&](const auto&) { renamed = true; }, report);
    EXPECT_FALSE(renamed);
    // Stops the test if nothing was reported, since the next line reads the row from that report.
    ASSERT_GE(reports.finished, 1);
    EXPECT_EQ(reports.last->lastErrCode(), 1042);
    w.world.service.releaseStalled();
    ASSERT_TRUE(waitIdle());
    // With nothing running, the rename goes ahead.
    transfers.Rename(
        row, [&](const auto&) { renamed = true; }, report);
    EXPECT_TRUE(renamed);
}

TEST_F(Transfers, PauseCancelsTheUploadAndLeavesItResumable) {
    auto row = localFile(1300000);
    w.world.service.script("content", "v1/openfile/uploadchunk", faults::stall());
    // A stopped upload is told while its key is still taken: a sync asked
    // for inside that report does not start it over.
    std::vector<int32_t> busyWhenTold;
    // Wraps the common report to note how many transfers are running at the moment a finished
    // report comes. The single 1 expected below means one such report, given before the table was
    // emptied.
    transfers.Sync(row, [&](const std::shared_ptr<wan::OpenFile>& r, bool finished) {
        report(r, finished);
        if (finished) busyWhenTold.push_back(transfers.UploadingFilesCount());
    });
    ASSERT_TRUE(runMainUntil([&] {
        return w.world.service.waitForInFlight("content", "v1/openfile/uploadchunk", 1, std::chrono::milliseconds(0));
    }));
    transfers.Pause(row);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(busyWhenTold, (std::vector<int32_t>{1}));
    w.world.service.releaseStalled();
    quenrak::test::drainMain();
    auto saved = w.row("rid = " + std::to_string(row->rid()));
    EXPECT_EQ(saved->lastErrCode(), 1008);
    EXPECT_FALSE(saved->uploadId().empty());
    // The first chunk was still held when the pause came, so no bytes count as sent; the upload id
    // is kept, and that is what lets the next sync go on.
    EXPECT_EQ(saved->bytesOffset(), 0);

    // Synced again, it goes on with the upload it had.
    reports = {};
    // Starts from the stored row, which carries the upload id. The precreate count of 1 below
    // shows that no second upload was opened.
    transfers.Sync(saved->mutableCopy(), report);
    ASSERT_TRUE(runMainUntil([&] { return reports.finished >= 2; }));
    EXPECT_EQ(requests("content", "v1/openfile/precreate"), 1u);
    EXPECT_EQ(w.row("rid = " + std::to_string(row->rid()))->status(), 0);
}

// A token expiry (421) on a chunk is retried after each "refresh" up to
// three times, as the accounts kit's queue does; the fourth ends the task.
class RefreshingQueue : public wan::RPCTaskQueue {
public:
    using RPCTaskQueue::RPCTaskQueue;
    // Turns an expired token into a retry as long as the task has had fewer than three. Failures
    // one to three raise the count from 0 to 3 and retry; the fourth passes the given retry type
    // on, which makes four requests for one chunk. Other errors and other tasks are passed on
    // unchanged.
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

TEST_F(Transfers, ATokenThatStaysExpiredEndsTheUploadAndANewSyncResumes) {
    // Set before the first sync so that the upload runs on this queue. The maker is shared by the
    // process and is taken out again at the end of the test.
    wan::SDKTaskQueueFactory::SetAuthQueueMaker(
        [](const std::string& id, const std::shared_ptr<wan::AccountRepository>&) {
            return std::make_shared<RefreshingQueue>(id);
        });
    auto row = localFile(600000);
    // The answer has to be sticky: the three retries must meet the same 421 as the first attempt.
    w.world.service.script("content", "v1/openfile/uploadchunk", faults::sticky(faults::status(421)));
    transfers.Sync(row, report);
    ASSERT_TRUE(runMainUntil([&] { return reports.finished >= 1; }));
    EXPECT_EQ(reports.finished, 1);
    EXPECT_EQ(transfers.UploadingFilesCount(), 0);
    EXPECT_EQ(requests("content", "v1/openfile/uploadchunk"), 4u);
    // Given up, the upload is reported as failed for good, not finished,
    // and the stored row says so before the report.
    ASSERT_TRUE(reports.last);
    EXPECT_EQ(reports.last->lastErrCode(), 1007);
    EXPECT_EQ(reports.last->status(), 2);
    auto saved = w.row("rid = " + std::to_string(row->rid()));
    EXPECT_EQ(saved->status(), 2);
    EXPECT_EQ(saved->lastErrCode(), 1007);
    EXPECT_EQ(saved->bytesOffset(), 0);
    EXPECT_FALSE(saved->uploadId().empty());

    // Without this the resumed upload would go on meeting the expired token.
    w.world.service.clearScripts("content", "v1/openfile/uploadchunk");
    reports = {};
    transfers.Sync(saved->mutableCopy(), report);
    ASSERT_TRUE(runMainUntil([&] { return reports.finished >= 2; }));
    EXPECT_EQ(requests("content", "v1/openfile/precreate"), 1u);
    EXPECT_EQ(w.row("rid = " + std::to_string(row->rid()))->status(), 0);
    wan::SDKTaskQueueFactory::SetAuthQueueMaker(nullptr);
}

TEST_F(Transfers, PausingAWaitingRowMarksItForTheUser) {
    auto row = localFile(10);
    transfers.Pause(row);
    // The pause is given no report to wait for, so the pending writes are flushed before the row
    // is read.
    quenrak::test::flushWrites(w.database);
    auto saved = w.row("rid = " + std::to_string(row->rid()));
    EXPECT_EQ(saved->status(), 2);
    // Code 1008 marks a stop by the user, as in the pause of a running upload, while an upload
    // that was given up ends with 1007; the status is 2 in both.
    EXPECT_EQ(saved->lastErrCode(), 1008);
}

}  // namespace
}  // namespace netdisktest
