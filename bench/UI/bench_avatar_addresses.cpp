// Avatars of 200 distinct addresses asked twice through the whole pipeline
// (image manager, cache, avatar downloader, bridge, local test service),
// beside the bare fetches of the same 200 pictures through the bridge's
// avatar core in the same run. The first ask reaches the service once per
// address; the second is answered from memory and reaches it not at all
// (the "service_requests" counter: per ask for the bare fetches and the
// first ask, in all for the repeated second ask).
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "UI/Components/Common/wan_avatar_downloader.h"
#include "UI/Components/Common/wan_image_cache.h"
#include "UI/Components/Common/wan_image_manager.h"
#include "bench/support/recording_reporter.h"
#include "bridge/mail_common/wan_mail_root.h"
#include "src/mail_common/root/avatar_download.h"
#include "tests/bridge/bridge_test_support.h"
#include "tests/src/mail_common/root/mail_root_test_support.h"

namespace {

constexpr int kAddresses = 200;

QString avatarAddress(int i) { return QStringLiteral("person%1@quenrak.test").arg(i); }

AvatarDownloadParam avatarParam(int i) {
    AvatarDownloadParam p;
    p.email = avatarAddress(i);
    p.pixelSize = 80;
    p.quality = 1;
    return p;
}

// A signed-in user over the local test service holding a 40 x 40 picture
// for each address; made once, kept for the program's life.
struct AvatarWorld {
    roottest::RootWorld world;
    WANMailRoot root;
    std::shared_ptr<WANBridgeAvatarCore> core;
    std::shared_ptr<WANAvatarDownloader> downloader;

    AvatarWorld() {
        wan::AvatarDownload::SetDefaultAvatarURLProvider(std::make_shared<roottest::TokenlessAvatarURLs>());
        root = WANPlatform::GetPlatform()->GetRootByEmail(QString(roottest::kEmail));
        core = std::make_shared<WANBridgeAvatarCore>([this] { return root; });
        downloader = std::make_shared<WANAvatarDownloader>(core);
        QImage picture(40, 40, QImage::Format_ARGB32);
        picture.fill(Qt::darkMagenta);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        world.service().state().with([&](quenrak::testservice::StateData& d) {
            for (int i = 0; i < kAddresses; ++i)
                d.avatars.images[avatarAddress(i).toStdString()] = {png.toStdString(), "image/png"};
            return 0;
        });
    }
    int serviceRequests() {
        return world.service().state().with([](quenrak::testservice::StateData& d) {
            int total = 0;
            for (int i = 0; i < kAddresses; ++i) total += d.avatars.requestsFor(avatarAddress(i).toStdString());
            return total;
        });
    }
};

AvatarWorld& avatarWorld() {
    static AvatarWorld* const made = [] {
        quenrak::test::qtApp();
        bridge::Start();
        return new AvatarWorld;
    }();
    return *made;
}

// Asks every address through the manager and waits for all answers;
// false when one failed or they did not all come.
bool askAll(WANImageManager& manager, WANImageCache& cache) {
    int answered = 0;
    bool allImages = true;
    for (int i = 0; i < kAddresses; ++i)
        manager.downloadImageWithParam(avatarParam(i), WANWebImageManager::kRetryFailed,
                                       [&](const QImage& image, const QString&, int, bool finished) {
                                           allImages = allImages && !image.isNull();
                                           answered += finished;
                                       });
    const bool done = quenrak::test::runQtUntil([&] {
        cache.waitForIoQueue();
        return answered == kAddresses;
    });
    return done && allImages;
}

void BM_CoreFetches(benchmark::State& state) {
    AvatarWorld& w = avatarWorld();
    const int before = w.serviceRequests();
    for (auto _ : state) {
        int answered = 0;
        for (int i = 0; i < kAddresses; ++i) {
            const auto started = w.core->fetch(
                avatarParam(i), [&](const QByteArray&) { ++answered; },
                [&](const std::optional<WANError>&) { ++answered; });
            if (!started) state.SkipWithError("no mail root to fetch through");
        }
        if (state.error_occurred()) break;
        if (!quenrak::test::runQtUntil([&] { return answered == kAddresses; })) {
            state.SkipWithError("fetches unanswered");
            break;
        }
    }
    state.counters["service_requests"] = (w.serviceRequests() - before) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kAddresses);
}
BENCHMARK(BM_CoreFetches)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Each iteration a cold cache (memory and disk) and manager: the first ask.
void BM_PipelineFirstAsk(benchmark::State& state) {
    AvatarWorld& w = avatarWorld();
    int requests = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        auto cache = std::make_unique<WANImageCache>(QStringLiteral("bench-first"), folder.path());
        auto manager = std::make_shared<WANImageManager>(*cache);
        manager->setImageDownloader(w.downloader);
        const int before = w.serviceRequests();
        state.ResumeTiming();
        const bool arrived = askAll(*manager, *cache);
        state.PauseTiming();
        if (!arrived) {
            state.SkipWithError("an avatar did not arrive");
            break;
        }
        requests = w.serviceRequests() - before;
        manager.reset();
        cache.reset();
        state.ResumeTiming();
    }
    state.counters["service_requests"] = requests;
    state.SetItemsProcessed(state.iterations() * kAddresses);
}
BENCHMARK(BM_PipelineFirstAsk)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same 200 asked again of a manager that has just loaded them.
void BM_PipelineSecondAsk(benchmark::State& state) {
    AvatarWorld& w = avatarWorld();
    QTemporaryDir folder;
    WANImageCache cache(QStringLiteral("bench-second"), folder.path());
    auto manager = std::make_shared<WANImageManager>(cache);
    manager->setImageDownloader(w.downloader);
    if (!askAll(*manager, cache)) state.SkipWithError("an avatar did not arrive");
    const int before = w.serviceRequests();
    for (auto _ : state) {
        if (!askAll(*manager, cache)) {
            state.SkipWithError("an avatar did not arrive");
            break;
        }
    }
    state.counters["service_requests"] = w.serviceRequests() - before;
    state.SetItemsProcessed(state.iterations() * kAddresses);
}
BENCHMARK(BM_PipelineSecondAsk)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    quenrak::test::qtApp();
    benchmark::Initialize(&argc, argv);
    quenrak::bench::RecordingReporter reporter(quenrak::bench::RecordingReporter::Key::FunctionName);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRealTimeRatio("BM_PipelineFirstAsk", "BM_CoreFetches",
                                "200 addresses, first ask through the pipeline / bare core fetches");
    reporter.printRealTimeRatio("BM_PipelineSecondAsk", "BM_CoreFetches",
                                "200 addresses, second ask through the pipeline / bare core fetches");
    benchmark::Shutdown();
    bridge::Stop();
    return 0;
}
