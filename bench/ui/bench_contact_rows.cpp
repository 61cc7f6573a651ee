// Painting a screen of the contact list: 13 contact rows of 60 pixels (an
// initial disc, the name, the address and the separator) through the
// list's delegate, beside plain QPainter calls that draw the same texts,
// discs and lines at the same places, in the same run, into the same
// offscreen image. The delegate reads each row's contact and elides its
// texts as it paints; the baseline draws texts elided once. Goal: at most
// 1.5 times the baseline.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <cstdio>
#include <memory>
#include <vector>

#include "UI/Contacts/contacts_page.h"
#include "bench/support/painting_bench.h"
#include "bench/support/plain_contact_row.h"
#include "bench/support/recording_reporter.h"
#include "bridge/foundation/acd_item_model.h"

namespace {

constexpr int kWidth = 300;
constexpr int kRows = 13;
constexpr int kRowHeight = 60;

// Filled by makeRows during set-up, read by both benchmarks and deleted at the end of main.
QStandardItemModel* model = nullptr;

void makeRows() {
    model = new QStandardItemModel;
    for (int i = 0; i < kRows; ++i) {
        // Even rows get a short name with Chinese characters, odd rows a longer Latin one, so both
        // kinds of text are measured.
        WANMutableContact contact;
        const QString name = i % 2 ? QStringLiteral("Contact number %1 with a longer name").arg(i)
                                   : QStringLiteral("\u5f20\u4e09 %1").arg(i);
        contact.setName(name);
        contact.setDisplayName(name);
        contact.setEmail(QStringLiteral("contact%1@example.com").arg(i));
        auto* item = new QStandardItem;
        // Stored as a WANContact, not as the mutable type it was built from, because the baseline
        // asks the variant for exactly that type under the same role.
        item->setData(QVariant::fromValue(WANContact(contact)), bridge::ACDItemModel::ObjectRole);
        model->appendRow(item);
    }
}

// Both benchmarks paint into an image from here, 300 by 780 pixels, in the premultiplied format
// that QPainter's raster engine handles fastest.
QImage canvas() {
    QImage image(kWidth, kRows * kRowHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

void BM_ContactRowsThroughTheDelegate(benchmark::State& state) {
    std::unique_ptr<QStyledItemDelegate> delegate(kvm::makeContactRowDelegate(nullptr));
    QImage image = canvas();
    QStyleOptionViewItem option;
    // Enabled only: no row is painted as selected or hovered.
    option.state = QStyle::State_Enabled;
    for (auto _ : state) {
        // The painter is opened inside the timed loop in both benchmarks, so its set-up cost is in
        // both figures. Neither clears the image between passes; each pass paints over the last
        // one.
        QPainter painter(&image);
        for (int row = 0; row < kRows; ++row) {
            // One option serves all rows and only its rectangle moves: row 2 starts at y = 120.
            option.rect = QRect(0, row * kRowHeight, kWidth, kRowHeight);
            delegate->paint(&painter, option, model->index(row, 0));
        }
    }
    // Counts rows rather than screens, so the items per second are rows per second.
    state.SetItemsProcessed(state.iterations() * kRows);
}

struct PlainRow {
    QRect rect;
    QString initial, name, email;
};

void BM_SameTextsWithQPainter(benchmark::State& state) {
    const quenrak::bench::PlainContactFonts fonts;
    std::vector<PlainRow> rows;
    for (int row = 0; row < kRows; ++row) {
        // Contacts are read and texts elided here, before the timed loop, which leaves only
        // drawing in the baseline.
        const WANContact c = model->index(row, 0).data(bridge::ACDItemModel::ObjectRole).value<WANContact>();
        // Gives 236 pixels for the name and the address. Both are elided with the metrics of the
        // fonts passed to the drawing call, so the cut matches what is drawn.
        const int width = kWidth - 56 - 8;
        rows.push_back({QRect(0, row * kRowHeight, kWidth, kRowHeight), c.displayName().left(1).toUpper(),
                        QFontMetrics(fonts.name).elidedText(c.displayName(), Qt::ElideRight, width),
                        QFontMetrics(fonts.email).elidedText(c.email(), Qt::ElideRight, width)});
    }
    QImage image = canvas();
    for (auto _ : state) {
        QPainter painter(&image);
        for (size_t i = 0; i < rows.size(); ++i) {
            const PlainRow& row = rows[i];
            quenrak::bench::drawPlainContactRow(painter, row.rect, i > 0, row.initial, row.name, row.email, fonts);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Each benchmark repeats until it has run for at least a second, which steadies figures this
// small.
BENCHMARK(BM_SameTextsWithQPainter)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_ContactRowsThroughTheDelegate)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    const auto setUp = [] {
        WANContact::registerListClass();
        makeRows();
    };
    const int status =
        quenrak::bench::runPaintingBenchmarks(argc, argv, setUp, [](const quenrak::bench::RecordingReporter& reporter) {
            const auto delegate = reporter.realTime("BM_ContactRowsThroughTheDelegate");
            const auto plain = reporter.realTime("BM_SameTextsWithQPainter");
            // A result is missing when a filter left that benchmark out, and then no ratio is
            // printed. Times of 150 us and 100 us would print 1.50, just within the goal.
            if (delegate && plain) {
                std::printf("13 contact rows: delegate %.1f us, QPainter with the same texts %.1f us, ratio %.2f "
                            "(goal: at most 1.5)\n",
                            *delegate, *plain, *delegate / *plain);
            }
        });
    // Runs after the benchmarks and the summary, when no index into the model is in use; deleting
    // a null pointer is harmless if the set-up never ran.
    delete model;
    return status;
}
