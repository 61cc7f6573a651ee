// The small views' measures, the colour images, the placeholder's rule,
// and a screenshot of them together.
#include <gtest/gtest.h>

#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

#include "Infrastructure/Category/nscolor_image.h"
#include "UI/Components/Common/kvm_small_views.h"
#include "tests/UI/ui_test_app.h"

namespace {

TEST(SmallViewsTest, MeasuresOfTheTitleAndTheDashedBorder) {
    quenrak::test::uiApp();
    const QRectF title = KVMTextFieldCell::titleRectForBounds(QRectF(5, 10, 100, 30), 16);
    EXPECT_DOUBLE_EQ(title.y(), 17);
    EXPECT_DOUBLE_EQ(title.height(), 23);

    KVMDashBorderView dashes;
    dashes.resize(100, 50);
    EXPECT_EQ(dashes.dashRect(), QRectF(2, 2, 96, 46));
    const QImage drawn = dashes.grab().toImage();
    // Along the top edge, dashes 8 long with 8-long gaps in the dash grey:
    // half the edge is grey, in runs of 8; the line is 2 wide about y = 2.
    int grey = 0, run = 0, longestRun = 0;
    for (int x = 6; x < 94; ++x) {
        const bool isGrey = drawn.pixelColor(x, 2).red() < 200;  // dash ends are antialiased
        grey += isGrey;
        run = isGrey ? run + 1 : 0;
        longestRun = std::max(longestRun, run);
        EXPECT_GT(drawn.pixelColor(x, 4).red(), 200) << x;
    }
    EXPECT_NEAR(grey, 44, 6);
    EXPECT_NEAR(longestRun, 8, 1);
}

TEST(SmallViewsTest, ColourImages) {
    const QImage square = kvm::color::imageWithSize(QColor(10, 200, 30), QSize(10, 10));
    EXPECT_EQ(square.pixelColor(0, 0), QColor(10, 200, 30));
    EXPECT_EQ(square.pixelColor(9, 9), QColor(10, 200, 30));
    const QImage disc = kvm::color::imageWithSize(QColor(10, 200, 30), QSize(20, 20), 10);
    EXPECT_EQ(disc.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(disc.pixelColor(10, 10), QColor(10, 200, 30));
    const QImage outlined = kvm::color::imageWithSize(Qt::white, QSize(20, 20), 4, true);
    EXPECT_LT(outlined.pixelColor(10, 0).red(), 255);
}

TEST(SmallViewsTest, PlaceholderShowsWhileEmptyAndUnfocused) {
    quenrak::test::uiApp();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* line = new KVMSeperatorLineView;
    line->setFixedHeight(1);
    auto* cell = new KVMTextFieldCell(QStringLiteral("Centred title"));
    cell->setAlignment(Qt::AlignHCenter);
    cell->setFixedHeight(30);
    auto* text = new KVTextView;
    text->placeHolderString = kvm::KVMAttributedString{QStringLiteral("Write a note"), {}};
    QTextLayout::FormatRange red;
    red.start = 0;
    red.length = int(text->placeHolderString.text.size());
    red.format.setForeground(QColor(220, 0, 0));
    text->placeHolderString.formats = {red};
    auto* other = new KVTextView;
    auto* dashes = new KVMDashBorderView;
    dashes->setFixedSize(100, 50);
    for (QWidget* w : {static_cast<QWidget*>(cell), static_cast<QWidget*>(line), static_cast<QWidget*>(text),
                       static_cast<QWidget*>(other), static_cast<QWidget*>(dashes)}) {
        layout->addWidget(w);
    }
    window.resize(260, 280);
    window.show();
    EXPECT_TRUE(text->showsPlaceholder());
    quenrak::test::saveScreenshot(window.grab().toImage(), "small-views.png");
    // The title's ink sits in the middle of the cell both ways: the cell
    // centres it vertically, its alignment horizontally.
    const QImage title = cell->grab().toImage();
    const QColor paper = title.pixelColor(0, 0);
    int left = title.width(), right = -1, top = title.height(), bottom = -1;
    for (int y = 0; y < title.height(); ++y)
        for (int x = 0; x < title.width(); ++x) {
            if (std::abs(title.pixelColor(x, y).value() - paper.value()) < 60) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    ASSERT_GE(right, left);
    EXPECT_NEAR(left, title.width() - 1 - right, 2);
    EXPECT_NEAR(top, title.height() - 1 - bottom, 4);
    // Drawn at the view's corner in its own colour.
    const QImage placeholder = text->viewport()->grab().toImage();
    int inkLeft = placeholder.width(), inkTop = placeholder.height();
    for (int y = 0; y < placeholder.height(); ++y)
        for (int x = 0; x < placeholder.width(); ++x) {
            const QColor c = placeholder.pixelColor(x, y);
            if (c.red() < 200 || c.green() > 150) continue;
            inkLeft = std::min(inkLeft, x), inkTop = std::min(inkTop, y);
        }
    EXPECT_LT(inkLeft, 3);
    EXPECT_LT(inkTop, 5);
    text->setPlainText("typed");
    EXPECT_FALSE(text->showsPlaceholder());
    text->clear();
    // The view holding its window's keyboard hides it, also while another
    // window is active; it shows again once the keyboard moves on.
    text->setFocus();
    EXPECT_FALSE(text->showsPlaceholder());
    other->setFocus();
    EXPECT_TRUE(text->showsPlaceholder());
}

}  // namespace
