#include "Biz/Navigator/new_hover.h"

#include "UI/Components/Common/kvm_ui_clock.h"

namespace biz {

NewHover::NewHover(Hooks hooks, QObject* parent) : QObject(parent), hooks_(std::move(hooks)) {}

QPoint NewHover::origin(const QRect& button, const QSize& window) {
    // Measured from the bottom edges, as a bottom-up frame is placed.
    const int bottom = button.y() + button.height() + 107;
    return {button.x() + 46, bottom - window.height()};
}

void NewHover::buttonEntered() {
    if (hooks_.show) hooks_.show();
}

void NewHover::buttonExited() {
    kvm::uiClock().schedule(kCloseDelayMs, this, [this] {
        if (!inWindow_ && hooks_.close) hooks_.close();
    });
}

void NewHover::windowEntered(bool entered) {
    inWindow_ = entered;
    if (entered) return;
    kvm::uiClock().schedule(kCloseDelayMs, this, [this] {
        if (!inWindow_) closeUnlessOnButton();
    });
}

void NewHover::closeUnlessOnButton() {
    kvm::uiClock().schedule(kCloseDelayMs, this, [this] {
        const bool onButton = hooks_.pointerOnButton && hooks_.pointerOnButton();
        if (!onButton && hooks_.close) hooks_.close();
    });
}

void NewHover::actionClicked(Action action) {
    if (hooks_.create) hooks_.create(action);
    if (hooks_.close) hooks_.close();
}

std::optional<int> NewHover::highlightTop(int y, Range mail, Range event, Range contact) {
    for (const Range& range : {contact, event, mail}) {
        if (range.top < y && y < range.bottom) return range.top;
    }
    return std::nullopt;
}

}  // namespace biz
