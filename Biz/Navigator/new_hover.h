// When the new-item hover window beside the navigator's new-item button
// opens and closes, and where its highlight bar sits. The window opens when
// the pointer enters the button and stays while the pointer is on the
// button or on the window: leaving the button closes it 0.2 s later unless
// the pointer is then in the window; leaving the window closes it 0.4 s
// later unless the pointer came back to the window (at 0.2 s) or is on the
// button (at 0.4 s). The delays run on the interface's clock. GUI thread.
#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>
#include <optional>

namespace biz {

class NewHover : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kCloseDelayMs = 200;
    enum Action { NewMail, NewEvent, NewContact };

    struct Hooks {
        std::function<void()> show;
        std::function<void()> close;
        std::function<bool()> pointerOnButton;
        std::function<void(Action)> create;
    };
    explicit NewHover(Hooks hooks, QObject* parent = nullptr);

    // The hover window's top-left for the new-item button's rectangle on
    // the screen: 46 right of the button's left, its bottom 107 below the
    // button's bottom.
    static QPoint origin(const QRect& buttonOnScreen, const QSize& window);

    // The pointer entered or left the new-item button.
    void buttonEntered();
    void buttonExited();
    // The pointer entered or left the hover window.
    void windowEntered(bool entered);
    bool pointerInWindow() const { return inWindow_; }
    // An action button clicked: the editor, then the window closes.
    void actionClicked(Action action);

    // The highlight bar's top for a pointer at `y` (window coordinates,
    // top-down) over the action buttons' vertical ranges (top, bottom),
    // tested contact, event, mail; none when the pointer is on no button,
    // its edges included.
    struct Range {
        int top;
        int bottom;
    };
    static std::optional<int> highlightTop(int y, Range mail, Range event, Range contact);
    // The button under a pointer at `y`, tested in the same order.
    static std::optional<Action> buttonAt(int y, Range mail, Range event, Range contact);
    // The log line for the pointer on a button.
    static const char* pointerLine(Action action);

private:
    // The button side's close: unless the pointer is on the button.
    void closeUnlessOnButton();

    Hooks hooks_;
    bool inWindow_ = false;
};

}  // namespace biz
