// What a screen reader is told about a scroll area: its viewport, its shown
// scroll bars and its shown corner, asked for by index. Qt's own interface
// for scroll areas reads its list of those at the index without checking
// it, and a screen reader asks by the count it was told before: a scroll bar
// that hid in between (a long conversation followed by a short one) made it
// read past the list's end and crash. This interface answers nothing for an
// index the area no longer has.
//
// Install once on the GUI thread, after the application object exists and
// before windows open. Text fields, lists and tables keep Qt's interfaces.
#pragma once

namespace kvm {

void installScrollAreaAccessibility();

}  // namespace kvm
