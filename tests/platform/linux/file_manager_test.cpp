#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "tests/support/temp_dir.h"

namespace {

std::shared_ptr<zorvel_gen::PlatformFileManager> fm() {
    return zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager;
}

void writeText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

std::string readText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FileManager, ExistenceDirectoriesAndSizes) {
    quenrak::test::TempDir dir;
    const auto file = dir.file("a.txt");
    writeText(file, "hello");
    EXPECT_TRUE(fm()->IsFileExist(file));
    EXPECT_FALSE(fm()->IsPathDir(file));
    EXPECT_TRUE(fm()->IsPathDir(dir.path()));
    EXPECT_FALSE(fm()->IsPathDir(dir.file("missing")));
    EXPECT_FALSE(fm()->IsFileExist(dir.file("missing")));
    EXPECT_EQ(fm()->GetFileSize(file), 5);
    EXPECT_EQ(fm()->GetFileSize(dir.file("missing")), 0);
    EXPECT_GT(fm()->GetFileModifyTime(file), 1600000000);
    EXPECT_EQ(fm()->GetFileModifyTime(dir.file("missing")), 0);

    EXPECT_TRUE(fm()->MakeDir(dir.file("x/y/z")));
    EXPECT_TRUE(fm()->MakeDir(dir.file("x/y/z")));  // already there
    EXPECT_FALSE(fm()->MakeDir(file + "/sub"));     // under a file
}

TEST(FileManager, MoveAndCopyNeverReplaceAnExistingDestination) {
    quenrak::test::TempDir dir;
    const auto a = dir.file("a"), b = dir.file("b");
    writeText(a, "A");
    writeText(b, "B");
    EXPECT_FALSE(fm()->MoveTheFile(a, b));
    EXPECT_FALSE(fm()->CopyTheFile(a, b));
    EXPECT_EQ(readText(a), "A");
    EXPECT_EQ(readText(b), "B");

    EXPECT_TRUE(fm()->MoveTheFile(a, dir.file("c")));
    EXPECT_FALSE(fm()->IsFileExist(a));
    EXPECT_EQ(readText(dir.file("c")), "A");
    EXPECT_FALSE(fm()->MoveTheFile(dir.file("missing"), dir.file("d")));
}

TEST(FileManager, CopiesAndDeletesWholeTrees) {
    quenrak::test::TempDir dir;
    ASSERT_TRUE(fm()->MakeDir(dir.file("tree/sub")));
    writeText(dir.file("tree/sub/f"), "deep");
    EXPECT_TRUE(fm()->CopyTheFile(dir.file("tree"), dir.file("copy")));
    EXPECT_EQ(readText(dir.file("copy/sub/f")), "deep");
    EXPECT_TRUE(fm()->DeleteDirectory(dir.file("copy")));
    EXPECT_FALSE(fm()->IsFileExist(dir.file("copy")));
    EXPECT_TRUE(fm()->DeleteTheFile(dir.file("tree")));
    EXPECT_FALSE(fm()->DeleteTheFile(dir.file("tree")));  // nothing left to remove
}

TEST(FileManager, ListingLeavesOutHiddenEntries) {
    quenrak::test::TempDir dir;
    writeText(dir.file("mail.eml"), "x");
    writeText(dir.file(".hidden"), "x");
    writeText(dir.file("archive.tar.gz"), "xyz");
    writeText(dir.file("noext"), "x");
    ASSERT_TRUE(fm()->MakeDir(dir.file("folder")));

    auto entries = fm()->ListContensAtPath(dir.path());
    std::vector<std::tuple<std::string, std::string, bool, int64_t>> got;
    for (auto& e : entries) {
        got.emplace_back(e->diplay_name(), e->extension(), e->is_dir(), e->is_dir() ? 0 : e->file_size());
        EXPECT_EQ(e->path(), dir.file(e->diplay_name()));
    }
    std::sort(got.begin(), got.end());
    const std::vector<std::tuple<std::string, std::string, bool, int64_t>> expected = {
        {"archive.tar.gz", "gz", false, 3}, {"folder", "", true, 0}, {"mail.eml", "eml", false, 1},
        {"noext", "", false, 1}};
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(fm()->ListContensAtPath(dir.file("missing")).empty());
}

TEST(FileManager, HomeFollowsTheXdgDataFolder) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    ASSERT_NE(xdg, nullptr);
    EXPECT_EQ(fm()->HomeDir(), xdg);
    EXPECT_EQ(fm()->LogDir(), std::string(xdg) + "/Logs");
    EXPECT_EQ(fm()->TempDir(), std::string(xdg) + "/tmp");
}

}  // namespace
