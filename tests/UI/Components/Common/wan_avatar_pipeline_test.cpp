// The avatar downloader and the image manager over a scripted core: one
// core request per address, the quiet period after "avatar not found",
// per-caller cancels, callers answered when nobody is signed in, and the
// manager's cache, refresh, memory-only, failure and cancel rules.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <future>

#include "UI/Components/Common/wan_image_manager.h"
#include "tests/UI/ui_test_app.h"

namespace {

// Encodes a real picture, so that the code under test has to decode it. The side defaults to 40,
// the size that callers are later checked to receive.
QByteArray pngBytes(QColor color, int side = 40) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A core whose fetches wait until the test answers them.
class ScriptedAvatarCore final : public WANAvatarCore {
public:
    // Keeps both callbacks of a fetch, so a test can answer in any order, and even after the fetch
    // was cancelled.
    struct Pending {
        QString email;
        DataBlock data;
        FailureBlock failure;
    };
    bool signedIn = true;
    std::optional<WANError> answerAtOnce;  // answered before fetch returns
    std::vector<Pending> fetches;
    // Counts calls of the cancel functions over all fetches. A cancelled fetch stays in the list,
    // so its late answer can still be played.
    int cancels = 0;

    QString avatarURL(const AvatarDownloadParam& param) override {
        return signedIn ? "https://avatar.test/" + param.email + "?accesstoken=" : QString();
    }
    // The result has three forms: nullopt when no fetch can start, an empty function when the
    // answer was already given, and a working cancel function for a fetch that is waiting.
    std::optional<std::function<void()>> fetch(const AvatarDownloadParam& param, DataBlock data,
                                               FailureBlock failure) override {
        if (!signedIn) return std::nullopt;
        if (answerAtOnce) {
            // The callback runs before fetch returns, so the downloader must have its caller on
            // record before it calls the core.
            failure(answerAtOnce);
            return std::function<void()>();
        }
        fetches.push_back({param.email, data, failure});
        // The function points back at this core, which therefore has to outlive it; the fixtures
        // hold the core for the whole test.
        return std::function<void()>([this] { ++cancels; });
    }
};

// Size and quality are fixed, so requests in these tests differ by address alone.
AvatarDownloadParam avatarParam(const QString& email) {
    AvatarDownloadParam param;
    param.email = email;
    param.pixelSize = 80;
    param.quality = 1;
    return param;
}

// Copies of the four arguments of one callback, kept for checks after the call.
struct Heard {
    QImage image;
    QByteArray data;
    std::optional<WANError> error;
    bool finished;
};

class AvatarDownloaderTest : public ::testing::Test {
protected:
    std::shared_ptr<ScriptedAvatarCore> core = std::make_shared<ScriptedAvatarCore>();
    // The time in seconds that the downloader sees. Its clock function reads this member at each
    // call, so adding to it moves time on.
    double now = 1000;
    std::shared_ptr<WANAvatarDownloader> downloader =
        std::make_shared<WANAvatarDownloader>(core, [this] { return now; });
    std::vector<std::pair<int, Heard>> heard;
    // Tags each answer with the caller's number, so that one list shows both who was answered and
    // in which order.
    WANAvatarDownloader::Completed listener(int who) {
        return [this, who](const QImage& i, const QByteArray& d, const std::optional<WANError>& e, bool f) {
            heard.push_back({who, {i, d, e, f}});
        };
    }
};

TEST_F(AvatarDownloaderTest, CallersOfOneAddressShareOneFetchAndHearInOrder) {
    std::vector<std::shared_ptr<WANImageLoadOperation>> ops;
    for (int i = 0; i < 20; ++i) ops.push_back(downloader->downloadImageWithParam(avatarParam("grace@quenrak.test"), listener(i)));
    ASSERT_EQ(core->fetches.size(), 1u);
    EXPECT_EQ(downloader->waitingCallers("grace@quenrak.test"), 20);
    for (const auto& op : ops) EXPECT_NE(op, nullptr);  // each caller its own
    const QByteArray bytes = pngBytes(Qt::red);
    // One answer from the core serves all twenty callers before this call returns.
    core->fetches[0].data(bytes);
    ASSERT_EQ(heard.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(heard[i].first, i);
        EXPECT_EQ(heard[i].second.data, bytes);
        EXPECT_EQ(heard[i].second.image.size(), QSize(40, 40));
        EXPECT_FALSE(heard[i].second.error);
        EXPECT_TRUE(heard[i].second.finished);
    }
    EXPECT_EQ(downloader->waitingCallers("grace@quenrak.test"), 0);
    // Bytes that do not decode: no image, the bytes, no error.
    downloader->downloadImageWithParam(avatarParam("grace@quenrak.test"), listener(99));
    // The first fetch is finished and is not joined again, so this request has an entry of its own
    // at index 1. Callers must look at the image, since a missing error does not prove that one
    // was decoded.
    core->fetches[1].data("junk");
    EXPECT_TRUE(heard.back().second.image.isNull());
    EXPECT_EQ(heard.back().second.data, "junk");
    EXPECT_FALSE(heard.back().second.error);
}

TEST_F(AvatarDownloaderTest, NotFoundStartsAQuietPeriodThatASuccessEnds) {
    downloader->downloadImageWithParam(avatarParam("nobody@quenrak.test"), listener(0));
    core->fetches[0].failure(WANError(13, "avatar not found", "core"));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].second.error->code(), 13);
    now += 299.9;
    // The failure came at 1000 and it is now 1299.9, inside the 300 seconds. The caller gets no
    // operation because there is nothing to cancel.
    EXPECT_EQ(downloader->downloadImageWithParam(avatarParam("nobody@quenrak.test"), listener(1)), nullptr);
    ASSERT_EQ(heard.size(), 2u);  // at once, empty
    EXPECT_TRUE(heard[1].second.image.isNull());
    EXPECT_FALSE(heard[1].second.error);
    EXPECT_TRUE(heard[1].second.finished);
    EXPECT_EQ(core->fetches.size(), 1u);
    now += 0.1;  // 300 s: asked again
    downloader->downloadImageWithParam(avatarParam("nobody@quenrak.test"), listener(2));
    ASSERT_EQ(core->fetches.size(), 2u);
    core->fetches[1].data(pngBytes(Qt::blue));
    // With so long an interval, a record that still stood would block the next request; the third
    // fetch proves that it is gone.
    downloader->setRetryTimeInterval(1e9);
    downloader->downloadImageWithParam(avatarParam("nobody@quenrak.test"), listener(3));
    EXPECT_EQ(core->fetches.size(), 3u);  // the success cleared the record

    // Another error: no quiet period. The core may answer 13 before its
    // call returns: the caller still hears it.
    core->fetches[2].failure(WANError(500, "server", "core"));
    downloader->downloadImageWithParam(avatarParam("nobody@quenrak.test"), listener(4));
    // The interval is still 1e9, so a new fetch shows that error 500 left no record.
    EXPECT_EQ(core->fetches.size(), 4u);
    core->answerAtOnce = WANError(13, "avatar not found", "core");
    downloader->downloadImageWithParam(avatarParam("other@quenrak.test"), listener(5));
    EXPECT_EQ(heard.back().first, 5);
    EXPECT_EQ(heard.back().second.error->code(), 13);
    // An answer given inside fetch must also remove the caller, or the address would keep someone
    // waiting on a fetch that is over.
    EXPECT_EQ(downloader->waitingCallers("other@quenrak.test"), 0);

    // A failure without an error: the callers hear none, and the record of
    // the address is neither set nor cleared.
    core->answerAtOnce = std::nullopt;
    downloader->downloadImageWithParam(avatarParam("quiet@quenrak.test"), listener(7));
    core->fetches.back().failure(std::nullopt);
    EXPECT_EQ(heard.back().first, 7);
    EXPECT_FALSE(heard.back().second.error);
    EXPECT_TRUE(heard.back().second.image.isNull());
    EXPECT_TRUE(heard.back().second.finished);
    const size_t asked = core->fetches.size();
    downloader->downloadImageWithParam(avatarParam("quiet@quenrak.test"), listener(8));
    // The count is taken just before the call, so it shows that this request reached the core
    // despite the long interval.
    EXPECT_EQ(core->fetches.size(), asked + 1);

    // No address at all: answered at once, not finished.
    EXPECT_EQ(downloader->downloadImageWithParam(avatarParam(QString()), listener(6)), nullptr);
    // Here finished is false, unlike the empty answer of the quiet period, where it is true.
    EXPECT_FALSE(heard.back().second.finished);
}

