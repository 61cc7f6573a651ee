// The month view: the weekday header over a scrolling grid of whole weeks
// (Sunday to Saturday rows, each painted from its week-row layout with day
// numbers, bars and overflow counts), six rows to the visible height. The
// grid runs from the week of the previous month's first day to six weeks
// after the week of the next month's (14 or 15 rows), the presented month's
// first week at the top. When a scroll gesture ends more than one and a half
// rows away, the grid pages a month forward or back (animated for 250 ms),
// otherwise it snaps back; each page posts one view date, its own echo
// ignored, and nothing is followed while hidden. A click on an overflow
// count lists that day's hidden events over the grid. GUI thread.
#pragma once

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "UI/Calendar/Grid/calendar_grid_env.h"
#include "UI/Calendar/Grid/calendar_range_adapter.h"
#include "UI/Calendar/Grid/week_view.h"
#include "UI/Calendar/Shared/calendar_view_date.h"

namespace calendarui {

class KVMCalendarMonthlyViewController : public QWidget {
    Q_OBJECT

public:
    static constexpr double kHeaderHeight = 50;

    explicit KVMCalendarMonthlyViewController(CalendarGridEnv env, QWidget* parent = nullptr);
    ~KVMCalendarMonthlyViewController() override;
    void setDelegate(KVMCalendarOperationDelegate* delegate) { delegate_ = delegate; }

    void updateViewDate(const QDateTime& date);
    void refreshData();
    // The first Sunday of the grid and the number of week rows.
    QDateTime gridStart() const { return gridStart_; }
    int weekCount() const { return int(rows_.size()); }
    // The row of the presented month's first week, and the row shown on top.
    int monthRow() const;
    int topRow() const;
    double rowHeight() const { return rowHeight_; }
    QDateTime monthStart() const { return monthStart_; }
    const std::vector<WeekStripView*>& rows() const { return rows_; }
    // A gesture moved the grid `delta` px (positive: further down) and
    // ended: page or snap back.
    void endGesture(double delta);
    void onWheelEnd();
    // The overflow list shown (null when none).
    QWidget* overflowList() const { return overflow_; }
    // A day's hidden occurrences, listed in a popover at `globalPos` on the
    // week row that reported them (the grid when none is given).
    void showOverflow(const QList<WANCalendarInstance>& instances, const QPoint& globalPos, QWidget* row = nullptr);
    bool isSelected(quint64 rid) const { return selectedRid_ == rid && selectedGeneration_ == generation_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void wheel(QWheelEvent* event);
    void layoutRows();
    void scrollTo(double y);
    double scrollY() const;
    void select(const WANCalendarInstance& instance, const WANCalendarEvent& event);
    void contextMenuFor(const WANCalendarInstance& instance, const WANCalendarEvent& event, const QPoint& at);
    void closeOverflow();

    CalendarGridEnv env_;
    KVMCalendarOperationDelegate* delegate_ = nullptr;
    KVMCalendarMonthlyAdapter adapter_;
    QDateTime monthStart_;
    QDateTime gridStart_;
    std::vector<WeekStripView*> rows_;
    class QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    double rowHeight_ = 1;
    bool disableUpdateViewDate_ = false;
    QMap<qint64, WANCalendarEvent> cache_;
    SystemOccurrenceFeed system_;
    // While paging: the events read for the grid before are kept.
    bool reuseEvents_ = false;
    quint64 selectedRid_ = 0;
    WANCalendarInstance selected_;
    WANCalendarEvent selectedEvent_;
    quint64 selectedGeneration_ = 0;
    quint64 generation_ = 1;
    double wheel_ = 0;
    quint64 wheelToken_ = 0;
    QPointer<QWidget> overflow_;
};

}  // namespace calendarui
