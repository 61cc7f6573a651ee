#include "UI/Calendar/Grid/calendar_bar_painter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <vector>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Calendar/Shared/calendar_view_date.h"
#include "UI/Components/Common/kvm_ui_configuration.h"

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

QStringList blockLines(const QString& text, const QFont& font, double width, double height) {
    QString laid = text;
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    struct Line {
        int start, length;
        double bottom;
    };
    std::vector<Line> lines;
    const double leading = QFontMetricsF(font).leading();
    double y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1.0, width));
        line.setPosition(QPointF(0, y));
        y += line.height() + leading;
        lines.push_back({line.textStart(), line.textLength(), line.y() + line.height()});
    }
    layout.endLayout();
    QStringList out;
    const QFontMetricsF metrics(font);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].bottom > height + 0.5 && !out.isEmpty()) break;
        const bool last = i + 1 == lines.size() || lines[i + 1].bottom > height + 0.5;
        QString shown = laid.mid(lines[i].start, last ? -1 : lines[i].length);
        shown.replace(QChar::LineSeparator, QLatin1Char(' '));
        if (last && i + 1 < lines.size()) {
            // The rest would not fit: the last visible line ends the text.
            shown = metrics.elidedText(shown.trimmed() + QChar(0x2026), Qt::ElideRight, width);
            if (!shown.endsWith(QChar(0x2026))) shown += QChar(0x2026);
        }
        out << shown.trimmed();
        if (last) break;
    }
    return out;
}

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
    // The mark and the background stand on the bar's bottom edge and keep
    // 3 px free at its top (the calendar's views count y from the bottom),
    // so that bars and blocks stacked on each other stay apart.
    const double contentH = std::max(0.0, h - 3);
    const double top = h - contentH;
    if (look.style == 1) {
        p.fillRect(QRectF(3, top, 2, contentH), k);
    } else if (look.selected) {
        p.fillRect(QRectF(3, top, 6, contentH), k);
    } else {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(k);
        p.drawRoundedRect(QRectF(4, h - ((h - 4) / 2 - 1) - 6, 6, 6), 4, 4);
        p.setRenderHint(QPainter::Antialiasing, false);
    }
    const double x0 = look.style == 1 ? 5 : 9;
    QRectF r(x0, top, w - x0 - 2, contentH);
    if (background) {
        QColor fill = k;
        if (look.style != 2) fill.setAlphaF(look.selected ? 0.9 : 0.25);
        p.fillRect(r, fill);
    }
    const bool allDay = !event.isNull() && event.isAllDayEvent();
    const auto& ui = KVMUIConfiguration::shared();
    // Blocks in the medium font, one-line bars in the regular one.
    const QFont font = look.crossDayLen <= 0 ? ui.m12Font() : ui.r12Font();
    p.setFont(font);
    p.setPen(text);
    if (look.crossDayLen <= 0) {
        // The text box moves 4 right and keeps its width; what runs past
        // the block's right edge is cut there, as a view cuts its drawing.
        r.translate(4, 0);
        p.setClipRect(QRectF(0, 0, w, h), Qt::IntersectClip);
        if (r.height() > look.maxDisplayHeight) r.setHeight(look.maxDisplayHeight);
        if (look.maxDisplayHeight >= 44 && !allDay) {
            p.drawText(QRectF(r.x(), r.y(), r.width(), 18), Qt::AlignLeft | Qt::AlignVCenter, hm(instance.startTime()));
            r.adjust(0, 18, 0, 0);
        }
        if (look.maxDisplayHeight < 44) {
            // A block lower than one line grows to one, about its centre.
            // Raising its lower edge by half the shortfall instead would start
            // the line 1.5 shortfalls above the block, over the event or hour
            // above it (a plainly wrong place for its subject).
            const double line = ui.m12FontLineHeight() > 0 ? ui.m12FontLineHeight() : QFontMetricsF(font).lineSpacing();
            if (line > r.height()) {
                r.moveTop(r.top() - (line - r.height()) / 2);
                r.setHeight(line);
            }
        }
        QString body = subjectText(event);
        if (!event.isNull() && !event.location().isEmpty()) body += QLatin1Char('\n') + event.location();
        const double lineHeight = QFontMetricsF(font).lineSpacing();
        double y = r.top();
        for (const QString& line : blockLines(body, font, r.width(), r.height())) {
            p.drawText(QRectF(r.left(), y, r.width(), lineHeight), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line);
            y += lineHeight;
        }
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