TEST_F(AvatarDownloaderTest, EachCallerCancelsOnlyItselfAndTheLastEndsTheFetch) {
    auto first = downloader->downloadImageWithParam(avatarParam("a@quenrak.test"), listener(1));
    auto second = downloader->downloadImageWithParam(avatarParam("a@quenrak.test"), listener(2));
    first->cancel();
    // The fetch goes on because the second caller still waits for it.
    EXPECT_EQ(core->cancels, 0);
    core->fetches[0].data(pngBytes(Qt::green));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, 2);

    auto third = downloader->downloadImageWithParam(avatarParam("a@quenrak.test"), listener(3));
    auto fourth = downloader->downloadImageWithParam(avatarParam("a@quenrak.test"), listener(4));
    third->cancel();
    fourth->cancel();
    fourth->cancel();
    // The fetch ends with its last caller, and cancelling the same operation again must not end it
    // a second time.
    EXPECT_EQ(core->cancels, 1);
    // A new caller starts a new fetch; the old one's late answer reaches
    // nobody.
    downloader->downloadImageWithParam(avatarParam("a@quenrak.test"), listener(5));
    ASSERT_EQ(core->fetches.size(), 3u);
    // The address has a live fetch again, so matching the late answer by address alone would hand
    // it to caller 5. An answer counts only for the fetch it belongs to.
    core->fetches[1].data(pngBytes(Qt::red));
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_EQ(downloader->waitingCallers("a@quenrak.test"), 1);
    core->fetches[2].data(pngBytes(Qt::red));
    EXPECT_EQ(heard.back().first, 5);
}

