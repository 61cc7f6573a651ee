#include "UI/Components/Common/wan_web_view_scroll.h"

#include <QScrollArea>
#include <QWidget>

namespace kvm {

QScrollArea* mainScrollView(const QWidget* view) {
    if (!view) return nullptr;
    for (QWidget* up = view->parentWidget(); up; up = up->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(up);
        // A view on the area's frame (a scroll bar, a corner) is not in it.
        if (area && area->widget() && area->widget()->isAncestorOf(view)) return area;
    }
    return nullptr;
}

void setMainScrollViewVerticalScrolling(const QWidget* view, bool enabled) {
    if (QScrollArea* area = mainScrollView(view)) {
        area->setVerticalScrollBarPolicy(enabled ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    }
}

}  // namespace kvm
