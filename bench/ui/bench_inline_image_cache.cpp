// An inline picture by content id in a page of ours, warm: served from the
// protocol's memory (a picture shown before under the same source) beside
// the same picture served with its file read, in the same run. Each
// iteration asks a content id the page has not asked before (so the
// engine's own cache cannot answer), mapped to one source file for the
// cached case and to a file of its own for the baseline; it ends when the
// picture has loaded. Goal: the cached case under 1x of the baseline, with
// no file read and no download.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "UI/Components/Common/wan_image_cache.h"
#include "UI/Components/Zorvel/H5/kvm_inline_image_url_protocol.h"
#include "UI/Components/Zorvel/H5/quenrak_url_scheme.h"
#include "bench/support/recording_reporter.h"

namespace {

constexpr int kIterations = 200;

struct World {
    QTemporaryDir folder;
    std::unique_ptr<QWebEngineProfile> profile;
    std::unique_ptr<WANImageCache> imageCache;
    std::unique_ptr<zorvel::KVMInlineImageURLProtocol> protocol;
    std::unique_ptr<QWebEnginePage> page;
    std::unique_ptr<zorvel::InlineImagePageScope> scope;
    QString shared;
    int next = 0;
};

World* world = nullptr;

QByteArray picture() {
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(QColor(224, 40, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Loads `contentId` as a picture in the page; false when it failed or took
// more than 10 s.
bool loadPicture(const QString& contentId) {
    // The page names the outcome in its title: "<round>:1" loaded,
    // "<round>:0" failed.
    static int round = 0;
    const QString mine = QString::number(++round);
    world->page->runJavaScript(
        QStringLiteral("(function (round) { var i = new Image();"
                       "i.onload = function () { document.title = round + ':1'; };"
                       "i.onerror = function () { document.title = round + ':0'; }; i.src = '%1'; })('%2');")
            .arg(contentId, mine));
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        const QString title = world->page->title();
        if (title.startsWith(mine + QLatin1Char(':'))) return title.endsWith(QLatin1String(":1"));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return false;
}

void BM_InlinePictureWithItsFileRead(benchmark::State& state) {
    const QByteArray bytes = picture();
    // The files and their sources are made before the clock runs.
    QStringList ids;
    for (int i = 0; i < kIterations + 1; ++i) {
        const QString path = world->folder.filePath(QStringLiteral("own-%1.png").arg(world->next));
        writeFile(path, bytes);
        const QString id = QStringLiteral("cid:own-%1@bench").arg(world->next++);
        world->scope->sources().addSource(id, QUrl::fromLocalFile(path));
        ids.push_back(id);
    }
    int i = 0;
    const int readsBefore = world->protocol->fileReads();
    for (auto _ : state) {
        if (!loadPicture(ids.at(i++))) {
            state.SkipWithError("the picture did not load");
            break;
        }
    }
    state.counters["file_reads"] = world->protocol->fileReads() - readsBefore;
}

void BM_InlinePictureFromMemory(benchmark::State& state) {
    QStringList ids;
    for (int i = 0; i < kIterations + 1; ++i) {
        const QString id = QStringLiteral("cid:shared-%1@bench").arg(world->next++);
        world->scope->sources().addSource(id, QUrl::fromLocalFile(world->shared));
        ids.push_back(id);
    }
    // Shown once before: in the protocol's memory from now on.
    if (!loadPicture(ids.takeLast())) state.SkipWithError("the picture did not load");
    int i = 0;
    const int readsBefore = world->protocol->fileReads();
    for (auto _ : state) {
        if (!loadPicture(ids.at(i++))) {
            state.SkipWithError("the picture did not load");
            break;
        }
    }
    state.counters["file_reads"] = world->protocol->fileReads() - readsBefore;
}

BENCHMARK(BM_InlinePictureWithItsFileRead)->Unit(benchmark::kMicrosecond)->Iterations(kIterations)->UseRealTime();
BENCHMARK(BM_InlinePictureFromMemory)->Unit(benchmark::kMicrosecond)->Iterations(kIterations)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    zorvel::registerQuenrakUrlScheme();
    zorvel::registerInlineImageUrlSchemes();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);

    World made;
    world = &made;
    made.profile = std::make_unique<QWebEngineProfile>();
    made.imageCache = std::make_unique<WANImageCache>(QStringLiteral("bench"), made.folder.filePath(QStringLiteral("images")));
    made.protocol = std::make_unique<zorvel::KVMInlineImageURLProtocol>(
        zorvel::InlineProtocolEnvironment{made.imageCache.get(), nullptr, nullptr, {}});
    made.protocol->installOn(*made.profile);
    made.page = std::make_unique<QWebEnginePage>(made.profile.get());
    made.scope = std::make_unique<zorvel::InlineImagePageScope>(made.page.get(),
                                                                std::make_shared<zorvel::KVMInlineImageURLSources>());
    made.shared = made.folder.filePath(QStringLiteral("shared.png"));
    writeFile(made.shared, picture());
    bool loaded = false;
    QObject::connect(made.page.get(), &QWebEnginePage::loadFinished, [&loaded](bool) { loaded = true; });
    made.page->setHtml(QStringLiteral("<body></body>"), QUrl(QStringLiteral("quenrak://pages/bench.html")));
    const QDeadlineTimer deadline(30000);
    while (!loaded && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!loaded) {
        std::fprintf(stderr, "the page did not load\n");
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    quenrak::bench::RecordingReporter reporter(quenrak::bench::RecordingReporter::Key::FunctionName);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto cached = reporter.realTime("BM_InlinePictureFromMemory");
    const auto read = reporter.realTime("BM_InlinePictureWithItsFileRead");
    if (cached && read) {
        std::printf("An inline picture, warm: from memory %.1f us, with its file read %.1f us, ratio %.2f "
                    "(goal: under 1x, no file read)\n",
                    *cached, *read, *cached / *read);
    }
    benchmark::Shutdown();
    made.scope.reset();
    made.page.reset();
    made.protocol.reset();
    made.profile.reset();
    world = nullptr;
    return 0;
}
