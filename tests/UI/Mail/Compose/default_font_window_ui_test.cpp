/*
 * Checks the default font window and its lists against an in-memory setting instead of the user's
 * real one. The fixture hands the window load, store and families callbacks; showWindow reads the
 * setting, the test then acts as the user would, and closing the window writes the setting back
 * through store. What was stored is compared after the close, because that is when the tests
 * expect the values to be final.
 */
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QComboBox>
#include <QLabel>

#include "UI/Mail/Compose/default_font_window.h"
#include "tests/UI/ui_test_app.h"

namespace compose {
namespace {

// The UiAppFirst base is built before the members, so the application exists before any widget.
// The callbacks capture this, so the fixture must outlive the window; window is declared last and
// therefore destroyed first, while stored and stores are still alive.
struct FontWindowWorld : quenrak::test::UiAppFirst {
    explicit FontWindowWorld(biz::DisplayFontSetting start) : stored(std::move(start)) {
        DefaultFontWindow::Environment environment;
        environment.load = [this] { return stored; };
        environment.store = [this](const biz::DisplayFontSetting& font) {
            stored = font;
            ++stores;
        };
        environment.families = [] {
            return QStringList{QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Serif")};
        };
        window = std::make_unique<DefaultFontWindow>(nullptr, nullptr, environment);
        window->showWindow();
    }
    static biz::DisplayFontSetting font(const QString& name, double size, std::optional<QColor> colour) {
        biz::DisplayFontSetting out;
        out.fontName = name;
        out.fontSize = size;
        // Without a colour the optional stays empty, which is different from storing black.
        if (colour) out.color = DefaultFontLists::toRgba(*colour);
        return out;
    }
    biz::DisplayFontSetting stored;
    int stores = 0;
    std::unique_ptr<DefaultFontWindow> window;
};

TEST(DefaultFontLists, ColourItemsAddAStrangeColourFirstAndSizesFallBackToTheFirst) {
    // A listed colour leaves the 32 items alone and is found at index 20. An unlisted one is put
    // in front, giving 33 items with index 0 selected, and no colour at all selects nothing (-1).
    const auto known = DefaultFontLists::colourItems(QColor(54, 144, 255));
    EXPECT_EQ(known.items.size(), 32);
    EXPECT_EQ(known.selected, 20);
    const auto strange = DefaultFontLists::colourItems(QColor(73, 79, 80));
    EXPECT_EQ(strange.items.size(), 33);
    EXPECT_EQ(strange.items.first(), QColor(73, 79, 80));
    EXPECT_EQ(strange.selected, 0);
    EXPECT_EQ(DefaultFontLists::colourItems(std::nullopt).selected, -1);
    EXPECT_EQ(DefaultFontLists::sizeIndexFor(14), 5);
    // 15 is not in the size list, so it maps to index 0, the item shown as "9".
    EXPECT_EQ(DefaultFontLists::sizeIndexFor(15), 0);
}

TEST(DefaultFontWindow, StoredValuesShowAndCloseStoresThemAgain) {
    FontWindowWorld world(FontWindowWorld::font(QStringLiteral("DejaVu Serif"), 15, QColor(73, 79, 80)));
    EXPECT_EQ(world.window->fontButton()->currentText(), QStringLiteral("DejaVu Serif"));
    // A size outside the list shows "9" but stays in force.
    EXPECT_EQ(world.window->sizeButton()->currentText(), QStringLiteral("9"));
    EXPECT_EQ(world.window->size(), 15);
    EXPECT_EQ(world.window->colorButton()->currentIndex(), 0);
    EXPECT_EQ(world.window->colorButton()->itemData(0).value<QColor>(), QColor(73, 79, 80));
    quenrak::test::saveScreenshot(world.window->grab().toImage(), QStringLiteral("compose-default-font.png"));
    // Copied before the close, since store overwrites world.stored.
    const auto before = world.stored;
    world.window->close();
    EXPECT_EQ(world.stores, 1);
    EXPECT_EQ(world.stored.fontName, before.fontName);
    EXPECT_EQ(world.stored.fontSize, 15);
    ASSERT_TRUE(world.stored.color.has_value());
    EXPECT_EQ(DefaultFontLists::toColour(*world.stored.color), QColor(73, 79, 80));
}

TEST(DefaultFontWindow, ChoicesRestyleThePreviewAndThePanelColourIsStored) {
    FontWindowWorld world(FontWindowWorld::font(QStringLiteral("DejaVu Sans"), 14, QColor(0, 0, 0)));
    world.window->fontSelected(1);
    world.window->sizeSelected(DefaultFontLists::sizeIndexFor(24));
    EXPECT_EQ(world.window->fontName(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(world.window->previewLabel()->font().pointSizeF(), 24);
    // The last colour item carries a placeholder string instead of a QColor; choosing it opens the
    // panel.
    const int last = world.window->colorButton()->count() - 1;
    EXPECT_EQ(world.window->colorButton()->itemData(last).toString(), DefaultFontLists::choosePlaceholder());
    world.window->colorSelected(last);
    ASSERT_NE(world.window->colourPanel(), nullptr);
    EXPECT_TRUE(world.window->colourPanel()->isVisible());
    // The preview follows the panel's current colour at once, without the dialog being accepted.
    world.window->colourPanel()->setCurrentColor(QColor(1, 2, 3));
    EXPECT_EQ(world.window->previewLabel()->palette().color(QPalette::WindowText), QColor(1, 2, 3));
    world.window->close();
    EXPECT_FALSE(world.window->colourPanel()->isVisible());
    EXPECT_EQ(world.stored.fontName, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(world.stored.fontSize, 24);
    EXPECT_EQ(DefaultFontLists::toColour(*world.stored.color), QColor(1, 2, 3));
}

}  // namespace
}  // namespace compose
