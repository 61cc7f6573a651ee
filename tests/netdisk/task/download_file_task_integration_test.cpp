// The ranged download against the local test service: 512 KiB blocks into a
// partial file beside the copy, resume where the partial ends, and replies
// that must not reach the copy: a whole body, a range starting elsewhere,
// blocks adding nothing, a dropped connection.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "driver/task/am_task_queue.h"
#include "driver/util/clock.h"
#include "netdisk/task/download_file_task.h"
#include "tests/netdisk/drive_world.h"

namespace netdisktest {
namespace {

namespace faults = testservice::faults;

// i * 131 alone repeats every 256 bytes, so blocks 512 KiB apart would be equal and a misplaced
// one would go unnoticed. The i / 7 term breaks that: 524288 / 7 is 74898, which is 146 modulo
// 256, so bytes one block apart differ by 146 or 147. Another seed shifts every byte, so files
// with different small seeds differ everywhere.
std::string downloadPattern(size_t size, int seed = 0) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 7 + static_cast<size_t>(seed)) & 0xff);
    return bytes;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeAll(const std::string& path, const std::string& bytes) {
    // The tests write copies and partial files before any download has run, so the folder may not
    // exist yet, and opening the stream would not create it.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// One fixture serves all the downloads of a test. The counters and the service's request log keep
// growing within it, so a test with several runs has to reset stops or remember how many requests
// came before.
class Download : public ::testing::Test {
protected:
    // A file on the service and its row, not downloaded yet.
    std::shared_ptr<wan::MutableOpenFile> addFile(const std::string& name, const std::string& bytes) {
        const std::string id =
            w.drive([&](auto& drive, auto& tree) { return drive.add(tree, "/#user/", name, false, bytes); });
        // The row takes its item id and size from what the service holds, so it looks like a
        // listed file whose content has not been fetched.
        auto row = std::make_shared<wan::MutableOpenFile>(w.database);
        row->setName(name);
        row->setType("file");
        row->setDir("/#user/");
        row->setItemId(id);
        row->setSize(static_cast<int64_t>(bytes.size()));
        row->setStatus(1);
        w.database->executeReadWriteAndWait([&](const auto& c) { ASSERT_TRUE(row->insertObject(c)); });
        return row;
    }
    std::shared_ptr<wan::DownloadFileTask> download(const std::shared_ptr<wan::MutableOpenFile>& row) {
        auto task = std::make_shared<wan::DownloadFileTask>(wan::SDKContext::sharedInstance(), w.account, row, w.cache,
                                                            false, "1", "", true);
        task->handlers.stop = [this](const auto&) { stops++; };
        task->handlers.finish = [this](const auto&) { finishes++; };
        return task;
    }
    std::string target(const std::shared_ptr<wan::MutableOpenFile>& row) {
        // This is where the finished copy belongs, built from the item id, partition and name. The
        // partial file has the same path with ".part" added, which is how the tests plant one or
        // look for it.
        return w.cache->GetCachePath(row->itemId() + "-" + row->partition(), row->name());
    }
    std::vector<std::string> ranges() {
        std::vector<std::string> out;
        for (const auto& r : w.world.service.requestsTo("content", "v1/openfile/download")) {
            // A request without a Range header is listed as "-", so it still counts and cannot
            // match an expected range.
            out.push_back(r.header("Range").value_or("-"));
        }
        return out;
    }

    DriveWorld w;
    int stops = 0;
    int finishes = 0;
};

TEST_F(Download, ThreeBlocksMakeTheCopyAndTheRowSynchronised) {
    // Two blocks of 524288 bytes and one byte more. Range ends are inclusive, so the third request
    // asks for 1048576-1048576, a single byte; an end computed one too far or too short would show
    // there.
    const std::string bytes = downloadPattern(1048577);
    auto row = addFile("big.bin", bytes);
    auto task = download(row);
    auto outcome = w.run(task, "openfile_download");
    ASSERT_EQ(outcome.successes, 1) << outcome.code << " " << outcome.message << " " << ranges().size() << " "
                                    << (ranges().empty() ? "" : ranges().back());
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(ranges(), (std::vector<std::string>{"bytes=0-524287", "bytes=524288-1048575", "bytes=1048576-1048576"}));
    EXPECT_TRUE(readAll(target(row)) == bytes);
    EXPECT_FALSE(std::filesystem::exists(target(row) + ".part"));
    auto saved = w.row("rid = " + std::to_string(row->rid()));
    EXPECT_EQ(saved->status(), 0);
    EXPECT_EQ(saved->bytesOffset(), 1048577);
    EXPECT_EQ(saved->lastErrCode(), 0);
}

TEST_F(Download, ACompleteDownloadReplacesTheEarlierCopy) {
    const std::string bytes = downloadPattern(600000);
    auto row = addFile("again.bin", bytes);
    writeAll(target(row), "the earlier copy");
    ASSERT_EQ(w.run(download(row), "openfile_download").successes, 1);
    EXPECT_TRUE(readAll(target(row)) == bytes);
    EXPECT_FALSE(std::filesystem::exists(target(row) + ".part"));
}

TEST_F(Download, APartialFileIsContinuedWhereItEnds) {
    const std::string bytes = downloadPattern(1048577);
    auto row = addFile("big.bin", bytes);
    // The partial ends in the middle of a block, and the next request starts at exactly that byte
    // and not at a multiple of 512 KiB. A full block from 700000 would end at 1224287, so the end
    // is held to the last byte, 1048576, and one request is enough.
    writeAll(target(row) + ".part", bytes.substr(0, 700000));
    ASSERT_EQ(w.run(download(row), "openfile_download").successes, 1);
    EXPECT_EQ(ranges(), (std::vector<std::string>{"bytes=700000-1048576"}));
    EXPECT_TRUE(readAll(target(row)) == bytes);
}

TEST_F(Download, APartialIsContinuedOnlyWhileTheServersFileIsTheOneItWasBegunFrom) {
    // A run cut after its first block leaves the first 512 KiB; then the file
    // on the service stays, or is replaced by another of the same size (a
    // listing gives the row the new modification time).
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed" : "unchanged");
        // Both contents have the same length, so size alone cannot reveal the replacement. Their
        // seeds differ, so a copy joined from the old first block and the new rest would match
        // neither.
        const std::string before = downloadPattern(1048577, changed ? 1 : 3);
        const std::string after = downloadPattern(1048577, 2);
        auto row = addFile(changed ? "changed.bin" : "same.bin", before);
        // The scripted replies are used in order: one good block, then a drop for each later
        // request, since the second script is sticky. The first run therefore fails with exactly
        // one block on disk.
        w.world.service.script("content", "v1/openfile/download",
                               faults::answer(testservice::driveBlockReply(206, before.substr(0, 524288),
                                                                           "bytes 0-524287/1048577")));
        w.world.service.script("content", "v1/openfile/download", faults::sticky(faults::drop()));
        EXPECT_EQ(w.run(download(row), "openfile_download").failures, 1);
        // The drop stays in force until it is cleared, and the second run has to reach the real
        // content.
        w.world.service.clearScripts("content", "v1/openfile/download");
        ASSERT_TRUE(std::filesystem::exists(target(row) + ".part"));
        ASSERT_EQ(std::filesystem::file_size(target(row) + ".part"), 524288u);
        // As a run the program quit during leaves it: no error recorded.
        row->setLastErrCode(0);
        if (changed) {
            w.drive([&](auto&, auto& tree) {
                tree.items[row->itemId()].content = after;
                tree.items[row->itemId()].uTime += 60;
            });
            // The row gets the same 60 seconds as the service's item. This new time is what tells
            // the task that its partial belongs to an earlier file.
            row->setUTime(row->uTime() + 60);
        }
        w.database->executeReadWriteAndWait([&](const auto& c) { ASSERT_TRUE(row->updateObject(c)); });
        // The first run's requests are in the log too, so only those after this position belong to
        // the resumed run.
        const size_t sent = ranges().size();
        ASSERT_EQ(w.run(download(row), "openfile_download").successes, 1);
        const auto all = ranges();
        const std::vector<std::string> resumed(all.begin() + static_cast<long>(sent), all.end());
        ASSERT_FALSE(resumed.empty());
        // An unchanged file goes on at byte 524288, the partial's length; a changed one starts
        // again at 0.
        EXPECT_EQ(resumed.front(), changed ? "bytes=0-524287" : "bytes=524288-1048575");
        EXPECT_TRUE(readAll(target(row)) == (changed ? after : before));
        // Nothing of the partial stays beside the copy.
        EXPECT_FALSE(std::filesystem::exists(target(row) + ".part"));
        EXPECT_FALSE(std::filesystem::exists(target(row) + ".part.from"));
    }
}

