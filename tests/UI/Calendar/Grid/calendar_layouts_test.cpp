// The day column's overlap layout and the week row's bars, by the numbers,
// and the range adapter's rule and reloads over an in-memory list.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "UI/Calendar/Grid/calendar_layouts.h"
#include "UI/Calendar/Grid/calendar_range_adapter.h"
#include "tests/UI/Calendar/calendar_test_rows.h"

namespace {

using namespace calendarui;
using namespace calendartest;

struct Span {
    int h0, m0, h1, m1;
};

// Puts the spans on 10 March 2026 and numbers them from 1 in the order given, so box i of a layout
// can be checked against entry i of an expected list.
std::vector<LayoutItem> day(const std::vector<Span>& spans) {
    std::vector<LayoutItem> items;
    quint64 rid = 1;
    for (const Span& s : spans) items.push_back({secs(2026, 3, 10, s.h0, s.m0), secs(2026, 3, 10, s.h1, s.m1), rid++});
    return items;
}

// The column is 100 wide, so x and width read as percentages. A box that starts half an hour after
// another splits the width with it, 50 each. One that starts an hour later is set in by 4 and lies
// over its parent: x 4, width 96. A start equal to the other's end is no overlap.
TEST(DayColumn, OverlapsShareNestOrStackAsTheTableSays) {
    PinnedZone zone("Europe/Berlin");
    struct Case {
        const char* name;
        std::vector<Span> spans;
        std::vector<std::array<double, 2>> xw;  // x, width per box
        // Expected freeSlots, in quarter hours. The nested case's parent runs 9:00 to 12:00 but
        // has 4, the quarters before its child starts at 10:00. In the last case the parent has
        // all 12, because the 10:00 box nests in the second column instead: x 50 + 4 = 54, width
        // 50 - 4 = 46.
        std::vector<int> free;
    } cases[] = {
        {"side by side", {{9, 0, 10, 0}, {9, 30, 10, 30}}, {{0, 50}, {50, 50}}, {4, 4}},
        {"nested", {{9, 0, 12, 0}, {10, 0, 11, 0}}, {{0, 100}, {4, 96}}, {4, 4}},
        {"touching", {{9, 0, 10, 0}, {10, 0, 11, 0}}, {{0, 100}, {0, 100}}, {4, 4}},
        {"later child wins", {{9, 0, 12, 0}, {9, 15, 10, 0}, {10, 0, 11, 0}}, {{0, 50}, {50, 50}, {54, 46}}, {12, 3, 4}},
    };
    for (const Case& c : cases) {
        DayColumnLayout layout;
        layout.setItems(at(2026, 3, 10), day(c.spans));
        const auto frames = layout.frames(100, 1680);
        ASSERT_EQ(frames.size(), c.xw.size()) << c.name;
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_DOUBLE_EQ(frames[i].x(), c.xw[i][0]) << c.name << " box " << i;
            EXPECT_DOUBLE_EQ(frames[i].width(), c.xw[i][1]) << c.name << " box " << i;
            EXPECT_EQ(layout.boxes()[i].freeSlots, c.free[i]) << c.name << " box " << i;
        }
    }
}

