// Helpers on widgets that the screens share: two frame families on
// geometry() (g_: the top edge is the larger y, setters round to whole
// pixels; wan_: the top edge is the smaller y, setters take the ceiling),
// background and overlay views, borders, embedding, a spinning refresh
// mark, spinners and per-view key handlers that run before the view's own
// key handling. GUI thread.
#pragma once

#include <QColor>
#include <QHash>
#include <QPointF>
#include <QRect>
#include <QSizeF>
#include <QWidget>
#include <functional>

#include "UI/Components/Common/kvm_spinner_view.h"

namespace kvm::frame {
int g_top(const QWidget* v);
void setG_top(QWidget* v, double value);
int g_bottom(const QWidget* v);
void setG_bottom(QWidget* v, double value);
int g_left(const QWidget* v);
void setG_left(QWidget* v, double value);
int g_right(const QWidget* v);
void setG_right(QWidget* v, double value);
int g_width(const QWidget* v);
void setG_width(QWidget* v, double value);
int g_height(const QWidget* v);
// Keeps the top edge (y + height) where it was.
void setG_height(QWidget* v, double value);

int wan_left(const QWidget* v);
void setWan_left(QWidget* v, double value);
int wan_right(const QWidget* v);
void setWan_right(QWidget* v, double value);
int wan_top(const QWidget* v);
void setWan_top(QWidget* v, double value);
int wan_bottom(const QWidget* v);
void setWan_bottom(QWidget* v, double value);
int wan_width(const QWidget* v);
void setWan_width(QWidget* v, double value);
int wan_height(const QWidget* v);
void setWan_height(QWidget* v, double value);
QPoint wan_origin(const QWidget* v);
void setWan_origin(QWidget* v, QPoint origin);
QSize wan_size(const QWidget* v);
void setWan_size(QWidget* v, QSize size);
QPointF wan_center(const QWidget* v);
void setWan_center(QWidget* v, QPointF center);
}  // namespace kvm::frame

namespace kvm::view {
enum BorderEdge { BorderTop = 1, BorderLeft = 2, BorderBottom = 4, BorderRight = 8 };

void setBackgroundColor(QWidget* v, const QColor& color);
void removeAllSubviews(QWidget* v);
// There is no vibrancy material here: always null, nothing changed.
QWidget* insertVibrancyView(QWidget* v);
// A plain coloured view over the whole bounds, below every other child
// (insert) or above them (addUpper), kept to the bounds; the new view.
QWidget* insertColorView(QWidget* v, const QColor& color);
QWidget* addUpperView(QWidget* v, const QColor& color);
// The same, directly below `sibling`; answers the sibling.
QWidget* addUpperView(QWidget* v, const QColor& color, QWidget* sibling);
// Removes (deletes) every child but `child`, then fills the view with it.
void addSubviewController(QWidget* v, QWidget* child);
// The view's width limits replaced by one: at least `width`, or exactly it.
void setMinWidthConstraint(QWidget* v, int width);
void setWidthConstraint(QWidget* v, int width);

QRect separateTopLineRect(const QRect& bounds);
QRect separateBottomLineRect(const QRect& bounds);
QRect separateLeftLineRect(const QRect& bounds);
QRect separateRightLineRect(const QRect& bounds);
// One-pixel lines along the edges of the mask, made in the order top,
// bottom, left, right and kept along their edges; the lines.
QList<QWidget*> addBorder(QWidget* v, int mask, const QColor& color);

// A clockwise turn a second, without end, until stopped; the angle the
// view draws its mark at (degrees, 0 when still). Widgets have no layer
// with an anchor point: the view turns its mark about its own centre.
void startRotateAnimation(QWidget* v);
void stopRotateAnimation(QWidget* v);
bool isRotating(const QWidget* v);
double rotationAngle(const QWidget* v);

// The view's current spinner (null when none was made).
KVMSpinnerView* loadingView(const QWidget* v);
void setLoadingView(QWidget* v, KVMSpinnerView* spinner);
// A new spinner centred on the view, hidden while stopped, made current,
// not yet added.
KVMSpinnerView* loadingViewWithSize(QWidget* v, QSize size,
                                    KVMSpinnerView::Style style = KVMSpinnerView::Style::Spinning);
// The same, 30 x 30 and spinning.
KVMSpinnerView* defaultLoadingView(QWidget* v);
// Stops the current spinner, adds a new one and starts it; with a
// duration above 0 it stops again that many milliseconds later.
KVMSpinnerView* showLoadingViewWithSize(QWidget* v, QSize size, qint64 durationMs = 0,
                                        KVMSpinnerView::Style style = KVMSpinnerView::Style::Spinning);
KVMSpinnerView* showDefaultLoadingView(QWidget* v);
// Stops the current spinner and starts the given one (placed by the
// caller) as the view's current; a spinner shown when stopped stays shown.
void showLoadingView(QWidget* v, KVMSpinnerView* spinner, qint64 durationMs = 0);
// Stops the current spinner.
void hideLoadingView(QWidget* v);

// Runs the handler for a key (a Qt key code) pressed in the view, before
// the view's own key handling, which still gets the key; a second handler
// for the same key replaces the first. A view given a handler takes the
// focus on click; other plain views keep theirs, since a widget that takes
// the focus also joins the window's Tab chain, which would then stop at
// every container.
void registerHotKey(QWidget* v, int key, std::function<void()> handler);
void registerHotKeys(QWidget* v, const QList<int>& keys, std::function<void()> handler);
using HotKeyHandlers = QHash<int, std::function<void()>>;
HotKeyHandlers registeredHotkeys(const QWidget* v);
void setRegisteredHotkeys(QWidget* v, const HotKeyHandlers& handlers);
}  // namespace kvm::view
