// Temporary downloads (the big attachments' files) and drive files of size
// 0 against the local test service: whatever the service answers to the
// open range they ask for, the file at its place is the service's file,
// byte for byte, an empty one included.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "netdisk/service/cfile_service_imp.h"
#include "tests/netdisk/drive_world.h"

namespace netdisktest {
namespace {

namespace faults = testservice::faults;

std::string openRangePattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 29 + i / 11) & 0xff);
    return bytes;
}

std::string openRangeReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class OpenRangeDownload : public ::testing::Test {
protected:
    void SetUp() override {
        service = w.startService();
    }
    std::string addRemote(const std::string& name, const std::string& bytes) {
        return w.drive([&](auto& drive, auto& tree) { return drive.add(tree, "/#user/", name, false, bytes); });
    }
    // Starts a transfer with a report that counts the calls saying it is
    // finished and keeps the last row, waits for the first, and drops the
    // scripted download answers; it must have said so once. The last row
    // reported, or null.
    std::shared_ptr<wan::OpenFile> finishOnce(const std::function<void(const wan::TransferReport&)>& start) {
        struct Heard {
            int finished = 0;
            std::shared_ptr<wan::OpenFile> last;
        };
        auto heard = std::make_shared<Heard>();
        start([heard](const std::shared_ptr<wan::OpenFile>& row, bool done) {
            if (done) heard->finished++;
            heard->last = row;
        });
        EXPECT_TRUE(runMainUntil([&] { return heard->finished > 0; }));
        quenrak::test::drainMain();
        w.world.service.clearScripts("content", "v1/openfile/download");
        EXPECT_EQ(heard->finished, 1);
        return heard->last;
    }

    DriveWorld w;
    std::shared_ptr<wan::CFileServiceImp> service;
};

// How the service may answer "Range: bytes=0-": with the rest as partial
// content (what the test service does), or with the whole file (a server
// that ignores the range).
enum class Answer { kPartial, kWhole };

struct OpenRangeCase {
    const char* what;
    size_t size;
    Answer answer;
};

constexpr OpenRangeCase kOpenRangeCases[] = {
    {"empty file, partial content", 0, Answer::kPartial},
    {"empty file, whole file", 0, Answer::kWhole},
    {"small file, partial content", 1000, Answer::kPartial},
    {"small file, whole file", 1000, Answer::kWhole},
    {"file beyond one block, whole file", 700000, Answer::kWhole},
};

void openRangeScript(DriveWorld& w, const OpenRangeCase& c, const std::string& bytes) {
    if (c.answer != Answer::kWhole) return;
    w.world.service.script("content", "v1/openfile/download",
                           faults::answer(testservice::driveBlockReply(200, bytes, "")));
}

TEST_F(OpenRangeDownload, ATemporaryDownloadEndsByteIdenticalAtItsDestination) {
    int n = 0;
    for (const auto& c : kOpenRangeCases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = openRangePattern(c.size);
        const std::string id = addRemote("t" + std::to_string(n) + ".bin", bytes);
        const std::string destination = w.world.folder.file("fetched-" + std::to_string(n++) + ".bin");
        openRangeScript(w, c, bytes);
        const auto last = finishOnce(
            [&](const wan::TransferReport& report) { service->DownloadTempFile(id, "1", "", destination, report); });
        ASSERT_TRUE(last);
        EXPECT_EQ(last->lastErrCode(), 0);
        EXPECT_TRUE(std::filesystem::exists(destination));
        EXPECT_TRUE(openRangeReadAll(destination) == bytes) << openRangeReadAll(destination).size() << " bytes";
        EXPECT_EQ(service->UploadingFilesCount(), 0);
    }
}

