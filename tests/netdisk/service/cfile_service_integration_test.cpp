// The per-user drive service: the permission cache, messages heard only by
// the service of the user they are for, a user signing out while its
// transfer runs, and answers without a user database.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "driver/util/clock.h"
#include "netdisk/path/cfile_paths.h"
#include "netdisk/presenter/cfile_selection.h"
#include "driver/zorvel_gen/network_reachability.h"
#include "netdisk/service/cfile_service_imp.h"
#include "platform/linux/manual_network_reachability.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"
#include "tests/netdisk/drive_world.h"
#include "tests/support/capture_logger.h"

namespace netdisktest {
namespace {

namespace faults = testservice::faults;
// The second account. It is used where two users' services have to be live in one process, next to
// the one for kEmail.
constexpr const char* kOther = "eli@example.com";

// Gives every test a fresh DriveWorld and a running service inside it. Tests talk to the service
// directly or through the drive queues, then judge the result by callbacks, by rows in the table
// and by the requests the test service recorded.
class DriveService : public ::testing::Test {
protected:
    void SetUp() override {
        service = w.startService();
    }
    // The permission test installs a clock that reads a local variable of its own body. Taking it
    // out here keeps later code from calling through a reference to a variable that is gone.
    void TearDown() override { wan::SetNowSecondsSource(nullptr); }

    // Counts the requests that reached the test service, which is how a cached answer is told from
    // a fetched one: the count stands still on a hit.
    size_t permissionRequests() {
        return w.world.service.requestsTo("api", "v1/netdisk/accesstargetoperationpermission").size();
    }
    // Runs the main loop until the first answer, then drains it once more so that a second answer
    // would be counted too. The mask starts at -1, so a missing answer cannot pass for a mask of
    // 0, which stands for nothing granted.
    int64_t askPermission(const std::string& partition) {
        int64_t mask = -1;
        int answers = 0;
        service->GetPartitionPermission(partition, [&](int64_t m) {
            mask = m;
            answers++;
        });
        EXPECT_TRUE(runMainUntil([&] { return answers > 0; }));
        quenrak::test::drainMain();
        EXPECT_EQ(answers, 1);
        return mask;
    }
    // Puts a 2000 byte file into the account's tree on the test service and inserts a row that
    // carries the item id it got. The id ties the two together, so several rows may share the name
    // f.bin and still be different files.
    std::shared_ptr<wan::MutableOpenFile> remoteRow(const std::shared_ptr<gem::Context>& db,
                                                    const std::string& account) {
        const std::string id = w.world.service.state().with([&](testservice::StateData& d) {
            auto& tree = d.drive.tree(account, "");
            return d.drive.add(tree, "/#user/", "f.bin", false, std::string(2000, 'f'));
        });
        auto row = std::make_shared<wan::MutableOpenFile>(db);
        row->setName("f.bin");
        row->setType("file");
        row->setDir("/#user/");
        row->setItemId(id);
        row->setSize(2000);
        // With status 1 and an item id the row is one that a sync downloads; the tests below see
        // it go to 0 once the file is here.
        row->setStatus(1);
        db->executeReadWriteAndWait([&](const auto& c) { EXPECT_TRUE(row->insertObject(c)); });
        return row;
    }
    // Goes through the shared queue and not through a service object, so the email alone decides
    // which user's service takes the row.
    void postSync(const std::string& email, const std::shared_ptr<wan::MutableOpenFile>& row) {
        EXPECT_TRUE(wan::PostDriveMessage<wan::CFileSyncData>(wan::kQueueOpenFileSync, wan::kTopicFileSync, email,
                                                              wan::CFileSyncData(row, nullptr)));
    }

