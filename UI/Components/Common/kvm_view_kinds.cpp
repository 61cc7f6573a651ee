#include "UI/Components/Common/kvm_view_kinds.h"

#include <QEnterEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "UI/Components/Common/kvm_buttons.h"

QPoint KVMMoveableView::draggedOrigin(const QRect& window, QPoint delta, const QRect& screen) {
    QPoint origin = window.topLeft() + delta;
    if (origin.y() < screen.top()) origin.setY(screen.top());
    return origin;
}

void KVMMoveableView::mousePressEvent(QMouseEvent* event) {
    const QWidget* win = window();
    const int distance = int(event->globalPosition().y()) - win->geometry().top();
    shouldProcessDrag_ = !(distance < kTitleStrip && !handleWindowTitleArea);
    lastGlobal_ = event->globalPosition().toPoint();
    event->accept();  // not passed on
}

void KVMMoveableView::mouseMoveEvent(QMouseEvent* event) {
    if (!shouldProcessDrag_ || !(event->buttons() & (Qt::LeftButton | Qt::RightButton))) return;
    const QPoint global = event->globalPosition().toPoint();
    QWidget* win = window();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect screenRect = screen ? screen->geometry() : QRect(QPoint(-100000, -100000), QSize(200000, 200000));
    win->move(draggedOrigin(win->frameGeometry(), global - lastGlobal_, screenRect));
    lastGlobal_ = global;
}

void KVMMoveableView::mouseReleaseEvent(QMouseEvent*) { shouldProcessDrag_ = false; }

void KVMMouseTrackView::reinstallTrackArea() {
    setMouseTracking(trackMovement_);
    isMouseTracked_ = true;
    ++installs_;
}

void KVMMouseTrackView::setTrackMovement(bool on) {
    trackMovement_ = on;
    reinstallTrackArea();
}

void KVMMouseTrackView::showEvent(QShowEvent* event) {
    if (!isMouseTracked_) reinstallTrackArea();
    QWidget::showEvent(event);
}

void KVMMouseTrackView::enterEvent(QEnterEvent* event) {
    if (mouseEnterBlock) mouseEnterBlock(true);
    QWidget::enterEvent(event);
}

void KVMMouseTrackView::leaveEvent(QEvent* event) {
    if (mouseEnterBlock) mouseEnterBlock(false);
    QWidget::leaveEvent(event);
}

void KVMMouseTrackView::mouseMoveEvent(QMouseEvent* event) {
    // A drag reports moves even without tracking: only tracked moves count.
    if (trackMovement_ && mouseMoveBlock) mouseMoveBlock(mapTo(window(), event->position().toPoint()));
    QWidget::mouseMoveEvent(event);
}

namespace {
class KVMSplitHandle final : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), KVMSplitView::dividerColor());
    }
};
}  // namespace

KVMSplitView::KVMSplitView(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent) {
    setHandleWidth(1);
}

QSplitterHandle* KVMSplitView::createHandle() { return new KVMSplitHandle(orientation(), this); }

void KVMView::setKvmBackgroudColor(const QColor& color) {
    background_ = color;
    update();
}

void KVMView::setCornerRadius(double radius) {
    radius_ = radius;
    update();
}

void KVMView::paintEvent(QPaintEvent*) {
    if (!background_.isValid()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius_, radius_);
    p.fillPath(shape, background_);
}

void KVMBorderlessView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.fillRect(event->rect(), palette().color(QPalette::Window));
}

void KVMBrokenLineSeperator::setStyle(unsigned style) {
    if (style == style_) return;
    style_ = style;
    ++repaints_;
    update();
}

QList<QPointF> KVMBrokenLineSeperator::linePoints(unsigned style, const QRectF& r) {
    // Styles name edges as the system's y-up drawing does: "max y" is the
    // top edge on screen, so y is mirrored into the widget's top-down y.
    const double minX = r.left(), midX = r.center().x(), maxX = r.right();
    const double top = r.top(), mid = r.center().y(), bottom = r.bottom();
    const double minY = bottom, maxY = top, midY = mid;
    switch (style) {
        case 0: return {{minX, minY}, {midX, maxY}, {maxX, minY}};
        case 1: return {{minX, maxY}, {midX, minY}, {maxX, maxY}};
        case 2: return {{minX, minY}, {maxX, midY}, {minX, maxY}};
        case 3: return {{maxX, minY}, {minX, midY}, {maxX, maxY}};
        case 4: return {{minX, minY}, {minX, midY}, {minX, maxY}};
        case 5: return {{minX, minY}, {midX, minY}, {maxX, minY}};
        default: return {};
    }
}

void KVMBrokenLineSeperator::paintEvent(QPaintEvent* event) {
    const QList<QPointF> points = linePoints(style_, QRectF(event->rect()));
    if (points.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(seperatorColor.isValid() ? seperatorColor : kvmSecondarySelectedControlColor(), 1.0));
    p.drawPolyline(points.data(), int(points.size()));
}

namespace KVMUIUtil {
void addRoundedRectToPath(QPainterPath& path, const QRectF& rect, float ovalWidth, float ovalHeight) {
    if (ovalWidth == 0 || ovalHeight == 0) {
        path.addRect(rect);
        return;
    }
    // Arcs of radius 1 in a space scaled by the oval: corner radii of the
    // oval width and height.
    path.addRoundedRect(rect, ovalWidth, ovalHeight);
}
}  // namespace KVMUIUtil
