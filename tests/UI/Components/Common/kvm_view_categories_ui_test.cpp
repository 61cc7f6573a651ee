// Printing scaled to the paper, the font weights, the window's title-bar
// buttons and the editor's text field.
#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QTextEdit>

#include "UI/Components/Common/kvm_view_categories.h"
#include "tests/UI/ui_test_app.h"
#include "tests/support/temp_dir.h"

namespace {

// Tries the helpers on real widgets: a line edit printed to a PDF in a temporary directory, system
// fonts by weight and size, window flags, and the search from an inner widget up to its line edit.
TEST(ViewCategoriesTest, PrintingFitsTheViewToThePaper) {
    quenrak::test::uiApp();
    EXPECT_DOUBLE_EQ(kvm::view::a4PrintScale(600, 560), 1.0);
    quenrak::test::TempDir dir;
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString path = QString::fromStdString(dir.path() + "/view.pdf");
    printer.setOutputFileName(path);
    QLineEdit view("printed");
    view.resize(300, 40);
    EXPECT_TRUE(kvm::view::A4SizePrint(&view, &printer));
    // The file must have content as soon as A4SizePrint returns, while the printer object still
    // exists.
    EXPECT_GT(QFile(path).size(), 0);
}

TEST(ViewCategoriesTest, FontsWindowsAndEditors) {
    quenrak::test::uiApp();
    EXPECT_EQ(kvm::font::mediumSystemFontOfSize(13).weight(), QFont::Medium);
    EXPECT_EQ(kvm::font::lightSystemFontOfSize(13).pixelSize(), 13);

    QWidget window;
    kvm::window::hideTrafficLights(&window);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(kvm::window::isFullScreen(&window));

    QLineEdit field;
    // Declared after field, the inner widgets are destroyed first. A parent deletes the children
    // it still has, which must not happen to objects on the stack.
    QWidget inner(&field);
    QWidget innermost(&inner);
    EXPECT_EQ(kvm::textview::getTextField(&inner), &field);
    // The search climbs more than one level: innermost, inner, field.
    EXPECT_EQ(kvm::textview::getTextField(&innermost), &field);
    QTextEdit text;  // its viewport sits in a scroll area: no field
    EXPECT_EQ(kvm::textview::getTextField(text.viewport()), nullptr);
}

}  // namespace
