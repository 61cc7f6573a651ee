/*
 * Computes where occurrences stand in a day column and in a week row; it draws nothing. The day
 * layout builds a tree of overlapping boxes in `setItems`, and `frames` turns it into rectangles
 * for a given size. The week layout gives each bar a day and a row in `place`, and `resize` then
 * derives frames and hidden bars without moving any bar to another row. In both, y counts upward
 * from the bottom edge, so later times and further rows have smaller values.
 */
#include "UI/Calendar/Grid/calendar_layouts.h"

#include <algorithm>
#include <functional>

#include "UI/Calendar/Shared/calendar_view_date.h"

namespace calendarui {

// Difference between the two clock readings, not the time elapsed: on a day that loses an hour at
// night, 10:00 still gives 36000 although only nine hours have passed since midnight. Positions
// therefore match the hour lines on such days too.
qint64 wallSeconds(const QDateTime& day, const QDateTime& time) {
    return (time.toSecsSinceEpoch() + time.offsetFromUtc()) - (day.toSecsSinceEpoch() + day.offsetFromUtc());
}

namespace {

// Quarter of an hour counted from the day's start, rounded down: 5400 s (1:30) gives 4 + 2 = 6.
int slotOf(qint64 seconds) { return int(4 * (seconds / 3600) + (seconds % 3600) / 900); }

double yOf(qint64 seconds, double height) {
    return height - (DayColumnLayout::kHour * double(seconds / 3600) + DayColumnLayout::kQuarter * double((seconds % 3600) / 900));
}

}  // namespace

// A box with the boxes nested in it. Each group is a run of children that overlap in time and
// share the width side by side; groups follow one another down the day. The root has no item and
// stands for the whole column. `parent` is a bare pointer, as the children are owned from above.
struct DayColumnLayout::Node {
    struct Group {
        int startSlot = 0;
        int endSlot = 0;
        std::vector<std::shared_ptr<Node>> children;
    };
    int item = -1;
    int startSlot = -10;
    int endSlot = 200;
    std::vector<Group> groups;
    Node* parent = nullptr;
};

// Items have to come in order of start: the search looks only at the last group of a node, so an
// earlier item arriving late would be squeezed in beside boxes it does not overlap.
void DayColumnLayout::setItems(const QDateTime& dayStart, const std::vector<LayoutItem>& items) {
    dayStart_ = dayStart;
    items_ = items;
    boxes_.assign(items.size(), Box{});
    const qint64 day = dayStart.toSecsSinceEpoch();
    const qint64 nextDay = dayStart.addDays(1).toSecsSinceEpoch();
    auto root = std::make_shared<Node>();
    std::vector<std::shared_ptr<Node>> nodes;
    for (size_t i = 0; i < items.size(); ++i) {
        auto node = std::make_shared<Node>();
        node->item = int(i);
        const qint64 start = std::max(items[i].start, day);
        const qint64 end = std::min(items[i].end, nextDay);
        node->startSlot = slotOf(start - day);
        const int endSlot = slotOf(end - day);
        // At least one slot: 10:00 to 10:05 has both ends in slot 40 and becomes 40 to 41.
        node->endSlot = endSlot > node->startSlot ? endSlot : node->startSlot + 1;
        boxes_[i].startSlot = node->startSlot;
        boxes_[i].endSlot = node->endSlot;

        // The place that leaves the new box the largest share of the width;
        // nesting wins over one more column at equal cost, the later child
        // over an earlier one.
        struct Found {
            quint64 cost;
            Node* target;
        };
        // `weight` is the number of equal parts the width is already cut into. With A from 9:00 to
        // 12:00 alone in the root, a box at 10:00 costs 2001 as a second column but 1000 inside A,
        // so it nests.
        std::function<Found(Node*, quint64)> search = [&](Node* from, quint64 weight) -> Found {
            if (from->groups.empty() || node->startSlot >= from->groups.back().endSlot) return {weight * 1000, from};
            const auto& group = from->groups.back();
            const quint64 k = group.children.size();
            Found best{(k + 1) * weight * 1000 + 1, from};
            for (const auto& child : group.children) {
                // A child must start at least three slots earlier, which leaves its own first
                // lines uncovered. A box at 9:30 is only two slots after A at 9:00 and so gets a
                // column beside it.
                if (node->startSlot - child->startSlot < 3) continue;
                const Found inner = search(child.get(), k * weight);
                if (inner.cost <= best.cost) best = inner;
            }
            return best;
        };
        Node* target = search(root.get(), 1).target;
        if (target->groups.empty() || node->startSlot >= target->groups.back().endSlot)
            target->groups.push_back({node->startSlot, node->endSlot, {}});
        // The end is carried up to the root. With B (10:00 to 13:00) inside A (9:00 to 12:00), a
        // box at 12:30 would otherwise open a new full-width group and cover B.
        for (Node* up = target; up; up = up->parent) {
            if (!up->groups.empty()) up->groups.back().endSlot = std::max(up->groups.back().endSlot, node->endSlot);
        }
        target->groups.back().children.push_back(node);
        node->parent = target;
        nodes.push_back(node);
    }
    root_ = root;
    // Free slots (the text's height) do not depend on the width.
    std::function<void(const Node*)> walk = [&](const Node* node) {
        // Slots before the first nested box, or the whole length without one: A at 9:00 with a box
        // nested at 10:00 has four.
        if (node->item >= 0)
            boxes_[size_t(node->item)].freeSlots = node->groups.empty() ? node->endSlot - node->startSlot
                                                                         : node->groups.front().startSlot - node->startSlot;
        for (const auto& group : node->groups)
            for (const auto& child : group.children) walk(child.get());
    };
    walk(root.get());
    frames(100, 1680);
}

// Divides the width down the tree and also stores x and width in `boxes_`, which thus hold the
// values of the latest call. In a width of 100, a box nested alone in A gets x 4 and width 96; two
// side by side get x 4 and 54, each 46 wide.
std::vector<QRectF> DayColumnLayout::frames(double width, double height) const {
    std::vector<bool> placed(items_.size(), false);
    std::function<void(const Node*, double, double)> visit = [&](const Node* node, double x, double share) {
        double indent = 0;
        if (node->item >= 0) {
            indent = 4;
            if (!placed[size_t(node->item)]) {
                placed[size_t(node->item)] = true;
                boxes_[size_t(node->item)].x = x;
                boxes_[size_t(node->item)].width = share;
            }
        }
        for (const auto& group : node->groups) {
            const double each = share / double(group.children.size());
            for (size_t j = 0; j < group.children.size(); ++j)
                visit(group.children[j].get(), x + double(j) * each + indent, each - indent);
        }
    };
    if (root_) visit(root_.get(), 0, width);
    std::vector<QRectF> out;
    out.reserve(items_.size());
    const qint64 day = dayStart_.toSecsSinceEpoch();
    const QDateTime nextDay = dayStart_.addDays(1);
    for (size_t i = 0; i < items_.size(); ++i) {
        const QDateTime start = items_[i].start < day ? dayStart_ : fromSeconds(items_[i].start);
        const QDateTime end = items_[i].end > nextDay.toSecsSinceEpoch() ? nextDay : fromSeconds(items_[i].end);
        const double top = yOf(wallSeconds(dayStart_, start), height);
        const double yEnd = yOf(wallSeconds(dayStart_, end), height);
        // An item that starts and ends within one quarter would have no height; it gets one
        // quarter, like its one slot in `setItems`.
        const double bottom = yEnd == top ? top - kQuarter : yEnd;
        out.emplace_back(boxes_[i].x, bottom, boxes_[i].width, top - bottom);
    }
    return out;
}

// Searched from the end because a nested box comes after the one it lies on. Right and bottom
// edges are excluded, so a point between two touching boxes hits just one.
int DayColumnLayout::hitTest(const std::vector<QRectF>& frames, const QPointF& point) {
    for (int i = int(frames.size()) - 1; i >= 0; --i) {
        const QRectF& f = frames[size_t(i)];
        if (point.x() >= f.left() && point.x() < f.right() && point.y() >= f.top() && point.y() < f.bottom()) return i;
    }
    return -1;
}

QDateTime DayColumnLayout::quarterAt(double fromTop) const {
    // Here the distance runs down from the top; 2.5 quarters give quarter 2, 1800 s after the
    // day's start.
    const int quarter = int(fromTop / kQuarter);
    return dayStart_.addSecs(qint64(quarter) * 900);
}

// --- week row ---------------------------------------------------------------

void WeekRowLayout::setItems(const Options& options, const std::vector<LayoutItem>& items, double width, double height) {
    options_ = options;
    items_ = items;
    width_ = width;
    height_ = height;
    place();
}

// `slots_` maps day * 1000 + row to a bar for every day the bar covers, while `dayBars_` lists a
// bar only under the day it starts on in this week.
void WeekRowLayout::place() {
    bars_.clear();
    slots_.clear();
    for (auto& list : dayBars_) list.clear();
    hasMore_.fill(0);
    std::vector<int> order(items_.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
    // By start day; on one start day the one ending on a later day first;
    // then by start.
    std::vector<qint64> startDay(items_.size()), endDay(items_.size());
    for (size_t i = 0; i < items_.size(); ++i) {
        startDay[i] = startOfDay(fromSeconds(items_[i].start)).toSecsSinceEpoch();
        endDay[i] = startOfDay(fromSeconds(items_[i].end)).toSecsSinceEpoch();
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        if (startDay[size_t(a)] != startDay[size_t(b)]) return startDay[size_t(a)] < startDay[size_t(b)];
        if (endDay[size_t(a)] != endDay[size_t(b)]) return endDay[size_t(a)] > endDay[size_t(b)];
        return items_[size_t(a)].start < items_[size_t(b)].start;
    });
    const QDateTime& week = options_.weekStart;
    for (int index : order) {
        const LayoutItem& item = items_[size_t(index)];
        QDateTime first = startOfDay(fromSeconds(item.start));
        // A bar from an earlier week continues on the first day. An item that ended before the
        // week would land there as well, so the items passed in must reach into the week.
        if (first < week) first = week;
        const int day = int(wallSeconds(week, first) / 86400);
        if (day < 0 || day > 6) continue;
        // Only the first day is checked for a free row. Bars come by start day, so one that holds
        // a row on a later day holds it on this day too.
        int row = 0;
        while (slots_.count(quint32(day * 1000 + row))) ++row;
        Bar bar;
        bar.item = index;
        bar.day = day;
        bar.row = row;
        bar.style = options_.preferredStyle != 0 ? options_.preferredStyle : 2;
        const int barIndex = int(bars_.size());
        slots_.emplace(quint32(day * 1000 + row), barIndex);
        // Days past the week's last are never drawn: the walk ends there, so
        // an occurrence ending far ahead costs no more than a one-day one.
        int covered = 1;
        // An end at midnight does not count the day it falls on: Monday 10:00 to Wednesday 0:00
        // covers two days.
        for (int n = 1; day + n <= 6 && first.addDays(n).toSecsSinceEpoch() < item.end; ++n) {
            slots_.emplace(quint32((day + n) * 1000 + row), barIndex);
            ++covered;
        }
        bar.span = std::min(covered, 7 - day);
        if (bar.span > 1) bar.style = 1;
        bars_.push_back(bar);
        dayBars_[size_t(day)].push_back(barIndex);
    }
    resize(width_, height_);
    // Rounded out to whole pixels after `resize` has chosen the hidden bars from the exact frames;
    // a later `resize` alone leaves fractional frames.
    for (Bar& bar : bars_) bar.frame = bar.frame.toAlignedRect();
}

void WeekRowLayout::resize(double width, double height) {
    width_ = width;
    height_ = height;
    hasMore_.fill(0);
    const double column = columnWidth();
    const double band = options_.showMonthDay ? kMonthDayBand : 0;
    for (Bar& bar : bars_) {
        bar.frame = QRectF(options_.leftMargin + bar.day * column, height - (bar.row + 1) * kBarHeight - band,
                           bar.span * column, kBarHeight);
    }
    for (Bar& bar : bars_) {
        const int hint = rectHint(bar.frame);
        // A bar in the strip of the "more" label may stay if it is the last on its first day; with
        // a hidden bar or another row after it, the label needs the place.
        bar.hidden = hint == 2 || (hint == 1 && (hasMore_[size_t(bar.day)] > 0 ||
                                                 slots_.count(quint32(bar.day * 1000 + bar.row + 1))));
        // A hidden bar counts on each day it covers, so every one of those days shows it as
        // missing.
        if (bar.hidden)
            for (int d = bar.day; d < bar.day + bar.span && d < 7; ++d) ++hasMore_[size_t(d)];
    }
}

// 2 is past the bottom edge, 1 within the label's strip, 0 fully visible or hiding switched off.
int WeekRowLayout::rectHint(const QRectF& frame) const {
    if (!options_.hideOutbound) return 0;
    if (frame.y() < 0) return 2;
    if (frame.y() < kMoreHeight) return 1;
    return 0;
}

int WeekRowLayout::rowsUsed() const {
    int rows = 0;
    // Rows on one start day only grow, as each bar takes the lowest free one, so the last bar has
    // the highest. Hidden bars count too.
    for (const auto& list : dayBars_)
        if (!list.empty()) rows = std::max(rows, bars_[size_t(list.back())].row + 1);
    return rows;
}

int WeekRowLayout::hitTest(const QPointF& point, int day) const {
    // `day` is only checked for its range; the bars of the whole week are searched.
    if (day < 0 || day > 6) return -1;
    for (int i = int(bars_.size()) - 1; i >= 0; --i) {
        const QRectF& f = bars_[size_t(i)].frame;
        if (point.x() >= f.left() && point.x() < f.right() && point.y() >= f.top() && point.y() < f.bottom()) return i;
    }
    return -1;
}

double WeekRowLayout::moreLabelY(int day) const {
    const double band = options_.showMonthDay ? kMonthDayBand : 0;
    const quint32 base = quint32(day * 1000);
    // Walks the day's rows in order up to the first hidden bar and puts the label right below the
    // last visible one. `day` must be 0 to 6, as it indexes `dayBars_` unchecked.
    auto it = slots_.lower_bound(base);
    if (dayBars_[size_t(day)].empty() || it == slots_.end() || it->first != base) return kMoreHeight;
    int last = -1;
    for (; it != slots_.end() && it->first < base + 1000; ++it) {
        if (bars_[size_t(it->second)].hidden) break;
        last = int(it->first - base);
    }
    if (last < 0) return kMoreHeight;
    return height_ - (last + 1) * kBarHeight - kMoreHeight - band;
}

bool WeekRowLayout::inMoreArea(const QPointF& point, int day) const {
    if (!options_.hideOutbound || day < 0 || day > 6) return false;
    const auto& list = dayBars_[size_t(day)];
    int row = -1;
    // From the back, the first visible bar is the lowest on screen of those starting this day; the
    // area reaches from its lower edge to the bottom.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (!bars_[size_t(*it)].hidden) {
            row = bars_[size_t(*it)].row;
            break;
        }
    }
    if (row < 0) return false;
    const double band = options_.showMonthDay ? kMonthDayBand : 0;
    const double column = columnWidth();
    const QRectF area(day * column, 0, column, height_ - (row + 1) * kBarHeight - band);
    return point.x() >= area.left() && point.x() < area.right() && point.y() >= area.top() && point.y() < area.bottom();
}

int WeekRowLayout::dayAt(double x) const {
    // The result is not capped: right of the last column it exceeds 6, which `hitTest` and
    // `inMoreArea` turn down.
    const double column = columnWidth();
    if (column <= 0) return -1;
    // Truncated toward zero: a point just left of the first column (over
    // the all-day strip's hour column) is still the week's first day.
    return int((x - options_.leftMargin) / column);
}

}  // namespace calendarui
