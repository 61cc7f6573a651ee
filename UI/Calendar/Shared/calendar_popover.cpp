/*
 * Requests deletion on close before showing the content, so the request already stands when the
 * popover appears; null content shows nothing.
 */
#include "UI/Calendar/Shared/calendar_popover.h"

#include <QWidget>

#include "UI/Components/Common/kvm_popover.h"

namespace calendarui {

void showCalendarPopover(QWidget* content, QWidget* anchor, const QRect& rect, Qt::Edge edge) {
    if (!content) return;
    kvm::popover::setDeletesContentOnClose(content);
    kvm::popover::popoverWithPositioningView(content, anchor, rect, edge);
}

}  // namespace calendarui
