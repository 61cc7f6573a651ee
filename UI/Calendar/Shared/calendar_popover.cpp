#include "UI/Calendar/Shared/calendar_popover.h"

#include <QEvent>
#include <QObject>
#include <QVariant>
#include <QWidget>

#include "UI/Components/Common/kvm_popover.h"

namespace calendarui {
namespace {

// The popover hands its content back hidden when it closes; nothing else
// hides it, so the first hide after showing is the close.
class DeleteWhenHidden final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && watched == parent()) watched->deleteLater();
        return false;
    }
};

}  // namespace

void showCalendarPopover(QWidget* content, QWidget* anchor, const QRect& rect, Qt::Edge edge) {
    if (!content) return;
    kvm::popover::popoverWithPositioningView(content, anchor, rect, edge);
    static constexpr char kOwned[] = "quenrak_calendarPopoverOwned";
    if (content->property(kOwned).toBool()) return;
    content->setProperty(kOwned, true);
    content->installEventFilter(new DeleteWhenHidden(content));
}

}  // namespace calendarui
