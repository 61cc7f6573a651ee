#include "UI/Components/Common/nsview_wanex.h"

#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

#include "UI/Components/Common/kvm_spinner_view.h"
#include "UI/Components/Common/kvm_ui_clock.h"

namespace kvm::frame {
namespace {
int frameRound(double v) { return int(std::lround(v)); }
// Single precision first, as the frame's float coordinates are.
int frameCeil(double v) { return int(std::ceil(static_cast<float>(v))); }
void setRect(QWidget* v, const QRect& r) { v->setGeometry(r); }
}  // namespace

int g_top(const QWidget* v) { return v->geometry().y() + v->geometry().height(); }
void setG_top(QWidget* v, double value) {
    QRect r = v->geometry();
    r.moveTop(frameRound(value) - r.height());
    setRect(v, r);
}
int g_bottom(const QWidget* v) { return v->geometry().y(); }
void setG_bottom(QWidget* v, double value) {
    QRect r = v->geometry();
    r.moveTop(frameRound(value));
    setRect(v, r);
}
int g_left(const QWidget* v) { return v->geometry().x(); }
void setG_left(QWidget* v, double value) {
    QRect r = v->geometry();
    r.moveLeft(frameRound(value));
    setRect(v, r);
}
int g_right(const QWidget* v) { return v->geometry().x() + v->geometry().width(); }
void setG_right(QWidget* v, double value) {
    QRect r = v->geometry();
    r.moveLeft(frameRound(value) - r.width());
    setRect(v, r);
}
int g_width(const QWidget* v) { return v->geometry().width(); }
void setG_width(QWidget* v, double value) {
    QRect r = v->geometry();
    r.setWidth(frameRound(value));
    setRect(v, r);
}
int g_height(const QWidget* v) { return v->geometry().height(); }
void setG_height(QWidget* v, double value) {
    QRect r = v->geometry();
    const int height = frameRound(value);
    const int y = r.y() - (height - r.height());
    setRect(v, QRect(r.x(), y, r.width(), height));
}

int wan_left(const QWidget* v) { return v->geometry().x(); }
void setWan_left(QWidget* v, double value) {
    QRect r = v->geometry();
    r.moveLeft(frameCeil(value));
    setRect(v, r);
}
int wan_right(const QWidget* v) { return v->geometry().x() + v->geometry().width(); }
void setWan_right(QWidget* v, double value) {
    QRect r = v->geometry();
    r.moveLeft(frameCeil(value - r.width()));
    setRect(v, r);
}
int wan_top(const QWidget* v) { return v->geometry().y(); }
void setWan_top(QWidget* v, double value) {
    QRect r = v->geometry();
    r.moveTop(frameCeil(value));
    setRect(v, r);
}
int wan_bottom(const QWidget* v) { return v->geometry().y() + v->geometry().height(); }
void setWan_bottom(QWidget* v, double value) {
    QRect r = v->geometry();
    r.moveTop(frameCeil(value - r.height()));
    setRect(v, r);
}
int wan_width(const QWidget* v) { return v->geometry().width(); }
void setWan_width(QWidget* v, double value) {
    QRect r = v->geometry();
    r.setWidth(frameCeil(value));
    setRect(v, r);
}
int wan_height(const QWidget* v) { return v->geometry().height(); }
void setWan_height(QWidget* v, double value) {
    QRect r = v->geometry();
    r.setHeight(frameCeil(value));
    setRect(v, r);
}
QPoint wan_origin(const QWidget* v) { return v->geometry().topLeft(); }
void setWan_origin(QWidget* v, QPoint origin) { setRect(v, QRect(origin, v->geometry().size())); }
QSize wan_size(const QWidget* v) { return v->geometry().size(); }
void setWan_size(QWidget* v, QSize size) { setRect(v, QRect(v->geometry().topLeft(), size)); }
QPointF wan_center(const QWidget* v) {
    const QRect r = v->geometry();
    return QPointF(r.x() + r.width() * 0.5, r.y() + r.height() * 0.5);
}
void setWan_center(QWidget* v, QPointF center) {
    const QRect r = v->geometry();
    setRect(v, QRect(QPoint(frameCeil(center.x() - r.width() * 0.5), frameCeil(center.y() - r.height() * 0.5)),
                     r.size()));
}
}  // namespace kvm::frame

