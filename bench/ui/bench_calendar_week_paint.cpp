// Painting a week of 200 timed events as the week view does: the seven day
// columns' overlap layouts built and every box drawn (folder strip, mark,
// start time, subject and place), beside plain QPainter calls that fill and
// label the same 200 rectangles, in the same run, into the same offscreen
// image.
// Goal: at most twice the baseline.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <vector>

#include "UI/Calendar/Grid/calendar_bar_painter.h"
#include "UI/Calendar/Grid/calendar_layouts.h"
#include "UI/Calendar/Shared/calendar_view_date.h"
#include "bench/support/painting_bench.h"
#include "bench/support/recording_reporter.h"

namespace {

using namespace calendarui;

// makeWeek deals these round robin over seven days: 200 = 28 * 7 + 4, so days 0 to 3 hold 29
// events and days 4 to 6 hold 28.
constexpr int kEvents = 200;
constexpr int kWidth = 1000;
constexpr int kHeight = 1680;

QDateTime weekStart;
// Sized to seven up front because makeWeek indexes a day without growing the vector. Item k of day
// d is event d + 7 * k in `instances` and `events`, which run in parallel.
std::vector<std::vector<LayoutItem>> days(7);
std::vector<WANCalendarInstance> instances;
std::vector<WANCalendarEvent> events;

// Appends to the globals without clearing them, so it has to run exactly once, before either
// benchmark reads them.
void makeWeek() {
    weekStart = startOfWeek(QDateTime(QDate(2026, 3, 11), QTime(12, 0)));
    for (int i = 0; i < kEvents; ++i) {
        const int day = i % 7;
        // Starts step through twelve hours and four quarters, so a day's events overlap. Event 100
        // falls on day 2, 7 + 14 % 12 = 9 hours in, and lasts 90 minutes. The latest, event 83,
        // starts at 18:45 and ends at 20:45, so none crosses midnight.
        const qint64 start = weekStart.addDays(day).toSecsSinceEpoch() + qint64(7 + (i / 7) % 12) * 3600 + (i % 4) * 900;
        const qint64 end = start + 3600 + (i % 3) * 1800;
        WANMutableCalendarInstance instance;
        instance.setStartTime(start);
        instance.setEndTime(end);
        instance.setFolderRID(1 + i % 3);
        WANMutableCalendarEvent event;
        event.setSubject(QStringLiteral("Meeting %1").arg(i));
        event.setLocation(QStringLiteral("Room %1").arg(i % 9));
        days[size_t(day)].push_back({start, end, quint64(i + 1)});
        instances.push_back(instance);
        events.push_back(event);
    }
}

QImage canvas() {
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

void BM_WeekBoxesLaidOutAndPainted(benchmark::State& state) {
    QImage image = canvas();
    // The 51 pixels left of the first column stay free, which leaves 949 / 7, about 135.6 pixels,
    // for each day.
    const double column = (kWidth - 51) / 7.0;
    for (auto _ : state) {
        QPainter painter(&image);
        size_t next = 0;
        for (int d = 0; d < 7; ++d) {
            // Built anew in every iteration, so the overlap layout is part of the measured time.
            DayColumnLayout layout;
            layout.setItems(weekStart.addDays(d), days[size_t(d)]);
            const auto frames = layout.frames(column, kHeight);
            for (size_t i = 0; i < frames.size(); ++i, ++next) {
                const QRectF& f = frames[i];
                BarLook look;
                look.crossDayLen = 0;
                look.maxDisplayHeight = layout.maxDisplayHeight(i);
                // Undoes the round robin: the last item of day 3, i = 28, gives 3 + 196 = 199, the
                // last event. This holds only while frames come back in the order of the items.
                const size_t index = size_t(d) + 7 * i;
                // Frames measure y from the bottom edge and QPainter from the top, hence the flip:
                // y 1000 with height 70 gives a top of 1680 - 1000 - 70 = 610.
                paintInstance(painter, QRectF(51 + d * column + f.x(), kHeight - f.y() - f.height(), f.width(), f.height()),
                              look, events[index], instances[index], QColor(58, 145, 252));
            }
        }
        benchmark::DoNotOptimize(next);
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}

void BM_RectanglesFilledAndLabelledWithQPainter(benchmark::State& state) {
    QImage image = canvas();
    // The very rectangles the week's boxes take, worked out once.
    std::vector<QRectF> rects;
    const double column = (kWidth - 51) / 7.0;
    // Laid out before the timed loop, so the baseline pays for painting alone.
    for (int d = 0; d < 7; ++d) {
        DayColumnLayout layout;
        layout.setItems(weekStart.addDays(d), days[size_t(d)]);
        for (const QRectF& f : layout.frames(column, kHeight))
            rects.emplace_back(51 + d * column + f.x(), kHeight - f.y() - f.height(), f.width(), f.height());
    }
    QFont font = QApplication::font();
    font.setPixelSize(12);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.setFont(font);
        for (size_t i = 0; i < rects.size(); ++i) {
            painter.fillRect(rects[i], QColor(58, 145, 252, 64));
            painter.setPen(QColor(51, 51, 51));
            painter.drawText(rects[i], Qt::AlignLeft | Qt::AlignTop, events[i].subject());
        }
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}

BENCHMARK(BM_RectanglesFilledAndLabelledWithQPainter)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_WeekBoxesLaidOutAndPainted)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    // The names looked up here must match the benchmark functions; without both times there is no
    // ratio to print.
    return quenrak::bench::runPaintingBenchmarks(argc, argv, makeWeek, [](const quenrak::bench::RecordingReporter& reporter) {
        const auto week = reporter.realTime("BM_WeekBoxesLaidOutAndPainted");
        const auto plain = reporter.realTime("BM_RectanglesFilledAndLabelledWithQPainter");
        if (week && plain) {
            std::printf("a week of 200 events: layout and paint %.1f us, QPainter filling and labelling 200 "
                        "rectangles %.1f us, ratio %.2f (goal: at most 2)\n",
                        *week, *plain, *week / *plain);
        }
    });
}
