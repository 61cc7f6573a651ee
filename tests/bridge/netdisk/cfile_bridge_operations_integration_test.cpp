// Every operation of the drive's Qt classes from Qt types, against the
// local test service: the user's drive, its files, a folder view and the
// search screen, each in a table over the class's operation names. Answers
// arrive once and on the GUI thread; the permission of the personal
// partition arrives before its call returns; the screens hear the views on
// the GUI thread only.
#include <gtest/gtest.h>

#include <QThread>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <type_traits>

#include "bridge/netdisk/wan_cfile.h"
#include "bridge/start.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"
#include "tests/bridge/bridge_test_support.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/netdisk/drive_world.h"
#include "tests/service/fault_script.h"

namespace bridge_cfile_operations {

using quenrak::test::drainQt;
using quenrak::test::qtApp;
using quenrak::test::runQtUntil;
using quenrak::test::runTable;

// The thread the application object lives in counts as the GUI thread. The check reads the thread
// it is called on, so it has to run inside an answer block or screen callback; asked from the test
// body it would only tell where the test itself runs.
bool onGui() { return QThread::currentThread() == qtApp().thread(); }

// The answers of one files operation.
struct Results {
    // The starting values are ones a good answer cannot leave behind: count 0 and code -1. An
    // operation that never answers therefore fails on the count, and would not pass for success on
    // the code either, since expectOnce wants 0.
    int count = 0;
    bool offGui = false;
    qint64 code = -1;
    WANCFileList files;
    // The block writes through `this`, so the Results must stay alive and in place until its last
    // answer. A copy taken after block() would see nothing, as the answers go on landing in the
    // original.
    WANCFileService::ResultsBlock block() {
        return [this](const WANCFileList& got, qint64 c, const QString&, const QString&) {
            ++count;
            // Once set, the flag stays set. With a plain assignment a second answer on the right
            // thread would wipe out the trace of a first one on the wrong thread.
            offGui = offGui || !onGui();
            code = c;
            files = got;
        };
    }
    // Waits for the first answer, drains the queue so that a second one still on its way is
    // counted too, and only then compares with 1. It demands code 0, so it suits operations that
    // must succeed. The ASSERT leaves this helper only: after a missing answer the calling test
    // goes on, with an empty file list.
    void expectOnce(const char* operation) {
        ASSERT_TRUE(runQtUntil([&] { return count > 0; })) << operation << " did not answer";
        drainQt();
        EXPECT_EQ(count, 1) << operation;
        EXPECT_FALSE(offGui) << operation;
        EXPECT_EQ(code, 0) << operation;
    }
    // Keeps the order and the repeats of the answer, so comparing with a list of one name also
    // proves that nothing else was returned.
    QStringList names() const {
        QStringList out;
        for (const auto& file : files) out << file->name();
        return out;
    }
};

// The reports of one transfer.
struct Updates {
    // `count` grows with each report, progress included, while `finishes` grows only with those
    // marked finished. Waiting on `count` would end at the first progress report.
    int count = 0;
    int finishes = 0;
    bool offGui = false;
    std::shared_ptr<WANCFile> last;
    WANCFile::UpdateBlock block() {
        return [this](const std::shared_ptr<WANCFile>& file, bool finished) {
            ++count;
            finishes += finished ? 1 : 0;
            offGui = offGui || !onGui();
            // Replaced at each report, finished or not. The drive may hand over another entity
            // than the one the test started with, so what a transfer led to is read from here and
            // not from the file passed in.
            last = file;
        };
    }
    // The wait is met by the wanted number of finishes or more, so it does not prove an exact
    // number; tests that need one compare `finishes` themselves. A finished report alone does not
    // mean success: the entity must also read sync status 0, and its error code is printed when it
    // does not.
    void expectFinished(const char* operation, int finishesWanted = 1) {
        ASSERT_TRUE(runQtUntil([&] { return finishes >= finishesWanted; })) << operation << " did not finish";
        drainQt();
        EXPECT_FALSE(offGui) << operation;
        ASSERT_TRUE(last) << operation;
        EXPECT_EQ(last->syncStatus(), 0) << operation << " error " << last->lastErrorCode();
    }
};

// Each callback ends in note(), which counts it by name and checks its thread. Callbacks whose
// values a test reads store them first, so when the count has moved the value beside it is already
// the new one.
class ListScreen final : public WANCFileListInterface {
public:
    void onListUpdate() override { note("onListUpdate"); }
    void onListItemUpdate(qint32, qint32) override { note("onListItemUpdate"); }
    void onPartitionInfoUpdate() override { note("onPartitionInfoUpdate"); }
    void onSelectionUpdate(qint32 count, qint32 code) override {
        selected = count;
        selectionCode = code;
        note("onSelectionUpdate");
    }
    void onLoadingFinished(bool, qint64 code, const QString&, const QString&) override {
        loadCode = code;
        note("onLoadingFinished");
    }
    void onPermissionLoad() override { note("onPermissionLoad"); }
    void onActionFailure(const QString&, qint64, const QString&) override { note("onActionFailure"); }
    void onBatchActionFailure(const WANCFileList&) override { note("onBatchActionFailure"); }
    void onActionSuccess(const QString& action, const WANCFileList&) override {
        // The list only grows and holds successes, not failures. A test that waits for its own
        // action must compare with the size before the call, since earlier actions stay in it.
        actions << action;
        note("onActionSuccess");
    }
    void onListDataExpired() override { note("onListDataExpired"); }