// At a height of 1680 an hour is 70 and a quarter 17.5. Frames measure y upward from the end of
// the day: the box that ends at 12:00 starts at 12 * 70 = 840 and is 3 * 70 = 210 high, so its top
// edge, 9:00, is at 1050.
TEST(DayColumn, VerticalFramesQuartersAndClamps) {
    PinnedZone zone("Europe/Berlin");
    DayColumnLayout layout;
    std::vector<LayoutItem> items = day({{9, 0, 12, 0}, {9, 5, 9, 10}});
    items.push_back({secs(2026, 3, 9, 22, 0), secs(2026, 3, 10, 1, 0), 3});
    layout.setItems(at(2026, 3, 10), items);
    const auto frames = layout.frames(100, 1680);
    EXPECT_EQ(frames[0].y(), 840);
    EXPECT_EQ(frames[0].height(), 210);
    // The five minutes from 9:05 to 9:10 fill the whole quarter that holds them: slot 36 is 9 * 4,
    // and the top edge moves up to 9:00.
    EXPECT_EQ(frames[1].height(), 17.5);
    EXPECT_EQ(frames[1].y() + frames[1].height(), 1050);
    EXPECT_EQ(layout.boxes()[1].startSlot, 36);
    EXPECT_EQ(layout.boxes()[1].endSlot, 37);
    EXPECT_EQ(frames[2].y() + frames[2].height(), 1680) << "begun the day before: from the top";
    // quarterAt counts from the start of the day, unlike the frames: 100 / 17.5 = 5.7, cut to 5
    // quarters, is 1:15.
    EXPECT_EQ(layout.quarterAt(100), at(2026, 3, 10, 1, 15));
    EXPECT_EQ(DayColumnLayout::hitTest(frames, QPointF(60, 1040)), 1) << "the later box lies above";
    // With y growing upward the box that ends at 1:00 fills 1610 to 1680, so y 100 lies late in
    // the evening and hits nothing.
    EXPECT_EQ(DayColumnLayout::hitTest(frames, QPointF(60, 100)), -1);
}

struct Bar {
    int y0, m0, d0, h0;
    int y1, m1, d1, h1;
};

// Lays out one week in 700 px, 100 a day, from Sunday 8 March unless another week is given. The
// default date is worked out at each call, so after the test has pinned its zone.
WeekRowLayout weekRow(const std::vector<LayoutItem>& items, double height, bool month = true,
                  QDateTime week = at(2026, 3, 8)) {
    WeekRowLayout layout;
    WeekRowLayout::Options options;
    options.weekStart = week;
    options.showMonthDay = month;
    options.hideOutbound = month;
    layout.setItems(options, items, 700, height);
    return layout;
}

TEST(WeekRow, RowsHideCountAndPlaceTheOverflowText) {
    PinnedZone zone("Asia/Shanghai");
    const auto tuesday = [](int h, quint64 rid) { return LayoutItem{secs(2026, 3, 10, h), secs(2026, 3, 10, h + 1), rid}; };
    // Bars step down by 23: 42, 19, and the third would come to -4, outside the row, so it is
    // hidden and counted on day 2, Tuesday. At height 110 it would come to 6 and stays. A fourth
    // bar, at -17, brings in the overflow text, and the third then gives up its place too.
    WeekRowLayout three = weekRow({tuesday(9, 1), tuesday(10, 2), tuesday(11, 3)}, 100);
    ASSERT_EQ(three.bars().size(), 3u);
    EXPECT_EQ(three.bars()[0].frame.y(), 42);
    EXPECT_EQ(three.bars()[1].frame.y(), 19);
    EXPECT_TRUE(three.bars()[2].hidden);
    EXPECT_EQ(three.hiddenCounts()[2], 1u);
    EXPECT_EQ(three.moreLabelY(2), 5);

    WeekRowLayout fits = weekRow({tuesday(9, 1), tuesday(10, 2), tuesday(11, 3)}, 110);
    EXPECT_FALSE(fits.bars()[2].hidden) << "the third reaches into the bottom band but nothing is under it";
    WeekRowLayout four = weekRow({tuesday(9, 1), tuesday(10, 2), tuesday(11, 3), tuesday(12, 4)}, 110);
    EXPECT_TRUE(four.bars()[2].hidden);
    EXPECT_TRUE(four.bars()[3].hidden);
    EXPECT_EQ(four.hiddenCounts()[2], 2u);

    // The height asked for covers hidden bars as well, 4 * 23 = 92, and an empty week still asks
    // for 23.
    EXPECT_EQ(weekRow({}, 100).intrinsicHeight(), 23);
    EXPECT_EQ(four.intrinsicHeight(), 92);
}

