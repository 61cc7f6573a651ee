/*
 * Clicks swatches and sets panel colours on a real colour picker widget, then checks which colours
 * come out, in what order, and where the buttons sit. Widgets need an application object first, so
 * the tests get one through the base of PickerWorld or by calling uiApp.
 */
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QPushButton>
#include <QToolButton>

#include "UI/Mail/Compose/colour_picker.h"
#include "tests/UI/ui_test_app.h"

namespace compose {
namespace {

// Bases are built before members, so the base has run by the time the picker widget is created.
struct PickerWorld : quenrak::test::UiAppFirst {
    PickerWorld() {
        picker.colorPickedBlock = [this](const QColor& colour) { picked.append(colour); };
    }
    ColourPickerController picker;
    QList<QColor> picked;
};

TEST(ColourPicker, SwatchesSendTheirColours) {
    PickerWorld world;
    struct Case {
        int tag;
        QColor expected;
    };
    // Tags 0 to 5 are the top row. Grid tags are 100 + 4 * column + row, so column 7, row 3 is 100
    // + 28 + 3 = 131.
    const Case cases[] = {
        {0, QColor(51, 51, 51)},
        {5, QColor(153, 153, 153)},
        {100 + 3, QColor(0, 0, 0)},           // column 0, row 3
        {100 + 31, QColor(255, 255, 255)},    // column 7, row 3
        {100 + 4 * 5, QColor(54, 144, 255)},  // column 5, row 0
    };
    for (const auto& c : cases) {
        QToolButton* swatch = world.picker.swatchButton(c.tag);
        ASSERT_NE(swatch, nullptr) << c.tag;
        swatch->click();
        ASSERT_FALSE(world.picked.isEmpty());
        EXPECT_EQ(world.picked.last(), c.expected) << c.tag;
    }
    // 6 is the first tag past the top row and 132 the first past the grid of 8 columns by 4 rows.
    // Both give null.
    EXPECT_EQ(world.picker.swatchButton(6), nullptr);
    EXPECT_EQ(world.picker.swatchButton(132), nullptr);
}

TEST(ColourPicker, GridPlacesEachHueInAColumnAndTheViewIs140By145) {
    PickerWorld world;
    EXPECT_EQ(world.picker.size(), QSize(140, 145));
    EXPECT_EQ(world.picker.swatchButton(5)->geometry(), QRect(118, 8, 14, 14));
    // The columns step by 16, so x is 8 + 112 = 120. With width 12 the swatch ends at 132, level
    // with the top row's 118 + 14.
    EXPECT_EQ(world.picker.swatchButton(100 + 31)->geometry(), QRect(8 + 16 * 7, 29 + 8 + 60, 12, 12));
    EXPECT_EQ(world.picker.colourPanelButton()->geometry(), QRect(27, 115, 86, 20));
    world.picker.show();
    quenrak::test::saveScreenshot(world.picker.grab().toImage(), QStringLiteral("compose-colour-picker.png"));
}

TEST(ColourPicker, PanelColoursReachTheDelegateThenTheBlockAndClosingHidesThePanel) {
    PickerWorld world;
    struct Delegate final : ColourPickerDelegate {
        void onColorPicked(const QColor& colour) override {
            order->append(QStringLiteral("delegate ") + colour.name());
        }
        QStringList* order = nullptr;
    } delegate;
    QStringList order;
    // A local class cannot use the function's own variables, so the delegate gets the list through
    // a pointer.
    delegate.order = &order;
    world.picker.delegate = &delegate;
    world.picker.colorPickedBlock = [&](const QColor& colour) {
        order.append(QStringLiteral("block ") + colour.name());
    };
    world.picker.onColorMenuClicked();
    ASSERT_NE(world.picker.colourPanel(), nullptr);
    EXPECT_TRUE(world.picker.colourPanel()->isVisible());
    // Setting the current colour is enough to report it; the dialog is not accepted first. 10, 20,
    // 30 is 0a, 14, 1e in hex.
    world.picker.colourPanel()->setCurrentColor(QColor(10, 20, 30));
    EXPECT_EQ(order, (QStringList{QStringLiteral("delegate #0a141e"), QStringLiteral("block #0a141e")}));
    world.picker.popoverWillClose();
    EXPECT_FALSE(world.picker.colourPanel()->isVisible());
}

TEST(ColourPicker, WithNeitherDelegateNorBlockChoosingDoesNothing) {
    // No PickerWorld here, so the application must be set up by hand before the widget.
    quenrak::test::uiApp();
    ColourPickerController picker;
    picker.swatchButton(0)->click();
    picker.onSelectColorFromPanel(Qt::red);
    SUCCEED();
}

}  // namespace
}  // namespace compose