    void note(const char* message) {
        heard[message]++;
        offGui = offGui || !onGui();
    }
    // Looking up a message that was never heard inserts it with 0. The tests can therefore compare
    // heard["..."] with a number without checking for the key first.
    std::map<std::string, int> heard;
    QStringList actions;
    bool offGui = false;
    // -1 means that no selection was ever reported, which a report of zero selected files must not
    // be mistaken for.
    qint32 selected = -1;
    qint32 selectionCode = -1;
    qint64 loadCode = -1;
};

// Works as ListScreen does for the search view: callbacks are counted by name and checked for
// their thread, and the last reported selection count is kept for the ToggleSelect case.
class SearchScreen final : public WANCFileSearchResultInterface {
public:
    void onResultsUpdate() override { note("onResultsUpdate"); }
    void onLoadHistory() override { note("onLoadHistory"); }
    void onResultItemUpdate(qint32) override { note("onResultItemUpdate"); }
    void onSelectionUpdate(qint32 count, qint32) override {
        selected = count;
        note("onSelectionUpdate");
    }
    void note(const char* message) {
        heard[message]++;
        offGui = offGui || !onGui();
    }
    std::map<std::string, int> heard;
    bool offGui = false;
    qint32 selected = -1;
};

class BridgeCFileOperations : public quenrak::test::BridgeTest {
protected:
    // The base comes first, then the service's tree is filled, then the user's drive is opened on
    // it. The root holds five entries: a.txt, docs, p.png, b.txt and c.txt, and several cases rely
    // on these names and that number. A failed ASSERT here makes gtest skip the test body, so the
    // tests use `drive` without checking it.
    void SetUp() override {
        BridgeTest::SetUp();
        w.drive([&](auto& d, auto& tree) {
            // The five bytes of "hello" come back as numbers elsewhere: a.txt must have size 5,
            // the big attachment is requested with 5, and the downloads are compared with the
            // text. The last argument becomes the author that the file reports.
            aId = d.add(tree, "/#user/", "a.txt", false, "hello", netdisktest::kEmail);
            // The one entry with a tag, so that the query for tag 10 has exactly one right answer.
            tree.items[aId].tags = {"10"};
            docsId = d.add(tree, "/#user/", "docs", true);
            d.add(tree, "/#user/", "p.png", false, "png-bytes");
            d.add(tree, "/#user/", "b.txt", false, "bee");
            d.add(tree, "/#user/", "c.txt", false, "sea");
        });
        drive = WANCFileService::GetInstance(user());
        ASSERT_TRUE(drive);
        store = QString::fromStdString(w.world.folder.file("store"));
        drive->SetLocalStorePath(store, false);
        doc = wan::SDKContext::sharedInstance()->GetConfigValue(wan::kConfigDocPath);
        // An ofstream does not create missing folders. Without this line asset() would write
        // nothing and still return an asset for a path where no file exists.
        std::filesystem::create_directories(doc);
    }
    // What is still queued for the GUI thread runs while the world, the drive and the receiver
    // exist; the base is taken down after that, in the reverse order of SetUp.
    void TearDown() override {
        drainQt();
        BridgeTest::TearDown();
    }
    // Wraps the cached core user in a new WANUser at each call. The tests count on two such
    // wrappers being equal and leading to the same drive proxy.
    WANUser user() { return WANUser(w.world.root()->userCache()->GetUser(netdisktest::kEmail, false)); }
    // Writes `size` patterned bytes under the document folder and wraps the path. i * 7 alone
    // would repeat every 256 bytes; i / 251 shifts it, so byte 0 is 0 while byte 256 is 1792 + 1,
    // which is 1 in its low eight bits. Some callers drop the result and want only the file on
    // disk. A second call with the same name replaces the file.
    std::shared_ptr<netdisktest::FileAsset> asset(const std::string& name, size_t size) {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
        const std::string path = doc + "/" + name;
        // The stream is a temporary, closed at the end of this statement, so the bytes are in the
        // file before the asset is made from it.
        std::ofstream(path, std::ios::binary) << bytes;
        return std::make_shared<netdisktest::FileAsset>(path, static_cast<int64_t>(size));
    }
    // The root's entries, listed through the bridge.
    WANCFileList listRoot() {
        Results listed;
        drive->ListFilesInPath("/", "", 0, false, &receiver, listed.block());
        listed.expectOnce("ListFilesInPath");
        return listed.files;
    }
    // Gives the first match, or null when no entry has the name. Several cases use the result
    // without a check, which holds as long as the names are those SetUp created.
    static std::shared_ptr<WANCFile> named(const WANCFileList& files, const QString& name) {
        for (const auto& file : files) {
            if (file->name() == name) return file;
        }
        return nullptr;
    }

