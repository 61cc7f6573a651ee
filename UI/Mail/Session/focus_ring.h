// A mark that shows which control holds the keyboard: a ring drawn over a
// control's edge while it has the focus, for controls that draw none of
// their own (buttons painted by hand, lists drawn by their rows). The ring
// is a child of the control that takes no pointer events and follows its
// size; it goes with the control. GUI thread.
#pragma once

class QWidget;

namespace mailsession {

void installFocusRing(QWidget* control);

}  // namespace mailsession
