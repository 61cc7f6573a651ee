// A calendar view's popover content (the colour chooser, a day's hidden
// events) shown through the popover service beside a rectangle of its
// anchor. The view that opens it owns it: it is deleted once its popover
// closes (a press in the window, Escape, a choice), and the view deletes
// the one still open when it opens the next. GUI thread.
#pragma once

#include <QRect>
#include <Qt>

class QWidget;

namespace calendarui {

void showCalendarPopover(QWidget* content, QWidget* anchor, const QRect& rect, Qt::Edge edge = Qt::RightEdge);

}  // namespace calendarui
