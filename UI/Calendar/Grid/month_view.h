// The month view: the weekday header over the weeks of the view date's
// month (Sunday to Saturday rows, each painted from its week-row layout with
// day numbers, bars and overflow counts). A wheel gesture pages a month
// forward or back when it has moved more than 150 px, otherwise it snaps
// back; each page posts one view date (its own echo is ignored). A click
// on an overflow count lists that day's hidden events in a popover. GUI
// thread.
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
    QDateTime monthStart() const { return monthStart_; }
    const std::vector<WeekStripView*>& rows() const { return rows_; }
    // Pages by a finished gesture of `delta` px (positive: forward).
    void endGesture(double delta);
    // The overflow list last shown (null when none).
    QWidget* overflowList() const { return overflow_; }
    void showOverflow(const QList<WANCalendarInstance>& instances, const QPoint& globalPos);
    bool isSelected(quint64 rid) const { return selectedRid_ == rid && selectedGeneration_ == generation_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void layoutRows();
    void select(const WANCalendarInstance& instance, const WANCalendarEvent& event);
    void contextMenuFor(const WANCalendarInstance& instance, const WANCalendarEvent& event, const QPoint& at);

    CalendarGridEnv env_;
    KVMCalendarOperationDelegate* delegate_ = nullptr;
    KVMCalendarMonthlyAdapter adapter_;
    QDateTime monthStart_;
    QDateTime gridStart_;
    std::vector<WeekStripView*> rows_;
    QMap<qint64, WANCalendarEvent> cache_;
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
