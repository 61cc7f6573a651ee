// A file cache from Qt: its entries by id, the store routine of the Qt side
// (which writes whole files, and nothing for no bytes), and the user
// bridge's caches as these wrappers.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <memory>

#include "bridge/runtime/wan_local_cache.h"
#include "driver/cache/file_disk_cache.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/support/temp_dir.h"

namespace bridge_local_cache {

// Drives a file disk cache through its Qt wrapper, with a temporary folder for each test, and
// checks the result on disk as well as through the wrapper. Each test stores bytes under an id,
// asks the same wrapper for the path, and reads that path with the helper here. The helper gives
// empty bytes for a file it cannot open, so it cannot tell a missing file from an empty one; where
// absence matters, the test asks QFileInfo instead.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(BridgeLocalCache, EntriesAreStoredAndFoundThroughTheWrapper) {
    quenrak::test::qtApp();
    quenrak::test::TempDir dir;
    auto cache = WANLocalCache::fromCoreOpt(std::make_shared<wan::FileDiskCache>(dir.file("images"), "images"));
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(WANLocalCache::fromCoreOpt(nullptr), nullptr);
    EXPECT_EQ(cache->name(), QStringLiteral("images"));
    EXPECT_EQ(cache->GenerateUUID(QStringLiteral("avatar"), 12), QStringLiteral("avatar-12"));
    // Without an id there is no path, even when a file name is given.
    EXPECT_EQ(cache->GetCachePath(QString(), QStringLiteral("a.png")), QString());

    cache->StoreData(QStringLiteral("one"), QString(), QByteArray("plain bytes"));
    EXPECT_EQ(contents(cache->GetCachePath(QStringLiteral("one"), QString())), QByteArray("plain bytes"));
    // "plain bytes" is 11 characters long, so the size is that of the stored bytes alone.
    EXPECT_EQ(cache->CalculateCacheSize(), 11);
    cache->ClearCache();
    EXPECT_EQ(cache->CalculateCacheSize(), 0);
    EXPECT_TRUE(QFileInfo(QString::fromStdString(dir.file("images"))).isDir());
    EXPECT_EQ(WANLocalCache::operationNames().first(), QStringLiteral("name"));
}

TEST(BridgeLocalCache, TheStoreRoutineWritesWholeFilesAndNothingForNoBytes) {
    quenrak::test::qtApp();
    quenrak::test::TempDir dir;
    auto cache = WANLocalCache::fromCoreOpt(std::make_shared<wan::FileDiskCache>(dir.file("files"), "files"));
    const QString path = cache->GetCachePath(QStringLiteral("doc"), QStringLiteral("report.pdf"));

    auto empty = std::make_shared<WANCacheStoreRoutineImp>();
    cache->StoreDataEx(QStringLiteral("doc"), QStringLiteral("report.pdf"), empty);
    EXPECT_EQ(empty->storePath(), path);
    EXPECT_FALSE(QFileInfo::exists(path));

    auto first = std::make_shared<WANCacheStoreRoutineImp>(QByteArray("first version, longer"));
    cache->StoreDataEx(QStringLiteral("doc"), QStringLiteral("report.pdf"), first);
    EXPECT_EQ(contents(path), QByteArray("first version, longer"));
    // The mask keeps just the two read bits, so 0 means that neither group nor others may read the
    // file.
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    // A second store replaces the file whole, leaving nothing beside it.
    auto second = std::make_shared<WANCacheStoreRoutineImp>();
    // Shorter on purpose: 6 bytes over the earlier 21 would leave 15 old ones behind if the file
    // were not replaced whole.
    second->setStoreData(QByteArray("second"));
    cache->StoreDataEx(QStringLiteral("doc"), QStringLiteral("report.pdf"), second);
    EXPECT_EQ(contents(path), QByteArray("second"));
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(QFileInfo(path).path().toStdString())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
}

}  // namespace bridge_local_cache
