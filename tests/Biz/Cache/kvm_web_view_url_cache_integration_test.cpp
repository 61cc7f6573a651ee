// The reader's remote-image cache fetches from the web (the remote hosts'
// listener): images are stored under their own type, anything else is
// answered to nobody, no cookie or referrer ever goes out, and a stored
// image is served again without a request.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <memory>
#include <optional>

#include "Infrastructure/Shell/kvm_web_view_url_cache.h"
#include "tests/Biz/biz_test_app.h"
#include "tests/service/remote_hosts.h"
#include "tests/support/capture_logger.h"
#include "tests/support/temp_dir.h"

namespace kvm_web_view_url_cache_integration_test_cases {

// The tests run a cache with its own temporary folder against a local listener and judge it from
// three sides: what the callback got, which files lie in the folder, and which requests the
// listener noted. The fixture's fetch makes the asynchronous call a blocking one by running the
// event loop until the callback has filled a Fetched. The listener must be running before an
// address is built from it, which SetUp sees to.
struct Fetched {
    bool done = false;
    std::optional<biz::KVMWebViewURLCache::Image> image;
    QString error;
};

class UrlCacheFetchTest : public ::testing::Test {
protected:
    UrlCacheFetchTest()
        : cache_(biz::KVMWebViewURLCache::kMemoryCapacity, biz::KVMWebViewURLCache::kDiskCapacity,
                 QString::fromStdString(temp_.file("urlcache.db"))) {
        quenrak::test::bizApp();
    }
    // A fatal failure here makes gtest skip the test body, so no test runs against a listener that
    // did not start.
    void SetUp() override { ASSERT_TRUE(remote_.start()); }

    Fetched fetch(const std::string& path, const std::string& host = "127.0.0.1") {
        Fetched out;
        cache_.fetch(QUrl(QString::fromStdString(remote_.baseUrl(host) + path)), &receiver_,
                     [&out](const std::optional<biz::KVMWebViewURLCache::Image>& image, const QString& error) {
                         out.done = true;
                         out.image = image;
                         out.error = error;
                     });
        EXPECT_TRUE(quenrak::test::runBizUntil([&] { return out.done; }, 10000));
        return out;
    }
    QStringList files() const {
        return QDir(cache_.cachePath()).entryList(QDir::Files, QDir::Name);
    }

    // Members are built in this order: the cache's folder path comes from temp_, so temp_ must
    // stay declared above cache_.
    quenrak::test::TempDir temp_;
    quenrak::testservice::RemoteHosts remote_;
    biz::KVMWebViewURLCache cache_;
    QObject receiver_;
};

TEST_F(UrlCacheFetchTest, StoresFetchedImagesByTheirOwnTypeAndNothingElse) {
    const Fetched photo = fetch("/img/photo.jpeg");
    ASSERT_TRUE(photo.image.has_value());
    EXPECT_EQ(photo.image->mimeType, "image/jpeg");
    EXPECT_EQ(photo.image->bytes.toStdString(), quenrak::testservice::RemoteHosts::photoJpeg());

    // The address ends in .desktop but the content is a PNG; both the reported type and the stored
    // file's extension must follow the content.
    const Fetched launcher = fetch("/evil.desktop");
    ASSERT_TRUE(launcher.image.has_value());
    EXPECT_EQ(launcher.image->mimeType, "image/png");
    const QString launcherFile = cache_.localFilePathOfCachedImage(
        QUrl(QString::fromStdString(remote_.baseUrl() + "/evil.desktop")));
    EXPECT_TRUE(launcherFile.endsWith(QLatin1String(".png")));

    const Fetched page = fetch("/page.html");
    EXPECT_FALSE(page.image.has_value());
    // The photo and the PNG make two files; the refused page must add none.
    EXPECT_EQ(files().size(), 2);
    for (const QString& name : files()) EXPECT_FALSE(name.endsWith(QLatin1String(".desktop"))) << name.toStdString();

    // The stored photo is answered again without a request; the page,
    // never stored, is asked again.
    remote_.clearRequests();
    EXPECT_TRUE(fetch("/img/photo.jpeg").image.has_value());
    EXPECT_FALSE(fetch("/page.html").image.has_value());
    // The list was cleared just before, so of these two fetches only the page may show up: a count
    // of 2 would mean that the photo was not served from the cache.
    ASSERT_EQ(remote_.requestCount(), 1u);
    EXPECT_EQ(remote_.requests().front().path, "/page.html");
}

TEST_F(UrlCacheFetchTest, OnePathOnTwoHostsIsTwoFetchesAndTwoFiles) {
    ASSERT_TRUE(fetch("/img/photo.jpeg", "127.0.0.1").image.has_value());
    // Both host names reach the same listener, so the two addresses differ in nothing but the
    // host.
    ASSERT_TRUE(fetch("/img/photo.jpeg", "localhost").image.has_value());
    const auto requests = remote_.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].host, "127.0.0.1");
    EXPECT_EQ(requests[1].host, "localhost");
    EXPECT_EQ(files().size(), 2);
}

