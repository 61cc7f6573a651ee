// Attachment downloads end to end: the file module, the native agent and the
// download task against the local test service, through the platform RPC
// client's download to a temporary file beside the target.
#include <filesystem>
#include <fstream>

#include "tests/src/mail_common/attachment/attachment_world.h"

namespace attachmenttest {
namespace {

using namespace std::chrono_literals;

// Drives the file module's downloads against a scripted local service and checks the callbacks,
// the stored row and the file on disk together. A test typically stores a row, sets what the
// service answers, starts the download and pumps the main loop until an Outcome or Text recorder
// has counted a call. GoogleTest builds a new fixture, and with it a new AttachmentWorld, for each
// test. Cases looped over inside one test share that world, so they take ids of their own or clear
// requests and scripts between rounds.
class AttachmentDownload : public ::testing::Test {
protected:
    // Outcome's functions hold its address, so the Outcome passed in must stay in place until its
    // result is heard. The returned handle is needed only to cancel: the five-at-once test drops
    // it and still expects its downloads to finish.
    std::shared_ptr<zorvel_gen::ICancel> download(const std::shared_ptr<wan::Attachment>& row, Outcome& outcome,
                                                  const std::shared_ptr<Progress>& progress = nullptr,
                                                  const std::string& spaceId = "") {
        return world.files()->downloadAttachment(row, "mail-1", spaceId, "", world.account, outcome.success(),
                                                 outcome.failure(), progress);
    }
    // Takes the path from the download task and not from the row's localURL, so these checks
    // follow any change in how the task derives its target.
    std::string pathOf(const std::shared_ptr<wan::Attachment>& row) {
        return wan::DownloadAttachmentTask::LocalPathOf(*row);
    }

