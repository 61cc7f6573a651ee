// Folder views of a signed-in user's drive against the local test service:
// stored rows first and then the server's pages, uploads on top, the two
// roots never listed, sort orders shared by the user's views only, an
// outage reported once the network is back, and tag views matching whole
// tags.
#include <gtest/gtest.h>

#include "netdisk/presenter/cfile_list_presenter.h"
#include "netdisk/service/cfile_service_imp.h"
#include "platform/linux/manual_network_reachability.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"
#include "tests/netdisk/drive_world.h"

namespace netdisktest {
namespace {

// Opens folder views for signed-in users and checks what they list, in which order, and what they
// tell a screen. Rows reach a view from two sides: a test writes them straight into the user's
// table with store, or puts files on the service's drive, from where the view fetches them page by
// page. The effects arrive through the main loop, so tests run it with drainMain or runMainUntil
// before they look. Screen records callbacks; a view also works without one and can be read
// directly.
class Screen final : public zorvel_gen::CFileListInterface {
public:
    void onListUpdate() override { updates++; }
    void onListItemUpdate(int32_t, int32_t) override {}
    void onPartitionInfoUpdate() override { partitionInfos++; }
    void onSelectionUpdate(int32_t, int32_t) override {}
    void onLoadingFinished(bool loadMore, int64_t code, const std::string&, const std::string&) override {
        finished.push_back({loadMore, code});
    }
    void onPermissionLoad() override {}
    void onActionFailure(const std::string&, int64_t, const std::string&) override {}
    void onBatchActionFailure(const std::vector<std::shared_ptr<zorvel_gen::CFile>>&) override {}
    void onActionSuccess(const std::string&, const std::vector<std::shared_ptr<zorvel_gen::CFile>>&) override {}
    void onListDataExpired() override { expired++; }

    int updates = 0;
    int partitionInfos = 0;
    int expired = 0;
    std::vector<std::pair<bool, int64_t>> finished;
};

class FolderView : public ::testing::Test {
protected:
    void SetUp() override {
        user = w.world.root()->userCache()->GetUser(kEmail, false);
        ASSERT_TRUE(user);
        // The cast reaches the implementation, through which the local store is moved into the
        // test's own folder.
        drive = std::dynamic_pointer_cast<wan::CFileServiceImp>(zorvel_gen::CFileService::GetInstance(user));
        ASSERT_TRUE(drive);
        drive->SetLocalStorePath(w.world.folder.file("store"), false);
    }
    // Goes past the drive service, straight into the table, and waits until the write is done.
    // Upload flag 1 also sets status 2; flag 0 gives a plain stored file with status 0.
    void store(const std::string& name, const std::string& dir, const std::string& itemId, int32_t uploadFlag,
               std::unordered_set<std::string> tags = {}) {
        w.database->executeReadWriteAndWait([&](const auto& c) {
            auto row = std::make_shared<wan::MutableOpenFile>(w.database);
            row->setPartition("");
            row->setName(name);
            row->setDir(dir);
            row->setItemId(itemId);
            row->setType("file");
            row->setUploadFlag(uploadFlag);
            row->setStatus(uploadFlag ? 2 : 0);
            row->setTags(std::move(tags));
            ASSERT_TRUE(row->insertObject(c));
        });
    }
    static std::vector<std::string> names(const std::shared_ptr<zorvel_gen::CFileListUI>& view) {
        std::vector<std::string> out;
        for (const auto& file : view->fileList()) out.push_back(file->name());
        return out;
    }
    std::shared_ptr<zorvel_gen::CFileListUI> open(const std::shared_ptr<zorvel_gen::User>& owner,
                                                   zorvel_gen::CFileListFilter filter) {
        auto view = zorvel_gen::CFileListUI::CreateFileList(owner, filter);
        quenrak::test::drainMain();
        return view;
    }