TEST_F(Download, ThreeFilesAtOnceEndByteIdentical) {
    std::vector<std::pair<std::shared_ptr<wan::MutableOpenFile>, std::string>> files;
    for (int i = 0; i < 3; ++i) {
        // The sizes are 600000, 900000 and 1200000 bytes and each file has its own seed, so a
        // block written to another download's file would show.
        std::string bytes = downloadPattern(600000 + static_cast<size_t>(i) * 300000, i);
        // std::move is only a cast, so addFile still reads the full string; the bytes are moved
        // into the pair after both arguments have been evaluated.
        files.emplace_back(addFile("f" + std::to_string(i) + ".bin", bytes), std::move(bytes));
    }
    int done = 0;
    for (auto& [row, bytes] : files) {
        auto task = download(row);
        task->successCallback = [&] { done++; };
        // A failure adds 100, so it ends the wait at once instead of running into the timeout, and
        // the count can then no longer be 3.
        task->failureCallback = [&](const wan::ErrorPtr&) { done += 100; };
        w.world.root()->taskCenter()->addTask(task, "openfile_download");
    }
    ASSERT_TRUE(runMainUntil([&] { return done >= 3; }));
    EXPECT_EQ(done, 3);
    for (auto& [row, bytes] : files) EXPECT_TRUE(readAll(target(row)) == bytes) << row->name();
}

