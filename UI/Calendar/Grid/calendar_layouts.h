// The calendar's drawing layouts as plain values, in unflipped coordinates
// (y grows upwards from the bottom edge, the top of a view is its height),
// so that painters flip once and the numbers here are the tests'.
//
// DayColumnLayout: one day of the week view, 70 px an hour on a quarter-hour
// grid. Overlapping occurrences share the width side by side; one starting
// at least 45 minutes after another of its group nests inside that one's
// box, 4 px in, so long events keep their width.
//
// WeekRowLayout: one week of bars, one row of 23 px per bar under each day,
// bars over several days spanning their columns; with `hideOutbound` the
// bars that do not fit are hidden and counted per day.
#pragma once

#include <QDateTime>
#include <QPointF>
#include <QRectF>
#include <array>
#include <map>
#include <memory>
#include <vector>

namespace calendarui {

struct LayoutItem {
    qint64 start = 0;
    qint64 end = 0;
    quint64 rid = 0;
};

class DayColumnLayout {
public:
    static constexpr double kHour = 70.0;
    static constexpr double kQuarter = 17.5;

    struct Box {
        int startSlot = 0;
        int endSlot = 0;
        double x = 0;
        double width = 0;
        int freeSlots = 0;
    };

    // `items` in ascending start; the tree is rebuilt.
    void setItems(const QDateTime& dayStart, const std::vector<LayoutItem>& items);
    const std::vector<Box>& boxes() const { return boxes_; }
    // The frames for a column of `width` × `height`, one per item.
    std::vector<QRectF> frames(double width, double height) const;
    // The text height each box may use: above its first nested group.
    double maxDisplayHeight(size_t index) const { return boxes_[index].freeSlots * kQuarter; }
    // The topmost box under `point` (searched last to first); -1 for none.
    static int hitTest(const std::vector<QRectF>& frames, const QPointF& point);
    // The quarter hour under a point `fromTop` px below the column's top.
    QDateTime quarterAt(double fromTop) const;

private:
    struct Node;
    QDateTime dayStart_;
    std::vector<LayoutItem> items_;
    // Positions follow the last `frames` call.
    mutable std::vector<Box> boxes_;
    std::shared_ptr<Node> root_;
};

class WeekRowLayout {
public:
    static constexpr double kBarHeight = 23.0;
    static constexpr double kMonthDayBand = 35.0;
    static constexpr double kMoreHeight = 14.0;

    struct Options {
        QDateTime weekStart;
        double leftMargin = 0;
        bool showMonthDay = false;
        bool hideOutbound = false;
        int preferredStyle = 0;
    };
    struct Bar {
        int item = 0;  // index into the items as given
        int day = 0;
        int row = 0;
        int span = 1;
        int style = 2;
        QRectF frame;
        bool hidden = false;
    };

    // `items` in any order (they are sorted here); those without an event
    // must be left out by the caller.
    void setItems(const Options& options, const std::vector<LayoutItem>& items, double width, double height);
    // The same bars for a new size (frames and hiding again).
    void resize(double width, double height);

    const std::vector<Bar>& bars() const { return bars_; }
    // Index into `bars()` in creation order; sorted order of the items.
    const std::array<std::vector<int>, 7>& barsOfDay() const { return dayBars_; }
    const std::array<quint64, 7>& hiddenCounts() const { return hasMore_; }
    int rowsUsed() const;
    double intrinsicHeight() const { return kBarHeight * std::max(rowsUsed(), 1); }
    double columnWidth() const { return (width_ - options_.leftMargin) / 7.0; }
    // The bar under `point` on `day` (last created first, hidden ones too); -1 for none.
    int hitTest(const QPointF& point, int day) const;
    // The y of the overflow text of `day`, and whether `point` lies in that day's overflow area.
    double moreLabelY(int day) const;
    bool inMoreArea(const QPointF& point, int day) const;
    // Day column under a point's x (may be outside 0..6).
    int dayAt(double x) const;

private:
    int rectHint(const QRectF& frame) const;
    void place();

    Options options_;
    std::vector<LayoutItem> items_;
    std::vector<Bar> bars_;
    std::array<std::vector<int>, 7> dayBars_;
    std::array<quint64, 7> hasMore_{};
    std::map<quint32, int> slots_;
    double width_ = 0;
    double height_ = 0;
};

// Seconds of wall clock from local midnight of `day` to `time`.
qint64 wallSeconds(const QDateTime& day, const QDateTime& time);

}  // namespace calendarui