    // Declared before the service because members are destroyed in reverse order: the service goes
    // first, while the world it runs in still stands.
    DriveWorld w;
    std::shared_ptr<wan::CFileServiceImp> service;
};

// The clock is moved by hand. A mask fetched at second 0 is still served at 29 and fetched again
// at 30, so the limit itself already counts as expired.
TEST_F(DriveService, PermissionMasksAreCachedForThirtySeconds) {
    // Near the real time: request signatures carry it.
    int64_t now = wan::NowSeconds();
    // The source reads the variable by reference, so adding to it moves the service's time without
    // any waiting.
    wan::SetNowSecondsSource([&] { return now; });
    // The first character is the lowest bit: "1011" gives 1 + 0 + 4 + 8 = 13. Read as an ordinary
    // binary number it would be 11, so the 13 expected below also pins the bit order.
    w.world.service.state().with([](testservice::StateData& d) { d.drive.permissions["dom"] = "1011"; });
    // The empty partition gets 1023, the ten lowest bits set, and no request is sent for it.
    EXPECT_EQ(askPermission(""), 1023);
    EXPECT_EQ(permissionRequests(), 0u);

    quenrak::test::ScopedCaptureLogger log;
    EXPECT_EQ(askPermission("dom"), 13);
    now += 29;
    EXPECT_EQ(askPermission("dom"), 13);
    EXPECT_EQ(permissionRequests(), 1u);
    quenrak::test::CaptureLogger::flush();
    EXPECT_TRUE(log->contains("cache hitted permission = 13"));
    now += 1;
    // The server's answer changes together with the expiry, so a mask of 1 can only come from a
    // new request, while 13 would mean the old entry was used.
    w.world.service.state().with([](testservice::StateData& d) { d.drive.permissions["dom"] = "1"; });
    EXPECT_EQ(askPermission("dom"), 1);
    EXPECT_EQ(permissionRequests(), 2u);

    // A failure answers once, grants nothing and keeps the cached mask.
    now += 100;
    w.world.service.script("api", "v1/netdisk/accesstargetoperationpermission", faults::resultCode(500, "down"));
    EXPECT_EQ(askPermission("dom"), 0);
    // The entry is now 100 seconds old. With the limit raised to 1000 it is fresh again and
    // answers 1 without a request, which shows that the failure did not store its 0 over it.
    service->SetPermissionCacheExpiredTime(1000);
    EXPECT_EQ(askPermission("dom"), 1);
    EXPECT_EQ(permissionRequests(), 3u);
}

// Two services listen to the same queue. The row is posted for the second user, and the transfer
// counts of both services show who took it.
TEST_F(DriveService, AMessageForAnotherUserMovesOnlyThatUsersService) {
    w.world.module->SignIn(kOther);
    w.world.service.addAccount(kOther, std::string("token-") + kOther);
    // The test service and the client are given the same token; the download below is requested as
    // this user.
    wan::RPCClientFactory::sharedInstance()->get_client(kOther)->setToken(std::string("token-") + kOther);
    auto otherDb = wan::SDKContext::sharedInstance()->GetContext(kOther);
    // The other user's own drive, made by the factory as the user signed in.
    auto otherService = std::dynamic_pointer_cast<wan::CFileServiceImp>(
        zorvel_gen::CFileService::GetInstance(w.world.root()->userCache()->GetUser(kOther, false)));
    ASSERT_TRUE(otherService);

    // Holding the download keeps the transfer in the table, so the counts can be read before it
    // ends.
    w.world.service.script("content", "v1/openfile/download", faults::stall());
    auto row = remoteRow(otherDb, kOther);
    postSync(kOther, row);
    // Read without turning the main loop, so the message has to reach its service before the post
    // returns.
    EXPECT_EQ(otherService->UploadingFilesCount(), 1);
    EXPECT_EQ(service->UploadingFilesCount(), 0);
    ASSERT_TRUE(runMainUntil([&] {
        // A wait of 0 milliseconds makes this a poll. The waiting is left to runMainUntil, which
        // keeps the main loop turning; a blocking wait here would hold up the work that sends the
        // request.
        return w.world.service.waitForInFlight("content", "v1/openfile/download", 1, std::chrono::milliseconds(0));
    }));
    w.world.service.releaseStalled();
    ASSERT_TRUE(runMainUntil([&] { return otherService->UploadingFilesCount() == 0; }));
    auto saved = otherDb->executeReadAndWait([&](const auto& c) {
        auto stored = wan::OpenFile::objectWithRID(row->rid(), c);
        EXPECT_TRUE(stored && stored->status() == 0);
    });
    EXPECT_TRUE(saved);
}

// The service is dropped while its download is held, and the answer is let go afterwards, so the
// answer comes back to a service that no longer exists.
TEST_F(DriveService, AUserSigningOutWhileItsTransferRunsLeavesNothingBehind) {
    w.world.service.script("content", "v1/openfile/download", faults::stall());
    postSync(kEmail, remoteRow(w.database, kEmail));
    ASSERT_TRUE(runMainUntil([&] {
        return w.world.service.waitForInFlight("content", "v1/openfile/download", 1, std::chrono::milliseconds(0));
    }));
    EXPECT_EQ(service->UploadingFilesCount(), 1);
    // Another user of the queue (a second signed-in user's service).
    auto other = wan::FindOrCreateDriveQueue<wan::CFileSyncData>(wan::kQueueOpenFileSync);
    service.reset();
    w.world.service.releaseStalled();
    quenrak::test::drainMain();
    // Waits until the test service holds no download; the drain after it runs whatever the end of
    // that request left on the main loop.
    ASSERT_TRUE(w.world.service.waitForInFlight("content", "v1/openfile/download", 0, std::chrono::seconds(10)));
    quenrak::test::drainMain();
    // The queue stays for others; nothing answers for the gone service.
    EXPECT_EQ(wan::FindDriveQueue<wan::CFileSyncData>(wan::kQueueOpenFileSync), other);
}

// The files a user picked are files of that user's drive: the shared
// selection, its limits and its select-all switch end with the drive
// service, when the user is unloaded (a sign-out), and the next user starts
// with none of them.
TEST_F(DriveService, TheSharedSelectionEndsWithTheUsersDrive) {
    // Nonzero limits, a switch that is on and one picked file are set up first, so the zeros and
    // the empty list at the end show a reset and not a state that was there from the start.
    wan::SetFileSelectionLimits(2, 1000, 500);
    auto& selection = wan::CFileSelection::Shared();
    selection.allSelected = true;
    ASSERT_EQ(wan::ToggleFileSelection(service->CreateFile("", "/", "picked.txt", 0), wan::CFileSelection::kToggle),
              wan::CFileSelection::kDone);
    ASSERT_EQ(selection.files.size(), 1u);
    auto user = w.world.root()->userCache()->GetUser(kEmail, false);
    ASSERT_TRUE(user);
    // The fixture still holds its own pointer to the service here, so the clearing must not depend
    // on that pointer being dropped.
    user->Unload();
    quenrak::test::drainMain();
    EXPECT_TRUE(selection.files.empty());
    EXPECT_EQ(selection.countLimit, 0);
    EXPECT_EQ(selection.totalSizeLimit, 0);
    EXPECT_EQ(selection.fileSizeLimit, 0);
    EXPECT_FALSE(selection.allSelected);
}

// The service is built directly for an address that has not signed in, so it finds no database.
// Both calls answer before they return: the answers are counted without turning the main loop.
TEST_F(DriveService, WithoutAUserDatabaseListingsAndSearchesAnswer300) {
    auto lonely =
        std::make_shared<wan::CFileServiceImp>(wan::SDKContext::sharedInstance(), w.account, "nobody@example.com");
    int64_t code = 0;
    int answers = 0;
    auto callback = [&](const auto&, int64_t c, const std::string&, const std::string&) {
        code = c;
        answers++;
    };
    lonely->ListFilesInPath("/", "", 0, false, callback);
    lonely->SearchFiles("", "x", 0, 50, callback);
    EXPECT_EQ(answers, 2);
    EXPECT_EQ(code, 300);
}

TEST_F(DriveService, ThePlatformsReachabilityChoosesBetweenTheTableAndTheServersSearch) {
    auto row = remoteRow(w.database, kEmail);
    // The reachability service is shared by the whole process, so the one found here is put back
    // at the end for the tests that follow.
    const auto saved = zorvel_gen::NetworkTools::networkReachability();
    auto reachability = zorvel::platform::ManualNetworkReachability::create();
    zorvel_gen::NetworkTools::injectNetworkMsg(reachability);
    reachability->startMonitoring();
    using S = zorvel_gen::NetworkStatus;
    // Asks for page 5 with one row to a page and for a partition the row does not have. Either
    // would hide the single match if the table search respected them, so finding f.bin shows that
    // it does not.
    auto search = [&] {
        std::vector<std::string> names;
        bool answered = false;
        service->SearchFiles("any", ".bin", 5, 1,
                             [&](const auto& rows, int64_t, const std::string&, const std::string&) {
                                 for (const auto& r : rows) names.push_back(r->name());
                                 answered = true;
                             });
        EXPECT_TRUE(runMainUntil([&] { return answered; }));
        return names;
    };
    auto serverSearches = [&] { return w.world.service.requestsTo("api", "v2/cj/MMS2/NetDiskSearch").size(); };
    // Away: the table by name, whatever the partition and page.
    reachability->setStatus(S::kNotReachable);
    // The new status is waited for before searching; a search sent too early would still go by the
    // old one.
    ASSERT_TRUE(runMainUntil([&] { return !reachability->isReachable(); }));
    EXPECT_EQ(search(), (std::vector<std::string>{"f.bin"}));
    EXPECT_EQ(serverSearches(), 0u);
    // Back: the server's search.
    reachability->setStatus(S::kReachableViaWiFi);
    ASSERT_TRUE(runMainUntil([&] { return reachability->isReachable(); }));
    search();
    EXPECT_EQ(serverSearches(), 1u);
    // Without a reachability service the network counts as there.
    zorvel_gen::NetworkTools::injectNetworkMsg(nullptr);
    search();
    EXPECT_EQ(serverSearches(), 2u);
    zorvel_gen::NetworkTools::injectNetworkMsg(saved);
}

// The third row has its item id cleared, so two files go through the server and one does not. The
// three still come back in a single answer, with no file rows left and two remove requests.
TEST_F(DriveService, DeletingThreeFilesAnswersOnceWithAllThree) {
    std::vector<std::shared_ptr<wan::MutableOpenFile>> rows;
    for (int i = 0; i < 3; ++i) rows.push_back(remoteRow(w.database, kEmail));
    rows[2]->setItemId("");  // never on the server: removed locally
    int answers = 0;
    size_t listed = 0;
    service->DeleteFiles(rows, [&](const auto& done, int64_t code, const std::string&, const std::string&) {
        answers++;
        listed = done.size();
        EXPECT_EQ(code, 0);
    });
    ASSERT_TRUE(runMainUntil([&] { return answers > 0; }));
    // The loop above stops at the first answer. Draining gives a second one the chance to arrive
    // before the count is checked.
    quenrak::test::drainMain();
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(listed, 3u);
    EXPECT_EQ(w.column("SELECT COUNT(*) FROM OpenFile WHERE type = 'file'"), (std::vector<std::string>{"0"}));
    EXPECT_EQ(w.world.service.requestsTo("api", "v2/cj/MMS2/NetDiskRemoveItem").size(), 2u);
}

// Each operation is stopped while the test service holds its request. It has to answer once with a
// code other than 0, and the row must still be in the table afterwards.
TEST_F(DriveService, CancellingWorkInFlightEndsItOnceAndChangesNothing) {
    auto row = remoteRow(w.database, kEmail);
    // One operation to cancel: start launches it and returns its handle, and path names the
    // request that has to be held for the work to be in flight.
    struct Case {
        const char* what;
        std::function<std::shared_ptr<zorvel_gen::ICancel>(std::vector<int64_t>& codes)> start;
        const char* path;
    };
    // The callback keeps a reference to the vector, so the vector has to outlive the operation;
    // that is why each round waits for its answer before leaving the scope.
    const auto results = [](std::vector<int64_t>& codes) {
        return [&codes](const auto&, int64_t code, const std::string&, const std::string&) { codes.push_back(code); };
    };
    const Case cases[] = {
        {"delete", [&](auto& codes) { return service->DeleteFiles({row}, results(codes)); },
         "v2/cj/MMS2/NetDiskRemoveItem"},
        {"listing", [&](auto& codes) { return service->ListFilesInPath("/#user/", "", 0, false, results(codes)); },
         "v1/netdisk/listChildrenByChangeKey"},
        {"move", [&](auto& codes) { return service->MoveFiles({row}, "/#user/", "", false, results(codes)); },
         "v2/cj/MMS2/NetDiskCopyMove"},
        {"search", [&](auto& codes) { return service->SearchFiles("", "f", 0, 20, results(codes)); },
         "v2/cj/MMS2/NetDiskSearch"},
        {"partition",
         [&](auto& codes) {
             return service->GetPartitionInfo("", [&codes](const auto&, const wan::ErrorPtr& error) {
                 // This call reports an error object and not a code. A null error becomes 0, so
                 // the shared checks read it as success like the others.
                 codes.push_back(error ? error->error_code() : 0);
             });
         },
         "v2/cj/MMS2/GetAccountInfo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The service holds the request: the work is under way when it is
        // cancelled.
        w.world.service.script("api", c.path, faults::stall());
        std::vector<int64_t> codes;
        auto handle = c.start(codes);
        ASSERT_NE(handle, nullptr);
        ASSERT_TRUE(runMainUntil(
            [&] { return w.world.service.waitForInFlight("api", c.path, 1, std::chrono::milliseconds(0)); }));
        handle->cancel();
        // The answer is awaited while the server still holds the request, so it has to come from
        // the cancel and not from the reply.
        ASSERT_TRUE(runMainUntil([&] { return !codes.empty(); }));
        w.world.service.releaseStalled();
        // The condition is never true, so the loop runs for the full 200 milliseconds. That leaves
        // time for the released reply to arrive and for a wrong second answer to show.
        runMainUntil([] { return false; }, std::chrono::milliseconds(200));
        ASSERT_EQ(codes.size(), 1u) << "answered more than once";
        EXPECT_NE(codes[0], 0) << "a cancelled operation reported success";
    }
    EXPECT_EQ(w.column("SELECT COUNT(*) FROM OpenFile WHERE rid = " + std::to_string(row->rid())),
              (std::vector<std::string>{"1"}))
        << "a cancelled delete removed the row";
    EXPECT_EQ(w.row("rid = " + std::to_string(row->rid()))->dir(), "/#user/");

    // An answer read from the table is cancelled before it is given.
    std::vector<int64_t> codes;
    auto downloaded = service->QueryDownloadedFiles(
        [&](const auto&, int64_t code, const std::string&, const std::string&) { codes.push_back(code); });
    ASSERT_NE(downloaded, nullptr);
    // Cancelled before the main loop turns again, so the rows cannot have been handed out yet; the
    // caller gets code 213 in their place.
    downloaded->cancel();
    ASSERT_TRUE(runMainUntil([&] { return !codes.empty(); }));
    EXPECT_EQ(codes, (std::vector<int64_t>{213}));
}

// Two items are moved and fail for different reasons. The server refuses b with 1015; a is
// accepted there, but its row cannot be changed here, which gives 300.
TEST_F(DriveService, AMovePartlyRefusedWhoseRowsCannotBeWrittenTellsEveryItem) {
    std::string a, b;
    w.drive([&](auto& drive, auto& tree) {
        const std::string dest = drive.add(tree, "/#user/", "dest", true);
        a = drive.add(tree, "/#user/", "a.txt", false, "a");
        b = drive.add(tree, "/#user/", "b.txt", false, "b");
        // The service refuses b: the destination already holds one.
        drive.add(tree, dest, "b.txt", false, "older b");
    });
    int listed = 0;
    // The listing brings the server's items into the table; without it there would be no rows to
    // look up by item id for the move.
    service->ListFilesInPath("/#user/", "", 0, false,
                             [&](const auto&, int64_t, const std::string&, const std::string&) { listed++; });
    ASSERT_TRUE(runMainUntil([&] { return listed > 0; }));
    // Has to follow the listing, which still needs to write its rows.
    w.refuseFolderChanges();
    std::vector<std::string> heard;
    service->MoveFiles({w.row("itemId = '" + a + "'")->mutableCopy(), w.row("itemId = '" + b + "'")->mutableCopy()},
                       "/#user/dest/", "", false,
                       [&](const auto& rows, int64_t code, const std::string&, const std::string&) {
                           // Name and code are kept together in order of arrival, so the check
                           // covers who was told what and that the refused item is told first.
                           for (const auto& r : rows) heard.push_back(r->name() + ":" + std::to_string(code));
                       });
    ASSERT_TRUE(runMainUntil([&] { return heard.size() >= 2; }));
    quenrak::test::drainMain();
    EXPECT_EQ(heard, (std::vector<std::string>{"b.txt:1015", "a.txt:300"}))
        << "the moved item is told it stayed where it was here";
}

TEST_F(DriveService, AMoveRefusesAFileBeingDownloadedWith1042) {
    w.world.service.script("content", "v1/openfile/download", faults::stall());
    auto busy = remoteRow(w.database, kEmail);
    postSync(kEmail, busy);
    ASSERT_TRUE(runMainUntil([&] {
        return w.world.service.waitForInFlight("content", "v1/openfile/download", 1, std::chrono::milliseconds(0));
    }));
    std::vector<int64_t> codes;
    service->MoveFiles(
        {busy}, "/#user/", "", false,
        [&](const auto&, int64_t code, const std::string&, const std::string&) { codes.push_back(code); });
    // The refusal is checked straight after the call, without turning the main loop, so it is
    // given before MoveFiles returns. The last check confirms that no move request was sent.
    EXPECT_EQ(codes, (std::vector<int64_t>{1042}));
    w.world.service.releaseStalled();
    ASSERT_TRUE(runMainUntil([&] { return service->UploadingFilesCount() == 0; }));
    EXPECT_TRUE(w.world.service.requestsTo("api", "v2/cj/MMS2/NetDiskCopyMove").empty());
}

// A temporary upload sends its content but makes no drive entry: the row that is reported gets an
// item id from the service, while the table stays empty and no create request is seen.
TEST_F(DriveService, ATemporaryUploadTakesTheServicesItemIdAndWritesNothing) {
    const std::string doc = wan::SDKContext::sharedInstance()->GetConfigValue(wan::kConfigDocPath);
    std::filesystem::create_directories(doc);
    std::ofstream(doc + "/big-attachment.bin", std::ios::binary) << std::string(700000, 'z');
    std::shared_ptr<wan::OpenFile> last;
    int finished = 0;
    service->UploadTempFileWithPath("outer-1", "2", "big-attachment.bin", doc + "/big-attachment.bin",
                                    [&](const std::shared_ptr<wan::OpenFile>& row, bool done) {
                                        if (done) finished++;
                                        last = row;
                                    });
    ASSERT_TRUE(runMainUntil([&] { return finished > 0; }));
    EXPECT_EQ(finished, 1);
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix.
    EXPECT_EQ(last->itemId().rfind("temp-", 0), 0u);
    EXPECT_EQ(w.column("SELECT COUNT(*) FROM OpenFile"), (std::vector<std::string>{"0"}));
    const auto pre = w.world.service.requestsTo("content", "v1/openfile/precreate");
    ASSERT_EQ(pre.size(), 1u);
    // The second argument of the upload travels as mt and the first as appouterid, which is what
    // these two checks pin down.
    EXPECT_EQ(pre[0].param("mt"), "2");
    EXPECT_EQ(pre[0].param("appouterid"), "outer-1");
    EXPECT_TRUE(w.world.service.requestsTo("api", "v2/cj/MMS2/NetDiskCreateFile").empty());
}

TEST_F(DriveService, TheTokenGoesOnlyToTheContentServicesAddresses) {
    const std::string own = service->DownloadUrlForTempFile("a b", "1", "x");
    EXPECT_NE(own.find("/v1/openfile/download?mt=1&itemid=a%20b&appouterid=x"), std::string::npos);
    EXPECT_EQ(service->AuthorizedDownloadURL(own), own + "&accesstoken=token-dana%40example.com");
    // The content service's address appears here inside the query of a foreign address. Looking
    // for it anywhere in the text would add the token and send it to the other host; the address
    // has to come back unchanged.
    const std::string other = "http://elsewhere.example/?next=" + own;
    EXPECT_EQ(service->AuthorizedDownloadURL(other), other);
}

}  // namespace
}  // namespace netdisktest

namespace netdisktest {
namespace {

// Asks for the first page of tag 10. The two items the server lists are stored, and the row that
// had the tag before loses both its tags and its shares, since the server does not list it.
TEST_F(DriveService, AFirstTagPageStartsTheSharesAfresh) {
    // A row of the partition that was shared before, and two shared items.
    auto old = remoteRow(w.database, kEmail);
    w.database->executeReadWriteAndWait([&](const auto& c) {
        old->setTags({"10"});
        old->setShareList({"zed@example.com"});
        old->updateObject(c);
    });
    w.world.service.state().with([](testservice::StateData& d) {
        auto& tree = d.drive.tree(kEmail, "");
        // The two items differ in their creator, one empty and one another user, and the creator
        // is part of the name so that the queries below can tell them apart.
        for (const char* creator : {"", "other@example.com"}) {
            const std::string id = d.drive.add(tree, "/#user/", std::string("s-") + creator, false, "s", creator);
            tree.items[id].tags = {"10"};
            tree.items[id].shareList = {"bo@example.com"};
        }
    });
    std::vector<std::string> names;
    bool answered = false;
    service->QueryFilesInTag("10", "", 0, 0, [&](const auto& rows, int64_t, const std::string&, const std::string&) {
        for (const auto& r : rows) names.push_back(r->name());
        answered = true;
    });
    ASSERT_TRUE(runMainUntil([&] { return answered; }));
    EXPECT_EQ(names.size(), 2u);
    // The two columns are joined into one text, so "[][]" means that both lists are empty.
    EXPECT_EQ(w.column("SELECT CAST(tags AS TEXT) || CAST(shareList AS TEXT) FROM OpenFile WHERE rid = " +
                       std::to_string(old->rid())),
              (std::vector<std::string>{"[][]"}));
    // Neither item's creator is the account's own master address.
    EXPECT_EQ(w.column("SELECT CAST(tags AS TEXT) FROM OpenFile WHERE name LIKE 's-%' ORDER BY name"),
              (std::vector<std::string>{"[]", "[]"}));
    EXPECT_EQ(w.column("SELECT CAST(shareList AS TEXT) FROM OpenFile WHERE name = 's-'"),
              (std::vector<std::string>{"[\"bo@example.com\"]"}));
}

}  // namespace
}  // namespace netdisktest