    AttachmentWorld world;
};

TEST_F(AttachmentDownload, A100MegabyteFileStreamsToTheRowsPathAndIsCompleteBeforeStatusAndSuccess) {
    // This is 104,857,600 bytes, more than six times the 16 MiB of heap growth allowed below, so a
    // body held whole in memory could not pass.
    constexpr uint64_t kSize = 100ull << 20;
    auto row = world.storeRow("big", "big.bin");
    world.serveGenerated("mail-1", "big", kSize);
    auto progress = std::make_shared<Progress>();
    Outcome outcome;
    // What held when success was heard: the whole file, and status 2.
    uintmax_t sizeAtSuccess = 0;
    int32_t statusAtSuccess = -1;
    // Kept apart so that the callback can look at the file and the row first and count the call
    // last; the count is what ends the pumping below.
    auto succeeded = outcome.success();
    auto handle = world.files()->downloadAttachment(
        row, "mail-1", "", world.account,
        [&] {
            // The error_code overload keeps a missing file from throwing inside the callback. It
            // then returns the largest uintmax_t, which fails the size check.
            std::error_code ec;
            sizeAtSuccess = std::filesystem::file_size(pathOf(row), ec);
            statusAtSuccess = world.statusOf(row);
            succeeded();
        },
        outcome.failure(), progress);
    ASSERT_TRUE(handle);
    // Both baselines are taken after the download was started, so what the start itself allocated
    // does not count as growth.
    const int64_t before = heapInUseBytes();
    const int64_t residentBefore = residentBytes();
    int64_t peak = 0, residentPeak = 0;
    // The condition doubles as the sampler: each time it is evaluated it raises the two peaks. A
    // rise and fall between two evaluations goes unseen.
    ASSERT_TRUE(runMainUntil(
        [&] {
            peak = std::max(peak, heapInUseBytes() - before);
            residentPeak = std::max(residentPeak, residentBytes() - residentBefore);
            return outcome.calls > 0;
        },
        120s));
    ASSERT_TRUE(outcome.succeeded) << outcome.code << " " << outcome.message;
    EXPECT_EQ(sizeAtSuccess, kSize);
    EXPECT_EQ(statusAtSuccess, 2);
    EXPECT_LT(peak, 16ll << 20) << "the body was held in memory";
    // Both peaks go into the test report, but only the heap one has a bound, since the resident
    // size moves with other threads and the allocator.
    RecordProperty("heap_growth_bytes", std::to_string(peak));
    RecordProperty("rss_growth_bytes", std::to_string(residentPeak));
    const auto reports = progress->all();
    ASSERT_FALSE(reports.empty());
    // Equal neighbours pass, so a repeated report is allowed; one that goes backwards is not.
    for (size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i].first, reports[i - 1].first);
    EXPECT_EQ(reports.back().first, static_cast<int64_t>(kSize));
    // The size alone would not show misplaced content, so one byte is compared with the service's
    // pattern at offset 52,428,800 + 7 = 52,428,807, away from any round block boundary.
    std::ifstream in(pathOf(row), std::ios::binary);
    in.seekg(static_cast<std::streamoff>(kSize / 2 + 7));
    char byte = 0;
    in.read(&byte, 1);
    EXPECT_EQ(static_cast<uint8_t>(byte), testservice::patternByte(kSize / 2 + 7));
}

TEST_F(AttachmentDownload, AFailedOrCancelledDownloadLeavesThePathAsItWasAndRecordsWhy) {
    constexpr uint64_t kSize = 100ull << 20;
    // A failure leaves status 4 and a cancel status 3. The code is -3 for a broken transfer and -4
    // for a cancel, while the service's own 500 and 404 come through unchanged.
    const struct {
        const char* what;
        testservice::FaultScript script;
        bool olderCopy;
        bool cancel;
        int32_t status;
        int64_t code;
    } cases[] = {
        {"dropped after 40 MB", faults::dropAfter(40ull << 20, kSize), true, false, 4, -3},
        {"dropped after 40 MB, no copy", faults::dropAfter(40ull << 20, kSize), false, false, 4, -3},
        {"server error", faults::status(500), true, false, 4, 500},
        {"the service's JSON error", faults::answer(testservice::Reply::result(404, "file not found")), true, false, 4,
         404},
        {"cancelled", faults::slowBody(kSize, 64 * 1024, 20ms), false, true, 3, -4},
        {"cancelled over an older copy", faults::slowBody(kSize, 64 * 1024, 20ms), true, true, 3, -4},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The ids f0, f1 and so on give each case a row and a folder of its own. The count of
        // folder entries below relies on that, as the file name is the same throughout.
        auto row = world.storeRow("f" + std::to_string(n++), "file.bin");
        const std::string path = pathOf(row);
        if (c.olderCopy) writeFile(path, "the older complete copy");
        world.service().script("content", "v1/attachment", c.script);
        auto progress = std::make_shared<Progress>();
        Outcome outcome;
        auto handle = download(row, outcome, progress);
        ASSERT_TRUE(handle) << c.what;
        if (c.cancel) {
            // Waiting for a first progress report makes sure the cancel meets a transfer that is
            // under way and not one still queued.
            ASSERT_TRUE(runMainUntil([&] { return !progress->all().empty(); })) << c.what;
            handle->cancel();
        }
        ASSERT_TRUE(runMainUntil([&] { return outcome.calls > 0; }, 60s)) << c.what;
        // Lets a second callback that is already queued arrive, so that the check for exactly one
        // call can catch it.
        drainMain();
        EXPECT_FALSE(outcome.succeeded) << c.what;
        EXPECT_EQ(outcome.calls, 1) << c.what;
        EXPECT_EQ(outcome.code, c.code) << c.what << ": " << outcome.message;
        EXPECT_EQ(world.statusOf(row), c.status) << c.what;
        if (c.olderCopy) {
            EXPECT_EQ(readFile(path), "the older complete copy") << c.what;
        } else {
            EXPECT_FALSE(std::filesystem::exists(path)) << c.what;
        }
        // No temporary file stays beside the target.
        size_t entries = 0;
        // This iterator throws if the folder is missing, so the folder has to exist even in the
        // cases where no older copy was written to it.
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
            (void)entry;
            ++entries;
        }
        EXPECT_EQ(entries, c.olderCopy ? 1u : 0u) << c.what;
        world.service().clearAllScripts();
    }
}

