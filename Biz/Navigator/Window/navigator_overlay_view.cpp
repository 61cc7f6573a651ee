/*
 * Places a small coloured bar by the positions of two other widgets. It listens to the anchor
 * through an event filter and recomputes its own place whenever the anchor moves or changes size.
 */
#include "Biz/Navigator/Window/navigator_overlay_view.h"
#include "UI/Components/Common/nsview_wanex.h"

#include <QEvent>
#include <QPalette>

namespace biz {

KVMNavigatorOverlayView::KVMNavigatorOverlayView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("navigatorOverlay"));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0x35, 0x80, 0xDF));
    setPalette(palette);
    setAutoFillBackground(true);
    setFixedSize(kWidth, kHeight);
}

void KVMNavigatorOverlayView::pin(QWidget* anchor, QWidget* content) {
    // Taken off first, so that a former anchor no longer moves the marker; a null anchor just ends
    // the following.
    if (anchor_) anchor_->removeEventFilter(this);
    anchor_ = anchor;
    content_ = content;
    if (anchor_) anchor_->installEventFilter(this);
    follow();
}

bool KVMNavigatorOverlayView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == anchor_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) follow();
    return QWidget::eventFilter(watched, event);
}

void KVMNavigatorOverlayView::follow() {
    QWidget* parent = parentWidget();
    if (!parent || !anchor_) return;
    // Through the screen: the content may not share a window with the
    // marker yet while the window is being put together.
    const QPoint origin = parent->mapToGlobal(QPoint(0, 0));
    // With the parent's corner at (100, 200) on the screen, the anchor's at (110, 350) and the
    // content's at (164, 200), the marker goes to (64, 150).
    const int top = anchor_->mapToGlobal(QPoint(0, 0)).y() - origin.y();
    const int left = content_ ? content_->mapToGlobal(QPoint(0, 0)).x() - origin.x() : 0;
    kvm::frame::setWan_origin(this, QPoint(left, top));
}

}  // namespace biz
