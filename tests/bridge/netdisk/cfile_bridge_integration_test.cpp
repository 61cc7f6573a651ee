// The drive's Qt face against the local test service: one proxy per core
// file, a folder view opened from a Qt filter listing its rows as those
// proxies, and the permission of the personal partition answered on the
// GUI thread only.
#include <gtest/gtest.h>

#include <QThread>

#include "bridge/netdisk/wan_cfile.h"
#include "bridge/start.h"
#include "netdisk/service/cfile_service_imp.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"
#include "tests/bridge/bridge_test_support.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/netdisk/drive_world.h"

namespace bridge_cfile {

using quenrak::test::qtApp;
using quenrak::test::runQtUntil;

class BridgeCFile : public quenrak::test::BridgeTest {
protected:
    WANUser user() { return WANUser(w.world.root()->userCache()->GetUser(netdisktest::kEmail, false)); }
    netdisktest::DriveWorld w;
};

TEST_F(BridgeCFile, OneProxyPerFileAndAFolderViewFromAQtFilter) {
    auto drive = WANCFileService::GetInstance(user());
    ASSERT_TRUE(drive);
    auto file = drive->CreateFile("", "/", "new.txt", 0);
    ASSERT_TRUE(file);
    EXPECT_EQ(WANCFile::of(file->toCore()), file);
    EXPECT_EQ(file->name(), "new.txt");
    EXPECT_EQ(file->syncStatus(), 2);
    EXPECT_EQ(WANCFile::of(nullptr), nullptr);

    w.drive([](auto& d, auto& tree) { d.add(tree, "/#user/", "a.txt", false, "x"); });
    WANCFileListFilter filter;
    filter.path = "/";
    filter.orderby = "name:1";
    auto view = WANCFileListUI::CreateFileList(user(), filter);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->sortOrder(), "name:1");
    // Listing the folder through the service brings the row into the view.
    auto core =
        std::dynamic_pointer_cast<wan::CFileServiceImp>(zorvel_gen::CFileService::GetInstance(user().toCore()));
    ASSERT_TRUE(core);
    core->ListFilesInPath("/", "", 0, false, nullptr);
    ASSERT_TRUE(runQtUntil([&] { return view->filesCount() == 1; }));
    const auto listed = view->fileList();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0]->name(), "a.txt");
    EXPECT_EQ(view->fileAtIndex(0, 0), listed[0]);
    view->Leave();
}

TEST_F(BridgeCFile, ThePersonalPartitionsPermissionArrivesOnTheGuiThread) {
    auto drive = WANCFileService::GetInstance(user());
    ASSERT_TRUE(drive);
    int answers = 0;
    qint64 mask = 0;
    bool offGui = false;
    drive->GetPartitionPermission("", &receiver, [&](qint64 got) {
        answers++;
        mask = got;
        offGui = offGui || QThread::currentThread() != qtApp().thread();
    });
    ASSERT_TRUE(runQtUntil([&] { return answers > 0; }));
    quenrak::test::drainQt();
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(mask, 1023);
    EXPECT_FALSE(offGui);
}

}  // namespace bridge_cfile