namespace kvm::view {
namespace {

constexpr char kRotatingProperty[] = "quenrak_rotating";
constexpr char kRotationProperty[] = "quenrak_rotationAngle";
constexpr char kLoadingViewProperty[] = "quenrak_loadingView";
constexpr qint64 kRotationFrameMs = 16;
constexpr qint64 kRotationTurnMs = 1000;

// Keeps a child along an edge (or the whole bounds) of its parent.
class EdgeKeeper final : public QObject {
public:
    enum Edge { Whole, Top, Bottom, Left, Right };
    EdgeKeeper(QWidget* child, Edge edge) : QObject(child), child_(child), edge_(edge) {
        child->parentWidget()->installEventFilter(this);
        place();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == child_->parentWidget() && event->type() == QEvent::Resize) place();
        return false;
    }

private:
    void place() {
        const QRect b = child_->parentWidget()->rect();
        switch (edge_) {
            case Whole: child_->setGeometry(b); break;
            case Top: child_->setGeometry(separateTopLineRect(b)); break;
            case Bottom: child_->setGeometry(separateBottomLineRect(b)); break;
            case Left: child_->setGeometry(separateLeftLineRect(b)); break;
            case Right: child_->setGeometry(separateRightLineRect(b)); break;
        }
    }
    QWidget* child_;
    Edge edge_;
};

QWidget* colourChild(QWidget* v, const QColor& color) {
    auto* child = new QWidget(v);
    setBackgroundColor(child, color);
    new EdgeKeeper(child, EdgeKeeper::Whole);
    child->show();
    return child;
}

// The key handlers of one view, run from its event filter.
class KeyHookFilter final : public QObject {
public:
    explicit KeyHookFilter(QWidget* v) : QObject(v) { v->installEventFilter(this); }
    QHash<int, std::function<void()>> handlers;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto it = handlers.constFind(static_cast<QKeyEvent*>(event)->key());
            if (it != handlers.constEnd() && *it) (*it)();
        }
        return false;  // the view's own handling still runs
    }
};

void rotationStep(QPointer<QWidget> v, qint64 started) {
    if (!v || !v->property(kRotatingProperty).toBool()) return;
    const qint64 spent = (kvm::uiClock().nowMs() - started) % kRotationTurnMs;
    v->setProperty(kRotationProperty, 360.0 * double(spent) / kRotationTurnMs);
    v->update();
    kvm::uiClock().schedule(kRotationFrameMs, v, [v, started] { rotationStep(v, started); });
}

}  // namespace

void setBackgroundColor(QWidget* v, const QColor& color) {
    QPalette p = v->palette();
    p.setColor(QPalette::Window, color);
    v->setPalette(p);
    v->setAutoFillBackground(true);
}

void removeAllSubviews(QWidget* v) {
    const QList<QWidget*> children = v->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) delete child;
}

QWidget* insertVibrancyView(QWidget*) { return nullptr; }

QWidget* insertColorView(QWidget* v, const QColor& color) {
    QWidget* child = colourChild(v, color);
    child->lower();
    return child;
}

QWidget* addUpperView(QWidget* v, const QColor& color) {
    QWidget* child = colourChild(v, color);
    child->raise();
    return child;
}

QWidget* addUpperView(QWidget* v, const QColor& color, QWidget* sibling) {
    QWidget* child = colourChild(v, color);
    if (sibling) child->stackUnder(sibling);
    return sibling;
}

void addSubviewController(QWidget* v, QWidget* child) {
    // Removing a child here deletes it: a page already inside the view (the
    // same page shown again) is kept out of that, or it would be used once
    // deleted.
    if (child && child != v && v->isAncestorOf(child) && child->parentWidget() != v) child->setParent(v);
    for (QWidget* w : v->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w != child) delete w;
    }
    delete v->layout();
    auto* layout = new QVBoxLayout(v);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(child);
}

void setMinWidthConstraint(QWidget* v, int width) {
    v->setMinimumWidth(width);
    v->setMaximumWidth(QWIDGETSIZE_MAX);
}

void setWidthConstraint(QWidget* v, int width) { v->setFixedWidth(width); }

QRect separateTopLineRect(const QRect& b) { return QRect(b.x(), b.y(), b.width(), 1); }
QRect separateBottomLineRect(const QRect& b) { return QRect(b.x(), b.y() + b.height() - 1, b.width(), 1); }
QRect separateLeftLineRect(const QRect& b) { return QRect(b.x(), b.y(), 1, b.height()); }
QRect separateRightLineRect(const QRect& b) { return QRect(b.x() + b.width() - 1, b.y(), 1, b.height()); }