TEST_F(AvatarDownloaderTest, WithoutASignedInUserCallersAreAnsweredAtOnce) {
    core->signedIn = false;
    downloader->downloadImageWithParam(avatarParam("a@quenrak.test"), listener(1));
    // The refused first request leaves nothing behind that a second caller could join and then
    // wait on for ever.
    downloader->downloadImageWithParam(avatarParam("a@quenrak.test"), listener(2));
    ASSERT_EQ(heard.size(), 2u);
    for (const auto& [who, h] : heard) {
        EXPECT_TRUE(h.image.isNull());
        ASSERT_TRUE(h.error);
        EXPECT_TRUE(h.finished);
    }
    EXPECT_EQ(downloader->waitingCallers("a@quenrak.test"), 0);
    // Without a signed-in user the core gives no URL, and the key comes out empty.
    EXPECT_EQ(downloader->cacheKeyForParam(avatarParam("a@quenrak.test")), "");
}

class ImageManagerTest : public ::testing::Test {
protected:
    // The order of the members matters: the application comes first, the directory before the
    // cache that lives in it, and cache and core before the manager built from them. They are
    // destroyed in reverse, so the cache goes before its directory.
    quenrak::test::UiAppFirst app;
    QTemporaryDir root;
    WANImageCache cache{QStringLiteral("manager"), root.path()};
    std::shared_ptr<ScriptedAvatarCore> core = std::make_shared<ScriptedAvatarCore>();
    std::shared_ptr<WANImageManager> manager = [this] {
        auto m = std::make_shared<WANImageManager>(cache);
        m->setImageDownloader(std::make_shared<WANAvatarDownloader>(core));
        return m;
    }();
    // Keeps whether an image came, not the image itself; the type says whether it came from
    // memory, disk or neither.
    struct Result {
        bool image;
        std::optional<WANError> error;
        int type;
        bool finished;
    };
    std::vector<Result> results;
    WANWebImageManager::Completion listener() {
        return [this](const QImage& i, const std::optional<WANError>& e, int t, bool f) {
            results.push_back({!i.isNull(), e, t, f});
        };
    }
    // Lets a disk lookup finish and then delivers what it posted to this thread. The other way
    // round, events would run before the lookup had posted its result.
    void settle() {
        cache.waitForIoQueue();
        QCoreApplication::processEvents();
    }
    QString keyOf(const QString& email) { return manager->cacheKeyForParam(avatarParam(email)); }
};

