/*
 * Times the closing of the hover window and maps pointer heights to its buttons, reaching the
 * outside only through hooks, which may each be unset. Leaving the button or the window starts a
 * delayed check, and no check is cancelled: each looks at the pointer's whereabouts when it fires,
 * which is how a pointer that came back keeps the window open.
 */
#include "Biz/Navigator/new_hover.h"

#include <utility>

#include "UI/Components/Common/kvm_ui_clock.h"

namespace biz {

NewHover::NewHover(Hooks hooks, QObject* parent) : QObject(parent), hooks_(std::move(hooks)) {}

QPoint NewHover::origin(const QRect& button, const QSize& window) {
    // Measured from the bottom edges, as a bottom-up frame is placed.
    const int bottom = button.y() + button.height() + 107;
    // A button at (10, 200) and 40 high puts the bottom at 347, so a window 120 high starts at
    // (56, 227).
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

std::optional<NewHover::Action> NewHover::buttonAt(int y, Range mail, Range event, Range contact) {
    const std::pair<Action, Range> order[] = {{NewContact, contact}, {NewEvent, event}, {NewMail, mail}};
    for (const auto& [action, range] : order) {
        // Both edges are excluded: with ranges 6 to 42 and 42 to 78, a pointer at 42 is on neither
        // button.
        if (range.top < y && y < range.bottom) return action;
    }
    return std::nullopt;
}

std::optional<int> NewHover::highlightTop(int y, Range mail, Range event, Range contact) {
    const std::optional<Action> action = buttonAt(y, mail, event, contact);
    if (!action) return std::nullopt;
    return *action == NewContact ? contact.top : *action == NewEvent ? event.top : mail.top;
}

const char* NewHover::pointerLine(Action action) {
    switch (action) {
        case NewContact: return "on contact button";
        case NewEvent: return "on calendar button";
        case NewMail: break;
    }
    return "on mai button";
}

}  // namespace biz