QList<QWidget*> addBorder(QWidget* v, int mask, const QColor& color) {
    QList<QWidget*> lines;
    const std::pair<int, EdgeKeeper::Edge> order[] = {
        {BorderTop, EdgeKeeper::Top}, {BorderBottom, EdgeKeeper::Bottom},
        {BorderLeft, EdgeKeeper::Left}, {BorderRight, EdgeKeeper::Right}};
    for (const auto& [bit, edge] : order) {
        if (!(mask & bit)) continue;
        auto* line = new QWidget(v);
        setBackgroundColor(line, color);
        new EdgeKeeper(line, edge);
        line->show();
        lines << line;
    }
    return lines;
}

void startRotateAnimation(QWidget* v) {
    if (v->property(kRotatingProperty).toBool()) return;
    v->setProperty(kRotatingProperty, true);
    rotationStep(v, kvm::uiClock().nowMs());
}

void stopRotateAnimation(QWidget* v) {
    v->setProperty(kRotatingProperty, false);
    v->setProperty(kRotationProperty, 0.0);
    v->update();
}

bool isRotating(const QWidget* v) { return v->property(kRotatingProperty).toBool(); }
double rotationAngle(const QWidget* v) { return v->property(kRotationProperty).toDouble(); }

KVMSpinnerView* loadingView(const QWidget* v) {
    return static_cast<KVMSpinnerView*>(v->property(kLoadingViewProperty).value<QObject*>());
}

void setLoadingView(QWidget* v, KVMSpinnerView* spinner) {
    v->setProperty(kLoadingViewProperty, QVariant::fromValue<QObject*>(spinner));
    if (!spinner) return;
    // A spinner deleted while current is current no more.
    QObject::connect(spinner, &QObject::destroyed, v, [v, spinner] {
        if (v->property(kLoadingViewProperty).value<QObject*>() == spinner) v->setProperty(kLoadingViewProperty, {});
    });
}

KVMSpinnerView* loadingViewWithSize(QWidget* v, QSize size, KVMSpinnerView::Style style) {
    auto* spinner = new KVMSpinnerView;
    spinner->setColor(QColor(0x66, 0x66, 0x66));
    spinner->setStyle(style);
    spinner->setGeometry(0, 0, size.width(), size.height());
    kvm::frame::setWan_center(spinner, QPointF(v->width() * 0.5, v->height() * 0.5));
    spinner->setDisplayedWhenStopped(false);
    spinner->hide();
    setLoadingView(v, spinner);
    return spinner;
}

KVMSpinnerView* defaultLoadingView(QWidget* v) { return loadingViewWithSize(v, QSize(30, 30)); }

void hideLoadingView(QWidget* v) {
    if (KVMSpinnerView* current = loadingView(v)) current->stopAnimation();
}

void showLoadingView(QWidget* v, KVMSpinnerView* spinner, qint64 durationMs) {
    hideLoadingView(v);
    setLoadingView(v, spinner);
    if (spinner->parentWidget() != v) spinner->setParent(v);
    spinner->show();
    spinner->startAnimation();
    if (durationMs > 0) {
        QPointer<KVMSpinnerView> guard(spinner);
        kvm::uiClock().schedule(durationMs, spinner, [guard] {
            if (guard) guard->stopAnimation();
        });
    }
}

KVMSpinnerView* showLoadingViewWithSize(QWidget* v, QSize size, qint64 durationMs, KVMSpinnerView::Style style) {
    hideLoadingView(v);
    KVMSpinnerView* spinner = loadingViewWithSize(v, size, style);
    showLoadingView(v, spinner, durationMs);
    return spinner;
}

KVMSpinnerView* showDefaultLoadingView(QWidget* v) { return showLoadingViewWithSize(v, QSize(30, 30)); }

static KeyHookFilter* keyHookFilterOf(QWidget* v) {
    auto* filter = v->findChild<KeyHookFilter*>(QString(), Qt::FindDirectChildrenOnly);
    if (!filter) filter = new KeyHookFilter(v);
    if (v->focusPolicy() == Qt::NoFocus) v->setFocusPolicy(Qt::StrongFocus);
    return filter;
}

void registerHotKey(QWidget* v, int key, std::function<void()> handler) {
    keyHookFilterOf(v)->handlers.insert(key, std::move(handler));
}

void registerHotKeys(QWidget* v, const QList<int>& keys, std::function<void()> handler) {
    for (int key : keys) registerHotKey(v, key, handler);
}

HotKeyHandlers registeredHotkeys(const QWidget* v) {
    const auto* filter = v->findChild<KeyHookFilter*>(QString(), Qt::FindDirectChildrenOnly);
    return filter ? filter->handlers : HotKeyHandlers();
}

void setRegisteredHotkeys(QWidget* v, const HotKeyHandlers& handlers) { keyHookFilterOf(v)->handlers = handlers; }

}  // namespace kvm::view