    netdisktest::DriveWorld w;
    std::shared_ptr<WANCFileService> drive;
    QString store;
    std::string doc;
    std::string aId;
    std::string docsId;
};

// The cases are not independent. ListFilesInPath fills `root`, SyncFiles fills `uploaded` and
// UploadTempFileWithAsset fills `tempId`, and the cases that read these must run later. The map's
// own key order would not do: DownloadUrlForTempFile sorts before UploadTempFileWithAsset. Whoever
// reorders the operation names must keep these pairs in order.
TEST_F(BridgeCFileOperations, EveryOperationOfTheDriveAnswersFromQtTypesOnTheGuiThread) {
    WANCFileList root;
    std::shared_ptr<WANCFile> uploaded;
    QString tempId;

    std::map<QString, std::function<void()>> cases;
    cases["GetPartitionInfo"] = [&] {
        int answers = 0;
        bool offGui = false;
        std::shared_ptr<WANCPartition> got;
        drive->GetPartitionInfo("", &receiver, [&](const std::shared_ptr<WANCPartition>& partition) {
            ++answers;
            // A plain assignment is enough here because exactly one answer is demanded below; with
            // more than one, only the last thread would show.
            offGui = !onGui();
            got = partition;
        });
        ASSERT_TRUE(runQtUntil([&] { return answers > 0; }));
        drainQt();
        EXPECT_EQ(answers, 1);
        EXPECT_FALSE(offGui);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->partition(), "");
        // This is 10 * 1024 * 1024 * 1024 bytes. It does not fit in 32 bits, so the check also
        // fails if the capacity is narrowed anywhere on its way to Qt.
        EXPECT_EQ(got->capacity(), 10737418240);
        EXPECT_GE(got->usage(), 0);
    };
    cases["GetPartitionPermission"] = [&] {
        int answers = 0;
        qint64 mask = 0;
        drive->GetPartitionPermission(QString(), &receiver, [&](qint64 got) {
            ++answers;
            mask = got;
        });
        // No event loop has run since the call, so an answer that was merely queued would still
        // leave this at 0. 1023 is ten set bits, 2^10 - 1: each permission the mask can carry in a
        // ten-digit text like the one below.
        EXPECT_EQ(answers, 1) << "answered before the call returns";
        EXPECT_EQ(mask, 1023);
        // Another partition asks the service and answers later.
        w.drive([](auto& d, auto&) { d.permissions["team"] = "1010000000"; });
        // The first question has already set this to 1. Left as it is, the wait below would end at
        // once, before the service had answered for the other partition.
        answers = 0;
        bool offGui = false;
        drive->GetPartitionPermission("team", &receiver, [&](qint64 got) {
            ++answers;
            offGui = !onGui();
            mask = got;
        });
        ASSERT_TRUE(runQtUntil([&] { return answers > 0; }));
        drainQt();
        EXPECT_EQ(answers, 1);
        EXPECT_FALSE(offGui);
        // The digit at position k of the service's text becomes bit k of the mask, counted from
        // the left. "1010000000" has ones at positions 0 and 2, which gives 1 + 4 = 5.
        EXPECT_EQ(mask, 1 | 4);
    };
    cases["SetPermissionCacheExpiredTime"] = [&] {
        // Without a cache every question reaches the service.
        drive->SetPermissionCacheExpiredTime(0);
        // Now only position 1 is set, so the mask must become 2. The GetPartitionPermission case
        // left 5 for this partition; an answer taken from a cache would repeat that 5 and the wait
        // would run out.
        w.drive([](auto& d, auto&) { d.permissions["team"] = "0100000000"; });
        qint64 mask = 0;
        drive->GetPartitionPermission("team", &receiver, [&](qint64 got) { mask = got; });
        EXPECT_TRUE(runQtUntil([&] { return mask == 2; })) << mask;
    };
    cases["localStorePath"] = [&] { EXPECT_EQ(drive->localStorePath(), store); };
    cases["preserveDir"] = [&] { EXPECT_FALSE(drive->preserveDir()); };
    cases["SetLocalStorePath"] = [&] {
        drive->SetLocalStorePath(store + "/other", true);
        EXPECT_EQ(drive->localStorePath(), store + "/other");
        EXPECT_TRUE(drive->preserveDir());
        // Puts the path and the flag back, as other cases build their destinations from `store`,
        // and localStorePath and preserveDir expect the values SetUp gave.
        drive->SetLocalStorePath(store, false);
    };
    cases["EnableAutoRename"] = [&] {
        drive->EnableAutoRename(true);
        drive->EnableAutoRename(false);
    };
    cases["QueryDownloadedFiles"] = [&] {
        Results downloaded;
        drive->QueryDownloadedFiles(&receiver, downloaded.block());
        downloaded.expectOnce("QueryDownloadedFiles");
        EXPECT_TRUE(downloaded.files.isEmpty());
    };
    cases["CreateFile"] = [&] {
        // Null texts are empty ones.
        auto made = drive->CreateFile(QString(), QString(), "new.txt", 0);
        // The first call passes null strings and this one empty strings; equal paths show that the
        // bridge does not tell them apart. The path is compared and not the proxy, since these are
        // two separate creations.
        auto same = drive->CreateFile("", "", "new.txt", 0);
        ASSERT_TRUE(made && same);
        EXPECT_EQ(made->path(), same->path());
        EXPECT_EQ(made->partition(), "");
        EXPECT_EQ(made->syncStatus(), 2);
        EXPECT_EQ(WANCFile::of(made->toCore()), made) << "one proxy per core file";
    };
    cases["CreateDir"] = [&] {
        auto made = drive->CreateDir("", "/", "Made", 0);
        ASSERT_TRUE(made);
        EXPECT_TRUE(made->isDir());
        EXPECT_GT(made->dataId(), 0);
    };
    cases["ListFilesInPath"] = [&] {
        root = listRoot();
        for (const char* name : {"a.txt", "docs", "p.png", "b.txt", "c.txt"})
            EXPECT_TRUE(named(root, name)) << name;
        EXPECT_EQ(named(root, "a.txt")->fileId().toStdString(), aId);
    };
    cases["QueryFilesInTag"] = [&] {
        Results tagged;
        drive->QueryFilesInTag("10", "", 0, 0, &receiver, tagged.block());
        tagged.expectOnce("QueryFilesInTag");
        EXPECT_EQ(tagged.names(), QStringList{"a.txt"});
    };
    cases["QueryFiles"] = [&] {
        Results found;
        drive->QueryFiles("name = 'a.txt'", &receiver, found.block());
        found.expectOnce("QueryFiles");
        ASSERT_EQ(found.files.size(), 1);
        EXPECT_EQ(found.files[0]->fileId().toStdString(), aId);
    };
    cases["SyncFiles"] = [&] {
        auto file = drive->CreateFile("", "/", "up.bin", 0);
        file->AssignAsset(asset("up.bin", 300000));
        Updates updates;
        drive->SyncFiles({file}, &receiver, updates.block());
        // This transfer is followed until two finished reports, where the others wait for one.
        // `uploaded` is then the entity of the latest report, which carries the service's file id
        // that later work needs.
        updates.expectFinished("SyncFiles", 2);
        uploaded = updates.last;
        EXPECT_FALSE(uploaded->fileId().isEmpty());
        EXPECT_EQ(uploaded->syncProgress(), 100);
    };
    // Zero holds because each case that starts an upload waits for its end before it returns. A
    // case that left a transfer running would make this one depend on timing.
    cases["UploadingFilesCount"] = [&] { EXPECT_EQ(drive->UploadingFilesCount(), 0); };
    cases["UploadTempFileWithAsset"] = [&] {
        Updates updates;
        drive->UploadTempFileWithAsset("outer-1", "1", "t.bin", asset("t.bin", 200000), &receiver, updates.block());
        updates.expectFinished("UploadTempFileWithAsset");
        tempId = updates.last->fileId();
        EXPECT_TRUE(tempId.startsWith("temp-")) << tempId.toStdString();
        // A temporary upload gets an id from the service but no row in the local file table; the
        // drive's listings must not show it.
        EXPECT_EQ(w.column("SELECT name FROM OpenFile WHERE name = 't.bin'").size(), 0u);
    };
    cases["UploadTempFileWithPath"] = [&] {
        asset("t2.bin", 1000);
        Updates updates;
        drive->UploadTempFileWithPath("outer-2", "1", "t2.bin", QString::fromStdString(doc + "/t2.bin"), &receiver,
                                      updates.block());
        updates.expectFinished("UploadTempFileWithPath");
        EXPECT_TRUE(updates.last->fileId().startsWith("temp-")) << updates.last->fileId().toStdString();
    };
    cases["DownloadTempFile"] = [&] {
        const QString destination = store + "/fetched.txt";
        Updates updates;
        drive->DownloadTempFile(QString::fromStdString(aId), "1", "", destination, &receiver, updates.block());
        ASSERT_TRUE(runQtUntil([&] { return updates.finishes > 0; }));
        drainQt();
        // Counted here because expectFinished would accept more than one finish. The downloaded
        // bytes are compared as well, below.
        EXPECT_EQ(updates.finishes, 1);
        EXPECT_FALSE(updates.offGui);
        // Finished is not enough: the file at its destination is the service's.
        std::ifstream in(destination.toStdString(), std::ios::binary);
        // The extra parentheses around the first iterator are needed: without them the line would
        // declare a function named `fetched` and not a string.
        const std::string fetched((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(fetched, "hello");
    };
    cases["DownloadBigAttachment"] = [&] {
        const QString destination = store + "/big-fetched.txt";
        Updates updates;
        // Uses the same `updates` as the accepted call below. Had this refused call started
        // anything, its report would add to that one's and the finish count of 1 would not hold.
        EXPECT_FALSE(drive->DownloadBigAttachment(QString::fromStdString(aId), "a.txt", 0, destination, &receiver,
                                                  updates.block()))
            << "without a size nothing starts";
        // Five is the length of "hello", the content SetUp gave a.txt.
        ASSERT_TRUE(drive->DownloadBigAttachment(QString::fromStdString(aId), "a.txt", 5, destination, &receiver,
                                                 updates.block()));
        ASSERT_TRUE(runQtUntil([&] { return updates.finishes > 0; }));
        drainQt();
        EXPECT_EQ(updates.finishes, 1);
        EXPECT_FALSE(updates.offGui);
        std::ifstream in(destination.toStdString(), std::ios::binary);
        const std::string fetched((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(fetched, "hello");
    };
    cases["DownloadUrlForTempFile"] = [&] {
        const QString url = drive->DownloadUrlForTempFile(tempId, "1", "outer-1");
        EXPECT_TRUE(url.contains(tempId)) << url.toStdString();
    };
    cases["AuthorizedDownloadURL"] = [&] {
        const QString foreign = "https://elsewhere.example/file?id=1";
        EXPECT_EQ(drive->AuthorizedDownloadURL(foreign), foreign) << "no token for another host";
        const QString own = drive->DownloadUrlForTempFile(tempId, "1", "outer-1");
        // The token is appended as a query parameter in percent-encoded form, so its @ arrives as
        // %40. The address is made by the drive itself, which puts it on the service's own host;
        // the foreign one above must come back unchanged.
        EXPECT_TRUE(drive->AuthorizedDownloadURL(own).endsWith("&accesstoken=token-dana%40example.com"))
            << drive->AuthorizedDownloadURL(own).toStdString();
    };
    cases["PauseSyncFiles"] = [&] {
        // Nothing runs: left as it is, waiting for its download.
        drive->PauseSyncFiles({named(root, "a.txt")});
        EXPECT_EQ(named(root, "a.txt")->syncStatus(), 1);
        EXPECT_EQ(drive->UploadingFilesCount(), 0);
    };
    cases["MarkFilesUploadComplete"] = [&] {
        drive->MarkFilesUploadComplete({uploaded});
        // The operation takes no answer block, so its effect is awaited in the local table.
        // Comparing with a list of one value also requires that exactly one row is named up.bin.
        EXPECT_TRUE(runQtUntil(
            [&] { return w.column("SELECT uploadFlag FROM OpenFile WHERE name = 'up.bin'") == std::vector<std::string>{"0"}; }));
    };
    cases["DeleteFiles"] = [&] {
        Results deleted;
        drive->DeleteFiles({named(root, "c.txt")}, &receiver, deleted.block());
        deleted.expectOnce("DeleteFiles");
        // Asks the service's own tree, so the check does not depend on what the local rows say
        // about the deletion.
        EXPECT_EQ(w.drive([](auto& d, auto& tree) { return d.nameTaken(tree, "/#user/", "c.txt"); }), false);
    };
    cases["MoveFiles"] = [&] {
        Results moved;
        drive->MoveFiles({named(root, "b.txt")}, "/#user/docs/", "", &receiver, moved.block());
        moved.expectOnce("MoveFiles");
        EXPECT_TRUE(w.drive([&](auto& d, auto& tree) { return d.nameTaken(tree, docsId, "b.txt"); }));
    };
    cases["CopyFiles"] = [&] {
        Results copied;
        drive->CopyFiles({named(root, "p.png")}, "/#user/docs/", "", &receiver, copied.block());
        copied.expectOnce("CopyFiles");
        EXPECT_TRUE(w.drive([&](auto& d, auto& tree) { return d.nameTaken(tree, docsId, "p.png"); }));
        // The source must still be there. Together with the line above this tells a copy from a
        // move, which would satisfy the first check alone.
        EXPECT_TRUE(w.drive([&](auto& d, auto& tree) { return d.nameTaken(tree, "/#user/", "p.png"); }));
    };
    cases["SearchFiles"] = [&] {
        Results found;
        drive->SearchFiles("", "a.t", 0, 50, &receiver, found.block());
        found.expectOnce("SearchFiles");
        EXPECT_TRUE(found.names().contains("a.txt")) << found.names().join(",").toStdString();
    };
    runTable(WANCFileService::operationNames(), std::move(cases));
    EXPECT_FALSE(WANCFileService::GetInstance(WANUser())) << "no user, no drive";
    WANCFileService::Install();  // a second install keeps the first factory
    EXPECT_EQ(WANCFileService::GetInstance(user()), drive) << "one proxy per drive";
}

TEST_F(BridgeCFileOperations, EveryOperationOfAFileAnswersFromQtTypesOnTheGuiThread) {
    const WANCFileList root = listRoot();
    auto a = named(root, "a.txt");
    auto docs = named(root, "docs");
    auto png = named(root, "p.png");
    ASSERT_TRUE(a && docs && png);
    auto fresh = drive->CreateFile("", "/", "fresh.txt", 0);
    // The core's own row for a.txt, stored by the listing above. Ids, times and aliases are
    // compared with it because the test cannot know their values beforehand; without the listing
    // there would be no row to read.
    auto stored = w.row("name = 'a.txt'");
    ASSERT_TRUE(stored);

    std::map<QString, std::function<void()>> cases;
    cases["dataId"] = [&] { EXPECT_EQ(a->dataId(), static_cast<qint64>(stored->rid())); };
    cases["mtType"] = [&] {
        EXPECT_EQ(a->mtType(), 0);
        // Kinds cross as 64-bit numbers: the low 32 bits of a type reach
        // the core, and the core's kinds come back widened with their sign.
        static_assert(std::is_same_v<decltype(a->mtType()), qint64> &&
                      std::is_same_v<decltype(a->accessType()), qint64> &&
                      std::is_same_v<decltype(a->syncStatus()), qint64>);
        // (1 << 32) + 3 has 3 in its low 32 bits, and 3 is what comes back. On the next line (1 <<
        // 32) - 1 has all 32 low bits set, which as a signed 32-bit number is -1. The qint64 in
        // front is needed, since shifting a plain int by 32 is undefined.
        EXPECT_EQ(drive->CreateFile("", "/", "typed.txt", (qint64(1) << 32) + 3)->mtType(), 3);
        EXPECT_EQ(drive->CreateFile("", "/", "minus.txt", (qint64(1) << 32) - 1)->mtType(), -1);
    };
    cases["partition"] = [&] { EXPECT_EQ(a->partition(), ""); };
    cases["fileId"] = [&] { EXPECT_EQ(a->fileId().toStdString(), aId); };
    cases["fileInfo"] = [&] { EXPECT_EQ(a->fileInfo().toStdString(), stored->fileInfo()); };
    // The listing asked for "/", yet the file gives its full path with the user's root in it. Code
    // that compares paths must expect this longer form.
    cases["path"] = [&] { EXPECT_EQ(a->path(), "/#user/a.txt"); };
    cases["name"] = [&] { EXPECT_EQ(a->name(), "a.txt"); };
    cases["extension"] = [&] { EXPECT_EQ(a->extension(), "txt"); };
    cases["size"] = [&] { EXPECT_EQ(a->size(), 5); };
    cases["isDir"] = [&] {
        EXPECT_FALSE(a->isDir());
        EXPECT_TRUE(docs->isDir());
    };
    cases["fileCount"] = [&] {
        auto docsRow = w.row("name = 'docs'");
        ASSERT_TRUE(docsRow);
        EXPECT_EQ(docs->fileCount(), docsRow->childrenCount());
    };
    cases["createTime"] = [&] { EXPECT_EQ(a->createTime(), stored->cTime()); };
    cases["modidyTime"] = [&] { EXPECT_EQ(a->modidyTime(), stored->uTime()); };
    cases["accessType"] = [&] { EXPECT_EQ(a->accessType(), 1); };
    // The values met in these tests: 0 after a finished transfer, 1 for a file that is listed but
    // not downloaded, 2 for one just created without bytes, and 3 once it has been given bytes
    // that are not uploaded yet.
    cases["syncStatus"] = [&] {
        EXPECT_EQ(a->syncStatus(), 1) << "listed, not downloaded";
        EXPECT_EQ(fresh->syncStatus(), 2);
    };
    cases["author"] = [&] { EXPECT_EQ(a->author(), netdisktest::kEmail); };
    cases["authorAlias"] = [&] { EXPECT_EQ(a->authorAlias().toStdString(), stored->creatorAlias()); };
    cases["syncProgress"] = [&] { EXPECT_EQ(a->syncProgress(), 0); };
    // The path says where the local copy belongs, not that it exists: it is set here although the
    // file has not been downloaded. Whether there is a copy shows in the sync status.
    cases["localPath"] = [&] { EXPECT_TRUE(a->localPath().startsWith(store)) << a->localPath().toStdString(); };
    cases["lastError"] = [&] { EXPECT_FALSE(a->lastError().isValid()); };
    cases["shareList"] = [&] { EXPECT_TRUE(a->shareList().isEmpty()); };
    cases["previewItem"] = [&] {
        EXPECT_FALSE(a->previewItem()) << "a text file has no preview";
        auto preview = png->previewItem();
        ASSERT_TRUE(preview);
        EXPECT_EQ(png->previewItem(), preview) << "one proxy per core preview";
        const QString thumbnail = preview->thumbnailUrl(100, 80);
        // The width and height passed in end up in the rule, 100 as 100w and 80 as 80h.
        EXPECT_TRUE(thumbnail.endsWith("&rule=100w_80h_90Q_1l_1o")) << thumbnail.toStdString();
        EXPECT_TRUE(preview->downloadUrl().contains("/v1/openfile/download")) << preview->downloadUrl().toStdString();
        int heard = 0;
        EXPECT_EQ(preview->Download(&receiver, [&](const QByteArray&, const QString&) { ++heard; }), nullptr);
        drainQt();
        EXPECT_EQ(heard, 0) << "a preview fetches nothing";
        EXPECT_EQ(preview->sourceFile(), png);
        // A preview has no table of its own; its four operations are checked in this case. The
        // number makes a newly added operation fail here until it gets a check too.
        EXPECT_EQ(WANPhotoPreview::operationNames().size(), 4);
    };
    // The entity the drive hands over once the download ended, which shows
    // the row as it now is (`a` goes on reading the row it was made from).
    std::shared_ptr<WANCFile> downloaded;
    cases["Sync"] = [&] {
        Updates updates;
        a->Sync(&receiver, updates.block());
        updates.expectFinished("Sync");
        EXPECT_TRUE(std::filesystem::exists(updates.last->localPath().toStdString()));
        // `a` keeps showing the row it was made from, so a screen that holds on to an old entity
        // does not see the download. The Read case relies on this difference: it reads through `a`
        // and through `downloaded` and expects different results, so Sync must run before it.
        EXPECT_EQ(a->syncStatus(), 1) << "the row as it was read";
        downloaded = updates.last;
    };
    cases["Pause"] = [&] {
        fresh->Pause();
        EXPECT_EQ(fresh->syncStatus(), 2);
    };
    cases["Rename"] = [&] {
        quenrak::test::Heard renamed;
        docs->Rename("Renamed", &receiver, renamed.status());
        renamed.expectOnce("Rename");
        EXPECT_EQ(renamed.code, 0) << renamed.text.toStdString();
        EXPECT_TRUE(w.drive([](auto& d, auto& tree) { return d.nameTaken(tree, "/#user/", "Renamed"); }));
    };
    cases["Write"] = [&] {
        EXPECT_EQ(fresh->Write("written"), 0);
        EXPECT_EQ(fresh->size(), 0) << "a drive file takes its bytes from an asset or a local file";
    };
    cases["Read"] = [&] {
        int answers = 0;
        bool offGui = false;
        QByteArray bytes;
        ASSERT_TRUE(downloaded);
        // A refusal comes back as the return value, at once. The accepted read below returns 0 and
        // delivers the bytes to its block later.
        EXPECT_EQ(a->Read(&receiver, [](const QByteArray&, const QString&) {}), 1002) << "listed, not downloaded";
        EXPECT_EQ(downloaded->Read(&receiver,
                              [&](const QByteArray& got, const QString&) {
                                  ++answers;
                                  offGui = !onGui();
                                  bytes = got;
                              }),
                  0);
        ASSERT_TRUE(runQtUntil([&] { return answers > 0; }));
        EXPECT_FALSE(offGui);
        EXPECT_EQ(bytes, "hello") << "the downloaded copy";
    };
    cases["AssignLocalFile"] = [&] {
        asset("local.bin", 77);
        auto file = drive->CreateFile("", "/", "local.bin", 0);
        // Giving a file its bytes sets the size and moves the status from 2 to 3 right away;
        // nothing is uploaded. The asset() call above serves only to put the 77 bytes on disk.
        EXPECT_EQ(file->AssignLocalFile(QString::fromStdString(doc + "/local.bin")), 0);
        EXPECT_EQ(file->size(), 77);
        EXPECT_EQ(file->syncStatus(), 3);
    };
    cases["AssignAsset"] = [&] {
        auto file = drive->CreateFile("", "/", "asset.bin", 0);
        file->AssignAsset(asset("asset.bin", 99));
        EXPECT_EQ(file->size(), 99);
        EXPECT_EQ(file->syncStatus(), 3);
    };
    cases["AppendSharedTo"] = [&] {
        quenrak::test::Heard shared;
        png->AppendSharedTo({"x@example.com"}, &receiver, shared.status());
        shared.expectOnce("AppendSharedTo");
        EXPECT_EQ(shared.code, 0) << shared.text.toStdString();
        // Not on the service yet: 1013, once.
        quenrak::test::Heard refused;
        fresh->AppendSharedTo({"x@example.com"}, &receiver, refused.status());
        refused.expectOnce("AppendSharedTo");
        EXPECT_EQ(refused.code, 1013);
    };
    cases["CancelSharedTo"] = [&] {
        quenrak::test::Heard cancelled;
        png->CancelSharedTo({"x@example.com"}, &receiver, cancelled.status());
        cancelled.expectOnce("CancelSharedTo");
        EXPECT_EQ(cancelled.code, 0) << cancelled.text.toStdString();
    };
    cases["isSupportDocPreview"] = [&] {
        EXPECT_TRUE(a->isSupportDocPreview());
        EXPECT_FALSE(fresh->isSupportDocPreview()) << "not on the service";
    };
    cases["GetDocPreviewURL"] = [&] {
        int urls = 0;
        quenrak::test::Heard failed;
        fresh->GetDocPreviewURL(&receiver, [&](const QString&) { ++urls; }, failed.status());
        failed.expectOnce("GetDocPreviewURL");
        EXPECT_EQ(failed.code, 1013);
        // A failed request must call the failure block alone; the block for the address must stay
        // silent.
        EXPECT_EQ(urls, 0);
    };
    runTable(WANCFile::operationNames(), std::move(cases));
    EXPECT_EQ(WANCFile::of(nullptr), nullptr);
}

TEST_F(BridgeCFileOperations, EveryOperationOfAFolderViewAndItsScreenFromQtTypes) {
    // Stores the root's rows before any view is opened, so the views start from a filled table.
    // The filesCount case expects the five entries of SetUp.
    listRoot();
    auto filter = WANCFileListFilter::CFileListFilterWithPartition("", "/", 0, "", "name:1", false, false);
    // Only the end of the text is compared; what stands before the fields is left open.
    EXPECT_TRUE(filter.description().endsWith(
        "partition: path:/ mimeType:0 tag: orderby:name:1 isOnlyDir:0 excludeLocal:0>"))
        << filter.description().toStdString();
    const auto back = WANCFileListFilter::fromCore(filter.toCore());
    EXPECT_EQ(back.path, "/");
    EXPECT_EQ(back.orderby, "name:1");
    // The file type crosses as a 64-bit number: its low 32 bits reach the
    // core, and come back with their sign.
    auto typed = filter;
    typed.mimeType = (qint64(1) << 32) - 1;
    static_assert(std::is_same_v<decltype(typed.mimeType), qint64>);
    EXPECT_EQ(WANCFileListFilter::fromCore(typed.toCore()).mimeType, -1);
    auto view = WANCFileListUI::CreateFileList(user(), filter);
    ASSERT_TRUE(view);
    auto screen = std::make_shared<ListScreen>();
    // A second view on the same folder. It shows that a new sort order reaches each open view of
    // the user, and it is the one the Leave case closes, so that `view` stays usable for the rest
    // of the table.
    auto twice = WANCFileListUI::CreateFileList(user(), filter);

    std::map<QString, std::function<void()>> cases;
    cases["user"] = [&] { EXPECT_EQ(view->user(), user()); };
    // The value is discarded here and in a few cases below, as it can depend on how far loading
    // has come. These cases show only that the call goes through.
    cases["partitionInfo"] = [&] { (void)view->partitionInfo(); };
    cases["filesCount"] = [&] { EXPECT_TRUE(runQtUntil([&] { return view->filesCount() == 5; })) << view->filesCount(); };
    cases["groupCount"] = [&] { EXPECT_GE(view->groupCount(), 1); };
    cases["groupRowCount"] = [&] {
        qint32 rows = 0;
        // The rows of the groups must add up to the number of files: no file is missing from the
        // groups and none is in two of them.
        for (qint32 g = 0; g < view->groupCount(); ++g) rows += view->groupRowCount(g);
        EXPECT_EQ(rows, view->filesCount());
    };
    cases["permission"] = [&] { EXPECT_TRUE(runQtUntil([&] { return view->permission() == 1023; })); };
    cases["isLoadingMore"] = [&] { EXPECT_FALSE(view->isLoadingMore()); };
    cases["isRefreshing"] = [&] { (void)view->isRefreshing(); };
    cases["hasMore"] = [&] { (void)view->hasMore(); };
    cases["sortOrder"] = [&] { EXPECT_EQ(view->sortOrder(), "name:1"); };
    cases["folder"] = [&] { (void)view->folder(); };
    cases["fileAtIndex"] = [&] {
        // The first argument is the row and the second the group. value(0) on an empty list gives
        // null, which would equal a null from the view, so this comparison says something only
        // once files are loaded. Row 999 does not exist and must give null.
        EXPECT_EQ(view->fileAtIndex(0, 0), view->fileList().value(0));
        EXPECT_FALSE(view->fileAtIndex(999, 0));
    };
    cases["fileSelectedAtIndex"] = [&] { EXPECT_FALSE(view->fileSelectedAtIndex(0, 0)); };
    cases["fileList"] = [&] {
        QStringList names;
        for (const auto& file : view->fileList()) names << file->name();
        EXPECT_TRUE(names.contains("a.txt") && names.contains("docs")) << names.join(",").toStdString();
    };
    cases["selectedFileList"] = [&] { EXPECT_TRUE(view->selectedFileList().isEmpty()); };
    cases["selectedFileCount"] = [&] { EXPECT_EQ(view->selectedFileCount(), 0); };
    cases["previewItems"] = [&] {
        const auto previews = view->previewItems();
        // Of the five entries only p.png is an image, and entries without a preview are left out,
        // not listed as null.
        ASSERT_EQ(previews.size(), 1);
        EXPECT_TRUE(previews[0]->thumbnailUrl(10, 10).contains("attachname=p.png"))
            << previews[0]->thumbnailUrl(10, 10).toStdString();
    };
    cases["AddInterface"] = [&] {
        view->AddInterface(screen);
        // One screen listens to both views, so its counts do not tell which view called. The waits
        // below therefore ask for more calls than before and never for an exact number.
        twice->AddInterface(screen);
        EXPECT_TRUE(runQtUntil([&] { return screen->heard["onLoadingFinished"] > 0; }));
        EXPECT_EQ(screen->loadCode, 0);
    };
    cases["Refresh"] = [&] {
        // AddInterface has already produced at least one loading report. Only a higher count shows
        // that the refresh itself has ended.
        const int before = screen->heard["onLoadingFinished"];
        view->Refresh();
        EXPECT_TRUE(runQtUntil([&] { return screen->heard["onLoadingFinished"] > before; }));
    };
    cases["LoadMore"] = [&] { view->LoadMore(); };
    cases["Leave"] = [&] { twice->Leave(); };
    cases["ChangeSortOrder"] = [&] {
        view->ChangeSortOrder("name:0");
        // From here on the order is name:0. The sortOrder case expects the filter's name:1, so it
        // must run before this one.
        EXPECT_EQ(view->sortOrder(), "name:0");
        EXPECT_EQ(twice->sortOrder(), "name:0") << "every view of the user";
    };
    cases["AddFiles"] = [&] {
        auto file = drive->CreateFile("", "/", "added.txt", 0);
        file->Write("x");
        view->AddFiles({file});
        EXPECT_TRUE(runQtUntil([&] { return !w.column("SELECT name FROM OpenFile WHERE name = 'added.txt'").empty(); }));
    };
    cases["AddFilesFromAsset"] = [&] {
        view->AddFilesFromAsset({asset("from-asset.bin", 10)});
        // Found by its size, so the check does not fix the name the row gets. Ten bytes is
        // distinct from the files of SetUp, which have 5, 9, 3 and 3.
        EXPECT_TRUE(runQtUntil([&] { return !w.column("SELECT name FROM OpenFile WHERE size = 10").empty(); }));
    };
    cases["MakeDir"] = [&] {
        view->MakeDir("NewDir");
        EXPECT_TRUE(runQtUntil([&] { return !w.column("SELECT name FROM OpenFile WHERE name = 'NewDir'").empty(); }));
    };
    cases["isEditing"] = [&] { EXPECT_FALSE(view->isEditing()); };
    cases["BeginEdit"] = [&] {
        view->BeginEdit();
        EXPECT_TRUE(view->isEditing());
    };
    cases["EndEdit"] = [&] {
        view->EndEdit();
        EXPECT_FALSE(view->isEditing());
    };
    // The 2 is the limit on the number of selected files that the ToggleAllSelect case checks. It
    // stays in force for the rest of the table, where the cases select one file at a time.
    cases["SetSelectConfig"] = [&] { view->SetSelectConfig(2, 1 << 20, 1 << 20); };
    cases["ToggleAllSelect"] = [&] {
        view->BeginEdit();
        view->ToggleAllSelect();
        EXPECT_TRUE(runQtUntil([&] { return screen->heard["onSelectionUpdate"] > 0; }));
        EXPECT_LE(view->selectedFileCount(), 2) << "the count limit holds";
        view->ToggleAllSelect();
    };
    cases["ToggleSelectIndex"] = [&] {
        // A toggle on a selected row would take it out of the selection. Clearing first makes the
        // result 1 whatever the case before left selected.
        view->ClearSelects();
        view->ToggleSelectIndex(0, 0);
        EXPECT_EQ(view->selectedFileCount(), 1);
        EXPECT_TRUE(view->fileSelectedAtIndex(0, 0));
    };
    cases["ClearSelects"] = [&] {
        view->ClearSelects();
        EXPECT_EQ(view->selectedFileCount(), 0);
    };
    // Starts from an empty selection and toggles the row whose name matches. The event loop does
    // not run between reading the list and toggling, so the row numbers still fit. It takes the
    // list position as the row within group 0. A failed ASSERT leaves only this lambda, not the
    // case that called it.
    auto selectNamed = [&](const QString& name) {
        view->BeginEdit();
        view->ClearSelects();
        const auto files = view->fileList();
        for (qint32 i = 0; i < files.size(); ++i) {
            if (files[i]->name() == name) view->ToggleSelectIndex(i, 0);
        }
        ASSERT_EQ(view->selectedFileCount(), 1) << name.toStdString();
    };
    cases["MoveSelected"] = [&] {
        selectNamed("b.txt");
        view->MoveSelected("/#user/docs/", "");
        EXPECT_TRUE(runQtUntil([&] { return screen->actions.size() >= 1; }));
        EXPECT_TRUE(w.drive([&](auto& d, auto& tree) { return d.nameTaken(tree, docsId, "b.txt"); }));
    };
    cases["CopySelected"] = [&] {
        selectNamed("p.png");
        // Earlier cases have already added to the list of actions; the wait is for one more than
        // there were.
        const auto before = screen->actions.size();
        view->CopySelected("/#user/docs/", "");
        EXPECT_TRUE(runQtUntil([&] { return screen->actions.size() > before; }));
        EXPECT_TRUE(w.drive([&](auto& d, auto& tree) { return d.nameTaken(tree, docsId, "p.png"); }));
    };
    cases["DeleteSelected"] = [&] {
        selectNamed("c.txt");
        const auto before = screen->actions.size();
        view->DeleteSelected();
        EXPECT_TRUE(runQtUntil([&] { return screen->actions.size() > before; }));
        EXPECT_FALSE(w.drive([](auto& d, auto& tree) { return d.nameTaken(tree, "/#user/", "c.txt"); }));
    };
    runTable(WANCFileListUI::operationNames(), std::move(cases));
    drainQt();
    // One check covers the whole table, since the flag is never reset and each callback passes
    // through note().
    EXPECT_FALSE(screen->offGui) << "the screen is called on the GUI thread only";
    EXPECT_EQ(WANCFileListUI::of(view->toCore()), view);
    view->Leave();
}

TEST_F(BridgeCFileOperations, EveryOperationOfTheSearchScreenAndTheLocalFolderFromQtTypes) {
    listRoot();
    auto search = WANCFileSearchResultUI::CreateInstance(user());
    ASSERT_TRUE(search);
    auto screen = std::make_shared<SearchScreen>();

    std::map<QString, std::function<void()>> cases;
    cases["filesCount"] = [&] { EXPECT_EQ(search->filesCount(), 0); };
    cases["fileList"] = [&] { EXPECT_TRUE(search->fileList().isEmpty()); };
    cases["isSelected"] = [&] { EXPECT_FALSE(search->isSelected(0)); };
    cases["searchHistory"] = [&] { EXPECT_TRUE(search->searchHistory().isEmpty()); };
    cases["isLoading"] = [&] { EXPECT_FALSE(search->isLoading()); };
    cases["hasMore"] = [&] { EXPECT_FALSE(search->hasMore()); };
    cases["SearchByKeyword"] = [&] {
        // The screen is attached before the search starts so that it hears the results arrive. The
        // AddInterface case only looks at the count this leaves, and the cases that expect an
        // empty view and no history must run before this one.
        search->AddInterface(screen);
        search->SearchByKeyword("a.t", {""});
        ASSERT_TRUE(runQtUntil([&] { return search->filesCount() > 0; }));
        EXPECT_EQ(search->fileList().value(0)->name(), "a.txt");
        EXPECT_EQ(search->searchHistory(), QStringList{"a.t"});
    };
    cases["CancelSearch"] = [&] { search->CancelSearch(); };
    cases["LoadMore"] = [&] { search->LoadMore(); };
    cases["ClearHistory"] = [&] {
        search->ClearHistory();
        EXPECT_TRUE(search->searchHistory().isEmpty());
    };
    cases["ToggleSelect"] = [&] {
        search->ToggleSelect(0);
        EXPECT_TRUE(search->isSelected(0));
        // The view knows its selection at once, while the screen is told of it later, which is why
        // isSelected is read directly and the screen's count is awaited.
        EXPECT_TRUE(runQtUntil([&] { return screen->selected == 1; }));
    };
    cases["AddInterface"] = [&] { EXPECT_GT(screen->heard["onResultsUpdate"], 0); };
    cases["Leave"] = [&] { search->Leave(); };
    runTable(WANCFileSearchResultUI::operationNames(), std::move(cases));
    drainQt();
    EXPECT_FALSE(screen->offGui);

    // A local folder: its entries are local files.
    const auto folder = w.world.folder.file("local");
    std::filesystem::create_directories(folder + "/sub");
    std::ofstream(folder + "/b.txt") << "bb";
    auto local = WANCFileListUI::CreateLocalFileList(QString::fromStdString(folder));
    ASSERT_TRUE(local);
    local->AddInterface(std::make_shared<ListScreen>());
    ASSERT_TRUE(runQtUntil([&] { return local->filesCount() == 2; }));
    for (const auto& file : local->fileList()) {
        // Local entries are told apart by their access type: 2 here, where a file of the drive has
        // 1.
        EXPECT_EQ(file->accessType(), 2);
        EXPECT_EQ(file->mtType(), 3);
        EXPECT_EQ(file->isDir(), file->name() == "sub") << file->name().toStdString();
        EXPECT_FALSE(file->lastError().isValid());
    }
    EXPECT_TRUE(local->user().isNull());
    // A local file is not on the drive: what would rename, share or preview
    // it answers so, once.
    const auto file = local->fileList().value(0)->name() == "b.txt" ? local->fileList().value(0)
                                                                     : local->fileList().value(1);
    // The two entries may come in either order, so the file was looked for by name in both rows.
    // This makes sure that the folder "sub" was not taken in its place.
    ASSERT_EQ(file->name(), "b.txt");
    std::map<QString, std::function<void(quenrak::test::Heard&)>> refused;
    refused["Rename"] = [&](auto& heard) { file->Rename("c.txt", &receiver, heard.status()); };
    refused["AppendSharedTo"] = [&](auto& heard) {
        file->AppendSharedTo({"bo@example.com"}, &receiver, heard.status());
    };
    refused["CancelSharedTo"] = [&](auto& heard) {
        file->CancelSharedTo({"bo@example.com"}, &receiver, heard.status());
    };
    refused["GetDocPreviewURL"] = [&](auto& heard) {
        // An address would be noted as an answer as well. One delivered beside the failure makes
        // the count 2, and expectOnce fails.
        file->GetDocPreviewURL(&receiver, [&](const QString&) { heard.note(); }, heard.status());
    };
    for (const auto& [name, operation] : refused) {
        SCOPED_TRACE(name.toStdString());
        quenrak::test::Heard heard;
        operation(heard);
        // The temporary byte array lives until the end of this full statement, so the pointer
        // taken from it is valid for the whole call. Storing the pointer in a variable first would
        // leave it dangling.
        heard.expectOnce(name.toUtf8().constData());
        EXPECT_EQ(heard.code, 1013);
    }
    EXPECT_TRUE(std::filesystem::exists(folder + "/b.txt"));
    local->Leave();

    // The drive's constants.
    EXPECT_STREQ(WANCFileConstDefine::kFromShareFolder, "/#user/fromshare");
    EXPECT_STREQ(WANCFileConstDefine::kTen, "10");
    EXPECT_EQ(WANCFileErrorCode::kAll.front(), 0);
    EXPECT_EQ(WANCFileErrorCode::kAll[1], 1000);
    EXPECT_EQ(WANCFileErrorCode::kAll.back(), 1043);
    int dummy = 0;
    // Only the beginning is compared, because the text goes on with the address passed in, which
    // differs from run to run.
    EXPECT_TRUE(WANCFileErrorCode::description(&dummy).startsWith("<WANCFileErrorCode 0x"));
}

// A file's share and preview requests, and a temporary transfer, hand back
// the handle of their queued work: cancelled while the service holds the
// request, each answers once, with a failure. What answers at once or is
// the drive service's own work (a transfer, a rename) has no handle.
TEST_F(BridgeCFileOperations, TheHandleOfAFilesQueuedWorkCancelsIt) {
    namespace faults = quenrak::testservice::faults;
    const WANCFileList root = listRoot();
    auto a = named(root, "a.txt");
    auto png = named(root, "p.png");
    ASSERT_TRUE(a && png);
    // `service` and `path` name the request to be held back, and `start` sends it and returns the
    // handle of its work. The two must belong together: a path that `start` never calls would make
    // the wait for the held request run out.
    struct Case {
        const char* what;
        const char* service;
        const char* path;
        std::function<std::shared_ptr<WANICancel>(quenrak::test::Heard&)> start;
    };
    const Case cases[] = {
        {"AppendSharedTo", "api", "v2/cj/MMS2/AppendShareTo",
         [&](auto& heard) { return png->AppendSharedTo({"x@example.com"}, &receiver, heard.status()); }},
        {"CancelSharedTo", "api", "v2/cj/MMS2/CancelShareTo",
         [&](auto& heard) { return png->CancelSharedTo({"x@example.com"}, &receiver, heard.status()); }},
        {"GetDocPreviewURL", "preview", "preview/auth",
         [&](auto& heard) {
             return a->GetDocPreviewURL(&receiver, [&heard](const QString&) { heard.note(); }, heard.status());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The stall has to be in place before the operation starts; otherwise the service could
        // answer first and there would be nothing left to cancel.
        w.world.service.script(c.service, c.path, faults::stall());
        quenrak::test::Heard heard;
        auto handle = c.start(heard);
        ASSERT_TRUE(handle);
        EXPECT_FALSE(handle->isCancel());
        // Cancelling waits until the service really holds the request, so that work under way is
        // stopped and not work that was never sent. The inner wait is 0 ms because it runs on the
        // GUI thread: a longer one would hold up the event loop that the operation needs.
        ASSERT_TRUE(runQtUntil([&] {
            return w.world.service.waitForInFlight(c.service, c.path, 1, std::chrono::milliseconds(0));
        }));
        handle->cancel();
        EXPECT_TRUE(handle->isCancel());
        heard.expectOnce(c.what);
        w.world.service.releaseStalled();
        // The condition is never true, so this simply runs the event loop for 200 ms. The released
        // response gets time to come in, and the count below shows that it did not lead to a
        // second answer.
        runQtUntil([] { return false; }, std::chrono::milliseconds(200));
        EXPECT_EQ(heard.count, 1) << "answered more than once";
        EXPECT_NE(heard.code, 0) << "a cancelled request reported success";
        // Removes the stall for this path, so that later requests to it are answered normally.
        w.world.service.clearScripts(c.service, c.path);
    }
    // Gives true only if p.png is found and shared with nobody. A missing entry gives false, so
    // the check cannot pass because the file is gone.
    EXPECT_TRUE(w.drive([](auto&, auto& tree) {
        for (const auto& [id, item] : tree.items) {
            if (item.name == "p.png") return item.shareList.empty();
        }
        return false;
    })) << "a cancelled share reached the drive";

    // Answered at once: no handle.
    auto fresh = drive->CreateFile("", "/", "fresh.txt", 0);
    quenrak::test::Heard refused;
    EXPECT_FALSE(fresh->AppendSharedTo({"x@example.com"}, &receiver, refused.status()));
    refused.expectOnce("AppendSharedTo");
    EXPECT_EQ(refused.code, 1013);
    quenrak::test::Heard renamed;
    EXPECT_FALSE(fresh->Rename("other.txt", &receiver, renamed.status())) << "a rename is the drive's own work";
    Updates updates;
    EXPECT_FALSE(a->Sync(&receiver, updates.block())) << "a transfer stops with Pause";
    updates.expectFinished("Sync");
    EXPECT_FALSE(drive->SyncFiles({a}, &receiver, nullptr));

    // A temporary upload's handle stops the transfer, which reports its end.
    const char* precreate = "v1/openfile/precreate";
    w.world.service.script("content", precreate, faults::stall());
    Updates upload;
    auto transfer = drive->UploadTempFileWithAsset("outer-9", "1", "held.bin", asset("held.bin", 200000), &receiver,
                                                   upload.block());
    ASSERT_TRUE(transfer);
    ASSERT_TRUE(runQtUntil(
        [&] { return w.world.service.waitForInFlight("content", precreate, 1, std::chrono::milliseconds(0)); }));
    transfer->cancel();
    // A cancelled transfer still reports a finish. Code that shows a transfer as running can rely
    // on this last report to end it, but has to look at the sync status to learn how it ended.
    ASSERT_TRUE(runQtUntil([&] { return upload.finishes > 0; })) << "a cancelled upload never ended";
    w.world.service.releaseStalled();
    w.world.service.clearScripts("content", precreate);
    drainQt();
    EXPECT_EQ(upload.finishes, 1);
    ASSERT_TRUE(upload.last);
    // The finished flag is the same for a cancelled upload and a complete one; the status tells
    // them apart, as 0 stands for done.
    EXPECT_NE(upload.last->syncStatus(), 0) << "a cancelled upload reported it was done";
}

TEST_F(BridgeCFileOperations, AReceiverGoneBeforeTheAnswerHearsNothing) {
    // Two listings; the first one's receiver goes before the answers
    // arrive, the second one's answer shows they did.
    Results unheard;
    Results heard;
    auto gone = std::make_unique<QObject>();
    drive->ListFilesInPath("/", "", 0, false, gone.get(), unheard.block());
    drive->ListFilesInPath("/", "", 0, false, &receiver, heard.block());
    // Destroyed before the event loop has run again, so no answer can have reached it yet. The
    // second listing asks the same of the same drive, and its answer shows that the time for the
    // first one has come as well.
    gone.reset();
    heard.expectOnce("ListFilesInPath");
    drainQt();
    EXPECT_EQ(unheard.count, 0);
    // Without a block nothing is asked to answer.
    drive->QueryFiles("1", &receiver, nullptr);
    // A null block is allowed both where the answer comes later and where it is given within the
    // call, as for the personal partition. There is nothing to compare; the drain below lets any
    // late answer run into the missing block while the test is still there.
    drive->GetPartitionPermission("", &receiver, nullptr);
    drainQt();
}

}  // namespace bridge_cfile_operations
