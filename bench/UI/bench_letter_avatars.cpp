// Letter avatars and the image cache's memory: 1,000 avatars drawn, then
// the same served from the cache, against QPainter drawing letters on
// discs; a memory hit against decoding the same 40 x 40 PNG.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <vector>

#include "UI/Components/Common/wan_avatar_draw_util.h"
#include "UI/Components/Common/wan_image_cache.h"
#include "bench/support/recording_reporter.h"

namespace {

constexpr int kAvatars = 1000;

QString benchAddress(int i) { return QStringLiteral("person%1@quenrak.test").arg(i); }

void BM_PainterLetterDiscs(benchmark::State& state) {
    QFont font = QApplication::font();
    font.setPixelSize(18);
    for (auto _ : state) {
        for (int i = 0; i < kAvatars; ++i) {
            QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x07, 0xA9, 0xEA));
            p.drawEllipse(QRectF(0, 0, 40, 40));
            p.setFont(font);
            p.setPen(Qt::white);
            p.drawText(QRectF(0, 0, 40, 40), Qt::AlignCenter, QString(QChar(u'A' + i % 26)));
            benchmark::DoNotOptimize(image);
        }
    }
    state.SetItemsProcessed(state.iterations() * kAvatars);
}
BENCHMARK(BM_PainterLetterDiscs);

void BM_LetterAvatarsDrawn(benchmark::State& state) {
    for (auto _ : state) {
        for (int i = 0; i < kAvatars; ++i) {
            const QString email = benchAddress(i);
            benchmark::DoNotOptimize(WANAvatarDrawUtil::drawAvatar(
                QSizeF(40, 40), WANAvatarDrawUtil::colorWithKey(email), 40,
                WANAvatarDrawUtil::lettersFromNickName(email)));
        }
    }
    state.SetItemsProcessed(state.iterations() * kAvatars);
}
BENCHMARK(BM_LetterAvatarsDrawn);

void BM_LetterAvatarsCached(benchmark::State& state) {
    for (int i = 0; i < kAvatars; ++i) WANAvatarDrawUtil::placeHolderWithEmail(benchAddress(i), QString(), 40);
    for (auto _ : state) {
        for (int i = 0; i < kAvatars; ++i)
            benchmark::DoNotOptimize(WANAvatarDrawUtil::placeHolderWithEmail(benchAddress(i), QString(), 40));
    }
    state.SetItemsProcessed(state.iterations() * kAvatars);
}
BENCHMARK(BM_LetterAvatarsCached);

QByteArray benchPng() {
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(QColor(0x59, 0xCC, 0xCE));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void BM_DecodePng40(benchmark::State& state) {
    const QByteArray png = benchPng();
    for (auto _ : state) benchmark::DoNotOptimize(QImage::fromData(png, "PNG"));
}
BENCHMARK(BM_DecodePng40);

void BM_MemoryHit40(benchmark::State& state) {
    WANImageCache& cache = WANImageCache::shared();
    cache.storeImage(QImage::fromData(benchPng(), "PNG"), QStringLiteral("bench-40"), false);
    for (auto _ : state) benchmark::DoNotOptimize(cache.imageFromMemoryCacheForKey(QStringLiteral("bench-40")));
}
BENCHMARK(BM_MemoryHit40);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    quenrak::bench::RecordingReporter reporter(quenrak::bench::RecordingReporter::Key::FunctionName);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRealTimeRatio("BM_LetterAvatarsDrawn", "BM_PainterLetterDiscs",
                                "1,000 letter avatars drawn / QPainter letters on discs", "<= 2");
    reporter.printRealTimeRatio("BM_LetterAvatarsCached", "BM_PainterLetterDiscs",
                                "1,000 letter avatars from the cache / QPainter letters on discs", "<= 0.1");
    reporter.printRealTimeRatio("BM_MemoryHit40", "BM_DecodePng40", "memory hit / decoding a 40 x 40 PNG", "<= 0.05");
    benchmark::Shutdown();
    return 0;
}
