// The navigator's mail page is the main window's mail page taken apart: its
// folder, session-list and reading-pane columns become the navigator's
// first three panes and its invitation column the pane that replaces the
// reader for a calendar conversation, so that a folder chosen fills the
// list and a conversation chosen fills the reader as on the main window.
// The page itself stays out of sight, deciding what its columns show.
// GUI thread.
#pragma once

#include <functional>

#include "Biz/Navigator/navigator_pages.h"

class QWidget;

namespace mailsession {
class KVMMailPageViewController;
}

namespace biz {

// Readies the page for the navigator and answers the maker of its mail
// panes: the page's column for a mail pane, null for the other pages'
// panes (and once the page is gone). The invitation column is made at
// once: the page puts the first calendar conversation's view there before
// the window first asks for that pane.
std::function<QWidget*(NavigatorView::Pane)> navigatorMailPanes(mailsession::KVMMailPageViewController& page);

}  // namespace biz
