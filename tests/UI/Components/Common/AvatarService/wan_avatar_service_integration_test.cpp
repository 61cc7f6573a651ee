// The avatar downloader over the bridge and the local test service: twenty
// callers of one address make one service request and hear in order; after
// "avatar not found" the quiet period answers at once until 300 s; without
// a mail root every caller hears at once.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <QTemporaryDir>

#include "UI/Components/Common/wan_avatar_downloader.h"
#include "UI/Components/Common/wan_image_manager.h"
#include "src/mail_common/root/avatar_download.h"
#include "bridge/mail_common/wan_mail_root.h"
#include "tests/bridge/bridge_test_support.h"
#include "tests/src/mail_common/root/mail_root_test_support.h"

namespace {

using quenrak::test::runQtUntil;

// Counts what is asked of the real core.
class CountingAvatarCore final : public WANAvatarCore {
public:
    // Forwards both calls to the wrapped core. A fetch is counted before it is forwarded, so it
    // counts whether or not the inner core goes on to ask the service; address lookups are not
    // counted.
    explicit CountingAvatarCore(std::shared_ptr<WANAvatarCore> inner) : inner_(std::move(inner)) {}
    int fetches = 0;
    QString avatarURL(const AvatarDownloadParam& param) override { return inner_->avatarURL(param); }
    std::optional<std::function<void()>> fetch(const AvatarDownloadParam& param, DataBlock data,
                                               FailureBlock failure) override {
        ++fetches;
        return inner_->fetch(param, std::move(data), std::move(failure));
    }

private:
    std::shared_ptr<WANAvatarCore> inner_;
};

// Joins a counted core, the real bridge and a local service, so tests can compare how often the
// core was asked with how often the service was.
class AvatarServiceTest : public quenrak::test::BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        platform = WANPlatform::GetPlatform();
        ASSERT_TRUE(platform);
        root = platform->GetRootByEmail(QString(roottest::kEmail));
        ASSERT_FALSE(root.isNull());
        // The root is looked up through the fixture whenever the core asks for it, not captured as
        // a value here.
        core = std::make_shared<CountingAvatarCore>(std::make_shared<WANBridgeAvatarCore>([this] { return root; }));
        // The downloader's clock is the plain number below. Time stands still unless a test adds
        // to it, so periods of minutes are checked without waiting.
        downloader = std::make_shared<WANAvatarDownloader>(core, [this] { return now; });
    }
    void addImage(const std::string& email, const QByteArray& bytes) {
        world.service().state().with([&](quenrak::testservice::StateData& d) {
            d.avatars.images[email] = {bytes.toStdString(), "image/png"};
            return 0;
        });
    }
    // Counts at the service's end. This can be lower than the core's fetch count, since the core
    // may answer from its own record.
    int requestsFor(const std::string& email) {
        return world.service().state().with(
            [&](quenrak::testservice::StateData& d) { return d.avatars.requestsFor(email); });
    }
    // Size and quality are fixed, so two parameters made for one address are equal in all that the
    // tests set.
    static AvatarDownloadParam param(const QString& email) {
        AvatarDownloadParam p;
        p.email = email;
        p.pixelSize = 80;
        p.quality = 1;
        return p;
    }
    roottest::RootWorld world;
    std::shared_ptr<WANPlatform> platform;
    WANMailRoot root;
    std::shared_ptr<CountingAvatarCore> core;
    double now = 1000;
    std::shared_ptr<WANAvatarDownloader> downloader;
};

TEST_F(AvatarServiceTest, TwentyCallersOneRequestInOrder) {
    QImage picture(30, 30, QImage::Format_ARGB32);
    picture.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    // The buffer must be open for writing before the image can be saved into it; the encoded bytes
    // then end up in png.
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    addImage("grace@quenrak.test", png);
    std::vector<int> order;
    std::vector<QByteArray> bytes;
    // All twenty calls are made before the event loop is run by the wait below. The index is
    // captured by value, so each callback reports its own place, while the result vectors are
    // shared by reference.
    for (int i = 0; i < 20; ++i)
        downloader->downloadImageWithParam(param("grace@quenrak.test"),
                                           [&, i](const QImage& image, const QByteArray& data,
                                                  const std::optional<WANError>& error, bool finished) {
                                               EXPECT_FALSE(error);
                                               EXPECT_TRUE(finished);
                                               EXPECT_EQ(image.size(), QSize(30, 30));
                                               order.push_back(i);
                                               bytes.push_back(data);
                                           });
    ASSERT_TRUE(runQtUntil([&] { return order.size() == 20; }));
    EXPECT_EQ(requestsFor("grace@quenrak.test"), 1);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(order[i], i);
        // Each caller gets the exact bytes the service holds, not a new encoding of the decoded
        // picture.
        EXPECT_EQ(bytes[i], png);
    }
}

