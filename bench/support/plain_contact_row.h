#pragma once
// The contact benchmarks' baseline: one 60-pixel contact row (separator,
// initial disc, name, address) drawn with plain QPainter calls from texts
// elided beforehand, as the contact list's delegate lays it out.
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRect>
#include <QString>

namespace quenrak::bench {

struct PlainContactFonts {
    QFont name, email, initial;
    PlainContactFonts() {
        name.setPixelSize(14);
        email.setPixelSize(12);
        initial.setPixelSize(16);
    }
};

inline void drawPlainContactRow(QPainter& painter, const QRect& r, bool separator, const QString& initial,
                                const QString& name, const QString& email, const PlainContactFonts& fonts) {
    painter.save();
    if (separator) {
        painter.setPen(QColor(221, 221, 221));
        painter.drawLine(r.left() + 56, r.top(), r.right(), r.top());
    }
    const QRect disc(r.left() + 12, r.top() + 12, 36, 36);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(120, 150, 200));
    painter.drawEllipse(disc);
    painter.setPen(Qt::white);
    painter.setFont(fonts.initial);
    painter.drawText(disc, Qt::AlignCenter, initial);
    const int left = r.left() + 56;
    const int width = r.right() - left - 8;
    painter.setFont(fonts.name);
    painter.setPen(QColor(60, 59, 79));
    painter.drawText(QRect(left, r.top() + 10, width, 20), Qt::AlignLeft | Qt::AlignVCenter, name);
    painter.setFont(fonts.email);
    painter.setPen(QColor(153, 153, 153));
    painter.drawText(QRect(left, r.top() + 32, width, 18), Qt::AlignLeft | Qt::AlignVCenter, email);
    painter.restore();
}

}  // namespace quenrak::bench
