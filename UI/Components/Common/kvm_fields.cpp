/*
 * Small widgets that work independently of one another, plus a switch that stops a scroll area
 * from scrolling vertically. The switch lives in a dynamic property of the area:
 * setVerticalScrollDisable() writes it and installs one event filter, and the filter reads it back
 * on each wheel event through verticalScrollDisable(). The widgets mostly paint straight from
 * their fields and report through an optional delegate or callback. Assigning a colour field
 * schedules no repaint.
 */
#include "UI/Components/Common/kvm_fields.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionSlider>
#include <QWheelEvent>
#include <cmath>

#include "UI/Components/Common/qxcity_icon_font.h"

QSize KVMTextField::sizeHint() const {
    const QSize standard = QLineEdit::sizeHint();
    // Taking the smaller height drops the frame and margins a style adds: a standard height of 24
    // with a font height of 16 gives 16.
    return QSize(standard.width(), std::min(standard.height(), fontMetrics().height()));
}

void KVMTextField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // The base class goes first, so the field has already handled the focus change when the
    // delegate hears of it.
    if (focusDelegate) focusDelegate->textFieldHasFocus(this, true);
}

void KVMTextField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (focusDelegate) focusDelegate->textFieldHasFocus(this, false);
}

QRect KVMScroller::handleRect() const {
    // The style works out the slider from the bar's range, value and orientation, so the painted
    // handle lies where the base class takes hold of it for dragging.
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
}

void KVMScroller::paintEvent(QPaintEvent*) {
    // Only the handle: whatever lies beneath the track shows through.
    const QRectF handle = QRectF(handleRect()).adjusted(2, 2, -2, -2);
    // The inset of 2 on each side leaves nothing of a handle 4 pixels thick or less. With an equal
    // minimum and maximum there is nothing to scroll, so no handle is drawn.
    if (handle.isEmpty() || minimum() == maximum()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the shorter side gives fully round ends in either orientation.
    const double radius = std::min(handle.width(), handle.height()) / 2;
    QPainterPath path;
    path.addRoundedRect(handle, radius, radius);
    painter.fillPath(path, QColor(0, 0, 0, 90));
}

namespace {

constexpr char kVerticalScrollDisableProperty[] = "kvm_verticalScrollDisable";
constexpr char kVerticalWheelBlockInstalled[] = "kvm_verticalWheelBlock";

// Hands vertical wheel turns over the area on to the area's parent.
class KVMVerticalWheelBlock final : public QObject {
public:
    // As a child of the area the filter is deleted with it, so the raw pointer stays valid for the
    // filter's working life.
    explicit KVMVerticalWheelBlock(QAbstractScrollArea* area) : QObject(area), area_(area) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Wheel || !verticalScrollDisable(area_)) return false;
        auto* wheel = static_cast<QWheelEvent*>(event);
        // Both deltas are checked because a device may fill in only one. A turn of (120, 0) stays
        // with the area; one of (120, -15) goes to the parent whole, its horizontal part included.
        if (wheel->angleDelta().y() == 0 && wheel->pixelDelta().y() == 0) return false;
        if (QWidget* parent = area_->parentWidget()) {
            // A new event is built because the position must be in the parent's coordinates.
            // sendEvent() delivers it before returning, so it can live on the stack.
            QWheelEvent forwarded(parent->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(),
                                  wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                                  wheel->phase(), wheel->inverted());
            QApplication::sendEvent(parent, &forwarded);
        }
        // Consumed even when there is no parent, since otherwise the area would scroll.
        return true;
    }

private:
    QAbstractScrollArea* area_;
};

}  // namespace

void setVerticalScrollDisable(QAbstractScrollArea* area, bool disable) {
    if (!area) return;
    // The marker property keeps repeated calls from adding another filter. Once installed the
    // filter stays, and switching the block off only changes the property it reads.
    if (disable && !area->property(kVerticalWheelBlockInstalled).toBool()) {
        // Wheel events over the contents arrive at the viewport, not at the area itself, so the
        // filter has to sit there.
        area->viewport()->installEventFilter(new KVMVerticalWheelBlock(area));
        area->setProperty(kVerticalWheelBlockInstalled, true);
    }
    area->setProperty(kVerticalScrollDisableProperty, disable);
}

bool verticalScrollDisable(const QAbstractScrollArea* area) {
    // A property that was never set converts to false, so an untouched area, like a null one,
    // counts as not disabled.
    return area && area->property(kVerticalScrollDisableProperty).toBool();
}

KVMDotView::KVMDotView(const QColor& tint, QWidget* parent) : QWidget(parent), tintColor(tint) {}

void KVMDotView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor tint = tintColor.isValid() ? tintColor : QColor(Qt::red);
    const QRectF bounds(rect());
    if (borderColor.isValid()) {
        // The ring is a full disc in the border colour with the tint drawn over it, inset by 1: a
        // dot 10 wide gets a tinted disc of 8. A translucent tint lets the border colour show
        // through.
        painter.setBrush(borderColor);
        painter.drawEllipse(bounds);
        painter.setBrush(tint);
        painter.drawEllipse(bounds.adjusted(1, 1, -1, -1));
        return;
    }
    painter.setBrush(tint);
    painter.drawEllipse(bounds);
}

void KVMDotView::mousePressEvent(QMouseEvent* event) {
    if (clickedBlock) clickedBlock();
    // Accepted even with no block set, so a press on the dot does not travel on to the parent.
    event->accept();
}

QRectF kvmLinerProgressBarRect(const QRectF& bounds, double progress) {
    if (progress <= 0) return QRectF();
    // In bounds 200 wide, 0.25 gives a bar of 50 and 1.5 gives 200.
    return QRectF(0, 0, bounds.width() * std::min(progress, 1.0), bounds.height());
}

KVMLinerProgressView::KVMLinerProgressView(const QColor& tint, const QColor& background, QWidget* parent)
    : QWidget(parent), tintColor(tint), backgroundColor(background) {}

void KVMLinerProgressView::setProgress(double progress) {
    // Stored as given, so progress() can return 1.5; the limit applies only to the bar drawn.
    progress_ = progress;
    update();
}

void KVMLinerProgressView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), backgroundColor);
    const QRectF bar = kvmLinerProgressBarRect(QRectF(rect()), progress_);
    if (!bar.isEmpty()) painter.fillRect(bar, tintColor);
}

void KVMProgressChartView::paintEvent(QPaintEvent* event) {
    // The base class paints first, so the eye lies on top; with no glyph image its painting is all
    // that shows.
    KVMMouseTrackView::paintEvent(event);
    const QImage eye = kvm::icon::imageWithIconName(QStringLiteral("icon_eye"), 16, QColor(0x66, 0x66, 0x66));
    if (eye.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect()), eye);
}

KVMSearchField::KVMSearchField(QWidget* parent) : QLineEdit(parent) {
    setClearButtonEnabled(true);
    const QImage glass = kvm::icon::imageWithIconName(QStringLiteral("searchlist_search"), 14, QColor(0x99, 0x99, 0x99));
    // A null glyph adds no action, which avoids an empty slot ahead of the text. The line edit
    // owns the action, and nothing is connected to it here.
    if (!glass.isNull()) addAction(QIcon(QPixmap::fromImage(glass)), QLineEdit::LeadingPosition);
}