// A point's day column is truncated toward zero: the hour column left of
// the first day still counts as the first day.
TEST(WeekRow, TheDayUnderAPointIsTruncatedTowardZero) {
    WeekRowLayout layout;
    WeekRowLayout::Options options;
    options.weekStart = at(2026, 3, 8);
    options.leftMargin = 51;
    layout.setItems(options, {}, 751, 40);  // columns of 100
    // Less the margin of 51, x 150.9 gives 99.9 / 100, day 0, and x 0 gives -0.51, also day 0. The
    // result is not clamped to the week: 751 gives 7, and -60 gives -1.11, cut to -1, so check it
    // before using it as an index.
    const struct {
        double x;
        int day;
    } cases[] = {{0, 0}, {50, 0}, {51, 0}, {150.9, 0}, {151, 1}, {750, 6}, {751, 7}, {-60, -1}};
    for (const auto& c : cases) EXPECT_EQ(layout.dayAt(c.x), c.day) << c.x;
}

TEST(WeekRow, SpansOrderAndTheirCounters) {
    PinnedZone zone("Europe/Berlin");
    // Saturday 22:00 to Monday 02:00: one day in its first week, two in the next.
    const LayoutItem weekend{secs(2026, 3, 14, 22), secs(2026, 3, 16, 2), 1};
    // The week from 8 March holds the Saturday alone, column 6, and the bar runs on past its end:
    // style 2. The week from the 15th holds Sunday and Monday with the start cut off: style 1.
    WeekRowLayout first = weekRow({weekend}, 200, false);
    EXPECT_EQ(first.bars()[0].day, 6);
    EXPECT_EQ(first.bars()[0].span, 1);
    EXPECT_EQ(first.bars()[0].style, 2);
    WeekRowLayout next = weekRow({weekend}, 200, false, at(2026, 3, 15));
    EXPECT_EQ(next.bars()[0].day, 0);
    EXPECT_EQ(next.bars()[0].span, 2);
    EXPECT_EQ(next.bars()[0].style, 1);

    const LayoutItem allDay{secs(2026, 3, 11), secs(2026, 3, 12), 2};
    EXPECT_EQ(weekRow({allDay}, 200).bars()[0].span, 1) << "ends at a midnight: not the next day";

    // Same start day: the later-ending one is on top; same end day: the earlier start.
    const LayoutItem shortOne{secs(2026, 3, 10, 8), secs(2026, 3, 10, 9), 3};
    const LayoutItem longOne{secs(2026, 3, 10, 10), secs(2026, 3, 12, 9), 4};
    const LayoutItem early{secs(2026, 3, 10, 7), secs(2026, 3, 10, 8), 5};
    WeekRowLayout order = weekRow({shortOne, longOne, early}, 300);
    // item is the index in the list passed in, not the rid: longOne is 1, early is 2, shortOne is
    // 0.
    EXPECT_EQ(order.bars()[0].item, 1);
    EXPECT_EQ(order.bars()[1].item, 2);
    EXPECT_EQ(order.bars()[2].item, 0);

    // A hidden three-day bar counts on each of its days but lists on its first only.
    const auto overnight = [](int h, quint64 rid) { return LayoutItem{secs(2026, 3, 11, h), secs(2026, 3, 12, h + 1), rid}; };
    // Two bars fit at height 100. The overnight ones take both places on Thursday, day 4, so the
    // third is hidden on all its days, though Friday and Saturday have room.
    WeekRowLayout full = weekRow({overnight(8, 1), overnight(9, 2), {secs(2026, 3, 12, 12), secs(2026, 3, 14, 12), 3}}, 100);
    ASSERT_EQ(full.bars().size(), 3u);
    EXPECT_EQ(full.bars()[2].span, 3);
    EXPECT_TRUE(full.bars()[2].hidden);
    EXPECT_EQ(full.hiddenCounts()[4], 1u);
    EXPECT_EQ(full.hiddenCounts()[5], 1u);
    EXPECT_EQ(full.hiddenCounts()[6], 1u);
    // Three bars cover Thursday, but the overnight ones are listed under Wednesday, where they
    // start.
    EXPECT_EQ(full.barsOfDay()[4].size(), 1u);
    EXPECT_TRUE(full.barsOfDay()[5].empty()) << "Friday's overflow lists nothing";
}