TEST_F(ImageManagerTest, MemoryHitDiskHitAndDownloadStored) {
    QImage red(10, 10, QImage::Format_ARGB32);
    red.fill(Qt::red);
    cache.storeImage(red, keyOf("m@quenrak.test"), false);
    manager->downloadImageWithParam(avatarParam("m@quenrak.test"), 0, listener());
    ASSERT_EQ(results.size(), 1u);  // before the call returned
    EXPECT_EQ(results[0].type, WANImageCache::Memory);
    // A memory hit is answered inside the call and leaves no running operation.
    EXPECT_EQ(manager->runningOperationCount(), 0u);
    EXPECT_FALSE(manager->memCachedImageForParam(avatarParam("m@quenrak.test")).isNull());

    manager->downloadImageWithParam(avatarParam("d@quenrak.test"), 0, listener());
    // On a memory miss the disk is asked first, on the I/O queue, and the core only after that.
    // Without this step there would be no fetch to answer yet.
    settle();
    ASSERT_EQ(core->fetches.size(), 1u);
    EXPECT_EQ(manager->runningOperationCount(), 1u);
    core->fetches[0].data(pngBytes(Qt::blue));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[1].image);
    EXPECT_EQ(results[1].type, WANImageCache::None);
    EXPECT_EQ(manager->runningOperationCount(), 0u);
    // The downloaded image is written on the I/O queue, so the file can be checked only once the
    // queue has run.
    cache.waitForIoQueue();
    EXPECT_TRUE(cache.diskImageExistsWithKey(keyOf("d@quenrak.test")));
    // With memory emptied, the next request has to find the image on disk, and the number of
    // fetches stays at 1.
    cache.clearMemory();
    manager->downloadImageWithParam(avatarParam("d@quenrak.test"), 0, listener());
    settle();
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[2].type, WANImageCache::Disk);
    EXPECT_EQ(core->fetches.size(), 1u);

    // Memory only: nothing written to disk.
    manager->downloadImageWithParam(avatarParam("mem@quenrak.test"), WANImageManager::kCacheMemoryOnly, listener());
    settle();
    core->fetches.back().data(pngBytes(Qt::green));
    // Gives a disk write the time to happen, so that a missing file means none was asked for.
    cache.waitForIoQueue();
    EXPECT_FALSE(cache.diskImageExistsWithKey(keyOf("mem@quenrak.test")));
    EXPECT_FALSE(cache.imageFromMemoryCacheForKey(keyOf("mem@quenrak.test")).isNull());
}

TEST_F(ImageManagerTest, CancelBeforeTheDiskLookupAndDuringTheDownload) {
    std::promise<void> release;
    auto released = release.get_future().share();
    // Holds up the I/O queue so that the disk lookup cannot have run when the operation is
    // cancelled. The shared future can be copied along with the lambda.
    cache.runOnIoQueue([released] { released.wait(); });
    auto op = manager->downloadImageWithParam(avatarParam("c@quenrak.test"), 0, listener());
    EXPECT_EQ(manager->runningOperationCount(), 1u);
    op->cancel();
    EXPECT_EQ(manager->runningOperationCount(), 0u);  // leaves at once
    // Must come before settle(), which would otherwise wait for ever on the blocked queue.
    release.set_value();
    settle();
    EXPECT_TRUE(results.empty());
    // The cancelled lookup neither reports nor goes on to a download.
    EXPECT_TRUE(core->fetches.empty());

    auto downloading = manager->downloadImageWithParam(avatarParam("c@quenrak.test"), 0, listener());
    settle();
    ASSERT_EQ(core->fetches.size(), 1u);
    downloading->cancel();
    downloading->cancel();
    // Cancelling the manager's operation reaches the core's fetch, and only once for two calls.
    EXPECT_EQ(core->cancels, 1);
    EXPECT_EQ(manager->runningOperationCount(), 0u);
    core->fetches[0].data(pngBytes(Qt::red));  // late: not reported
    EXPECT_TRUE(results.empty());
}

