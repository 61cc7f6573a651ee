// The week view: a header with each day's number and name, a strip of the
// week's all-day events, and a scrolling 1,680-px grid of 24 hours (hour
// column 51 px, seven day columns) with the timed events laid out per day
// and, in the current week, a red line and dot at the current time. It
// follows the shared view date; a change of the occurrence list reloads the
// whole week once. Clicks select a box, a double-click opens its window or,
// on empty time, a new event at that quarter hour; the menu and the Delete
// key hand deletes and forwards to the detail. Everything is painted from
// the layouts (no widget per event). GUI thread.
#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>
#include <vector>

#include "UI/Calendar/Grid/calendar_grid_env.h"
#include "UI/Calendar/Grid/calendar_layouts.h"
#include "UI/Calendar/Grid/calendar_range_adapter.h"
#include "UI/Calendar/Shared/calendar_view_date.h"

class QScrollArea;

class QPainter;

namespace calendarui {

class WeekGridView;
class WeekStripView;
class WeekHeaderView;
class WeekFrameView;

// A selected box: its occurrence and the layout generation it was painted
// in; a reload that no longer shows the occurrence unchanged makes it gone
// (the rid stays).
struct SelectedInstanceInfo {
    WANCalendarInstance instance;
    WANCalendarEvent event;
    quint64 instanceRID = 0;
    quint64 generation = 0;
};

class KVMCalendarWeeklyViewController : public QWidget {
    Q_OBJECT

public:
    static constexpr double kTimeColumnWidth = 51;
    static constexpr double kRowHeight = 1680;

    KVMCalendarWeeklyViewController(CalendarGridEnv env, const QDateTime& anchorDate, QWidget* parent = nullptr);
    ~KVMCalendarWeeklyViewController() override;

    void setDelegate(KVMCalendarOperationDelegate* delegate) { delegate_ = delegate; }
    void updateViewDate(const QDateTime& date);
    void refreshData();
    void scrollToShowDate(const QDateTime& date);
    bool isCurrentWeek() const;
    QList<WANCalendarInstance> instancesForDay(const QDateTime& day) const;

    QDateTime weekStartDate() const { return weekStart_; }
    const QList<WANCalendarInstance>& instances() const { return instances_; }
    const QList<WANCalendarInstance>& allDayInstances() const { return allDay_; }
    const QMap<qint64, WANCalendarEvent>& eventCache() const { return eventCache_; }
    int refreshCount() const { return refreshes_; }
    // The selected occurrence while its box is shown (null otherwise).
    WANCalendarInstance selectedInstance() const;
    QScrollArea* scrollArea() const { return scroll_; }
    WeekGridView* grid() const { return grid_; }
    WeekStripView* strip() const { return strip_; }
    QWidget* lineView() const { return lineView_; }
    // The time line's and dot's frames in the grid (null when not shown).
    QRectF timeLineFrame() const;
    QRectF timeDotFrame() const;
    double columnWidth() const;
    QDateTime now() const { return env_.now(); }
    QColor folderColor(quint64 rid) const { return env_.folderColor ? env_.folderColor(rid) : QColor(); }

    // What the columns and the strip report.
    void selectInstance(const WANCalendarInstance& instance, const WANCalendarEvent& event);
    void deselectAllInstances();
    void openInstance(const WANCalendarInstance& instance, const WANCalendarEvent& event);
    void doubleClickSpace(const QDateTime& quarter);
    void contextMenuFor(const WANCalendarInstance& instance, const WANCalendarEvent& event, const QPoint& globalPos);
    void onDeleteCalendar();
    void onForwardCalendar();
    bool isSelected(quint64 instanceRid) const;
    quint64 generation() const { return generation_; }
    // The minute's tick (also run at once on a clock change).
    void onTimeUp();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onViewDateChanged(const QVariantMap& info);
    void expandCalendarForCurrentView();
    void scheduleUpdateAtNextMinute();
    void updateAccessibleSummary();
    void keepSelectionShown();

