#include "Biz/App/window_activation.h"

#include <QApplication>
#include <QWidget>

namespace biz {

void activateAllWindows(QWidget* key) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == key || !window->isVisible() || window->isMinimized()) continue;
        // Menus, tool tips and the like come and go on their own.
        const Qt::WindowType type = window->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Desktop) continue;
        window->raise();
    }
    if (!key) return;
    key->show();
    key->raise();
    key->activateWindow();
}

}  // namespace biz