TEST_F(ImageManagerTest, RefreshCachedReportsTwiceOnlyForANewImage) {
    QImage red(10, 10, QImage::Format_ARGB32);
    red.fill(Qt::red);
    cache.storeImage(red, keyOf("r@quenrak.test"), false);
    manager->downloadImageWithParam(avatarParam("r@quenrak.test"), WANImageManager::kRefreshCached, listener());
    // The memory hit does not end the request: the fetch starts within the same call, so no
    // settle() is needed.
    ASSERT_EQ(core->fetches.size(), 1u);
    core->fetches[0].data(pngBytes(Qt::blue));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].type, WANImageCache::Memory);
    EXPECT_EQ(results[1].type, WANImageCache::None);
    EXPECT_EQ(manager->runningOperationCount(), 0u);

    results.clear();
    manager->downloadImageWithParam(avatarParam("r@quenrak.test"), WANImageManager::kRefreshCached, listener());
    // Bytes that do not decode bring no second report, yet the operation still has to leave the
    // running list.
    core->fetches[1].data("no image");
    EXPECT_EQ(results.size(), 1u);  // the cached one only
    EXPECT_EQ(manager->runningOperationCount(), 0u);
}

TEST_F(ImageManagerTest, FailuresAreRememberedButNotNetworkOnes) {
    manager->downloadImageWithParam(avatarParam("f@quenrak.test"), 0, listener());
    settle();
    core->fetches[0].failure(WANError(-1009, "offline", "net"));
    ASSERT_EQ(results.size(), 1u);
    // The downloader's error as it gave it.
    ASSERT_TRUE(results[0].error);
    EXPECT_EQ(results[0].error->code(), -1009);
    EXPECT_EQ(results[0].error->message(), "offline");
    EXPECT_EQ(results[0].error->domain(), "net");
    manager->downloadImageWithParam(avatarParam("f@quenrak.test"), 0, listener());
    settle();
    // The offline error is not held against the address, so the second request goes through to the
    // core.
    ASSERT_EQ(core->fetches.size(), 2u);  // asked again
    core->fetches[1].failure(WANError(500, "server", "core"));
    manager->downloadImageWithParam(avatarParam("f@quenrak.test"), 0, listener());
    // Answered without settle(): a remembered failure is refused inside the call, before a fetch
    // starts. The results so far are offline, server and this refusal.
    ASSERT_EQ(results.size(), 3u);
    ASSERT_TRUE(results[2].error);  // refused at once
    EXPECT_EQ(results[2].error->code(), -1100);
    EXPECT_EQ(results[2].error->domain(), "NSURLErrorDomain");
    EXPECT_TRUE(results[2].finished);
    // This option passes over the remembered failure and asks the core a third time.
    manager->downloadImageWithParam(avatarParam("f@quenrak.test"), WANWebImageManager::kRetryFailed, listener());
    settle();
    EXPECT_EQ(core->fetches.size(), 3u);
    manager->downloadImageWithParam(avatarParam(QString()), 0, listener());
    // A request without an address is refused inside the call with the same code as a remembered
    // failure.
    ASSERT_TRUE(results.back().error);
    EXPECT_EQ(results.back().error->code(), -1100);
    // The same name gives the same manager, so its callers share one object.
    EXPECT_EQ(WANImageManager::managerWithName("avatar"), WANImageManager::managerWithName("avatar"));
}

}  // namespace
