/*
 * Checks the preview window controller's static size and frame arithmetic on fixed numbers,
 * without opening a window.
 */
#include "UI/Components/Zorvel/Attachment/kvm_preview_window_controller.h"

#include <gtest/gtest.h>

namespace {

using kvm::attachment::KVMPreviewWindowController;

TEST(KVMPreviewWindowControllerTest, TheWidthIsTheWantedPlusTenWithinTheNarrowestScreenLessTwenty) {
    const QList<qreal> screens = {1440, 1280};
    // The narrowest screen sets the limit wherever it stands in the list: 1280 - 20 = 1260 is less
    // than 1400 + 10.
    EXPECT_EQ(KVMPreviewWindowController::previewWidth(screens, 1400), 1260);
    EXPECT_EQ(KVMPreviewWindowController::previewWidth(screens, 700), 710);
    EXPECT_EQ(KVMPreviewWindowController::previewWidth({1280, 1440}, 1400), 1260);
    EXPECT_EQ(KVMPreviewWindowController::previewWidth({1920}, 1250), 1260);
}

TEST(KVMPreviewWindowControllerTest, ASideAsLongAsTheScreenShrinksToItLessTwenty) {
    const QSizeF visible(1280, 800);
    EXPECT_EQ(KVMPreviewWindowController::fittedSize({700, 1000}, visible), QSizeF(700, 780));
    EXPECT_EQ(KVMPreviewWindowController::fittedSize({1280, 800}, visible), QSizeF(1260, 780));
    // 799 is still under 800, so the height stays as it is, though a full 800 would shrink to 780.
    EXPECT_EQ(KVMPreviewWindowController::fittedSize({700, 799}, visible), QSizeF(700, 799));
}

TEST(KVMPreviewWindowControllerTest, TheWindowGrowsFromTheMiddleOfTheScreenToItsCentredFrame) {
    const QRect visible(100, 30, 1280, 770);
    EXPECT_EQ(KVMPreviewWindowController::startFrame(visible), QRect(615, 360, 50, 50));
    // Centred within the visible area, its origin included: x = 100 + (1280 - 710) / 2 = 385, y =
    // 30 + (770 - 750) / 2 = 40.
    EXPECT_EQ(KVMPreviewWindowController::endFrame(visible, {710, 750}), QRect(385, 40, 710, 750));
}

}  // namespace
