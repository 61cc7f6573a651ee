#include "UI/Components/Common/overlay_scrollers.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QApplication>
#include <QElapsedTimer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTimer>

namespace kvm {

namespace {

// How long a bar stays drawable after the user last moved it. The base
// style fades a transient bar out well within this (about 0.65 s); this
// only keeps a bar that nobody moved from being drawn at all.
constexpr qint64 kShownAfterUseMs = 1000;

const char* const kLastUsedProperty = "_kvm_scroller_used_ms";

qint64 nowMs() {
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

// Qt lays transient bars over the viewport and fades them after each
// flash. It also flashes a bar when the bar first becomes needed or its
// area is shown, which is no use of the user's: those flashes are not
// drawn, so rows arriving in a list that nobody scrolls leave it still.
class OverlayScrollerStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_ScrollBar_Transient) return drawingPointedAt_ ? 0 : 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }

    void polish(QWidget* widget) override {
        QProxyStyle::polish(widget);
        auto* bar = qobject_cast<QScrollBar*>(widget);
        if (!bar || bar->property(kLastUsedProperty).isValid()) return;
        bar->setProperty(kLastUsedProperty, qint64(-kShownAfterUseMs));
        // A moved bar is one the user scrolls (wheel, keys, drag) or that
        // the program scrolled in front of the user: both are worth seeing.
        // A pressed bar is drawn as one pointed at.
        QObject::connect(bar, &QAbstractSlider::valueChanged, bar,
                         [bar] { bar->setProperty(kLastUsedProperty, nowMs()); });
        bar->installEventFilter(this);
    }

    // The base style hides a transient bar once it has faded out, and a
    // hidden bar hears no pointer: it would not show when pointed at until
    // the next scroll. So a bar its list still needs is shown again at
    // once, with its fade over, and stays undrawn until it is used.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* bar = qobject_cast<QScrollBar*>(watched);
        if (bar && event->type() == QEvent::Hide && bar->isHidden()) {
            QTimer::singleShot(0, bar, [bar] {
                if (!bar->isHidden() || bar->maximum() <= bar->minimum()) return;
                bar->setProperty(kLastUsedProperty, qint64(-kShownAfterUseMs));
                bar->show();
            });
        }
        return QProxyStyle::eventFilter(watched, event);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        if (control != CC_ScrollBar) return QProxyStyle::drawComplexControl(control, option, painter, widget);
        if (pointedAt(option)) {
            // The base style fades a transient bar only after a scroll and
            // has nothing to show under a still pointer: a bar pointed at
            // is drawn whole, over the rows, as long as the pointer stays.
            drawingPointedAt_ = true;
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            drawingPointedAt_ = false;
            return;
        }
        if (movedLately(widget)) QProxyStyle::drawComplexControl(control, option, painter, widget);
    }

private:
    static bool pointedAt(const QStyleOptionComplex* option) {
        return (option->state & (State_MouseOver | State_Sunken)) || option->activeSubControls != SC_None;
    }

    static bool movedLately(const QWidget* widget) {
        const QVariant used = widget ? widget->property(kLastUsedProperty) : QVariant();
        // A bar this style did not polish (drawn for another widget) is
        // drawn as the base style draws it.
        if (!used.isValid()) return true;
        return nowMs() - used.toLongLong() < kShownAfterUseMs;
    }

    // Set while a pointed-at bar is drawn (on the GUI thread, which alone
    // draws): the base style then draws it as a bar that is always shown.
    mutable bool drawingPointedAt_ = false;
};

}  // namespace

void useOverlayScroller(QAbstractScrollArea* area) {
    if (!area) return;
    // One style for every such bar, over the style the application drew
    // them with; a widget does not own its style, so it lives as long as
    // the program.
    static OverlayScrollerStyle* const style = new OverlayScrollerStyle(QApplication::style()->name());
    area->verticalScrollBar()->setStyle(style);
}

}  // namespace kvm