TEST(WeekRow, AnOccurrenceEndingInTheFarFutureLaysOutAsFastAsOneDay) {
    PinnedZone zone("Europe/Berlin");
    const LayoutItem hostile{secs(2026, 3, 10, 9), QDateTime(QDate(9999, 12, 31), QTime(0, 0)).toSecsSinceEpoch(), 1};
    QElapsedTimer timer;
    timer.start();
    WeekRowLayout layout = weekRow({hostile}, 200);
    // A walk over the days up to the year 9999 would take about 2.9 million steps, which the time
    // limit is there to catch. The bar is cut at the week's end: day 2 to day 6 is a span of 5.
    EXPECT_LT(timer.elapsed(), 50);
    EXPECT_EQ(layout.bars()[0].span, 5);
}

TEST(RangeAdapter, TheRangeRuleAndOneReloadPerBatchOrReset) {
    const qint64 a = 1'000'000, b = a + 604'800;
    // The range is the half-open week [a, b). What ends at a or starts at b is out, what crosses a
    // is in. Zero length is a case of its own: at a it is kept although its end is a too, at b it
    // is dropped.
    struct Case {
        qint64 start, end;
        bool kept;
    } cases[] = {{a - 3600, a, false}, {b, b + 3600, false}, {a - 60, a + 60, true}, {a, a, true}, {b, b, false}};
    auto list = std::make_shared<acd::ManualListModel>();
    std::vector<acd::ACDVariant> rows;
    for (const Case& c : cases) rows.push_back(variant(occurrence(c.start, c.end)));
    list->appendObjects(rows);
    QObject view;
    int reloads = 0;
    {
        KVMCalendarWeeklyAdapter adapter;
        EXPECT_TRUE(adapter.calendarInstancesInRange(a, b).isEmpty()) << "no source";
        adapter.setSourceModel(list);
        adapter.setView(&view, [&] { ++reloads; });
        const auto kept = adapter.calendarInstancesInRange(a, b);
        ASSERT_EQ(kept.size(), 2);
        EXPECT_EQ(kept[0].startTime(), a - 60);
        EXPECT_EQ(kept[1].startTime(), a);

        std::vector<acd::ACDVariant> ten;
        std::vector<ACDIP> ips;
        for (int i = 0; i < 10; ++i) {
            ten.push_back(variant(occurrence(a + i, a + i + 1)));
            // The list already holds five rows, so the ten new ones go to positions 5 to 14.
            ips.push_back(makeACDIP(0, uint32_t(5 + i)));
        }
        list->insertObjects(ten, ips);
        EXPECT_EQ(reloads, 1) << "ten inserts in one batch";
        list->reset();
        EXPECT_EQ(reloads, 2);

        auto other = std::make_shared<acd::ManualListModel>();
        // Changing the source does not call the callback by itself: the count stays at 2 through
        // both changes.
        adapter.setSourceModel(other);
        list->appendObjects({variant(occurrence(a, a))});
        EXPECT_EQ(reloads, 2) << "the replaced source is heard no more";
        adapter.setSourceModel(nullptr);
        other->appendObjects({variant(occurrence(a, a))});
        EXPECT_EQ(reloads, 2);
    }
    // The list outlives the adapter, which ended with the scope above, so an observer left
    // registered would be called here after its end.
    list->appendObjects({variant(occurrence(a, a))});
    EXPECT_EQ(reloads, 2) << "a released adapter hears nothing";
}

}  // namespace
