#include "UI/Calendar/Grid/calendar_weekly_event_view.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

namespace calendarui {

KVMCalendarWeeklyEventView::KVMCalendarWeeklyEventView(const WANCalendarEvent& event, QWidget* parent)
    : QWidget(parent), event_(event) {
    setAccessibleName(event_.isNull() ? QString() : event_.subject());
}

void KVMCalendarWeeklyEventView::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

void KVMCalendarWeeklyEventView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width(), h = height();
    p.fillRect(QRect(0, 0, 4, h), QColor(kStripe));
    p.fillRect(QRect(4, 0, w - 4, h), QColor(selected_ ? kSelectedBody : kBody));
    QFont font = p.font();
    font.setPixelSize(12);
    p.setFont(font);
    p.setPen(selected_ ? QColor(Qt::white) : QColor(51, 51, 51));
    // 16 px high, 4 px below the top (20 px down from it, counted upwards).
    p.drawText(QRect(6, 4, 60, 16), Qt::AlignCenter, event_.isNull() ? QString() : event_.subject());
}

void KVMCalendarWeeklyEventView::mousePressEvent(QMouseEvent* event) {
    // A right press is taken here and does nothing, so that no menu of a
    // view behind the box opens.
    if (event->button() == Qt::LeftButton) setSelected(!selected_);
    event->accept();
}

void KVMCalendarWeeklyEventView::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

}  // namespace calendarui
