// Upgrade patches: which run for a first run, upgrades and a downgrade; the
// version comparison; the mail show mode swap and the data folder wipe.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <filesystem>
#include <fstream>

#include "Biz/Patch/logic_patch_manager.h"
#include "Biz/System/system_util.h"
#include "tests/Biz/biz_test_app.h"
#include "tests/support/temp_dir.h"

namespace biz_patch_test {

using biz::LogicPatchManager;

// Swaps every patch for a recorder, so the test checks only which versions are picked and in what
// order, and no real patch touches a setting or folder.
TEST(LogicPatches, WhichPatchesRunForAMove) {
    quenrak::test::bizApp();
    struct Case {
        const char* last;  // nullptr: a first run
        const char* running;
        std::vector<QString> ran;
    };
    const std::vector<Case> cases{
        {nullptr, "1.0.0.0", {}},
        {"0.9.0.0", "1.0.0.0", {"0.9.0.1", "1.0.0.0"}},
        {"0.9.0.1", "1.0.0.0", {"1.0.0.0"}},
        {"1.0.0.0", "1.0.1", {}},
        {"1.0.0.0", "0.9.0.1", {}},
        {"1.0.0.0", "1.0.0.0", {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.last ? k.last : "first run") + " -> " + k.running);
        quenrak::test::TempDir dir;
        auto settings = std::make_shared<QSettings>(QString::fromStdString(dir.file("s.ini")), QSettings::IniFormat);
        // A first run is told by the missing key, so nothing is stored for it.
        if (k.last) settings->setValue("LastRunningAppVersionKey", k.last);
        LogicPatchManager manager(settings, k.running, {});
        std::vector<QString> ran;
        // Bound by reference, so the assignment replaces the manager's own patch; this has to
        // happen before runPatch.
        for (auto& [version, patch] : manager.patches()) {
            patch = [&ran, v = version] { ran.push_back(v); };
        }
        manager.runPatch();
        EXPECT_EQ(ran, k.ran);
        EXPECT_EQ(settings->value("LastRunningAppVersionKey").toString(), k.running);
    }
}

TEST(LogicPatches, VersionComparison) {
    EXPECT_EQ(LogicPatchManager::versionCompare("1.0", "1.0.0"), 0);
    // Parts compare as numbers, 2 below 10; as text, "1.10" would come first.
    EXPECT_EQ(LogicPatchManager::versionCompare("1.2", "1.10"), -1);
    EXPECT_EQ(LogicPatchManager::versionCompare("1.10", "1.2"), 1);
    EXPECT_EQ(LogicPatchManager::versionCompare("01", "1"), 1);
}

TEST(LogicPatches, TheSwapAndTheWipe) {
    quenrak::test::bizApp();
    quenrak::test::TempDir dir;
    auto settings = std::make_shared<QSettings>(QString::fromStdString(dir.file("s.ini")), QSettings::IniFormat);
    const QString cache = QString::fromStdString(dir.file("cache/quenrak"));
    const QString data = QString::fromStdString(dir.file("data/quenrak"));
    QDir().mkpath(cache);
    QDir().mkpath(data);
    std::ofstream(dir.file("data/quenrak/user.db")) << "x";
    // 1 and 0 trade places and 2 stays. A missing value must not be taken for a stored 0, which
    // would turn into 1.
    const std::vector<std::pair<QVariant, qlonglong>> swaps{{1, 0}, {0, 1}, {2, 2}, {QVariant(), 0}, {"text", 0}};
    for (const auto& [stored, expected] : swaps) {
        // Without this, the 2 of the third row would still be stored when the row with no value
        // runs.
        settings->clear();
        settings->setValue("LastRunningAppVersionKey", "0.9.0.0");
        if (stored.isValid()) settings->setValue("UISettingMailShowModeSession", stored);
        LogicPatchManager(settings, "0.9.0.1", {cache, data, {}}).runPatch();
        EXPECT_EQ(settings->value("UISettingMailShowModeSession").toLongLong(), expected) << stored.toString().toStdString();
    }
    EXPECT_TRUE(std::filesystem::exists(dir.file("data/quenrak/user.db")));  // the wipe did not run
    settings->setValue("LastRunningAppVersionKey", "0.9.0.1");
    std::ofstream(dir.file("data/quenrak/settings.json")) << "{}";
    std::ofstream(dir.file("data/quenrak/quenrak.lock")) << "1";
    LogicPatchManager(settings, "1.0.0.0", {cache, data, biz::keptThroughWipe(data, QString())}).runPatch();
    EXPECT_FALSE(std::filesystem::exists(dir.file("data/quenrak/user.db")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("data/quenrak/settings.json")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("data/quenrak/quenrak.lock")));
    EXPECT_TRUE(QDir(data).exists());
    EXPECT_TRUE(QDir(cache).exists());
}

}  // namespace biz_patch_test
