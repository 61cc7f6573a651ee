/*
 * Works out the room a shadow needs, asks whether the desktop composites, and casts shadows
 * through a fading effect or a plate widget. A plate made by under() has its tracked widget as
 * parent, one made by behind() has it as sibling, and the later methods tell the two cases apart
 * by that comparison. setCasting() must come before follow(), because under a window follow()
 * reads the contents rectangle that the margins define. From then on an event filter on the
 * tracked widget keeps the plate in step.
 */
#include "UI/Components/Common/kvm_drop_shadow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <xcb/xcb.h>

// The offset widens only the side it points to, and the opposite side keeps the full blur. An
// offset of (0, 3) with a blur of 12 gives 12 left, 12 top, 12 right and 15 bottom. Fractions
// round up so that the shadow is not cut.
QMargins KVMShadowStyle::margins() const {
    const int blur = int(std::ceil(blurRadius));
    const int dx = int(std::ceil(std::abs(offset.x())));
    const int dy = int(std::ceil(std::abs(offset.y())));
    return QMargins(blur + (offset.x() < 0 ? dx : 0), blur + (offset.y() < 0 ? dy : 0),
                    blur + (offset.x() > 0 ? dx : 0), blur + (offset.y() > 0 ? dy : 0));
}

KVMShadowStyle kvmWindowShadowStyle() { return {QColor(0, 0, 0, 77), QPointF(0, 3), 12}; }

namespace {

// An X desktop composites while a window manager owns its screen's
// compositing selection.
bool xcbCompositing() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    // There is no connection when the application does not run on X11, and the answer is then no.
    if (!connection) return false;
    // The screen of $DISPLAY (".1" of ":0.1"); the host is not needed.
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    // A null name makes xcb read $DISPLAY. On success it allocates the host string, which has to
    // be freed here; on failure screen 0 is assumed.
    if (xcb_parse_display(nullptr, &host, &display, &screen)) {
        std::free(host);
    } else {
        screen = 0;
    }
    // Each screen has its own selection: ":0.1" gives screen 1 and the name "_NET_WM_CM_S1".
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    // The argument 1 asks only for an existing atom. If nobody has created the name, the reply
    // holds XCB_ATOM_NONE and no compositing manager can own it. The call waits for the server,
    // and the reply is the caller's to free.
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData()), nullptr);
    if (!atom) return false;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    if (selection == XCB_ATOM_NONE) return false;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    if (!owner) return false;
    // The atom outlives the manager that created it, so only a current owner proves that
    // compositing is on.
    const bool owned = owner->owner != XCB_NONE;
    std::free(owner);
    return owned;
}

}  // namespace

bool kvmTranslucentWindowsShow() {
    if (!qGuiApp) return false;
    const QString platform = QGuiApplication::platformName();
    // On X11 the answer can change while the program runs, as a compositing manager starts or
    // stops, so it is asked afresh on each call.
    if (platform == QLatin1String("xcb")) return xcbCompositing();
    // A Wayland desktop always composites; an offscreen window is a picture
    // that keeps what it does not paint transparent.
    return platform.startsWith(QLatin1String("wayland")) || platform == QLatin1String("offscreen");
}

KVMFadingShadowEffect::KVMFadingShadowEffect(const KVMShadowStyle& style, QObject* parent)
    : QGraphicsDropShadowEffect(parent) {
    setColor(style.color);
    setOffset(style.offset);
    setBlurRadius(style.blurRadius);
}

void KVMFadingShadowEffect::setOpacity(double opacity) {
    // Clamping comes before the comparison, so going from 1 to 1.5 counts as no change and causes
    // no repaint.
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == opacity_) return;
    opacity_ = opacity;
    update();
}

void KVMFadingShadowEffect::draw(QPainter* painter) {
    // The effect draws the widget as well as its shadow, so returning here hides both, though the
    // widget keeps its place and still takes input.
    if (opacity_ <= 0) return;
    painter->save();
    // Multiplied with the opacity already on the painter, so nested fades combine: 0.5 inside 0.5
    // gives 0.25.
    painter->setOpacity(painter->opacity() * opacity_);
    QGraphicsDropShadowEffect::draw(painter);
    painter->restore();
}

KVMShadowPlate::KVMShadowPlate(QWidget* parent, QWidget* tracked, const KVMShadowStyle& style, double radius,
                               const QColor& fill)
    : QWidget(parent), tracked_(tracked), style_(style), radius_(radius), fill_(fill) {
    // The plate is decoration only: clicks pass through it and it takes no focus.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    tracked->installEventFilter(this);
}

KVMShadowPlate* KVMShadowPlate::behind(QWidget* view, const KVMShadowStyle& style, double radius, const QColor& fill) {
    auto* plate = new KVMShadowPlate(view->parentWidget(), view, style, radius, fill);
    plate->setCasting(true);
    plate->follow();
    return plate;
}

KVMShadowPlate* KVMShadowPlate::under(QWidget* window, const KVMShadowStyle& style, double radius, const QColor& fill) {
    window->setAttribute(Qt::WA_TranslucentBackground);
    auto* plate = new KVMShadowPlate(window, window, style, radius, fill);
    // Without compositing the margins become zero, so the plate fills the whole window.
    plate->setCasting(kvmTranslucentWindowsShow());
    plate->follow();
    return plate;
}

void KVMShadowPlate::setFill(const QColor& fill) {
    fill_ = fill;
    update();
}

void KVMShadowPlate::setCasting(bool on) {
    const bool inWindow = tracked_ == parentWidget();
    // Done before the early return, so that a new plate that casts nothing still clears margins
    // the window already had.
    if (inWindow) tracked_->setContentsMargins(on ? style_.margins() : QMargins());
    if (on == castsShadow()) return;
    // The widget owns its effect: setting another one, or null, deletes the old.
    setGraphicsEffect(on ? new KVMFadingShadowEffect(style_, this) : nullptr);
}

void KVMShadowPlate::follow() {
    // A plate behind a view is its sibling and can outlive it; the QPointer is null by then.
    if (!tracked_) return;
    if (tracked_ == parentWidget()) {
        // Example: a window of 400 by 300 with margins 12, 12, 12, 15 gets a plate at (12, 12) of
        // 376 by 273. lower() then puts it beneath the window's other children.
        setGeometry(tracked_->contentsRect());
        lower();
        show();
        return;
    }
    setGeometry(tracked_->geometry());
    stackUnder(tracked_);
    // isVisibleTo() ignores whether the parent itself is shown, so a plate set up before its
    // window appears is not left hidden.
    setVisible(tracked_->isVisibleTo(parentWidget()));
}

bool KVMShadowPlate::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tracked_) {
        switch (event->type()) {
            case QEvent::Show:
                // A window shown again may have moved to a desktop that
                // composites, or to one that does not.
                if (tracked_ == parentWidget()) setCasting(kvmTranslucentWindowsShow());
                follow();
                break;
            // Raising the view sends ZOrderChange and new margins send ContentsRectChange; without
            // these two the plate could end up at the wrong depth or size.
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Hide:
            case QEvent::ZOrderChange:
            case QEvent::ContentsRectChange: follow(); break;
            default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void KVMShadowPlate::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius_, radius_);
    // The shadow is made from the alpha of what is painted here, so the radius and the fill's
    // opacity shape it too.
    painter.fillPath(path, fill_);
}