TEST_F(AttachmentDownload, AStatusThatCannotBeWrittenIsNotReportedAsDone) {
    // The file arrives, but the table refuses the status: the caller must
    // not hear of a finished download the row does not record.
    auto row = world.storeRow("refused", "r.txt");
    world.serve("mail-1", "refused", "the bytes");
    // Fires before an update that sets downloadStatus, and RAISE(ABORT) fails that statement and
    // undoes it. Inserts and updates of other columns still go through, so the refusal hits the
    // status alone.
    world.exec("CREATE TRIGGER refuse_status BEFORE UPDATE OF downloadStatus ON Attachment "
               "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    Outcome outcome;
    ASSERT_TRUE(download(row, outcome));
    ASSERT_TRUE(runMainUntil([&] { return outcome.calls > 0; }));
    drainMain();
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.succeeded);
    // With updates of the status refused, the row keeps what storeRow gave it. The check is only
    // that this is not 2, the status of a finished download.
    EXPECT_NE(world.statusOf(row), 2);
}

TEST_F(AttachmentDownload, ByIdTheFileTypeChoosesTheParentAndTheKeysSent) {
    const struct {
        const char* fileType;
        int32_t parentType;
        const char* sentType;  // null: no "fileType" key
    } cases[] = {
        {"0", wan::kAttachmentParentMail, "0"},
        {"2", wan::kAttachmentParentSignature, nullptr},
        {"3", wan::kAttachmentParentCalendar, "3"},
    };
    for (const auto& c : cases) {
        const std::string fileId = std::string("by-id-") + c.fileType;
        // A row of every parent type with the same id: only the one the file
        // type names is downloaded.
        std::shared_ptr<wan::Attachment> wanted;
        // These three values have to cover the parent constants in the table; for one outside them
        // wanted would stay null and be dereferenced below.
        for (int32_t type : {0, 1, 2}) {
            // Type 2, for example, gives f2.txt under parent 102, so the three rows share the file
            // id but neither name nor parent.
            auto row = world.storeRow(fileId, "f" + std::to_string(type) + ".txt", type, 100 + type);
            if (type == c.parentType) wanted = row;
        }
        world.serve("mail-1", fileId, std::string("content of ") + c.fileType);
        world.service().clearRequests();
        auto text = std::make_shared<Text>();
        Outcome outcome;
        ASSERT_TRUE(world.files()->downloadAttachmentByID(fileId, "mail-1", c.fileType, "", world.account, text,
                                                          outcome.failure(), nullptr));
        // Success lands in Text and failure in Outcome, so the counts are added: a failure ends
        // the wait too, and the next assertion prints its reason instead of a timeout.
        ASSERT_TRUE(runMainUntil([&] { return text->calls + outcome.calls > 0; })) << c.fileType;
        ASSERT_EQ(text->calls, 1) << c.fileType << ": " << outcome.code << " " << outcome.message;
        // A download by id answers with the row's file URL, whereas a package download answers
        // with the plain path it was given.
        EXPECT_EQ(text->text, wanted->localURL()) << c.fileType;
        EXPECT_EQ(text->text.rfind("file://", 0), 0u);
        EXPECT_EQ(readFile(pathOf(wanted)), std::string("content of ") + c.fileType);
        EXPECT_EQ(world.statusOf(wanted), 2);
        const auto sent = world.downloadRequests();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0]["presentMethod"], "inline");
        EXPECT_EQ(sent[0]["mailId"], "mail-1");
        EXPECT_EQ(sent[0]["fileId"], fileId);
        // An empty space id leaves the key out altogether; it is not sent as an empty string.
        EXPECT_FALSE(sent[0].contains("spaceid"));
        if (c.sentType) {
            EXPECT_EQ(sent[0]["fileType"], c.sentType) << c.fileType;
        } else {
            EXPECT_FALSE(sent[0].contains("fileType")) << c.fileType;
        }
    }

    // A row download with a space id sends it instead of the file type.
    auto row = world.storeRow("spaced", "s.txt");
    world.serve("mail-1", "spaced", "x");
    world.service().clearRequests();
    Outcome outcome;
    download(row, outcome, nullptr, "space-9");
    ASSERT_TRUE(runMainUntil([&] { return outcome.calls > 0; }));
    const auto sent = world.downloadRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["spaceid"], "space-9");
    EXPECT_FALSE(sent[0].contains("fileType"));
}

