// The navigator's mail page is the main window's mail page taken apart: its
// folder, session-list and reading-pane columns become the navigator's
// first three panes and its invitation column the pane that replaces the
// reader for a calendar conversation, so that a folder chosen fills the
// list and a conversation chosen fills the reader as on the main window.
// The page itself stays out of sight, deciding what its columns show.
// GUI thread.
#pragma once

#include "Biz/Navigator/navigator_pages.h"

class QWidget;

namespace mailsession {
class KVMMailPageViewController;
}

namespace biz {

// The page's widget for a mail pane (null for the other pages' panes).
QWidget* navigatorMailPane(mailsession::KVMMailPageViewController& page, NavigatorView::Pane pane);

}  // namespace biz
