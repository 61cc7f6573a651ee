// `KVMCalendarWeeklyEventView`: a plain box for one event, a yellow stripe
// down its left edge and a pale yellow body (a deeper yellow while
// selected) with the event's subject at its top left, white while
// selected. A left press toggles the selection; a right press is taken and
// does nothing. The week view paints its boxes itself (calendar_bar_painter)
// and makes none of these; the box is for a screen that wants one event
// as a widget of its own. GUI thread.
#pragma once

#include <QWidget>

#include "bridge/records/wan_calendar_event.h"

namespace calendarui {

class KVMCalendarWeeklyEventView : public QWidget {
    Q_OBJECT

public:
    static constexpr QRgb kStripe = 0xFFCE1B;         // (255, 206, 27)
    static constexpr QRgb kSelectedBody = 0xFDCF2B;   // (253, 207, 43)
    static constexpr QRgb kBody = 0xFFF4CB;           // (255, 244, 203)

    explicit KVMCalendarWeeklyEventView(const WANCalendarEvent& event, QWidget* parent = nullptr);

    // The event it shows; QWidget's own event(QEvent*) stays reachable beside it.
    using QWidget::event;
    const WANCalendarEvent& event() const { return event_; }
    bool selected() const { return selected_; }
    void setSelected(bool selected);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    WANCalendarEvent event_;
    bool selected_ = false;
};

}  // namespace calendarui
