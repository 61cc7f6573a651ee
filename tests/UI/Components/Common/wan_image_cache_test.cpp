// The image cache on a private folder: file names, memory and disk reads,
// queries (cancelled, missed), removal, clearing, the clean-up's age and
// size rules, read-only folders, and the memory limit under many images.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QBuffer>
#include <QRegularExpression>
#include <future>

#include "UI/Components/Common/wan_image_cache.h"
#include "tests/UI/ui_test_app.h"

namespace {

class ImageCacheTest : public ::testing::Test {
protected:
    // Member order matters: the application comes first, then the folder, then the cache that uses
    // its path. Destruction runs backwards, so the cache is gone before its folder is deleted.
    quenrak::test::UiAppFirst app;
    QTemporaryDir root;
    WANImageCache cache{QStringLiteral("test"), root.path()};

    // ARGB32 takes 4 bytes a pixel, so the default 10x10 square costs 400 bytes in memory.
    static QImage square(QColor color, int side = 10) {
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(color);
        return image;
    }
    // Lets the io thread finish what is queued, then runs the completions
    // it posted to the main thread.
    template <typename F>
    void runUntil(F done) {
        // The order matters: events handled before the wait would miss completions posted during
        // it. The condition is then tested once, not polled, so work queued by a completion itself
        // needs another round.
        cache.waitForIoQueue();
        QCoreApplication::processEvents();
        EXPECT_TRUE(done());
    }
    static void writeFile(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        // A failed assertion only leaves this helper; the calling test runs on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

// The disk work runs on a thread named after the io queue (as much of the
// label as Linux keeps), and a picture is kept at its one scale.
TEST_F(ImageCacheTest, TheIoThreadBearsTheQueuesLabelAndImagesKeepTheirScale) {
    // Waiting first makes sure that the thread has started and named itself before the list is
    // read.
    cache.waitForIoQueue();
    QStringList names;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        // A thread can end between the listing and this open, so an entry that cannot be opened is
        // passed over. Linux keeps 15 characters of a name, exactly the length of
        // "com.marovex.WAN".
        if (comm.open(QIODevice::ReadOnly)) names << QString::fromLatin1(comm.readAll()).trimmed();
    }
    EXPECT_TRUE(names.contains(QStringLiteral("com.marovex.WAN"))) << names.join(u',').toStdString();
    const QImage picture = square(Qt::red, 7);
    EXPECT_EQ(cache.scaledImageForKey(QStringLiteral("k"), picture), picture);
}

TEST_F(ImageCacheTest, FileNamesAndStoreToMemoryAndDisk) {
    EXPECT_EQ(cache.diskCachePath(), root.path() + "/com.marovex.WANWebImageCache.test");
    const QString lower = WANImageCache::cachedFileNameForKey("https://a/x");
    const QString upper = WANImageCache::cachedFileNameForKey("https://a/X");
    // The keys differ only in the case of one letter and must not share a file.
    EXPECT_NE(lower, upper);
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(lower).hasMatch());
    // The well-known MD5 digest of "abc". It pins the naming scheme: another hash would orphan the
    // files already on disk.
    EXPECT_EQ(WANImageCache::cachedFileNameForKey("abc"), "900150983cd24fb0d6963f7d28e17f72");