TEST_F(UrlCacheFetchTest, SendsNoCookieAndNoReferrer) {
    // Every answer of the remote hosts sets a cookie.
    ASSERT_TRUE(fetch("/img/photo.jpeg?first").image.has_value());
    // The other query makes this a new address, so it misses the cache and goes out. It is the
    // request that would bring back the cookie set by the first answer.
    ASSERT_TRUE(fetch("/img/photo.jpeg?second").image.has_value());
    const auto requests = remote_.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.cookie, "");
        EXPECT_EQ(request.referer, "");
    }
}

TEST_F(UrlCacheFetchTest, RefusesAddressesThatAreNotOfTheWebAndCallsNoGoneReceiver) {
    Fetched local;
    cache_.fetch(QUrl::fromLocalFile(QStringLiteral("/etc/hostname")), &receiver_,
                 [&local](const auto& image, const QString&) {
                     local.done = true;
                     local.image = image;
                 });
    // A refused address still gets its callback, without an image, so a caller is not left
    // waiting.
    ASSERT_TRUE(quenrak::test::runBizUntil([&] { return local.done; }));
    EXPECT_FALSE(local.image.has_value());

    bool called = false;
    {
        // The receiver is destroyed at the end of this block, right after the fetch was started.
        // The query is new, so no stored image can answer it.
        QObject gone;
        cache_.fetch(QUrl(QString::fromStdString(remote_.baseUrl() + "/img/photo.jpeg?late")), &gone,
                     [&called](const auto&, const QString&) { called = true; });
    }
    // Shows that the request did go out; otherwise the silence checked below would prove nothing.
    ASSERT_TRUE(remote_.waitForRequests(1, std::chrono::seconds(5)));
    // The condition is never true, so the event loop runs for the full 300 ms and a late answer
    // has time to arrive.
    quenrak::test::runBizUntil([] { return false; }, 300);
    EXPECT_FALSE(called);
}

// Each lookup and each response is logged with the address's host and path
// and the type the server gave, never with its query.
TEST_F(UrlCacheFetchTest, LogsTheLookupAndTheResponsesTypeWithoutTheQuery) {
    quenrak::test::ScopedCaptureLogger log;
    ASSERT_TRUE(fetch("/img/photo.jpeg?token=secret-of-the-sender").image.has_value());
    // The page is refused as an image, yet its response must still be logged with its type.
    EXPECT_FALSE(fetch("/page.html").image.has_value());
    quenrak::test::CaptureLogger::flush();
    EXPECT_TRUE(log->contains("<URLCache> query cache for request 127.0.0.1/img/photo.jpeg"));
    EXPECT_TRUE(log->contains("<URLCache> response 127.0.0.1/img/photo.jpeg mimetype image/jpeg"));
    EXPECT_TRUE(log->contains("<URLCache> response 127.0.0.1/page.html mimetype text/html"));
    // Looks through every captured line, not just those of the cache.
    for (const quenrak::test::LogLine& line : log->lines()) {
        EXPECT_EQ(line.message.find("secret-of-the-sender"), std::string::npos) << line.message;
    }
}

}  // namespace kvm_web_view_url_cache_integration_test_cases
