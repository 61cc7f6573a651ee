#include "UI/Calendar/Editor/calendar_editor_drawing.h"

#include <QImage>
#include <QAbstractItemView>
#include <QPainter>
#include <algorithm>

namespace kvm {

namespace {

const QImage& calendarArrow() {
    static const QImage arrow(QStringLiteral(":/images/folder_expand_down_8.png"));
    return arrow;
}

}  // namespace

QRectF KVMCalendarPopUpButton::arrowRect(QSizeF size) {
    // Its lower edge (h - 12) / 2 - 2 above the button's bottom (the
    // calendar's views count y upwards): 2 px below the centre.
    return QRectF(size.width() - 24, (size.height() - 12) / 2 + 2, 12, 12);
}

const QImage& KVMCalendarPopUpButton::arrowImage() const { return calendarArrow(); }

void KVMCalendarPopUpButton::showPopup() {
    KVMPopUpButton::showPopup();
    QWidget* list = view() ? view()->window() : nullptr;
    if (itemWidth <= 0 || !list || list == window()) return;
    // The toolkit's width is its own measure of the titles; the items keep
    // theirs, and the list is never narrower than the button.
    list->resize(std::max(width(), itemWidth), list->height());
}

KVMCalendarComposeBackgroundView::KVMCalendarComposeBackgroundView(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
}

void KVMCalendarComposeBackgroundView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // 230 px up from the bottom edge: the calendar's views count y upwards.
    painter.fillRect(QRectF(0, height() - kSeparatorY - kSeparatorHeight, width(), kSeparatorHeight),
                     QColor(221, 221, 221));
}

}  // namespace kvm
