// Painting a screen of the folder sidebar: 30 rows (three section headers,
// system and nested user folders with badges, tags) through the sidebar's
// delegate, beside plain QPainter calls that draw the same texts and the
// same glyph images at the same places, in the same run, into the same
// offscreen image. The delegate works each row's look out from the row
// wrappers (names, badges, indentation) as it paints; the baseline draws
// what that look gives, prepared once. Goal: at most 1.5 times the baseline.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <cstdio>
#include <vector>

#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Components/Common/qxcity_icon_font.h"
#include "UI/Mail/Session/folder_sidebar_delegate.h"
#include "UI/Mail/Session/folder_sidebar_rows.h"
#include "bench/support/painting_bench.h"
#include "bench/support/recording_reporter.h"

namespace {

using mailsession::FolderSidebarDelegate;
using mailsession::FolderSidebarRows;

constexpr int kWidth = 240;
// makeRows() fills the model up to this number and every loop over the rows stops at it. The
// summary text in main says "30" by itself.
constexpr int kRows = 30;

// Created by makeRows(), only read by the benchmarks, and deleted at the end of main.
QStandardItemModel* model = nullptr;
// Entry n is the rectangle of model row n. Both benchmarks place their rows by it, which keeps the
// two drawings at the same positions.
std::vector<QRect> rects;

void addHeader(qint64 group) {
    auto* item = new QStandardItem;
    item->setData(true, FolderSidebarRows::HeaderRole);
    item->setData(group, FolderSidebarRows::GroupRole);
    // A header has no folder or tag behind it, so its object is the group number itself.
    // HeaderRole tells the two kinds of row apart.
    item->setData(group, FolderSidebarRows::ObjectRole);
    item->setData(false, FolderSidebarRows::CollapsedRole);
    model->appendRow(item);
}

void addFolder(qint64 group, qint32 type, const QString& name, qint64 unread, qint32 level, bool children) {
    WANMutableFolder folder;
    folder.setType(type);
    folder.setName(name);
    folder.setUnreadCount(unread);
    folder.setLevel(level);
    folder.setHasChildFolder(children);
    auto* item = new QStandardItem;
    item->setData(false, FolderSidebarRows::HeaderRole);
    item->setData(group, FolderSidebarRows::GroupRole);
    // The variant is made from a WANFolder, not from the mutable class the values were set on,
    // because a QVariant records the exact type it was given. addTag() does the same with WANTag.
    item->setData(QVariant::fromValue(WANFolder(folder)), FolderSidebarRows::ObjectRole);
    item->setData(false, FolderSidebarRows::CollapsedRole);
    // Only type 7, the Outbox row, gets a count other than zero here; makeRows() gives that row an
    // unread count of 0.
    item->setData(type == 7 ? 3 : 0, FolderSidebarRows::OutboxCountRole);
    model->appendRow(item);
}

void addTag(const QString& value, const QString& name, const QString& color) {
    WANMutableTag tag;
    tag.setTagValue(value);
    tag.setTagName(name);
    tag.setTagColor(color);
    auto* item = new QStandardItem;
    item->setData(false, FolderSidebarRows::HeaderRole);
    // The group is fixed at 2, while addFolder() takes it from its caller.
    item->setData(2, FolderSidebarRows::GroupRole);
    item->setData(QVariant::fromValue(WANTag(tag)), FolderSidebarRows::ObjectRole);
    item->setData(false, FolderSidebarRows::CollapsedRole);
    model->appendRow(item);
}

// Has to run before canvas() and plainRows(), which read the model and the rectangles it fills.
// The rows are added first, since each height depends on whether the row is a header and on its
// index.
void makeRows() {
    model = new QStandardItemModel;
    addHeader(0);
    addFolder(0, 12, "Projects", 4, 0, true);
    addTag("11", "Important", "");
    addHeader(1);
    const struct {
        qint32 type;
        const char* name;
        qint64 unread;
    } system[] = {{0, "Inbox", 1001}, {11, "Unread", 12}, {2, "Flagged", 3}, {3, "Drafts", 9}, {4, "Sent", 0},
                  {7, "Outbox", 0},   {5, "Trash", 5},    {6, "Spam", 2}};
    for (const auto& s : system) addFolder(1, s.type, s.name, s.unread, 0, false);
    for (int i = 0; i < 8; ++i) {
        // Varies unread count, nesting and children over the eight folders: i = 5 gives 35 unread,
        // level 1 and no children.
        addFolder(1, 12, QStringLiteral("Team folder %1 with a longer name").arg(i), i * 7, i % 4, i % 2 == 0);
    }
    addHeader(2);
    const char* colors[] = {"#0090ff", "#30a46c", "#f76b15", "#e5484d"};
    // Bounded by the model's size and not by i: 21 rows exist by now, so nine tags (t0 to t8) fill
    // the screen, going round the four colours.
    for (int i = 0; model->rowCount() < kRows; ++i) {
        addTag(QStringLiteral("t%1").arg(i), QStringLiteral("Tag %1").arg(i), colors[i % 4]);
    }
    int y = 0;
    for (int row = 0; row < kRows; ++row) {
        const bool header = model->index(row, 0).data(FolderSidebarRows::HeaderRole).toBool();
        const int height = mailsession::sidebarRowHeight(header, row);
        rects.emplace_back(0, y, kWidth, height);
        y += height;
    }
}

// QRect::bottom() is top + height - 1, so the 1 is added back to get the full height. The
// rectangles must not be empty here, as back() needs an element.
QImage canvas() {
    QImage image(kWidth, rects.back().bottom() + 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

void BM_SidebarRowsThroughTheDelegate(benchmark::State& state) {
    FolderSidebarDelegate delegate;
    QImage image = canvas();
    QStyleOptionViewItem option;
    // Enabled and nothing more: no selected or hovered row.
    option.state = QStyle::State_Enabled;
    for (auto _ : state) {
        // A new painter per pass, as in the baseline, so setting it up and ending it costs both
        // sides the same. The image is not cleared between passes; each one draws over the last.
        QPainter painter(&image);
        for (int row = 0; row < kRows; ++row) {
            option.rect = rects[static_cast<size_t>(row)];
            delegate.paint(&painter, option, model->index(row, 0));
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The same texts and glyphs, laid out once, drawn with QPainter alone.
struct PlainRow {
    QRect rect;
    // Decides which of the other fields are filled: title, create and createRect belong to
    // headers; icon, name, badge and their rectangles to the other rows, with nameRect used by
    // both.
    bool header = false;
    QString title;
    // A null arrow or create image means the row shows none, and the baseline skips it.
    QImage arrow, icon, create;
    QRect arrowRect, iconRect, createRect, nameRect, badgeRect;
    QString name, badge;
    QColor badgeColor;
};

// Asks the sidebar's own code for each row's look and keeps the resulting texts, images and
// rectangles. It is called before the timed loop, so the baseline pays only for drawing.
std::vector<PlainRow> plainRows() {
    FolderSidebarDelegate delegate;
    std::vector<PlainRow> out;
    for (int row = 0; row < kRows; ++row) {
        const QModelIndex index = model->index(row, 0);
        PlainRow plain;
        plain.rect = rects[static_cast<size_t>(row)];
        plain.header = index.data(FolderSidebarRows::HeaderRole).toBool();
        if (plain.header) {
            const auto look = mailsession::headerLook(index.data(FolderSidebarRows::GroupRole).toLongLong());
            plain.title = look.title;
            const QRect arrow = FolderSidebarDelegate::headerArrowRect(plain.rect);
            // A 6 by 6 box about the centre of the arrow's area: a centre x of 27 gives pixels 24
            // to 29.
            plain.arrowRect = QRect(arrow.center().x() - 3, arrow.center().y() - 3, 6, 6);
            if (look.canCollapse) plain.arrow = kvm::icon::imageWithIconName("line_arrow_down", 6, QColor(102, 102, 102));
            // In a row 240 wide the title gets 192 pixels, from 20 to 211, which leaves 28 free at
            // the right.
            plain.nameRect = QRect(plain.rect.left() + 20, arrow.top(), plain.rect.width() - 48, arrow.height());
            plain.createRect = FolderSidebarDelegate::headerCreateRect(plain.rect);
            if (look.canCreate) plain.create = kvm::icon::imageWithIconName("folder_action_create", 8, QColor(102, 102, 102));
        } else {
            const auto look = delegate.lookOf(index, kWidth);
            const QRect arrow = FolderSidebarDelegate::rowArrowRect(plain.rect, look.indent);
            plain.arrowRect = QRect(arrow.center().x() - 3, arrow.center().y() - 3, 6, 6);
            if (look.arrowShown) plain.arrow = kvm::icon::imageWithIconName(look.arrowGlyph, 6, QColor(102, 102, 102));
            plain.iconRect = QRect(arrow.right() + 1, arrow.top(), 16, 16);
            plain.icon = kvm::icon::imageWithIconName(look.glyph, look.glyphWidth, look.glyphColor);
            plain.name = look.name;
            plain.badge = look.badge;
            // An invalid colour means the look names none, and the grey is used instead.
            plain.badgeColor = look.badgeColor.isValid() ? look.badgeColor : QColor(153, 153, 153);
            // Measured with the font the badge is later drawn in; the two must stay the same or
            // the text no longer fits its rectangle. An empty badge has width 0.
            const int badgeWidth = QFontMetrics(KVMUIConfiguration::systemFont(12)).horizontalAdvance(look.badge);
            // QRect::right() is the last pixel inside, 239 here. A badge 20 wide starts at 239 -
            // 11 - 20 = 208 and ends at 227, leaving 12 pixels free.
            plain.badgeRect = QRect(plain.rect.right() - 11 - badgeWidth, plain.rect.top(), badgeWidth, plain.rect.height());
            // The name takes what lies between icon and badge. With the icon ending at 50 and the
            // badge starting at 208 it starts at 57 and is 145 wide, so it ends at 201, six pixels
            // before the badge.
            plain.nameRect = QRect(plain.iconRect.right() + 7, plain.rect.top(),
                                   plain.badgeRect.left() - 6 - plain.iconRect.right() - 7, plain.rect.height());
        }
        out.push_back(plain);
    }
    return out;
}

void BM_SameTextsAndGlyphsWithQPainter(benchmark::State& state) {
    const std::vector<PlainRow> rows = plainRows();
    const QFont titleFont = KVMUIConfiguration::systemFont(12);
    const QFont nameFont = KVMUIConfiguration::systemFont(12);
    QImage image = canvas();
    for (auto _ : state) {
        QPainter painter(&image);
        for (const PlainRow& row : rows) {
            // Save and restore enclose each row, so the font and pen set for one do not carry over
            // to the next.
            painter.save();
            if (!row.arrow.isNull()) painter.drawImage(row.arrowRect, row.arrow);
            if (row.header) {
                painter.setFont(titleFont);
                painter.setPen(QColor(102, 102, 102));
                painter.drawText(row.nameRect, Qt::AlignLeft | Qt::AlignVCenter, row.title);
                if (!row.create.isNull()) painter.drawImage(row.createRect, row.create);
            } else {
                // drawImage() with a target rectangle scales the image to it, so a glyph made at
                // another width still fills the 16 by 16 box.
                painter.drawImage(row.iconRect, row.icon);
                if (!row.badge.isEmpty()) {
                    painter.setFont(nameFont);
                    painter.setPen(row.badgeColor);
                    painter.drawText(row.badgeRect, Qt::AlignRight | Qt::AlignVCenter, row.badge);
                }
                painter.setFont(nameFont);
                painter.setPen(QColor(102, 102, 102));
                painter.drawText(row.nameRect, Qt::AlignLeft | Qt::AlignVCenter, row.name);
            }
            painter.restore();
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Each benchmark runs for at least a second, which steadies the averages the ratio is taken from.
BENCHMARK(BM_SameTextsAndGlyphsWithQPainter)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_SidebarRowsThroughTheDelegate)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    const int status =
        quenrak::bench::runPaintingBenchmarks(argc, argv, makeRows, [](const quenrak::bench::RecordingReporter& reporter) {
            const auto delegate = reporter.realTime("BM_SidebarRowsThroughTheDelegate");
            const auto plain = reporter.realTime("BM_SameTextsAndGlyphsWithQPainter");
            if (delegate && plain) {
                std::printf("30 sidebar rows: delegate %.1f us, QPainter with the same texts and glyphs %.1f us, "
                            "ratio %.2f (goal: at most 1.5)\n",
                            *delegate, *plain, *delegate / *plain);
            }
        });
    // The benchmarks read the model through this pointer, so it is freed only after the run has
    // returned.
    delete model;
    return status;
}