    // No data and no recalculation: the JPEG encoding still goes to disk.
    cache.storeImage(square(Qt::red), false, {}, "k", true);
    // Memory is filled before storeImage returns, while the file exists only after the wait below.
    EXPECT_FALSE(cache.imageFromMemoryCacheForKey("k").isNull());
    EXPECT_EQ(cache.totalMemoryCost(), 10 * 10 * 4);  // decoded bytes
    cache.waitForIoQueue();
    const QByteArray onDisk = [&] {
        QFile f(cache.defaultCachePathForKey("k"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_TRUE(onDisk.startsWith("\xFF\xD8"));  // JPEG
    // Given bytes are written as they are.
    cache.storeImage(square(Qt::blue), false, "not an image", "raw", true);
    cache.waitForIoQueue();
    EXPECT_TRUE(cache.diskImageExistsWithKey("raw"));
    EXPECT_TRUE(cache.diskImageForKey("raw").isNull());  // undecodable reads as a miss

    // With memory emptied, the next read has to come from the file.
    cache.clearMemory();
    EXPECT_TRUE(cache.imageFromMemoryCacheForKey("k").isNull());
    EXPECT_EQ(cache.imageFromDiskCacheForKey("k").size(), QSize(10, 10));
    EXPECT_FALSE(cache.imageFromMemoryCacheForKey("k").isNull());  // entered into memory

    cache.storeImage(QImage(), "null");
    cache.storeImage(square(Qt::red), QString());
    cache.waitForIoQueue();
    // The two files are "k" and "raw"; a null image or a null key stores nothing.
    EXPECT_EQ(cache.getDiskCount(), 2);
}

TEST_F(ImageCacheTest, QueriesOnMemoryDiskMissAndCancel) {
    std::vector<std::pair<bool, int>> calls;
    auto record = [&](const QImage& image, WANImageCache::CacheType type) { calls.push_back({!image.isNull(), type}); };
    EXPECT_EQ(cache.queryDiskCacheForKey("", record), nullptr);
    EXPECT_EQ(cache.queryDiskCacheForKey("k", nullptr), nullptr);
    cache.storeImage(square(Qt::green), "k");
    EXPECT_EQ(cache.queryDiskCacheForKey("k", record), nullptr);  // memory: at once
    // Three queries, two calls: the empty key answers with None, the memory hit with Memory, and
    // the query without a callback has nobody to answer.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::make_pair(false, int(WANImageCache::None)));
    EXPECT_EQ(calls[1], std::make_pair(true, int(WANImageCache::Memory)));

    cache.clearMemory();
    // The store above may still be writing, so its file has to be finished before the disk query.
    cache.waitForIoQueue();
    Qt::HANDLE doneThread = nullptr;
    auto onDisk = cache.queryDiskCacheForKey("k", [&](const QImage& image, WANImageCache::CacheType type) {
        doneThread = QThread::currentThreadId();
        record(image, type);
    });
    ASSERT_NE(onDisk, nullptr);
    auto miss = cache.queryDiskCacheForKey("absent", record);
    // Held behind a blocked io thread, the cancelled query never answers.
    std::promise<void> release;
    auto released = release.get_future().share();
    // The blocked queue keeps the next query from finishing before cancel() is called. A
    // shared_future is captured because it can be copied, and the lambda with it.
    cache.runOnIoQueue([released] { released.wait(); });
    auto cancelled = cache.queryDiskCacheForKey("absent", record);
    cancelled->cancel();
    release.set_value();
    // The two earlier calls plus the disk hit and the miss make 4; a fifth would mean that the
    // cancelled query had answered.
    runUntil([&] { return calls.size() >= 4; });
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[2], std::make_pair(true, int(WANImageCache::Disk)));
    EXPECT_EQ(calls[3], std::make_pair(false, int(WANImageCache::Disk)));  // a miss says disk
    EXPECT_EQ(doneThread, QThread::currentThreadId());                      // the main thread
}

TEST_F(ImageCacheTest, ReadOnlyFoldersRemovalAndClearing) {
    const QString extra = root.path() + "/bundled";
    QImage image = square(Qt::yellow);
    QByteArray png;
    {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        image.save(&b, "PNG");
    }
    writeFile(cache.cachePathForKey("only-there", extra), png);
    cache.addReadOnlyCachePath(extra);
    // Adding the same folder twice must do no harm.
    cache.addReadOnlyCachePath(extra);
    EXPECT_FALSE(cache.diskImageForKey("only-there").isNull());
    // The picture can be read from the extra folder, but the existence check and the path query
    // look only in the cache's own folder.
    EXPECT_FALSE(cache.diskImageExistsWithKey("only-there"));
    // A value the query cannot give, to tell an empty answer from no answer at all.
    QString path = "unset";
    cache.queryDiskPathForKey("only-there", [&](const QString& p) { path = p; });
    // No events are processed here, so the path callback must have run by the end of the wait,
    // unlike the completions that runUntil serves.
    cache.waitForIoQueue();
    EXPECT_EQ(path, "");

    int removed = 0;
    cache.removeImageForKey(QString(), true, [&] { ++removed; });
    cache.storeImage(image, "gone");
    cache.removeImageForKey("gone", false, [&] { ++removed; });
    // The removal with a null key did not run its completion, or the count would be 2.
    EXPECT_EQ(removed, 1);  // memory only: at once
    cache.removeImageForKey("gone", true, [&] { ++removed; });
    runUntil([&] { return removed == 2; });
    EXPECT_EQ(removed, 2);
    EXPECT_FALSE(cache.diskImageExistsWithKey("gone"));

    cache.storeImage(image, "a");
    bool cleared = false;
    cache.clearDisk([&] { cleared = true; });
    runUntil([&] { return cleared; });
    // Clearing must leave an empty folder in place for later stores.
    EXPECT_TRUE(QFileInfo(cache.diskCachePath()).isDir());
    EXPECT_EQ(cache.getDiskCount(), 0);
    EXPECT_EQ(cache.getSize(), 0);
}

TEST_F(ImageCacheTest, CleanUpByAgeThenBySize) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto place = [&](const QString& key, qint64 ageSeconds, int bytes) {
        const QString file = cache.defaultCachePathForKey(key);
        writeFile(file, QByteArray(bytes, 'x'));
        QFile f(file);
        // ReadWrite keeps the content, which WriteOnly would truncate. The time is set after the
        // bytes are written, because writing sets it to the present.
        f.open(QIODevice::ReadWrite);
        f.setFileTime(now.addSecs(-ageSeconds), QFileDevice::FileModificationTime);
    };
    cache.setMaxCacheAge(1000);
    place("expired", 2000, 10);
    place("old", 500, 400);
    place("middle", 300, 400);
    place("new", 100, 400);
    bool done = false;
    cache.cleanDisk([&] { done = true; });
    runUntil([&] { return done; });
    EXPECT_FALSE(QFile::exists(cache.defaultCachePathForKey("expired")));
    // Ages of 500, 300 and 100 seconds are within the limit of 1000, and their 1200 bytes stay
    // because no size limit is set yet.
    EXPECT_EQ(cache.getDiskCount(), 3);  // no size limit

    // Over 1000 bytes: the oldest go until the total is below 500.
    cache.setMaxCacheSize(1000);
    done = false;
    // The total is 1200: without "old" it is 800, still too much, and without "middle" it is 400,
    // below 500, so "new" stays.
    cache.cleanDisk([&] { done = true; });
    runUntil([&] { return done; });
    EXPECT_FALSE(QFile::exists(cache.defaultCachePathForKey("old")));
    EXPECT_FALSE(QFile::exists(cache.defaultCachePathForKey("middle")));
    EXPECT_TRUE(QFile::exists(cache.defaultCachePathForKey("new")));
    // Starts at -1 because 0 would be a valid count, so runUntil can tell that the answer has
    // come.
    int count = -1;
    qint64 size = -1;
    cache.calculateSize([&](int c, qint64 s) { count = c, size = s; });
    runUntil([&] { return count >= 0; });
    EXPECT_EQ(count, 1);
    EXPECT_EQ(size, 400);
}

TEST_F(ImageCacheTest, ManyImagesStayUnderTheMemoryLimit) {
    EXPECT_EQ(cache.maxMemoryCost(), 64 << 20);
    const QImage image = square(Qt::gray, 100);
    // Each image takes 100 x 100 x 4 = 40,000 bytes, so 2000 of them need 80,000,000 against a
    // limit of 67,108,864. At most 1677 fit, and the earliest must go.
    for (int i = 0; i < 2000; ++i) {
        QImage copy = image.copy();  // each its own pixels
        cache.storeImage(copy, QString::number(i), false);
    }
    EXPECT_LE(cache.totalMemoryCost(), cache.maxMemoryCost());
    EXPECT_TRUE(cache.imageFromMemoryCacheForKey("0").isNull());  // evicted
    EXPECT_FALSE(cache.imageFromMemoryCacheForKey("1999").isNull());
}

}  // namespace