// The clock starts at 1000. At 1299.9 the downloader answers by itself and the fetch count stays
// 1; at 1300 the period is over and the count becomes 2.
TEST_F(AvatarServiceTest, NotFoundIsQuietUntilThreeHundredSeconds) {
    std::optional<WANError> heardError;
    int answers = 0;
    auto listen = [&](const QImage&, const QByteArray&, const std::optional<WANError>& error, bool) {
        heardError = error;
        ++answers;
    };
    downloader->downloadImageWithParam(param("nobody@quenrak.test"), listen);
    ASSERT_TRUE(runQtUntil([&] { return answers == 1; }));
    ASSERT_TRUE(heardError);
    EXPECT_EQ(heardError->code(), 13);
    now += 299.9;
    // During the quiet period there is no operation to return, and the listener has already run
    // when the call comes back, so no wait is needed before the next check.
    EXPECT_EQ(downloader->downloadImageWithParam(param("nobody@quenrak.test"), listen), nullptr);
    EXPECT_EQ(answers, 2);  // at once
    // The quiet answer carries no error, unlike the first one; listen overwrites the earlier value
    // with the empty one.
    EXPECT_FALSE(heardError);
    EXPECT_EQ(core->fetches, 1);
    now += 0.1;
    downloader->downloadImageWithParam(param("nobody@quenrak.test"), listen);
    ASSERT_TRUE(runQtUntil([&] { return answers == 3; }));
    EXPECT_EQ(core->fetches, 2);  // asked again
    EXPECT_EQ(requestsFor("nobody@quenrak.test"), 1);  // the core's own record answered
}

TEST_F(AvatarServiceTest, AddressesAskedTwiceReachTheServiceOnce) {
    // The provider is set on the class, not on an object, so it outlives this test's locals; the
    // last line sets it to null.
    wan::AvatarDownload::SetDefaultAvatarURLProvider(std::make_shared<roottest::TokenlessAvatarURLs>());
    QTemporaryDir folder;
    // The cache is declared after its folder and so is destroyed first, while the directory still
    // exists.
    WANImageCache cache(QStringLiteral("service"), folder.path());
    auto manager = std::make_shared<WANImageManager>(cache);
    manager->setImageDownloader(downloader);
    constexpr int kAddresses = 20;
    QImage picture(40, 40, QImage::Format_ARGB32);
    picture.fill(Qt::darkMagenta);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    auto address = [](int i) { return QStringLiteral("p%1@quenrak.test").arg(i); };
    for (int i = 0; i < kAddresses; ++i) addImage(address(i).toStdString(), png);
    // Asks for all twenty addresses and checks where each image came from. Only finished callbacks
    // add to the count, which is a local captured by reference, so the function waits for the
    // answers before it returns.
    auto askAll = [&](int expectedType) {
        int answered = 0;
        for (int i = 0; i < kAddresses; ++i)
            manager->downloadImageWithParam(param(address(i)), WANWebImageManager::kRetryFailed,
                                            [&](const QImage& image, const std::optional<WANError>& error, int type,
                                                bool finished) {
                                                EXPECT_FALSE(image.isNull());
                                                EXPECT_FALSE(error);
                                                EXPECT_EQ(type, expectedType);
                                                answered += finished;
                                            });
        EXPECT_TRUE(runQtUntil([&] {
            // Lets queued disk work finish before each look at the count. It also means that a
            // pass does not end with image writes still queued, which the later disk pass relies
            // on.
            cache.waitForIoQueue();
            return answered == kAddresses;
        }));
    };
    auto totalRequests = [&] {
        int total = 0;
        for (int i = 0; i < kAddresses; ++i) total += requestsFor(address(i).toStdString());
        return total;
    };
    // An empty key is what a downloader without a mail root gives, so the test stops here if the
    // cache would have nothing to file the images under.
    ASSERT_FALSE(manager->cacheKeyForParam(param(address(0))).isEmpty());
    // Three passes, 60 questions in all: the first finds nothing cached and makes 20 requests, the
    // second is served from memory, and the third, with memory cleared, from disk. The total is
    // still 20 at the end.
    askAll(WANImageCache::None);
    EXPECT_EQ(totalRequests(), kAddresses);
    askAll(WANImageCache::Memory);
    cache.clearMemory();
    askAll(WANImageCache::Disk);
    EXPECT_EQ(totalRequests(), kAddresses);  // none more
    EXPECT_EQ(manager->runningOperationCount(), 0u);
    wan::AvatarDownload::SetDefaultAvatarURLProvider(nullptr);
}

// The event loop is not run before the count is checked, so all three callbacks must have run
// inside their own calls. Each carries an error, the second and third too, so this failure does
// not start a quiet period like the one after "not found".
TEST_F(AvatarServiceTest, WithoutAMailRootEveryCallerHearsAtOnce) {
    auto orphan = std::make_shared<WANAvatarDownloader>(
        std::make_shared<WANBridgeAvatarCore>([] { return WANMailRoot(); }));
    int answers = 0;
    for (int i = 0; i < 3; ++i)
        orphan->downloadImageWithParam(param("grace@quenrak.test"),
                                       [&](const QImage&, const QByteArray&, const std::optional<WANError>& error,
                                           bool finished) {
                                           EXPECT_TRUE(error);
                                           EXPECT_TRUE(finished);
                                           ++answers;
                                       });
    EXPECT_EQ(answers, 3);
    EXPECT_EQ(requestsFor("grace@quenrak.test"), 0);
    EXPECT_EQ(orphan->cacheKeyForParam(param("grace@quenrak.test")), "");
}

}  // namespace
