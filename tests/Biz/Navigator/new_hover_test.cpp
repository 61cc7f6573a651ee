// When the new-item hover window opens and closes as the pointer moves
// between the new-item button and the window, on a clock the test moves;
// where its highlight bar goes; where the window is placed.
#include <gtest/gtest.h>

#include "Biz/Navigator/new_hover.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "tests/Biz/biz_test_app.h"

namespace {

using biz::NewHover;

class NewHoverTest : public ::testing::Test {
protected:
    NewHoverTest() {
        quenrak::test::bizApp();
        kvm::setUiClock(clock);
        NewHover::Hooks hooks;
        hooks.show = [this] {
            ++shows;
            open = true;
        };
        hooks.close = [this] {
            ++closes;
            open = false;
        };
        hooks.pointerOnButton = [this] { return onButton; };
        hooks.create = [this](NewHover::Action action) { created << action; };
        hover = std::make_unique<NewHover>(std::move(hooks));
    }
    ~NewHoverTest() override {
        hover.reset();
        kvm::setUiClock(nullptr);
    }

    void enterButton() {
        onButton = true;
        hover->buttonEntered();
    }
    void leaveButton() {
        onButton = false;
        hover->buttonExited();
    }

    std::shared_ptr<kvm::ManualUiClock> clock = std::make_shared<kvm::ManualUiClock>();
    std::unique_ptr<NewHover> hover;
    int shows = 0;
    int closes = 0;
    bool open = false;
    bool onButton = false;
    QList<NewHover::Action> created;
};

TEST_F(NewHoverTest, FromTheButtonIntoTheWindowWithinTheDelayKeepsItOpen) {
    enterButton();
    EXPECT_TRUE(open);
    leaveButton();
    clock->advance(150);
    hover->windowEntered(true);
    clock->advance(1000);
    EXPECT_TRUE(open);
    EXPECT_EQ(closes, 0);
}

TEST_F(NewHoverTest, LeavingBothClosesAfterTheButtonsDelayOrTwiceThatAfterTheWindow) {
    // Off the button into nothing: 0.2 s.
    enterButton();
    leaveButton();
    clock->advance(199);
    EXPECT_TRUE(open);
    clock->advance(1);
    EXPECT_FALSE(open);

    // Off the window into nothing: 0.4 s.
    enterButton();
    leaveButton();
    hover->windowEntered(true);
    clock->advance(500);
    hover->windowEntered(false);
    clock->advance(399);
    EXPECT_TRUE(open);
    clock->advance(1);
    EXPECT_FALSE(open);
    EXPECT_EQ(closes, 2);
}

TEST_F(NewHoverTest, BackOnTheButtonOrTheWindowBeforeTheCloseKeepsItOpen) {
    enterButton();
    leaveButton();
    hover->windowEntered(true);
    clock->advance(300);
    // Straight from the window onto the button.
    hover->windowEntered(false);
    enterButton();
    clock->advance(1000);
    EXPECT_TRUE(open);

    // Out of the window and back in before 0.2 s.
    leaveButton();
    hover->windowEntered(true);
    clock->advance(300);
    hover->windowEntered(false);
    clock->advance(100);
    hover->windowEntered(true);
    clock->advance(1000);
    EXPECT_TRUE(open);
    EXPECT_EQ(closes, 0);
}

TEST_F(NewHoverTest, AnActionOpensItsEditorThenCloses) {
    enterButton();
    hover->actionClicked(NewHover::NewEvent);
    EXPECT_EQ(created, QList<NewHover::Action>{NewHover::NewEvent});
    EXPECT_FALSE(open);
}

TEST(NewHoverHighlight, FollowsThePointerInsideAButtonAndIgnoresItsEdges) {
    const NewHover::Range mail{6, 42}, event{42, 78}, contact{78, 114};
    const struct {
        int y;
        std::optional<int> top;
    } cases[] = {{20, 6}, {60, 42}, {100, 78}, {6, std::nullopt},  {42, std::nullopt},
                 {78, std::nullopt}, {114, std::nullopt}, {2, std::nullopt}, {130, std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(NewHover::highlightTop(c.y, mail, event, contact), c.top) << c.y;
}

TEST(NewHoverPlacement, BesideTheButtonWithItsBottomBelowTheButtons) {
    // A 44-high button at (10, 36): the window's bottom 107 below the
    // button's bottom, 46 to the right of its left.
    const QPoint origin = NewHover::origin(QRect(10, 36, 44, 44), QSize(150, 120));
    EXPECT_EQ(origin, QPoint(56, 36 + 44 + 107 - 120));
}

}  // namespace
