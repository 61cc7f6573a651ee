// A local folder shown as a drive view: entries listed off "main" and
// sorted by the pinyin of their names, a missing folder listed empty, and
// the shared selection over the entries.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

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

TEST(LocalFiles, WhatWouldRenameShareOrPreviewALocalFileAnswersOnceThatItIsNotOnTheDrive) {
    DriveWorld w;
    const std::string folder = w.world.folder.file("local");
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/a.txt") << "x";
    auto view = zorvel_gen::CFileListUI::CreateLocalFileList(folder);
    auto screen = std::make_shared<LocalScreen>();
    view->AddInterface(screen);
    ASSERT_TRUE(runMainUntil([&] { return screen->updates == 1; }));
    auto file = std::dynamic_pointer_cast<wan::CLocalFile>(view->fileAtIndex(0, 0));
    ASSERT_TRUE(file);

    struct Answers {
        int count = 0;
        int64_t code = 0;
        std::string domain;
    };
    using Operation = std::function<void(Answers&)>;
    auto note = [](Answers& a) {
        return [&a](int64_t code, const std::string&, const std::string& domain) {
            a.count++;
            a.code = code;
            a.domain = domain;
        };
    };
    const std::pair<const char*, Operation> operations[] = {
        {"Rename", [&](Answers& a) { file->Rename("b.txt", note(a)); }},
        {"AppendSharedTo", [&](Answers& a) { file->AppendSharedTo({"bo@example.com"}, note(a)); }},
        {"CancelSharedTo", [&](Answers& a) { file->CancelSharedTo({"bo@example.com"}, note(a)); }},
        {"GetDocPreviewURL",
         [&](Answers& a) { file->GetDocPreviewURL([&a](const std::string&) { a.count++; }, note(a)); }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        Answers answers;
        operation(answers);
        quenrak::test::drainMain();
        EXPECT_EQ(answers.count, 1);
        EXPECT_EQ(answers.code, 1013);
        EXPECT_EQ(answers.domain, "CFile");
    }
    EXPECT_TRUE(std::filesystem::exists(folder + "/a.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/b.txt"));
}

}  // namespace
}  // namespace netdisktest
