// The chunked upload against the local test service: "pre_upload", chunks
// of 512 KiB with their ranges, the row's resumable state, and the ends that
// must not pass for success.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "netdisk/task/upload_file_task.h"
#include "tests/netdisk/drive_world.h"

namespace netdisktest {
namespace {

// The bytes depend on their position: index 1 gives 131, index 7 gives 917 + 1 = 918, cut to 150.
// The pattern repeats after 1792 bytes, and a chunk of 524288 bytes is no multiple of that, so a
// chunk stored at another chunk's place changes the content.
std::string uploadPattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
    return bytes;
}

// Each test starts with a local file and an inserted row that points to it. The tasks made by
// upload() share that row, so what one task leaves in it is where the next one starts.
class Upload : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string doc = wan::SDKContext::sharedInstance()->GetConfigValue(wan::kConfigDocPath);
        std::filesystem::create_directories(doc + "/up");
        // 1300000 bytes are two full chunks of 524288 and a rest of 251424, which covers a first,
        // a middle and a short last chunk.
        content = uploadPattern(1300000);
        std::ofstream(doc + "/up/big.bin", std::ios::binary) << content;
        row = std::make_shared<wan::MutableOpenFile>(w.database);
        row->setName("big.bin");
        row->setType("file");
        row->setDir("/#user/");
        row->setSize(static_cast<int64_t>(content.size()));
        row->setStatus(3);
        // The path in the row is relative to the configured document folder, under which the file
        // was just written.
        row->setLocalFilePath("up/big.bin");
        // Waits for the insert, because stored() finds the row by its rid.
        w.database->executeReadWriteAndWait([&](const auto& c) { ASSERT_TRUE(row->insertObject(c)); });
    }

    // Makes a new task on each call, over the same row object. The two counters add up over all
    // tasks of a test, so a test with two runs checks their sum.
    std::shared_ptr<wan::UploadFileTask> upload() {
        auto task = std::make_shared<wan::UploadFileTask>(wan::SDKContext::sharedInstance(), w.account, row, w.cache,
                                                          false, "1", "", true);
        task->handlers.stop = [this](const auto&) { stops++; };
        task->handlers.finish = [this](const auto&) { finishes++; };
        return task;
    }
    // Lists the range of each chunk request in the order the service got them, repeats included. A
    // "-" stands for a request without the range header.
    std::vector<std::string> partitions() {
        std::vector<std::string> out;
        for (const auto& r : w.world.service.requestsTo("content", "v1/openfile/uploadchunk")) {
            EXPECT_FALSE(r.param("fp")) << "a chunk carries no fp";
            out.push_back(r.header("NDPartition").value_or("-"));
        }
        return out;
    }
    // Looks the row up again, so the checks see what was saved and not the object the task worked
    // on.
    std::shared_ptr<wan::OpenFile> stored() { return w.row("rid = " + std::to_string(row->rid())); }

    DriveWorld w;
    std::string content;
    std::shared_ptr<wan::MutableOpenFile> row;
    int stops = 0;
    int finishes = 0;
};

TEST_F(Upload, SendsPreUploadThenThreeRangedChunksAndStoresTheContentReference) {
    auto outcome = w.run(upload(), "openfile_upload");
    ASSERT_EQ(outcome.successes, 1);
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(stops, 0);
    const auto pre = w.world.service.requestsTo("content", "v1/openfile/precreate");
    ASSERT_EQ(pre.size(), 1u);
    EXPECT_EQ(pre[0].param("size"), "1300000");
    EXPECT_EQ(pre[0].param("mt"), "1");
    // Both ends of a range are inclusive: the first covers 524288 bytes, the last 1299999 -
    // 1048576 + 1 = 251424.
    EXPECT_EQ(partitions(),
              (std::vector<std::string>{"bytes=0-524287", "bytes=524288-1048575", "bytes=1048576-1299999"}));
    auto saved = stored();
    EXPECT_EQ(saved->status(), 4);
    // The offset equals the file size once the last chunk is confirmed.
    EXPECT_EQ(saved->bytesOffset(), 1300000);
    EXPECT_EQ(saved->lastErrCode(), 0);
    EXPECT_FALSE(saved->fileInfo().empty());
    const std::string received = w.world.service.state().with(
        [&](testservice::StateData& d) { return d.drive.uploads.at(saved->uploadId()).received; });
    // Compared as a plain condition, so that a failure does not print more than a megabyte of
    // bytes.
    EXPECT_TRUE(received == content);
}

TEST_F(Upload, AnEmptyFileGoesAsOneWholeChunkAndStoresItsContentReference) {
    const std::string doc = wan::SDKContext::sharedInstance()->GetConfigValue(wan::kConfigDocPath);
    // Opening with trunc empties the file that SetUp wrote. The size in the row is set to match,
    // as the row was made for the full content.
    std::ofstream(doc + "/up/big.bin", std::ios::binary | std::ios::trunc).flush();
    row->setSize(0);
    auto outcome = w.run(upload(), "openfile_upload");
    ASSERT_EQ(outcome.successes, 1);
    EXPECT_EQ(finishes, 1);
    const auto pre = w.world.service.requestsTo("content", "v1/openfile/precreate");
    ASSERT_EQ(pre.size(), 1u);
    EXPECT_EQ(pre[0].param("size"), "0");
    // An inclusive range cannot name zero bytes, so the one chunk goes without the header. It
    // still has to be sent, since its answer brings the content reference checked below.
    EXPECT_EQ(partitions(), (std::vector<std::string>{"-"}));
    auto saved = stored();
    EXPECT_EQ(saved->bytesOffset(), 0);
    EXPECT_EQ(saved->lastErrCode(), 0);
    EXPECT_FALSE(saved->fileInfo().empty());
}