    CalendarGridEnv env_;
    KVMCalendarOperationDelegate* delegate_ = nullptr;
    KVMCalendarWeeklyAdapter adapter_;
    QDateTime weekStart_;
    QList<WANCalendarInstance> instances_;
    QList<WANCalendarInstance> allDay_;
    QMap<qint64, WANCalendarEvent> eventCache_;
    SystemOccurrenceFeed system_;
    std::vector<SelectedInstanceInfo> selected_;
    quint64 generation_ = 1;
    int refreshes_ = 0;
    WeekHeaderView* header_ = nullptr;
    WeekStripView* strip_ = nullptr;
    QWidget* lineView_ = nullptr;
    WeekGridView* grid_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    WeekFrameView* frame_ = nullptr;
    quint64 timerToken_ = 0;
};

// The painted 24-hour grid with its seven day columns.
class WeekGridView : public QWidget {
    Q_OBJECT

public:
    explicit WeekGridView(KVMCalendarWeeklyViewController* week);
    void setDays(const std::array<QList<WANCalendarInstance>, 7>& days);
    const std::array<QList<WANCalendarInstance>, 7>& days() const { return days_; }
    const DayColumnLayout& layout(int day) const { return layouts_[size_t(day)]; }
    // A box's frame in this widget's (top-down) coordinates.
    QRectF boxFrame(int day, int index) const;
    // The hour labels drawn: text and rectangle (top-down), the current time last when shown.
    struct Label {
        QString text;
        QRectF rect;
        bool past = false;
        bool current = false;
    };
    std::vector<Label> hourLabels() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Day and box under a point (box -1 for empty time; day -1 outside).
    std::pair<int, int> hit(const QPointF& point) const;

    KVMCalendarWeeklyViewController* week_;
    std::array<QList<WANCalendarInstance>, 7> days_;
    std::array<DayColumnLayout, 7> layouts_;
};

// A painted week row: the week view's all-day strip (no day numbers, no
// hiding) and, with day numbers and hiding, a row of the month grid.
class WeekStripView : public QWidget {
    Q_OBJECT

public:
    struct Handlers {
        std::function<void(const WANCalendarInstance&, const WANCalendarEvent&)> click;
        std::function<void(const WANCalendarInstance&, const WANCalendarEvent&)> doubleClick;
        std::function<void(const WANCalendarInstance&, const WANCalendarEvent&, const QPoint&)> rightClick;
        std::function<void()> clickSpace;
        std::function<void(const QDateTime&)> doubleClickSpace;
        std::function<void(const QList<WANCalendarInstance>&, const QPoint&)> showMore;
        std::function<bool(quint64 rid)> isSelected;
        std::function<QColor(quint64 folderRid)> folderColor;
        // Today's date for the day numbers (past days grey, today circled).
        std::function<QDate()> today;
    };
    WeekStripView(WeekRowLayout::Options options, Handlers handlers, QWidget* parent = nullptr);
    void setInstances(const QDateTime& weekStart, const QList<WANCalendarInstance>& instances,
                      const QMap<qint64, WANCalendarEvent>& cache);
    const WeekRowLayout& layout() const { return layout_; }
    const QList<WANCalendarInstance>& shown() const { return shown_; }
    QSize sizeHint() const override;

    // Shared with the month grid's rows.
    static void paintRow(QPainter& painter, const QRect& rect, const WeekRowLayout& layout, const WeekRowLayout::Options& options,
                         const QList<WANCalendarInstance>& shown, const QMap<qint64, WANCalendarEvent>& cache,
                         const std::function<bool(quint64)>& isSelected, const std::function<QColor(quint64)>& color,
                         const QDate& today);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void handleClick(const QPointF& point, bool twice);

    WeekRowLayout::Options options_;
    Handlers handlers_;
    WeekRowLayout layout_;
    QList<WANCalendarInstance> shown_;
    QMap<qint64, WANCalendarEvent> cache_;
};

// The fixed frame of the visible day area below the header and the
// all-day strip, laid over the scrolling hours so that it stays while they
// scroll: its left line on the hour column's edge, its right line two
// pixels in from the right edge, its top and bottom lines over the day
// columns only. It takes no pointer events.
class WeekFrameView : public QWidget {
    Q_OBJECT

public:
    explicit WeekFrameView(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class WeekHeaderView : public QWidget {
    Q_OBJECT

public:
    WeekHeaderView(std::function<QDateTime()> now, QWidget* parent = nullptr);
    void setWeekStartDate(const QDateTime& date);
    // Where label i is drawn: centred in its day column, its top 21 px
    // below the header's top.
    QRectF labelRect(int day) const;
    // Label i's text and whether it is drawn as today.
    QString labelText(int day) const;
    bool isToday(int day) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<QDateTime()> now_;
    QDateTime weekStart_;
};

QString weekdayName(int day);

}  // namespace calendarui
