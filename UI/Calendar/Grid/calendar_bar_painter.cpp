#include "UI/Calendar/Grid/calendar_bar_painter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Calendar/Shared/calendar_view_date.h"

namespace calendarui {

QString subjectText(const WANCalendarEvent& event) {
    const QString subject = event.isNull() ? QString() : event.subject();
    return subject.isEmpty() ? kvm::localized(QStringLiteral("calendar.compose.nosubject")) : subject;
}

namespace {
QString hm(qint64 seconds) {
    const QTime t = fromSeconds(seconds).time();
    return QStringLiteral("%1:%2").arg(t.hour()).arg(t.minute(), 2, 10, QLatin1Char('0'));
}
}  // namespace

void paintInstance(QPainter& p, const QRectF& rect, const BarLook& look, const WANCalendarEvent& event,
                   const WANCalendarInstance& instance, const QColor& folderColor) {
    p.save();
    p.translate(rect.topLeft());
    const double w = rect.width(), h = rect.height();
    const QColor k = folderColor.isValid() ? folderColor : QColor(58, 145, 252);
    QColor text = look.selected ? Qt::white : QColor(51, 51, 51);
    bool background = true;
    if (!look.selected && look.style == 2) {
        background = false;
        text = QColor(60, 59, 79);
    }
    // Drawn top-down: a bar keeps 3 px free at its bottom.
    const double contentH = std::max(0.0, h - 3);
    if (look.style == 1) {
        p.fillRect(QRectF(3, 0, 2, contentH), k);
    } else if (look.selected) {
        p.fillRect(QRectF(3, 0, 6, contentH), k);
    } else {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(k);
        p.drawRoundedRect(QRectF(4, h - ((h - 4) / 2 - 1) - 6, 6, 6), 4, 4);
        p.setRenderHint(QPainter::Antialiasing, false);
    }
    const double x0 = look.style == 1 ? 5 : 9;
    QRectF r(x0, 0, w - x0 - 2, contentH);
    if (background) {
        QColor fill = k;
        if (look.style != 2) fill.setAlphaF(look.selected ? 0.9 : 0.25);
        p.fillRect(r, fill);
    }
    const bool allDay = !event.isNull() && event.isAllDayEvent();
    QFont font = p.font();
    font.setPixelSize(12);
    p.setFont(font);
    p.setPen(text);
    if (look.crossDayLen <= 0) {
        r.adjust(4, 0, 0, 0);
        if (r.height() > look.maxDisplayHeight) r.setHeight(look.maxDisplayHeight);
        if (look.maxDisplayHeight >= 44 && !allDay) {
            p.drawText(QRectF(r.x(), r.y(), r.width(), 18), Qt::AlignLeft | Qt::AlignVCenter, hm(instance.startTime()));
            r.adjust(0, 18, 0, 0);
        }
        QString body = subjectText(event);
        if (!event.isNull() && !event.location().isEmpty()) body += QLatin1Char('\n') + event.location();
        // drawText clips to the rectangle itself.
        p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, body);
    } else {
        const double day = w / double(look.crossDayLen);
        if (day >= 120 && !allDay) {
            QFont small = font;
            p.setFont(small);
            p.setPen(look.selected ? Qt::white : QColor(153, 153, 153));
            p.drawText(QRectF(day - 38, r.y(), 35, r.height()), Qt::AlignRight | Qt::AlignVCenter, hm(instance.startTime()));
            if (look.crossDayLen >= 2) {
                const QTime end = fromSeconds(instance.endTime()).time();
                p.drawText(QRectF(r.x() + r.width() - day, r.y(), day, r.height()), Qt::AlignRight | Qt::AlignVCenter,
                           QStringLiteral("ends %1:%2").arg(end.hour()).arg(end.minute(), 2, 10, QLatin1Char('0')));
            }
            r.setWidth(day - 38);
            p.setPen(text);
        }
        r.adjust(4, 0, -4, 0);
        const QString line = QFontMetricsF(font).elidedText(subjectText(event), Qt::ElideRight, r.width());
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, line);
    }
    p.restore();
}

}  // namespace calendarui
