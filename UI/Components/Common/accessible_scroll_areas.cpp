#include "UI/Components/Common/accessible_scroll_areas.h"

#include <QAbstractScrollArea>
#include <QAccessibleWidget>
#include <QScrollBar>

namespace kvm {

namespace {

class ScrollAreaAccessible final : public QAccessibleWidget {
public:
    explicit ScrollAreaAccessible(QWidget* area) : QAccessibleWidget(area, QAccessible::Client) {}

    int childCount() const override { return static_cast<int>(shownParts().size()); }

    QAccessibleInterface* child(int index) const override {
        const QWidgetList parts = shownParts();
        if (index < 0 || index >= parts.size()) return nullptr;
        return QAccessible::queryAccessibleInterface(parts.at(index));
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child || !child->object() || !child->object()->isWidgetType()) return -1;
        return static_cast<int>(shownParts().indexOf(static_cast<QWidget*>(child->object())));
    }

private:
    QWidgetList shownParts() const {
        QWidgetList parts;
        auto* area = qobject_cast<QAbstractScrollArea*>(widget());
        if (!area) return parts;
        if (QWidget* viewport = area->viewport()) parts << viewport;
        // A scroll bar lives in a container of Qt's, which is what is shown.
        for (QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()}) {
            if (bar && bar->isVisible() && bar->parentWidget() && bar->parentWidget() != area) parts << bar->parentWidget();
        }
        if (QWidget* corner = area->cornerWidget(); corner && corner->isVisible()) parts << corner;
        return parts;
    }
};

// Consulted before Qt's own factory, class by class from the most derived:
// a text field or a list meets its own Qt class first and keeps Qt's
// interface; only plain scroll areas (and our classes on them) reach these.
QAccessibleInterface* scrollAreaFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("QScrollArea") && className != QLatin1String("QAbstractScrollArea")) return nullptr;
    auto* area = qobject_cast<QAbstractScrollArea*>(object);
    return area ? new ScrollAreaAccessible(area) : nullptr;
}

}  // namespace

void installScrollAreaAccessibility() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(scrollAreaFactory);
}

}  // namespace kvm
