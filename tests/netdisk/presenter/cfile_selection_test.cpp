// The process-wide file selection and its three limits.
#include "netdisk/presenter/cfile_selection.h"

#include <gtest/gtest.h>

namespace {

class PickedFile final : public zorvel_gen::CFile {
public:
    PickedFile(std::string id, std::string path, int64_t bytes) : id_(std::move(id)), path_(std::move(path)), size_(bytes) {}
    int64_t dataId() override { return 0; }
    std::string partition() override { return "p"; }
    std::string path() override { return path_; }
    std::string fileId() override { return id_; }
    std::string name() override { return path_; }
    std::string extension() override { return ""; }
    int64_t size() override { return size_; }
    int32_t syncStatus() override { return 0; }
    int32_t syncProgress() override { return 0; }
    std::string localPath() override { return ""; }
    std::shared_ptr<zorvel_gen::Error> lastError() override { return nullptr; }
    void Sync(const std::shared_ptr<zorvel_gen::CFileUpdateCallback>&) override {}
    void Pause() override {}
    void AssignAsset(const std::shared_ptr<zorvel_gen::Asset>&) override {}
    int32_t mtType() override { return 0; }
    std::shared_ptr<zorvel_gen::PhotoPreview> previewItem() override { return nullptr; }

    std::string id_;
    std::string path_;
    int64_t size_;
};

std::shared_ptr<PickedFile> picked(const std::string& id, int64_t size) {
    return std::make_shared<PickedFile>(id, "/" + id, size);
}

class Selection : public ::testing::Test {
protected:
    void SetUp() override { reset(0, 0, 0); }
    void TearDown() override { reset(0, 0, 0); }
    static void reset(int32_t count, int64_t total, int64_t single) {
        wan::CFileSelection::Shared().files.clear();
        limits(count, total, single);
    }
    static void limits(int32_t count, int64_t total, int64_t single) {
        auto& s = wan::CFileSelection::Shared();
        s.countLimit = count;
        s.totalSizeLimit = total;
        s.fileSizeLimit = single;
    }
    static size_t selected() { return wan::CFileSelection::Shared().files.size(); }
};

TEST_F(Selection, LimitsRefuseAFileAndNameTheLimit) {
    struct Case {
        const char* what;
        int32_t count;
        int64_t total;
        int64_t single;
        std::vector<int64_t> before;  // sizes selected first
        int64_t size;
        int32_t result;
    };
    const Case cases[] = {
        {"no limits", 0, 0, 0, {1000, 2000, 3000}, 1 << 30, 0},
        {"count reached", 2, 0, 0, {1, 1}, 1, 1},
        {"total reached", 0, 100, 0, {60}, 40, 2},
        {"total just below", 0, 100, 0, {60}, 39, 0},
        {"single at its limit", 0, 0, 10, {}, 10, 0},
        {"single above", 0, 0, 10, {}, 11, 3},
        {"count over single", 1, 0, 10, {1}, 11, 1},
        {"total over count", 1, 5, 10, {1}, 11, 2},
    };
    for (const auto& c : cases) {
        reset(0, 0, 0);
        int n = 0;
        for (int64_t size : c.before) ASSERT_EQ(wan::ToggleFileSelection(picked("b" + std::to_string(n++), size), 0), 0);
        limits(c.count, c.total, c.single);
        const size_t had = selected();
        EXPECT_EQ(wan::ToggleFileSelection(picked("new", c.size), 0), c.result) << c.what;
        EXPECT_EQ(selected(), had + (c.result == 0 ? 1 : 0)) << c.what;
    }
}

TEST_F(Selection, ModesAndKeys) {
    auto a = picked("a", 1);
    EXPECT_EQ(wan::ToggleFileSelection(a, wan::CFileSelection::kDeselectOnly), 0);
    EXPECT_EQ(selected(), 0u);
    EXPECT_EQ(wan::ToggleFileSelection(a, wan::CFileSelection::kSelectOnly), 0);
    EXPECT_EQ(wan::ToggleFileSelection(a, wan::CFileSelection::kSelectOnly), 0);
    EXPECT_EQ(selected(), 1u);
    EXPECT_EQ(wan::ToggleFileSelection(a, wan::CFileSelection::kToggle), 0);
    EXPECT_EQ(selected(), 0u);

    // Picked while it had no id, seen again with one: found by its path.
    auto local = std::make_shared<PickedFile>("", "/up/x", 5);
    EXPECT_EQ(wan::ToggleFileSelection(local, 0), 0);
    EXPECT_EQ(wan::CFileSelection::Shared().files.count("p/up/x"), 1u);
    local->id_ = "x-id";
    EXPECT_EQ(wan::ToggleFileSelection(local, 0), 0);
    EXPECT_EQ(selected(), 0u);
}

}  // namespace