TEST_F(AttachmentDownload, EmptyIdsAndPathsOutsideTheCacheFailAtOnceWritingNothing) {
    const struct {
        const char* what;
        const char* fileId;
        const char* mailId;
        const char* fileType;
    } byId[] = {{"no file id", "", "mail-1", "0"}, {"no mail id", "x", "", "0"}, {"no file type", "x", "mail-1", ""}};
    for (const auto& c : byId) {
        Outcome outcome;
        // No text callback is passed, as these calls may only fail.
        world.files()->downloadAttachmentByID(c.fileId, c.mailId, c.fileType, "", world.account, nullptr,
                                              outcome.failure(), nullptr);
        ASSERT_TRUE(runMainUntil([&] { return outcome.calls > 0; }, 5s)) << c.what;
        EXPECT_EQ(outcome.code, -3) << c.what;
    }

    // Rows whose file would land outside the account's mail cache.
    const std::string outside = world.world.folder.file("outside.bin");
    // Eight steps up reach the root from a folder at most eight levels deep, so the path would
    // resolve to the /tmp file whose absence is checked at the end.
    const char* relativeEscapes = "../../../../../../../../tmp/quenrak-escape.bin";
    // The first row leads outside by both its relative path and its URL; the second has both
    // empty, so it names no target at all.
    for (const std::string& relative : {std::string(relativeEscapes), std::string()}) {
        std::shared_ptr<wan::MutableAttachment> row;
        world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            // Built by hand because storeRow takes no path and lets the entity choose one.
            row = std::make_shared<wan::MutableAttachment>(world.database);
            row->setAttachmentID("escape");
            row->setRelativePath(relative);
            row->setLocalURL(relative.empty() ? std::string() : "file://" + outside);
            // Serves as a marker: if the refused download touched the status, the row would no
            // longer read 1.
            row->setDownloadStatus(1);
            ASSERT_TRUE(row->insertObject(c));
        });
        // The service is ready to answer this id, so a download that was let through would really
        // bring bytes.
        world.serve("mail-1", "escape", "must not be written");
        Outcome outcome;
        download(row, outcome);
        ASSERT_TRUE(runMainUntil([&] { return outcome.calls > 0; }, 5s));
        EXPECT_EQ(outcome.code, -3);
        EXPECT_EQ(world.statusOf(row), 1) << "nothing is written";
    }
    EXPECT_FALSE(std::filesystem::exists("/tmp/quenrak-escape.bin"));
    // Requests are not cleared anywhere in this test, so the empty list covers all five attempts,
    // three by id and two by row.
    EXPECT_TRUE(world.downloadRequests().empty());
}

TEST_F(AttachmentDownload, APackageIntoAMissingFolderMakesItAndHandsBackItsPath) {
    const std::string target = world.world.folder.file("exports/new/folder/report.pdf");
    world.serve("mail-7", "pkg", "package bytes");
    auto text = std::make_shared<Text>();
    Outcome outcome;
    // No row is stored for this file: the ids say what to fetch and the target path says where it
    // goes.
    ASSERT_TRUE(world.files()->downloadPackage(target, "pkg", "mail-7", "0", "", world.account, text,
                                               outcome.failure(), nullptr));
    ASSERT_TRUE(runMainUntil([&] { return text->calls + outcome.calls > 0; }));
    EXPECT_EQ(text->text, target) << outcome.code << " " << outcome.message;
    EXPECT_EQ(readFile(target), "package bytes");
    const auto sent = world.downloadRequests();
    ASSERT_EQ(sent.size(), 1u);
    // The name sent is the last component of the target path.
    EXPECT_EQ(sent[0]["originalFileName"], "report.pdf");
}

