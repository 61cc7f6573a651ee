// The reader's remote-image cache keeps images only, one file per whole
// address, named by the type the bytes are, within its capacities.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QUrl>

#include "Infrastructure/Shell/kvm_web_view_url_cache.h"
#include "tests/Biz/biz_test_app.h"
#include "tests/support/temp_dir.h"

namespace kvm_web_view_url_cache_test_cases {

QByteArray encodedImage(const char* format, int size = 8) {
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QString digestName(const char* url, const char* extension) {
    return QString::fromLatin1(QCryptographicHash::hash(QByteArray(url), QCryptographicHash::Sha256).toHex()) +
           QLatin1Char('.') + QLatin1String(extension);
}

class UrlCacheTest : public ::testing::Test {
protected:
    UrlCacheTest() { quenrak::test::bizApp(); }
    QString folder() const { return QString::fromStdString(temp_.file("urlcache.db")); }
    quenrak::test::TempDir temp_;
};

TEST_F(UrlCacheTest, NamesEachStoredImageByItsWholeAddressAndItsSniffedType) {
    biz::KVMWebViewURLCache cache(biz::KVMWebViewURLCache::kMemoryCapacity, biz::KVMWebViewURLCache::kDiskCapacity,
                                  folder());
    const QByteArray jpeg = encodedImage("JPEG");
    const QByteArray png = encodedImage("PNG");
    struct Case {
        const char* url;
        QByteArray bytes;
        const char* extension;  // null: nothing stored
    };
    const Case cases[] = {
        {"http://a.example/img/photo.jpeg", jpeg, "jpeg"},
        // The same path on another host, or with a query, is another file.
        {"http://b.example/img/photo.jpeg", jpeg, "jpeg"},
        {"http://a.example/img/photo.jpeg?size=2", jpeg, "jpeg"},
        // The address's name chooses nothing: PNG bytes are a PNG file.
        {"http://evil.example/evil.desktop", png, "png"},
        {"http://a.example/pic", QByteArray("GIF89a") + QByteArray(20, '\0'), "gif"},
        {"http://a.example/page.html", QByteArray("<html><body>hi</body></html>"), nullptr},
        {"http://a.example/empty.png", QByteArray(), nullptr},
        {"http://a.example/script.png", QByteArray("#!/bin/sh\nrm -rf ~\n"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const QString path = cache.storeResponse(QUrl(QString::fromLatin1(c.url)), c.bytes);
        if (!c.extension) {
            EXPECT_TRUE(path.isEmpty());
            EXPECT_FALSE(cache.cachedImage(QUrl(QString::fromLatin1(c.url))).has_value());
            continue;
        }
        EXPECT_EQ(QFileInfo(path).fileName(), digestName(c.url, c.extension));
        EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(folder()).absolutePath());
        EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), c.bytes);
        const auto image = cache.cachedImage(QUrl(QString::fromLatin1(c.url)));
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->mimeType, QByteArray("image/") + c.extension);
    }
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files).size(), 5);
}

TEST_F(UrlCacheTest, SniffsTheImageTypesItKeeps) {
    struct Case {
        QByteArray bytes;
        const char* type;
    };
    const Case cases[] = {
        {encodedImage("PNG"), "png"},
        {encodedImage("JPEG"), "jpeg"},
        {QByteArray("GIF89a") + QByteArray(20, '\0'), "gif"},
        {QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16), "webp"},
        {encodedImage("BMP"), "bmp"},
        {QByteArray("II*\0", 4) + QByteArray(20, '\0'), ""},  // TIFF
        {QByteArray("<svg xmlns='http://www.w3.org/2000/svg'/>"), ""},
        {QByteArray("[Desktop Entry]\nExec=sh\n"), ""},
        {QByteArray("BM"), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(biz::KVMWebViewURLCache::sniffImageType(c.bytes), QLatin1String(c.type)) << c.bytes.left(8).toHex().constData();
    }
}

