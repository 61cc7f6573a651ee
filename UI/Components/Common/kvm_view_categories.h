// Small helpers on widgets that many screens share: printing a view scaled
// to the paper, medium and light system fonts, hiding a window's title-bar
// buttons, the full-screen test and the text field behind an editor.
// GUI thread.
//
// Two helpers of the desktop this client was first written for have no
// counterpart here: loading a view from an interface file (every widget is
// built in code, by its own constructor or a static loadFromNib that makes
// it) and replacing a class method at run time (C++ has no such runtime and
// no screen needs one).
#pragma once

#include <QFont>
#include <QWidget>

class QPrinter;

namespace kvm::view {
// The scale that fits a view (plus 20 pixels each side) to the paper width.
double a4PrintScale(double paperWidth, double viewWidth);
// Prints the view scaled to the paper, centred, without margins; with no
// printer given the print dialog asks for one. False when nothing printed.
bool A4SizePrint(QWidget* view, QPrinter* printer = nullptr);
}  // namespace kvm::view

namespace kvm::font {
QFont mediumSystemFontOfSize(double pixelSize);
QFont lightSystemFontOfSize(double pixelSize);
}  // namespace kvm::font

namespace kvm::window {
// Removes the close, minimise and maximise buttons of the window's frame.
void hideTrafficLights(QWidget* window);
bool isFullScreen(const QWidget* window);
}  // namespace kvm::window

namespace kvm::textview {
// The text field an editor widget works inside: its parent, or its
// parent's parent, when that is a text field; else null.
QWidget* getTextField(QWidget* editor);
}  // namespace kvm::textview
