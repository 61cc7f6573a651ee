// The scroll view a web view's page scrolls in. Pages of the reader never
// scroll themselves: the column of cards they lie in does, so a body view
// hands its vertical scrolling on to the nearest enclosing scroll area.
// The reader's body view switches its page's own scrolling itself
// (`KVMMailReaderView::setVerticalScrollDisable`): a page is its own
// scroll view here, so no screen calls these. GUI thread.
#pragma once

class QScrollArea;
class QWidget;

namespace kvm {

// The nearest scroll area whose content holds `view`; null when none.
QScrollArea* mainScrollView(const QWidget* view);
// Switches the vertical scroll bar of that scroll area on (as needed) or
// off; nothing without one.
void setMainScrollViewVerticalScrolling(const QWidget* view, bool enabled);

}  // namespace kvm
