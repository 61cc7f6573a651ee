// A local folder shown as a drive view: entries listed off "main" and
// sorted by the pinyin of their names, a missing folder listed empty, and
// the shared selection over the entries.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "netdisk/presenter/local_file_list.h"
#include "tests/netdisk/drive_world.h"

namespace netdisktest {
namespace {

class LocalScreen final : public zorvel_gen::CFileListInterface {
public:
    void onListUpdate() override { updates++; }
    void onListItemUpdate(int32_t, int32_t) override {}
    void onPartitionInfoUpdate() override {}
    void onSelectionUpdate(int32_t count, int32_t code) override { selections.push_back({count, code}); }
    void onLoadingFinished(bool, int64_t, const std::string&, const std::string&) override {}
    void onPermissionLoad() override {}
    void onActionFailure(const std::string&, int64_t, const std::string&) override {}
    void onBatchActionFailure(const std::vector<std::shared_ptr<zorvel_gen::CFile>>&) override {}
    void onActionSuccess(const std::string&, const std::vector<std::shared_ptr<zorvel_gen::CFile>>&) override {}
    void onListDataExpired() override {}
    int updates = 0;
    std::vector<std::pair<int32_t, int32_t>> selections;
};

TEST(LocalFiles, ListsEntriesByPinyinWithFoldersAndSelectsThemAll) {
    DriveWorld w;
    const std::string folder = w.world.folder.file("local");
    std::filesystem::create_directories(folder + "/sub");
    for (const char* name : {"b", "A", "a", "sub/inner"}) std::ofstream(folder + "/" + name) << "x";
    auto view = zorvel_gen::CFileListUI::CreateLocalFileList(folder);
    auto screen = std::make_shared<LocalScreen>();
    view->AddInterface(screen);
    ASSERT_TRUE(runMainUntil([&] { return screen->updates == 1; }));
    std::vector<std::string> names;
    for (const auto& file : view->fileList()) names.push_back(file->name());
    EXPECT_EQ(names, (std::vector<std::string>{"A", "a", "b", "sub"}));
    auto sub = std::dynamic_pointer_cast<wan::CLocalFile>(view->fileAtIndex(3, 7));
    ASSERT_TRUE(sub);
    EXPECT_TRUE(sub->isDir());
    EXPECT_EQ(sub->mtType(), 3);
    EXPECT_EQ(view->fileAtIndex(4, 0), nullptr);
    EXPECT_EQ(view->fileAtIndex(-1, 0), nullptr);

    view->ToggleAllSelect();
    EXPECT_EQ(view->selectedFileCount(), 4);
    EXPECT_TRUE(view->fileSelectedAtIndex(0, 0));
    view->ToggleAllSelect();
    EXPECT_EQ(view->selectedFileCount(), 0);
    EXPECT_EQ(screen->selections, (std::vector<std::pair<int32_t, int32_t>>{{4, 0}, {0, 0}}));
    const int updates = screen->updates;
    view->EndEdit();  // not editing: nothing
    EXPECT_EQ(screen->updates, updates);
    view->Leave();

    auto missing = zorvel_gen::CFileListUI::CreateLocalFileList(folder + "/none");
    auto empty = std::make_shared<LocalScreen>();
    missing->AddInterface(empty);
    ASSERT_TRUE(runMainUntil([&] { return empty->updates == 1; }));
    EXPECT_EQ(missing->filesCount(), 0);
}

}  // namespace
}  // namespace netdisktest
