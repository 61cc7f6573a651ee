// The drop zone's decisions without a drag: which area a point is in and
// which drags may show the zone.
#include <gtest/gtest.h>

#include <QWidget>

#include "UI/Mail/Compose/drop_zone_overlay.h"
#include "tests/UI/ui_test_app.h"

namespace {

using compose::DropZoneAreas;

TEST(DropZoneTest, ThePointerChoosesTheAreaAndBetweenThemNone) {
    const DropZoneAreas areas = DropZoneAreas::forSize(QSize(600, 400));
    EXPECT_FALSE(areas.normal.intersects(areas.big));
    const struct {
        QPoint at;
        std::optional<bool> big;
    } cases[] = {
        {{100, 200}, false},
        {{500, 200}, true},
        {{300, 200}, std::nullopt},  // the gap
        {{5, 5}, std::nullopt},      // the margin
        {{599, 399}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(areas.bigAt(c.at), c.big) << c.at.x() << "," << c.at.y();
    }
    // A zone too small for its margins has no area at all.
    EXPECT_EQ(DropZoneAreas::forSize(QSize(10, 10)).bigAt(QPoint(5, 5)), std::nullopt);
}

TEST(DropZoneTest, ADragFromTheEditorsOwnWindowIsRefused) {
    quenrak::test::uiApp();
    QWidget window;
    auto* editor = new QWidget(&window);
    auto* sibling = new QWidget(&window);
    QWidget otherWindow;
    QObject notAWidget;
    EXPECT_FALSE(compose::dropZoneAcceptsSource(editor, editor));
    EXPECT_FALSE(compose::dropZoneAcceptsSource(sibling, editor));
    EXPECT_TRUE(compose::dropZoneAcceptsSource(&otherWindow, editor));
    EXPECT_TRUE(compose::dropZoneAcceptsSource(nullptr, editor));
    EXPECT_TRUE(compose::dropZoneAcceptsSource(&notAWidget, editor));
}

}  // namespace
