#include "UI/Components/Common/kvm_spinner_view.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Common/kvm_ui_clock.h"

namespace {

constexpr int kSpinnerStepMs = 80;
constexpr int kSpinnerStrokes = 12;

}  // namespace

KVMSpinnerView::KVMSpinnerView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(kvm::localized(QStringLiteral("common.loading")));
    resize(16, 16);
}

QSize KVMSpinnerView::sizeHint() const { return style_ == Style::Bar ? QSize(96, 6) : QSize(16, 16); }

void KVMSpinnerView::setColor(const QColor& color) {
    color_ = color;
    update();
}

void KVMSpinnerView::setStyle(Style style) {
    style_ = style;
    updateGeometry();
    update();
}

void KVMSpinnerView::setDisplayedWhenStopped(bool displayed) {
    displayedWhenStopped_ = displayed;
    if (!animating_) setVisible(displayed && !isHidden());
}

void KVMSpinnerView::startAnimation() {
    if (!displayedWhenStopped_) show();
    if (animating_) return;
    animating_ = true;
    kvm::uiClock().schedule(kSpinnerStepMs, this, [this] { step(); });
}

void KVMSpinnerView::stopAnimation() {
    animating_ = false;
    if (!displayedWhenStopped_) hide();
}

void KVMSpinnerView::step() {
    if (!animating_) return;
    phase_ = (phase_ + 1) % kSpinnerStrokes;
    update();
    kvm::uiClock().schedule(kSpinnerStepMs, this, [this] { step(); });
}

void KVMSpinnerView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (style_ == Style::Bar) {
        // A faint track with a stripe a third of its length running along it.
        const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const double radius = track.height() / 2;
        QColor faint = color_;
        faint.setAlphaF(0.2 * color_.alphaF());
        p.setPen(Qt::NoPen);
        p.setBrush(faint);
        p.drawRoundedRect(track, radius, radius);
        const double stripe = track.width() / 3;
        const double x = track.left() - stripe + (track.width() + stripe) * phase_ / double(kSpinnerStrokes - 1);
        p.setClipRect(track);
        p.setBrush(color_);
        p.drawRoundedRect(QRectF(x, track.top(), stripe, track.height()), radius, radius);
        return;
    }
    const double side = std::min(width(), height());
    p.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < kSpinnerStrokes; ++i) {
        QColor c = color_;
        // The newest stroke is solid; the ones behind it fade.
        const int age = (phase_ - i + kSpinnerStrokes) % kSpinnerStrokes;
        c.setAlphaF(color_.alphaF() * (1.0 - 0.75 * age / double(kSpinnerStrokes - 1)));
        p.setPen(QPen(c, side / 9.0, Qt::SolidLine, Qt::RoundCap));
        p.save();
        p.rotate(360.0 * i / kSpinnerStrokes);
        p.drawLine(QPointF(0, -side * 0.22), QPointF(0, -side * 0.45));
        p.restore();
    }
}
