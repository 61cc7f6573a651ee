// The new-item hover window: a small frameless window beside the
// navigator's new-item button with three actions (new mail, new event, new
// contact) stacked, and a highlight bar behind the one under the pointer.
// It never takes the focus from the main window. What it does is
// `NewHover`'s. GUI thread.
#pragma once

#include <QWidget>

#include "Biz/Navigator/new_hover.h"

class KVMButton1;
class KVMMouseTrackView;

namespace biz {

class NewHoverWindow : public QWidget {
    Q_OBJECT

public:
    NewHoverWindow(NewHover& hover, QWidget* parent = nullptr);

    KVMButton1* button(NewHover::Action action) const;
    QWidget* highlight() const { return highlight_; }
    KVMMouseTrackView* content() const { return content_; }
    // The pointer at `y` (top-down, window coordinates).
    void pointerMoved(int y);

private:
    NewHover& hover_;
    KVMMouseTrackView* content_ = nullptr;
    QWidget* highlight_ = nullptr;
    KVMButton1* buttons_[3] = {};
};

}  // namespace biz
