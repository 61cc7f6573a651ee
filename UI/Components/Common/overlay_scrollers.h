// A vertical scroll bar that lies over its list and shows only while the
// user scrolls it or points at it, as the desktops this program is made for
// show one by default. A list that grows below what is in view (a big
// folder whose older mails arrive page after page) then changes nothing on
// the screen: a bar always drawn shrank its thumb with every page.
//
// GUI thread only, once the application object exists.
#pragma once

class QAbstractScrollArea;

namespace kvm {

void useOverlayScroller(QAbstractScrollArea* area);

}  // namespace kvm
