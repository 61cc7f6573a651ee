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
#include "bench/support/recording_reporter.h"
#include "bridge/foundation/acd_item_model.h"

namespace {

constexpr int kWidth = 300;
constexpr int kRows = 13;
constexpr int kRowHeight = 60;

QStandardItemModel* model = nullptr;

void makeRows() {
    model = new QStandardItemModel;
    for (int i = 0; i < kRows; ++i) {
        WANMutableContact contact;
        const QString name = i % 2 ? QStringLiteral("Contact number %1 with a longer name").arg(i)
                                   : QStringLiteral("\u5f20\u4e09 %1").arg(i);
        contact.setName(name);
        contact.setDisplayName(name);
        contact.setEmail(QStringLiteral("contact%1@example.com").arg(i));
        auto* item = new QStandardItem;
        item->setData(QVariant::fromValue(WANContact(contact)), bridge::ACDItemModel::ObjectRole);
        model->appendRow(item);
    }
}

QImage canvas() {
    QImage image(kWidth, kRows * kRowHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

void BM_ContactRowsThroughTheDelegate(benchmark::State& state) {
    std::unique_ptr<QStyledItemDelegate> delegate(kvm::makeContactRowDelegate(nullptr));
    QImage image = canvas();
    QStyleOptionViewItem option;
    option.state = QStyle::State_Enabled;
    for (auto _ : state) {
        QPainter painter(&image);
        for (int row = 0; row < kRows; ++row) {
            option.rect = QRect(0, row * kRowHeight, kWidth, kRowHeight);
            delegate->paint(&painter, option, model->index(row, 0));
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

struct PlainRow {
    QRect rect;
    QString initial, name, email;
};

void BM_SameTextsWithQPainter(benchmark::State& state) {
    QFont nameFont;
    nameFont.setPixelSize(14);
    QFont emailFont;
    emailFont.setPixelSize(12);
    QFont initialFont;
    initialFont.setPixelSize(16);
    std::vector<PlainRow> rows;
    for (int row = 0; row < kRows; ++row) {
        const WANContact c = model->index(row, 0).data(bridge::ACDItemModel::ObjectRole).value<WANContact>();
        const int width = kWidth - 56 - 8;
        rows.push_back({QRect(0, row * kRowHeight, kWidth, kRowHeight), c.displayName().left(1).toUpper(),
                        QFontMetrics(nameFont).elidedText(c.displayName(), Qt::ElideRight, width),
                        QFontMetrics(emailFont).elidedText(c.email(), Qt::ElideRight, width)});
    }
    QImage image = canvas();
    for (auto _ : state) {
        QPainter painter(&image);
        for (size_t i = 0; i < rows.size(); ++i) {
            const PlainRow& row = rows[i];
            const QRect r = row.rect;
            painter.save();
            if (i > 0) {
                painter.setPen(QColor(221, 221, 221));
                painter.drawLine(r.left() + 56, r.top(), r.right(), r.top());
            }
            const QRect disc(r.left() + 12, r.top() + 12, 36, 36);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(120, 150, 200));
            painter.drawEllipse(disc);
            painter.setPen(Qt::white);
            painter.setFont(initialFont);
            painter.drawText(disc, Qt::AlignCenter, row.initial);
            const int left = r.left() + 56;
            const int width = r.right() - left - 8;
            painter.setFont(nameFont);
            painter.setPen(QColor(60, 59, 79));
            painter.drawText(QRect(left, r.top() + 10, width, 20), Qt::AlignLeft | Qt::AlignVCenter, row.name);
            painter.setFont(emailFont);
            painter.setPen(QColor(153, 153, 153));
            painter.drawText(QRect(left, r.top() + 32, width, 18), Qt::AlignLeft | Qt::AlignVCenter, row.email);
            painter.restore();
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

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
            if (delegate && plain) {
                std::printf("13 contact rows: delegate %.1f us, QPainter with the same texts %.1f us, ratio %.2f "
                            "(goal: at most 1.5)\n",
                            *delegate, *plain, *delegate / *plain);
            }
        });
    delete model;
    return status;
}