TEST_F(Upload, A421LeavesTheRowResumableAndTheNextTaskGoesOnWithoutPreUpload) {
    // The scripted status answers the first chunk request; "precreate" has already succeeded by
    // then.
    w.world.service.script("content", "v1/openfile/uploadchunk", testservice::faults::status(421));
    auto first = w.run(upload(), "openfile_upload");
    EXPECT_EQ(first.failures, 1);
    // A token expiry is the token queue's to retry: the transfer has not
    // ended for good (the scheduler hears the task's own end).
    EXPECT_EQ(stops, 0);
    auto saved = stored();
    EXPECT_EQ(saved->status(), 4);
    // Nothing was confirmed, so the offset stays 0, but the upload id is kept. The two together
    // let the next task send chunks without a second "precreate".
    EXPECT_EQ(saved->bytesOffset(), 0);
    EXPECT_FALSE(saved->uploadId().empty());

    auto second = w.run(upload(), "openfile_upload");
    EXPECT_EQ(second.successes, 1);
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(w.world.service.requestsTo("content", "v1/openfile/precreate").size(), 1u);
    // The first range appears twice, once refused with 421 and once accepted by the second task.
    EXPECT_EQ(partitions(), (std::vector<std::string>{"bytes=0-524287", "bytes=0-524287", "bytes=524288-1048575",
                                                      "bytes=1048576-1299999"}));
}

TEST_F(Upload, AChunkWhoseConfirmationWasLostIsSentOnceMoreAndTheContentStaysWhole) {
    // The service takes the second chunk, then the connection drops before
    // the client hears it: the engine runs the task again, which resumes at
    // the last confirmed position.
    // The first chunk passes as it is (a script of no delay).
    w.world.service.script("content", "v1/openfile/uploadchunk",
                           testservice::faults::delay(std::chrono::milliseconds(0)));
    // The scripts are used up one per request and in order, so this one meets the second chunk.
    w.world.service.script("content", "v1/openfile/uploadchunk", testservice::faults::applyThenLoseAnswer());
    auto outcome = w.run(upload(), "openfile_upload");
    ASSERT_EQ(outcome.successes, 1);
    EXPECT_EQ(finishes, 1);
    // One "precreate" for the whole run shows that the repeat resumed the upload and did not start
    // a new one.
    EXPECT_EQ(w.world.service.requestsTo("content", "v1/openfile/precreate").size(), 1u);
    // The client's confirmed position is still 524288 when the answer is lost, so the same range
    // is sent again.
    EXPECT_EQ(partitions(), (std::vector<std::string>{"bytes=0-524287", "bytes=524288-1048575", "bytes=524288-1048575",
                                                      "bytes=1048576-1299999"}));
    auto saved = stored();
    const std::string received = w.world.service.state().with(
        [&](testservice::StateData& d) { return d.drive.uploads.at(saved->uploadId()).received; });
    // A service that simply appended the repeated chunk would hold 1300000 + 524288 = 1824288
    // bytes.
    EXPECT_EQ(received.size(), content.size());
    EXPECT_TRUE(received == content);
}

TEST_F(Upload, ALastChunkConfirmedWithoutItsContentReferenceFails) {
    // Makes the service confirm the last chunk but leave out the content reference. Without that
    // reference the file cannot count as stored, so the task has to end with 1007 and not with
    // finish.
    w.world.service.state().with([](testservice::StateData& d) { d.drive.completeWithoutFileInfo = true; });
    auto outcome = w.run(upload(), "openfile_upload");
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.code, 1007);
    EXPECT_EQ(finishes, 0);
    // Unlike the 421 case, this end is final for the transfer, so the stop handler is called.
    EXPECT_EQ(stops, 1);
    auto saved = stored();
    EXPECT_EQ(saved->status(), 2);
    EXPECT_EQ(saved->lastErrCode(), 1007);
    EXPECT_TRUE(saved->fileInfo().empty());
    // Resumable at the last chunk, not past the end.
    EXPECT_EQ(saved->bytesOffset(), 1048576);
}

TEST_F(Upload, AMissingLocalFileStopsWithoutARequest) {
    const std::string doc = wan::SDKContext::sharedInstance()->GetConfigValue(wan::kConfigDocPath);
    std::filesystem::remove(doc + "/up/big.bin");
    // An upload id gives the row the look of a started upload. The missing file must still be
    // noticed before a chunk goes out, and the task ends with -99.
    row->setUploadId("u-old");
    auto outcome = w.run(upload(), "openfile_upload");
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.code, -99);
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(partitions().empty());
}

}  // namespace
}  // namespace netdisktest
