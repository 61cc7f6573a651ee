/*
 * Draws a rounded outline over a control while it has the keyboard focus. The ring is a child
 * widget that watches its control through an event filter: focus events show or hide it, and
 * resizes keep it at the control's size.
 */
#include "UI/Mail/Session/focus_ring.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace mailsession {

namespace {

// The accent blue of the fields' focused borders.
const QColor kRing(61, 146, 253);

class FocusRing final : public QWidget {
public:
    explicit FocusRing(QWidget* control) : QWidget(control), control_(control) {
        // Clicks pass through to the control underneath, which the ring covers completely.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setObjectName(QStringLiteral("focusRing"));
        control->installEventFilter(this);
        setGeometry(control->rect());
        // The control may already have the focus when the ring is installed, and then no FocusIn
        // would come to show it.
        setVisible(control->hasFocus());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == control_) {
            switch (event->type()) {
                case QEvent::FocusIn:
                    setGeometry(control_->rect());
                    // Children added to the control after the ring would otherwise cover it.
                    raise();
                    show();
                    break;
                case QEvent::FocusOut: hide(); break;
                case QEvent::Resize: setGeometry(control_->rect()); break;
                default: break;
            }
        }
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(kRing, 2));
        painter.setBrush(Qt::NoBrush);
        // A 2-pixel pen reaches one pixel to either side of its path, so the path is moved in by
        // one; otherwise the outer half would be clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }

private:
    QPointer<QWidget> control_;
};

}  // namespace

void installFocusRing(QWidget* control) {
    // The object name marks a control that already has its ring, so a second call adds nothing.
    if (!control || control->findChild<QWidget*>(QStringLiteral("focusRing"), Qt::FindDirectChildrenOnly)) return;
    new FocusRing(control);
}

}  // namespace mailsession
