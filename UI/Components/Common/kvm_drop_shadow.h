// Drop shadows of the interface. A widget holds one graphics effect, and a
// widget under an effect is painted through a picture, which a web view or
// an editor inside it does not survive; so a shadow comes in three forms:
//   KVMFadingShadowEffect  on a widget without such children that also
//                          fades (the toast): opacity and shadow in one;
//   KVMShadowPlate::behind a plate behind a view among its siblings, which
//                          casts the view's shadow (the login window's panel);
//   KVMShadowPlate::under  the body of a frameless top-level, inside a
//                          transparent margin that holds its shadow, where
//                          the desktop shows what lies below a window (a
//                          compositing desktop); elsewhere the margin would
//                          show black, so the window has none and no shadow.
// GUI thread.
#pragma once

#include <QColor>
#include <QGraphicsDropShadowEffect>
#include <QMargins>
#include <QPointF>
#include <QPointer>
#include <QWidget>

struct KVMShadowStyle {
    QColor color;
    QPointF offset;  // right and down, in pixels
    double blurRadius = 0;
    // The room the shadow takes beside its shape on each side.
    QMargins margins() const;
};

// The shadow of a floating window: pop-ups and frameless panels.
KVMShadowStyle kvmWindowShadowStyle();

// Whether the desktop shows what lies below a window's transparent pixels.
bool kvmTranslucentWindowsShow();

class KVMFadingShadowEffect final : public QGraphicsDropShadowEffect {
public:
    KVMFadingShadowEffect(const KVMShadowStyle& style, QObject* parent = nullptr);
    double opacity() const { return opacity_; }
    void setOpacity(double opacity);

protected:
    void draw(QPainter* painter) override;

private:
    double opacity_ = 1;
};

class KVMShadowPlate final : public QWidget {
public:
    // A plate of `fill` with corners rounded `radius` behind `view`, kept to
    // its geometry and visibility; the view should cover it.
    static KVMShadowPlate* behind(QWidget* view, const KVMShadowStyle& style, double radius, const QColor& fill);
    // Makes `window` (a frameless top-level) translucent and its plate the
    // body below every child, inside the margins the shadow needs; with no
    // compositing desktop, the body fills the window and casts nothing. The
    // window's contents margins are the shadow's from then on.
    static KVMShadowPlate* under(QWidget* window, const KVMShadowStyle& style, double radius, const QColor& fill);
    // Whether the plate casts its shadow now.
    bool castsShadow() const { return graphicsEffect() != nullptr; }
    const QColor& fill() const { return fill_; }
    void setFill(const QColor& fill);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KVMShadowPlate(QWidget* parent, QWidget* tracked, const KVMShadowStyle& style, double radius, const QColor& fill);
    void follow();
    void setCasting(bool on);

    QPointer<QWidget> tracked_;
    KVMShadowStyle style_;
    double radius_;
    QColor fill_;
};
