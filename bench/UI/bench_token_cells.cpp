// 500 token cells drawn through the token handler (bubble, picture zone,
// title with comma), against the baseline of QPainter drawing the same
// titles as plain text.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTextCharFormat>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <vector>

#include "UI/Components/Common/MTTokenField/mt_token_text_attachment.h"
#include "UI/Components/Common/MTTokenField/mt_token_text_object.h"
#include "bench/support/recording_reporter.h"

namespace {

constexpr int kCells = 500;

struct Cells {
    std::vector<MTTokenTextAttachmentPtr> tokens;
    std::vector<QTextCharFormat> formats;
    std::vector<QRectF> frames;
};

Cells makeCells() {
    Cells cells;
    for (int i = 0; i < kCells; ++i) {
        auto token = std::make_shared<MTTokenTextAttachment>(QStringLiteral("Person %1").arg(i));
        token->style = static_cast<unsigned>(i % 4);
        token->setSelected(i % 7 == 0);
        token->setIsLast(i % 10 == 9);
        cells.frames.push_back(QRectF((i % 5) * 110, (i / 5) % 40 * 24, token->attachmentCell().cellSize().width(), 22));
        cells.formats.push_back(MTTokenTextObject::formatFor(token));
        cells.tokens.push_back(std::move(token));
    }
    return cells;
}

void BM_PainterTitles(benchmark::State& state) {
    const Cells cells = makeCells();
    QImage canvas(560, 960, QImage::Format_ARGB32_Premultiplied);
    QFont font = QApplication::font();
    font.setPixelSize(11);
    for (auto _ : state) {
        QPainter painter(&canvas);
        painter.setFont(font);
        for (int i = 0; i < kCells; ++i) painter.drawText(cells.frames[i], Qt::AlignLeft, cells.tokens[i]->title());
    }
    state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_PainterTitles);

void BM_TokenHandler(benchmark::State& state) {
    const Cells cells = makeCells();
    QTextDocument document;
    MTTokenTextObject::install(&document);
    auto* handler = dynamic_cast<QTextObjectInterface*>(
        document.documentLayout()->handlerForObject(MTTokenTextObject::kObjectType));
    QImage canvas(560, 960, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&canvas);
        for (int i = 0; i < kCells; ++i) handler->drawObject(&painter, cells.frames[i], &document, 0, cells.formats[i]);
    }
    state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_TokenHandler);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    quenrak::bench::RecordingReporter reporter(quenrak::bench::RecordingReporter::Key::FunctionName);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRealTimeRatio("BM_TokenHandler", "BM_PainterTitles",
                                "500 token cells through the handler / QPainter titles", "<= 3");
    benchmark::Shutdown();
    return 0;
}
