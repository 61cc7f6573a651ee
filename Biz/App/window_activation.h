// Either form of the main window tells the page tracker when it becomes and
// stops being the active window, and keeps its frame when it stops; the
// activation key brings every window of the program forward. GUI thread.
#pragma once

#include <QEvent>
#include <QWidget>
#include <functional>

#include "UI/Components/Common/wan_base_window_controller.h"

namespace biz {

// For the window's `changeEvent`: an activation change is told to the
// tracker, and `left` runs when the window stopped being active.
inline void reportWindowActivation(QWidget* window, const QEvent* event, const std::function<void()>& left) {
    if (event->type() != QEvent::ActivationChange) return;
    if (window->isActiveWindow()) {
        pageTracker().pageAppear(window);
    } else {
        pageTracker().pageDisappear(window);
        if (left) left();
    }
}

// The activation hot key's answer: the program comes forward with all its
// windows (compose, reading, editor and preferences windows alike): every
// shown, not minimised window but `key` is raised, then `key` is shown in
// front and takes the keyboard (nothing of it when null).
void activateAllWindows(QWidget* key);

}  // namespace biz