    DriveWorld w;
    std::shared_ptr<wan::User> user;
    std::shared_ptr<wan::CFileServiceImp> drive;
};

TEST_F(FolderView, ShowsStoredRowsThenPagesOfFiftyWithUploadsOnTopAndNoRoots) {
    w.drive([&](auto& d, auto& tree) {
        // With pages of fifty, 120 files make 50, 50 and 20: the refresh brings the first page,
        // and the two LoadMore calls in the loop bring the others.
        for (int i = 0; i < 120; ++i) d.add(tree, "/#user/", "f" + std::to_string(1000 + i) + ".txt", false, "x");
    });
    store("a-stored.txt", "/#user/", "s1", 0);
    // By name this row would come last; its upload flag has to put it first.
    store("z-upload.txt", "/#user/", "", 1);
    auto view = open(user, {"", "/", 0, "", "name:1", false, false});
    ASSERT_TRUE(runMainUntil([&] { return view->fileList().size() == 2; }));
    EXPECT_EQ(names(view), (std::vector<std::string>{"z-upload.txt", "a-stored.txt"}));

    auto screen = std::make_shared<Screen>();
    view->AddInterface(screen);
    EXPECT_TRUE(view->isRefreshing());
    view->LoadMore();  // refused while the refresh runs
    ASSERT_TRUE(runMainUntil([&] { return screen->finished.size() == 1; }));
    EXPECT_EQ(screen->finished[0], std::make_pair(false, int64_t{0}));
    EXPECT_TRUE(view->hasMore());
    std::vector<bool> more;
    for (int page = 0; page < 2; ++page) {
        view->LoadMore();
        // The refresh left one entry in finished, so page 0 waits for the second entry and page 1
        // for the third.
        ASSERT_TRUE(runMainUntil([&] { return screen->finished.size() == static_cast<size_t>(page + 2); }));
        EXPECT_TRUE(screen->finished.back().first);
        more.push_back(view->hasMore());
    }
    // The 120 server files and the upload make 121. The row a-stored.txt was never put on the
    // service, so the condition holds whether or not it is still listed.
    ASSERT_TRUE(runMainUntil([&] { return view->fileList().size() >= 121; }));
    const auto listed = names(view);
    EXPECT_EQ(listed.front(), "z-upload.txt");
    for (const auto& file : view->fileList()) {
        EXPECT_NE(file->fileId(), "/#user/");
        EXPECT_NE(file->fileId(), "/#user/fromshare/");
    }
    // The root view asked for the partition's figures when it opened. They
    // answer on their own: before the screen was added (it then reads
    // them from the view) or after it (it hears them once).
    EXPECT_TRUE(runMainUntil([&] { return view->partitionInfo() != nullptr; }));
    EXPECT_LE(screen->partitionInfos, 1);
    // Places outside the list give null: a second index of 1, and a row one past the last.
    EXPECT_EQ(view->fileAtIndex(0, 1), nullptr);
    EXPECT_EQ(view->fileAtIndex(static_cast<int32_t>(listed.size()), 0), nullptr);
    // The last page had entries (true); a page past the end has none.
    view->LoadMore();
    ASSERT_TRUE(runMainUntil([&] { return screen->finished.size() == 4; }));
    more.push_back(view->hasMore());
    EXPECT_EQ(more, (std::vector<bool>{true, true, false}));
    view->Leave();
}

TEST_F(FolderView, ASortOrderReachesEveryViewOfTheUserAndNoneOfAnother) {
    const std::string other = "erin@example.com";
    w.world.module->SignIn(other);
    auto erin = w.world.root()->userCache()->GetUser(other, false);
    ASSERT_TRUE(erin);
    auto first = open(user, {"", "/docs", 0, "", "name:1", false, false});
    auto second = open(user, {"", "/", 0, "", "name:1", false, false});
    auto foreign = open(erin, {"", "/", 0, "", "name:1", false, false});
    // Changed through the view of /docs, the order is at once that of the root view too, though
    // the two show different folders. The other user's view shows the same path as the second one
    // and still keeps its own order.
    first->ChangeSortOrder("uTime:0");
    EXPECT_EQ(first->sortOrder(), "uTime:0");
    EXPECT_EQ(second->sortOrder(), "uTime:0");
    EXPECT_EQ(foreign->sortOrder(), "name:1");
    // The views follow their new list: rows still arrive.
    store("b.txt", "/#user/", "i1", 0);
    ASSERT_TRUE(runMainUntil([&] { return second->fileList().size() == 1; }));
    // A view opened later, the first gone: the second still hears.
    first->Leave();
    first.reset();
    second->ChangeSortOrder("name:0");
    EXPECT_EQ(second->sortOrder(), "name:0");
    EXPECT_EQ(foreign->sortOrder(), "name:1");
}

TEST_F(FolderView, TheNetworkBackAfterAnOutageExpiresTheListOnce) {
    // The reachability object is shared by the whole process, so the old one is saved here,
    // replaced before the view opens and put back at the end.
    const auto saved = zorvel_gen::NetworkTools::networkReachability();
    auto reachability = zorvel::platform::ManualNetworkReachability::create();
    zorvel_gen::NetworkTools::injectNetworkMsg(reachability);
    auto view = open(user, {"", "/docs", 0, "", "", false, false});
    auto screen = std::make_shared<Screen>();
    view->AddInterface(screen);
    ASSERT_TRUE(runMainUntil([&] { return screen->finished.size() == 1; }));
    using S = zorvel_gen::NetworkStatus;
    // Five steps give one expiry. The outage begins at kNotReachable, kUnknown does not count as
    // the network being back, and the Wi-Fi after it does. The first Wi-Fi follows no outage, and
    // going from Wi-Fi to WWAN is not one.
    for (S status : {S::kReachableViaWiFi, S::kNotReachable, S::kUnknown, S::kReachableViaWiFi, S::kReachableViaWWAN}) {
        reachability->setStatus(status);
        quenrak::test::drainMain();
    }
    EXPECT_EQ(screen->expired, 1);
    view->Leave();
    // A view that was left must stay silent even through a full outage and return.
    reachability->setStatus(S::kNotReachable);
    reachability->setStatus(S::kReachableViaWiFi);
    quenrak::test::drainMain();
    EXPECT_EQ(screen->expired, 1);
    zorvel_gen::NetworkTools::injectNetworkMsg(saved);
}

TEST_F(FolderView, ATagViewListsWholeTagsOnlyWhereverTheFilesAre) {
    store("ten.txt", "/#user/a/", "t1", 0, {"10"});
    store("hundred.txt", "/#user/b/", "t2", 0, {"100"});
    store("both.txt", "/#user/", "t3", 0, {"7", "10"});
    // The view is opened on the root, yet ten.txt from the folder a is listed: with a tag set, the
    // folder does not limit the result. The tag 100 is not taken for 10, and for both.txt one
    // match among its two tags is enough.
    auto view = open(user, {"", "/", 0, "10", "name:1", false, false});
    ASSERT_TRUE(runMainUntil([&] { return view->fileList().size() == 2; }));
    EXPECT_EQ(names(view), (std::vector<std::string>{"both.txt", "ten.txt"}));
}

}  // namespace
}  // namespace netdisktest