TEST_F(UrlCacheTest, AStoredImageOutlivesTheProcessAndAReplacedFileIsNoHit) {
    const QUrl url(QStringLiteral("https://a.example/img/photo.jpeg"));
    const QByteArray jpeg = encodedImage("JPEG");
    QString path;
    {
        biz::KVMWebViewURLCache cache(biz::KVMWebViewURLCache::kMemoryCapacity,
                                      biz::KVMWebViewURLCache::kDiskCapacity, folder());
        path = cache.storeResponse(url, jpeg);
        ASSERT_FALSE(path.isEmpty());
    }
    biz::KVMWebViewURLCache later(biz::KVMWebViewURLCache::kMemoryCapacity, biz::KVMWebViewURLCache::kDiskCapacity,
                                  folder());
    const auto image = later.cachedImage(url);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->bytes, jpeg);
    EXPECT_EQ(later.localFilePathOfCachedImage(url), path);

    // A file whose bytes are no longer the image its name says is not served.
    biz::KVMWebViewURLCache third(biz::KVMWebViewURLCache::kMemoryCapacity, biz::KVMWebViewURLCache::kDiskCapacity,
                                  folder());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("<html>");
    file.close();
    EXPECT_FALSE(third.cachedImage(url).has_value());
}

TEST_F(UrlCacheTest, KeepsTheFolderWithinItsDiskCapacityOldestFirst) {
    const QByteArray png = encodedImage("PNG", 64);
    biz::KVMWebViewURLCache cache(biz::KVMWebViewURLCache::kMemoryCapacity, png.size() * 3, folder());
    QStringList paths;
    for (int i = 0; i < 5; ++i) {
        paths << cache.storeResponse(QUrl(QStringLiteral("https://a.example/%1.png").arg(i)), png);
        // Modification times a little apart, so that "oldest" is defined.
        QFile file(paths.last());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime::currentDateTime().addSecs(i - 10), QFileDevice::FileModificationTime);
    }
    EXPECT_LE(cache.diskUsage(), png.size() * 3);
    EXPECT_FALSE(QFileInfo::exists(paths.first()));
    EXPECT_TRUE(QFileInfo::exists(paths.last()));
}

// Each account's mails have a cache of their own, in a folder the address
// does not name; one account's image is no hit for another, and a
// sign-out takes the account's images from memory and disk.
TEST_F(UrlCacheTest, EachAccountKeepsItsOwnImagesUntilItSignsOut) {
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QString::fromStdString(temp_.file("cache")).toUtf8());
    using Cache = biz::KVMWebViewURLCache;
    // An account's cache is kept for the process, under the folder of its
    // first use, even after its account signs out (a reader may still hold
    // it): each run of this test uses addresses of its own.
    static int run = 0;
    const int n = ++run;
    const QString demoAddress = QStringLiteral("demo%1@quenrak.test").arg(n);
    const QUrl url(QStringLiteral("http://a.example/logo.png"));
    Cache& demo = Cache::forAccount(demoAddress);
    Cache& bob = Cache::forAccount(QStringLiteral("bob%1@quenrak.test").arg(n));
    EXPECT_NE(&demo, &bob);
    EXPECT_EQ(&Cache::forAccount(QStringLiteral(" Demo%1@Quenrak.test").arg(n)), &demo);
    EXPECT_EQ(&Cache::forAccount(QString()), &Cache::shared());
    EXPECT_TRUE(demo.cachePath().startsWith(QString::fromStdString(temp_.file("cache"))));
    EXPECT_FALSE(demo.cachePath().contains(QStringLiteral("demo")));
    EXPECT_FALSE(Cache::accountCachePath(QStringLiteral("../../x")).contains(QStringLiteral("..")));

    ASSERT_FALSE(demo.storeResponse(url, encodedImage("PNG")).isEmpty());
    EXPECT_TRUE(demo.cachedImage(url).has_value());
    EXPECT_FALSE(bob.cachedImage(url).has_value());
    EXPECT_TRUE(bob.localFilePathOfCachedImage(url).isEmpty());

    Cache::forgetAccount(demoAddress);
    EXPECT_FALSE(demo.cachedImage(url).has_value());
    EXPECT_FALSE(QDir(demo.cachePath()).exists());
    qputenv("XDG_CACHE_HOME", oldCache);
}

}  // namespace kvm_web_view_url_cache_test_cases