TEST_F(AttachmentDownload, FiveDownloadsRunAtOnceEachIntoItsOwnFile) {
    // The sticky stall holds the requests open; otherwise an early download could finish before
    // the last one starts, and five would never be seen running together.
    world.service().script("content", "v1/attachment", faults::sticky(faults::stall()));
    std::vector<std::shared_ptr<wan::Attachment>> rows;
    // Sized up front because the callbacks keep the address of their Outcome; growing the vector
    // later would move the elements and leave those addresses dangling.
    std::vector<Outcome> outcomes(5);
    for (int i = 0; i < 5; ++i) {
        rows.push_back(world.storeRow("five-" + std::to_string(i), "same-name.txt"));
        world.serve("mail-1", "five-" + std::to_string(i), "file " + std::to_string(i));
    }
    for (int i = 0; i < 5; ++i) download(rows[i], outcomes[i]);
    ASSERT_TRUE(runMainUntil([&] {
        auto queue = world.downloadQueue();
        return queue && queue->runningCount == 5;
    }));
    world.service().clearAllScripts();
    ASSERT_TRUE(runMainUntil([&] {
        // Released on every evaluation and not once: a download can count as running before its
        // request reaches the service, and a request that stalls after one release needs another.
        world.service().releaseStalled();
        // Failed calls count as well, so the wait also ends when a download fails, and the loop
        // below then names it.
        int done = 0;
        for (const auto& o : outcomes) done += o.calls;
        return done == 5;
    }));
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(outcomes[i].succeeded) << i;
        EXPECT_EQ(readFile(pathOf(rows[i])), "file " + std::to_string(i)) << i;
        for (int j = 0; j < i; ++j) EXPECT_NE(pathOf(rows[i]), pathOf(rows[j]));
    }
}

TEST_F(AttachmentDownload, ADownloadThatCannotStartAnswersItsFailureOnceAndGivesNoHandle) {
    auto row = world.storeRow("a1", "a.txt");
    // A module with no attachment agent registered for any protocol.
    auto bare = std::make_shared<wan::FileModule>(wan::SDKContext::sharedInstance());
    struct Case {
        const char* name;
        std::function<std::shared_ptr<zorvel_gen::ICancel>(Outcome&)> start;
    };
    const std::vector<Case> cases{
        {"no account",
         [&](Outcome& o) { return world.files()->downloadAttachment(row, "mail-1", "", "", nullptr, o.success(), o.failure(), nullptr); }},
        {"no row",
         [&](Outcome& o) {
             return world.files()->downloadAttachment(nullptr, "mail-1", "", "", world.account, o.success(), o.failure(), nullptr);
         }},
        {"no agent",
         [&](Outcome& o) { return bare->downloadAttachment(row, "mail-1", "", "", world.account, o.success(), o.failure(), nullptr); }},
        {"by id, no account",
         [&](Outcome& o) {
             return world.files()->downloadAttachmentByID("a1", "mail-1", "0", "", nullptr, nullptr, o.failure(), nullptr);
         }},
        {"by id, no agent",
         [&](Outcome& o) { return bare->downloadAttachmentByID("a1", "mail-1", "0", "", world.account, nullptr, o.failure(), nullptr); }},
        {"package, no account",
         [&](Outcome& o) {
             return world.files()->downloadPackage(world.world.folder.file("p.zip"), "a1", "mail-1", "0", "", nullptr, nullptr,
                                                   o.failure(), nullptr);
         }},
    };
    for (const Case& c : cases) {
        Outcome outcome;
        EXPECT_FALSE(c.start(outcome)) << c.name;
        // The failure may still be queued on the main loop when the call returns. It has to run
        // before the count is read and before this round's Outcome goes out of scope.
        drainMain();
        EXPECT_EQ(outcome.calls, 1) << c.name;
        EXPECT_FALSE(outcome.succeeded) << c.name;
        // All of these answer -1, unlike the -3 that a download by id gives for an empty id or
        // file type.
        EXPECT_EQ(outcome.code, -1) << c.name;
        EXPECT_FALSE(outcome.message.empty()) << c.name;
    }
}

}  // namespace
}  // namespace attachmenttest
