// One occurrence drawn as a bar (one line, the week rows, the all-day strip
// and a day's list) or as a block (several lines with the place, the day
// columns): a strip in its folder's colour with a mark at the left, the
// start time when there is room, and a selected look. Paints only; the view
// that holds the bar handles its clicks. `rect` is in the painter's (top-down)
// coordinates.
#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QStringList>

#include "bridge/records/wan_calendar_event.h"
#include "bridge/records/wan_calendar_instance.h"

class QPainter;

namespace calendarui {

struct BarLook {
    int style = 1;         // 1 over several days, 2 a one-day month bar
    int crossDayLen = 0;   // 0: the block layout
    double maxDisplayHeight = 1e300;
    bool selected = false;
};

void paintInstance(QPainter& painter, const QRectF& rect, const BarLook& look, const WANCalendarEvent& event,
                   const WANCalendarInstance& instance, const QColor& folderColor);

QString subjectText(const WANCalendarEvent& event);

// The lines a block shows of `text` (wrapped at words, "\n" a line break)
// in a box `width` × `height` with `font`: the lines that fit whole, the
// last of them ending in an ellipsis when text is left over.
QStringList blockLines(const QString& text, const QFont& font, double width, double height);

}  // namespace calendarui