TEST_F(OpenRangeDownload, APartialAnswerShorterThanTheOpenRangeIsContinuedToTheFilesEnd) {
    const std::string bytes = openRangePattern(3000);
    const std::string id = addRemote("short.bin", bytes);
    const std::string destination = w.world.folder.file("short.bin");
    w.world.service.script("content", "v1/openfile/download",
                           faults::answer(testservice::driveBlockReply(206, bytes.substr(0, 1000), "bytes 0-999/3000")));
    const auto last = finishOnce(
        [&](const wan::TransferReport& report) { service->DownloadTempFile(id, "1", "", destination, report); });
    ASSERT_TRUE(last);
    EXPECT_EQ(last->lastErrCode(), 0);
    EXPECT_TRUE(openRangeReadAll(destination) == bytes) << openRangeReadAll(destination).size() << " bytes";
    std::vector<std::string> ranges;
    for (const auto& r : w.world.service.requestsTo("content", "v1/openfile/download")) {
        ranges.push_back(r.header("Range").value_or("-"));
    }
    EXPECT_EQ(ranges, (std::vector<std::string>{"bytes=0-", "bytes=1000-2999"}));

    // A reply whose bytes stop short of the range it names is refused.
    const std::string other = addRemote("cut.bin", bytes);
    w.world.service.script("content", "v1/openfile/download",
                           faults::answer(testservice::driveBlockReply(206, bytes.substr(0, 500), "bytes 0-999/3000")));
    const auto cut = finishOnce([&](const wan::TransferReport& report) {
        service->DownloadTempFile(other, "1", "", w.world.folder.file("cut.bin"), report);
    });
    ASSERT_TRUE(cut);
    EXPECT_NE(cut->lastErrCode(), 0);
    EXPECT_FALSE(std::filesystem::exists(w.world.folder.file("cut.bin")));
}

TEST_F(OpenRangeDownload, AnEmptyDriveFileDownloadsAsAnEmptyFile) {
    for (const auto& c : kOpenRangeCases) {
        if (c.size != 0) continue;
        SCOPED_TRACE(c.what);
        const std::string name = c.answer == Answer::kWhole ? "whole-empty.txt" : "partial-empty.txt";
        auto row = std::make_shared<wan::MutableOpenFile>(w.database);
        row->setName(name);
        row->setType("file");
        row->setDir("/#user/");
        row->setItemId(addRemote(name, ""));
        row->setSize(0);
        row->setStatus(1);
        w.database->executeReadWriteAndWait([&](const auto& c) { ASSERT_TRUE(row->insertObject(c)); });
        openRangeScript(w, c, "");
        const auto last = finishOnce([&](const wan::TransferReport& report) { service->transfers().Sync(row, report); });
        ASSERT_TRUE(last);
        EXPECT_EQ(last->lastErrCode(), 0);
        const std::string copy = service->transfers().fileCache->GetCachePath(row->itemId() + "-", name);
        EXPECT_TRUE(std::filesystem::exists(copy));
        if (std::filesystem::exists(copy)) EXPECT_EQ(std::filesystem::file_size(copy), 0u);
        auto saved = w.row("rid = " + std::to_string(row->rid()));
        EXPECT_EQ(saved->status(), 0);
        EXPECT_EQ(saved->lastErrCode(), 0);
    }
}

TEST_F(OpenRangeDownload, ATemporaryDownloadThatCannotTakeItsPlaceOrFindsAnOldPartialSaysSo) {
    const std::string bytes = openRangePattern(3000);
    const std::string id = addRemote("t.bin", bytes);
    auto fetch = [&](const std::string& destination) {
        const auto last = finishOnce(
            [&](const wan::TransferReport& report) { service->DownloadTempFile(id, "1", "", destination, report); });
        return last ? last->lastErrCode() : -12345;
    };
    // The destination holds a file already, which the move does not replace:
    // a failure, and the file there is left as it was.
    const std::string taken = w.world.folder.file("taken.bin");
    std::ofstream(taken, std::ios::binary) << "mine";
    EXPECT_NE(fetch(taken), 0);
    EXPECT_EQ(openRangeReadAll(taken), "mine");

    // A partial of the same item left by an interrupted run holds an
    // unknown part of a file of unknown size: the file is fetched whole.
    const std::string partial =
        service->transfers().fileCache->GetCachePath(id + "-", "temp_file") + ".part";
    std::filesystem::create_directories(std::filesystem::path(partial).parent_path());
    std::ofstream(partial, std::ios::binary) << bytes.substr(0, 1000);
    const std::string fresh = w.world.folder.file("fresh.bin");
    EXPECT_EQ(fetch(fresh), 0);
    EXPECT_TRUE(openRangeReadAll(fresh) == bytes) << openRangeReadAll(fresh).size() << " bytes";
}

}  // namespace
}  // namespace netdisktest
