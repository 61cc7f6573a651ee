// Names for the controls a screen reader (and the whole-program driver)
// reads: a button, check box or tool button that shows only an icon is named
// by its tool tip or its action's text; a text field by its label (the
// label whose buddy it is) or its placeholder. Screens that set a name of
// their own keep it; a name given here follows the tool tip as it changes.
//
// Install once on the application, on the GUI thread, before windows open.
#pragma once

class QObject;

namespace kvm {

void installAccessibleNames(QObject* application);

}  // namespace kvm
