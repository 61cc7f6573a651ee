/*
 * Draws and runs the toast that sits over the bottom of a context widget, with a file-wide
 * registry pairing a context with its present toast. The show operations go through `present`,
 * which removes the context's earlier toast, builds and registers the new one, and then leave the
 * fade-in to the caller. An icon toast chains three timed steps (fade in, wait, fade out), while a
 * loading toast stops after the first until `hideLoading` begins its fade-out. `fadeOutAndRemove`
 * ends both paths by clearing the registry entry and deleting the widget.
 */
#include "UI/Components/Common/kvm_main_notify_view.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

#include "Infrastructure/Category/nsstring_wanex.h"
#include "UI/Components/Common/kvm_drop_shadow.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Components/Common/kvm_ui_configuration.h"

namespace {

constexpr int kNotifyIconSide = 16;
constexpr int kNotifyIconLeft = 16;
// The text starts 10 past the icon's right edge: 16 left + 16 side + 10 = 42.
constexpr int kNotifyTextLeft = 42;
constexpr int kNotifyTextRight = 12;

// Both ends are guarded pointers, because the context and the toast can each be deleted without
// the registry hearing of it; an entry with either end gone counts as dead.
struct NotifyEntry {
    QPointer<QWidget> context;
    QPointer<KVMMainNotifyView> toast;
};

// Dead entries are dropped on each access, so setting an entry's toast to null is enough to remove
// it by the next lookup.
std::vector<NotifyEntry>& notifyRegistry() {
    static std::vector<NotifyEntry> entries;
    std::erase_if(entries, [](const NotifyEntry& e) { return !e.context || !e.toast; });
    return entries;
}

// The pointer answered points into the vector. It must be used before the next call to
// `notifyRegistry` or `push_back`, since either may move or erase entries.
NotifyEntry* notifyEntryFor(QWidget* context) {
    auto& entries = notifyRegistry();
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const NotifyEntry& e) { return e.context == context; });
    return it == entries.end() ? nullptr : &*it;
}

// Hidden at once, but deleted from the event loop, because this can run inside a callback of the
// toast's own fade.
void removeNotifyView(KVMMainNotifyView* toast) {
    toast->hide();
    toast->deleteLater();
}

// Coordinates are fractions of the side, so the mark keeps its shape if kNotifyIconSide changes.
// At 16 the image is 32 by 32 and the stroke 3.2 wide; the icon label scales it down to its own
// size.
QImage drawnNotifyMark(bool success) {
    const int side = kNotifyIconSide * 2;  // drawn at twice the size for sharp scaling
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(success ? QColor(0x2E, 0xBD, 0x59) : QColor(0xF0, 0x4B, 0x4B));
    p.drawEllipse(QRectF(1, 1, side - 2, side - 2));
    QPen pen(Qt::white, side / 10.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    if (success) {
        QPainterPath tick;
        tick.moveTo(side * 0.28, side * 0.52);
        tick.lineTo(side * 0.44, side * 0.68);
        tick.lineTo(side * 0.73, side * 0.36);
        p.drawPath(tick);
    } else {
        p.drawLine(QPointF(side * 0.34, side * 0.34), QPointF(side * 0.66, side * 0.66));
        p.drawLine(QPointF(side * 0.66, side * 0.34), QPointF(side * 0.34, side * 0.66));
    }
    return image;
}

}  // namespace