TEST_F(Download, RepliesThatDoNotContinueThePartialLeaveTheEarlierCopyWhole) {
    const std::string bytes = downloadPattern(1048577);
    struct Case {
        const char* what;
        std::function<void(DriveWorld&)> script;
        int32_t lastErr;
        bool partialKept;
        // Zero means that the number of requests is not checked for that case.
        size_t requests;
    };
    auto whole = [bytes](DriveWorld& w) {
        w.world.service.script("content", "v1/openfile/download",
                               faults::answer(testservice::driveBlockReply(200, bytes, "")));
    };
    auto elsewhere = [bytes](DriveWorld& w) {
        // The partial ends at 100000, so the reply wanted starts there. This one is a valid 206
        // but starts at 0, and appending it would corrupt the file.
        w.world.service.script(
            "content", "v1/openfile/download",
            faults::answer(testservice::driveBlockReply(206, bytes.substr(0, 524288), "bytes 0-524287/1048577")));
    };
    auto empty = [](DriveWorld& w) {
        // The reply is sticky because the task asks again when a block adds nothing; the case
        // expects it to stop after three such requests.
        w.world.service.script("content", "v1/openfile/download",
                               faults::sticky(faults::answer(testservice::driveBlockReply(206, "", ""))));
    };
    auto dropped = [](DriveWorld& w) {
        w.world.service.script("content", "v1/openfile/download", faults::sticky(faults::drop()));
    };
    // Content that does not fit the partial costs the partial as well, so the first two cases
    // expect it gone after a single request. Empty blocks and dropped connections bring no wrong
    // bytes, so there the partial stays for a later run. The -999 is not compared: the range case
    // only requires some error other than 0.
    const Case cases[] = {
        {"whole body", whole, 300, false, 1},
        {"range elsewhere", elsewhere, -999, false, 1},
        {"empty blocks", empty, -2, true, 3},
        {"dropped", dropped, 4, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto row = addFile(std::string("f-") + c.what, bytes);
        writeAll(target(row), "the earlier copy");
        // A partial that the next block does not complete, so that a whole body
        // (the file itself) cannot pass for its rest.
        writeAll(target(row) + ".part", bytes.substr(0, 100000));
        const size_t before = ranges().size();
        c.script(w);
        // The counter belongs to the fixture and would otherwise still hold the previous case's
        // stop.
        stops = 0;
        auto outcome = w.run(download(row), "openfile_download");
        // Some scripts are sticky and would answer the next case's requests too.
        w.world.service.clearScripts("content", "v1/openfile/download");
        EXPECT_EQ(outcome.failures, 1);
        EXPECT_EQ(stops, 1);
        EXPECT_EQ(readAll(target(row)), "the earlier copy");
        EXPECT_EQ(std::filesystem::exists(target(row) + ".part"), c.partialKept);
        // The length shows that nothing was appended to the partial that was kept.
        if (c.partialKept) EXPECT_EQ(std::filesystem::file_size(target(row) + ".part"), 100000u);
        auto saved = w.row("rid = " + std::to_string(row->rid()));
        if (std::string(c.what) != "range elsewhere") {
            EXPECT_EQ(saved->lastErrCode(), c.lastErr);
        } else {
            EXPECT_NE(saved->lastErrCode(), 0);
        }
        if (c.requests > 0) EXPECT_EQ(ranges().size() - before, c.requests);
    }
}

TEST_F(Download, AFileOfAnotherSizeAtTheDestinationIsRenamedAsideAndTheDownloadTakesItsPlace) {
    const std::string bytes = downloadPattern(700000);
    auto row = addFile("report.pdf", bytes);
    const std::string destination = w.world.folder.file("attachments/report.pdf");
    writeAll(destination, "an older copy, cut short");
    row->setLocalFilePath(destination);
    // The task is built here and not by download(), because its last argument has to be false for
    // this case.
    auto task = std::make_shared<wan::DownloadFileTask>(wan::SDKContext::sharedInstance(), w.account, row, w.cache,
                                                        false, "1", "", false);
    task->handlers.finish = [this](const auto&) { finishes++; };
    ASSERT_EQ(w.run(task, "openfile_download").successes, 1);
    EXPECT_EQ(finishes, 1);
    EXPECT_TRUE(readAll(destination) == bytes);
    // The older file is kept, with the number placed before the extension.
    EXPECT_EQ(readAll(w.world.folder.file("attachments/report(1).pdf")), "an older copy, cut short");
}

TEST_F(Download, OneHundredFiftySecondsOnTheClockAreNotOverdue) {
    // Beside it, the same download with the engine's limit switched back
    // on, which the health check must fail: the check did run.
    auto row = addFile("slow.bin", downloadPattern(1000));
    auto limited = addFile("limited.bin", downloadPattern(1000));
    // Both requests are held open by the service, so the two tasks are still running when the
    // clock is moved.
    w.world.service.script("content", "v1/openfile/download", faults::sticky(faults::stall()));
    auto task = download(row);
    auto control = download(limited);
    control->timeoutEnabled = true;
    bool succeeded = false;
    int failures = 0;
    int64_t controlCode = 0;
    task->successCallback = [&] { succeeded = true; };
    task->failureCallback = [&](const wan::ErrorPtr&) { failures++; };
    // controlCode stays 0 until the control fails, and a failure without an error object gives -1,
    // so the wait below can use any other value than 0 as its end.
    control->failureCallback = [&](const wan::ErrorPtr& error) { controlCode = error ? error->error_code() : -1; };
    w.world.root()->taskCenter()->addTask(task, "openfile_download");
    w.world.root()->taskCenter()->addTask(control, "openfile_download");
    ASSERT_TRUE(runMainUntil([&] {
        // Both requests must have reached the service first; a task still waiting to start would
        // not be tested. The zero wait makes this a mere poll, so the main loop keeps running
        // between tries.
        return w.world.service.waitForInFlight("content", "v1/openfile/download", 2, std::chrono::milliseconds(0));
    }));
    const int64_t start = wan::NowMillis();
    // The clock now stands still at 150000 ms after start, so 150 seconds pass for the check
    // without any real waiting.
    wan::SetNowMillisSource([start] { return start + 150000; });
    auto queue = w.world.root()->taskCenter()->queueWithID("openfile_download", task->queueType(), false);
    ASSERT_TRUE(queue);
    // The health check is called directly while the moved clock is in place, and the normal clock
    // is restored straight after it, before the tasks go on.
    queue->introspect();
    wan::SetNowMillisSource(nullptr);
    // The stall is cleared before the held requests are released, so that a request sent after
    // that is not held again.
    w.world.service.clearScripts("content", "v1/openfile/download");
    w.world.service.releaseStalled();
    ASSERT_TRUE(runMainUntil([&] { return (succeeded || failures > 0) && controlCode != 0; }));
    // The control's failure shows that the check judged tasks of this age overdue, so the other
    // task's success comes from its limit being off.
    EXPECT_EQ(controlCode, 25);
    EXPECT_TRUE(succeeded);
    EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace netdisktest
