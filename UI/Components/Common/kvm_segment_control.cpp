#include "UI/Components/Common/kvm_segment_control.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

int KVMSegmentGeometry::segmentAt(double x) const {
    int found = -1;
    for (int k = 0; k < starts.size(); ++k) {
        if (x >= starts[k] && x <= starts[k] + width) found = k;
    }
    return found;
}

KVMSegmentGeometry kvmSegmentGeometry(double total, double indent, double spacing, int count) {
    KVMSegmentGeometry out;
    if (count < 1) return out;
    out.width = (total - 2 * indent - (count - 1) * spacing) / count;
    for (int k = 0; k < count; ++k) out.starts.append(indent + k * (out.width + spacing));
    return out;
}

KVMSegmentControl::KVMSegmentControl(QWidget* parent)
    : QWidget(parent), textFont(font()), barAnimation_(new QPropertyAnimation(this, "barX", this)) {
    barAnimation_->setDuration(250);
}

void KVMSegmentControl::addSegment(const KVMSegment& segment) {
    segments_.append(segment);
    textColors_.append(segments_.size() == 1 ? highlight() : normal());
    update();
}

void KVMSegmentControl::buildIfNeeded() {
    if (initilized_ || segments_.isEmpty()) return;
    geometry_ = kvmSegmentGeometry(width(), indent, segmentItemSpacing, segmentCount());
    barX_ = indent;
    // The colours set before the first paint hold from here on.
    for (int k = 0; k < textColors_.size(); ++k) textColors_[k] = k == 0 ? highlight() : normal();
    initilized_ = true;
}

void KVMSegmentControl::setBarX(double x) {
    barX_ = x;
    update();
}

void KVMSegmentControl::selectSegmentAtIndex(int index) {
    buildIfNeeded();
    if (index < 0 || index >= geometry_.starts.size()) return;
    barAnimation_->stop();
    barAnimation_->setStartValue(barX_);
    barAnimation_->setEndValue(geometry_.starts[index]);
    barAnimation_->start();
    textColors_[index] = highlight();
    update();
}

void KVMSegmentControl::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    buildIfNeeded();
    const QPointF point = event->position();
    if (!rect().contains(point.toPoint())) return;
    const int hit = geometry_.segmentAt(point.x());
    if (hit < 0 || hit == selectedIndex) return;
    if (selectedIndex >= 0 && selectedIndex < textColors_.size()) textColors_[selectedIndex] = normal();
    selectedIndex = hit;
    selectSegmentAtIndex(hit);
    emit activated(hit);
}

void KVMSegmentControl::paintEvent(QPaintEvent*) {
    buildIfNeeded();
    if (!initilized_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF metrics(textFont);
    for (int k = 0; k < segments_.size(); ++k) {
        const KVMSegment& segment = segments_[k];
        const double x = geometry_.starts[k];
        const QSizeF icon = segment.icon.isNull() ? QSizeF(0, 0) : segment.icon.deviceIndependentSize();
        const double band = std::max(icon.height(), metrics.height());
        if (!segment.icon.isNull()) {
            painter.drawImage(QRectF(x, (band - icon.height()) / 2, icon.width(), icon.height()), segment.icon);
        }
        if (segment.text.isEmpty()) continue;
        const QRectF textRect(x + icon.width(), 0, geometry_.width - icon.width(), band);
        painter.setFont(textFont);
        painter.setPen(textColors_[k]);
        painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine,
                         metrics.elidedText(segment.text, Qt::ElideRight, textRect.width()));
    }
    painter.fillRect(QRectF(barX_, height() - 2, geometry_.width, 2), highlight());
}