KVMMainNotifyView::KVMMainNotifyView(QWidget* context, QPointF offset)
    : QWidget(context), offset_(offset), context_(context) {
    setAttribute(Qt::WA_TranslucentBackground);
    icon_ = new QLabel(this);
    icon_->setGeometry(kNotifyIconLeft, (kHeight - kNotifyIconSide) / 2, kNotifyIconSide, kNotifyIconSide);
    icon_->setScaledContents(true);
    spinner_ = new KVMSpinnerView(this);
    spinner_->setGeometry(icon_->geometry());
    spinner_->hide();
    label_ = new QLabel(this);
    label_->setTextFormat(Qt::PlainText);  // messages may hold outside text
    label_->setFont(KVMUIConfiguration::shared().r14Font());
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label_->setPalette(palette);
    label_->setGeometry(kNotifyTextLeft, 0, kWidth - kNotifyTextLeft - kNotifyTextRight, kHeight);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The shadow falls right and down (the layer's (1, 4) read with y down,
    // as a shadow below the toast looks), blurred by the layer's default 3.
    fade_ = new KVMFadingShadowEffect({QColor(0, 0, 0, 77), QPointF(1, 4), 3}, this);
    fade_->setOpacity(0);
    setGraphicsEffect(fade_);
    // The toast is not in a layout, so it has to watch its context's resizes to stay at the bottom
    // edge.
    context->installEventFilter(this);
    place();
}

double KVMMainNotifyView::opacity() const { return fade_->opacity(); }

QImage KVMMainNotifyView::iconImage(const QString& name) {
    const QImage named = kvm::string::namedImage(name);
    if (!named.isNull()) return named;
    if (name == kSuccessIcon) return drawnNotifyMark(true);
    if (name == kFailureIcon) return drawnNotifyMark(false);
    return QImage();
}

int KVMMainNotifyView::widthFor(const QString& msg) const {
    // Rounded up, and a pixel more, so that eliding at this width keeps it whole.
    const int text = static_cast<int>(std::ceil(QFontMetricsF(label_->font()).horizontalAdvance(msg))) + 1;
    // For a text advance of 200.3, `text` is 201 + 1 = 202 and `wanted` is 42 + 202 + 12 = 256. In
    // a context 600 wide with an x offset of 20, `room` is 560, so the toast is 256 wide and its
    // label gets exactly 202.
    const int wanted = kNotifyTextLeft + text + kNotifyTextRight;
    // As wide as the context leaves beside the offset on either side.
    const int room = context_ ? context_->width() - 2 * qRound(offset_.x()) : kWidth;
    // The minimum wins over the room: a context 150 wide with an offset of 20 leaves 110, yet the
    // toast stays kWidth wide.
    return std::max(kWidth, std::min(wanted, room));
}

void KVMMainNotifyView::setMessage(const QString& msg) {
    fullMessage_ = msg;
    // The toast widens for a longer message as far as its window allows;
    // a message longer still is cut with an ellipsis and shown whole in the
    // tool tip.
    width_ = widthFor(fullMessage_);
    label_->setGeometry(kNotifyTextLeft, 0, width_ - kNotifyTextLeft - kNotifyTextRight, kHeight);
    // `place` reads width_, so the new width has to be stored before this call.
    place();
    const QString shown = label_->fontMetrics().elidedText(fullMessage_, Qt::ElideRight, label_->width());
    label_->setText(shown);
    // A screen reader reads the whole message.
    label_->setAccessibleName(fullMessage_);
    setToolTip(shown == fullMessage_ ? QString() : fullMessage_);
}

void KVMMainNotifyView::place() {
    if (!context_) return;
    // Qt's y runs down, so the offset above the bottom edge is subtracted: a context 400 high with
    // a y offset of 20 puts the toast's top at 400 - 48 - 20 = 332.
    setGeometry(qRound(offset_.x()), qRound(context_->height() - kHeight - offset_.y()), width_, kHeight);
}

bool KVMMainNotifyView::eventFilter(QObject* watched, QEvent* event) {
    // The event is only observed and still reaches the context.
    if (watched == context_ && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

void KVMMainNotifyView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(0, 0, 0, 0.8));
    p.drawRoundedRect(QRectF(rect()), 4, 4);
}

KVMMainNotifyView* KVMMainNotifyView::present(const QString& msg, QWidget* context, QPointF offset) {
    if (!context) return nullptr;
    // The old toast is taken out before the new one is registered, which keeps one entry per
    // context. `old` is not touched after `push_back`, which could invalidate it.
    if (NotifyEntry* old = notifyEntryFor(context)) {
        removeNotifyView(old->toast);  // replaced at once, without a fade
        old->toast = nullptr;
    }
    auto* toast = new KVMMainNotifyView(context, offset);
    toast->setMessage(msg);
    notifyRegistry().push_back({context, toast});
    toast->show();
    toast->raise();
    return toast;
}

KVMMainNotifyView* KVMMainNotifyView::showSucessNotifyWithMsg(const QString& msg, QWidget* context, QPointF offset) {
    return showNotityWithIcon(kSuccessIcon, msg, context, offset);
}

KVMMainNotifyView* KVMMainNotifyView::showFailNotifyWithMsg(const QString& msg, QWidget* context, QPointF offset) {
    return showNotityWithIcon(kFailureIcon, msg, context, offset);
}

KVMMainNotifyView* KVMMainNotifyView::showNotityWithIcon(const QString& iconName, const QString& msg,
                                                         QWidget* context, QPointF offset) {
    KVMMainNotifyView* toast = present(msg, context, offset);
    if (!toast) return nullptr;
    toast->icon_->setPixmap(QPixmap::fromImage(iconImage(iconName)));
    KVMFadingShadowEffect* effect = toast->fade_;
    QPointer<KVMMainNotifyView> self(toast);
    // The wait starts when the fade-in ends, so the toast is on screen for 1500 + 2000 + 1500 =
    // 5000 ms. The guarded pointer covers a toast replaced or deleted with its context in the
    // meantime.
    kvm::fadeValue(effect, 0, 1, kFadeInMs, kvm::easeOutCurve(), [effect](double v) { effect->setOpacity(v); },
                   [self] {
                       if (!self) return;
                       kvm::uiClock().schedule(kShownMs, self, [self] { self->fadeOutAndRemove(kFadeOutMs); });
                   });
    return toast;
}

KVMMainNotifyView* KVMMainNotifyView::showLoadingWithMsg(const QString& msg, QWidget* context, QPointF offset) {
    KVMMainNotifyView* toast = present(msg, context, offset);
    if (!toast) return nullptr;
    toast->icon_->hide();
    toast->spinner_->show();
    toast->spinner_->startAnimation();
    KVMFadingShadowEffect* effect = toast->fade_;
    kvm::fadeValue(effect, 0, 1, kFadeInMs, kvm::easeOutCurve(), [effect](double v) { effect->setOpacity(v); });
    return toast;
}

void KVMMainNotifyView::fadeOutAndRemove(int durationMs) {
    KVMFadingShadowEffect* effect = fade_;
    QPointer<KVMMainNotifyView> self(this);
    // Starting from the present opacity instead of 1 keeps a loading toast that is hidden early in
    // its fade-in from flashing up to full first.
    kvm::fadeValue(effect, effect->opacity(), 0, durationMs, kvm::easeOutCurve(),
                   [effect](double v) { effect->setOpacity(v); },
                   [self] {
                       if (!self) return;
                       // A newer toast may have taken over the context while this one was fading.
                       // Comparing with `self` keeps this one's end from clearing the newer one's
                       // entry.
                       if (NotifyEntry* entry = notifyEntryFor(self->context_); entry && entry->toast == self)
                           entry->toast = nullptr;
                       removeNotifyView(self);
                   });
}

void KVMMainNotifyView::hideLoading(QWidget* context) {
    // Acts on whichever toast the context has now, and does nothing if there is none. The toast
    // stays registered until its fade has ended.
    if (KVMMainNotifyView* toast = viewWithContext(context)) toast->fadeOutAndRemove(kHideLoadingMs);
}

KVMMainNotifyView* KVMMainNotifyView::viewWithContext(QWidget* context) {
    if (!context) return nullptr;
    NotifyEntry* entry = notifyEntryFor(context);
    return entry ? entry->toast.data() : nullptr;
}

int KVMMainNotifyView::registeredContextCount() { return int(notifyRegistry().size()); }
