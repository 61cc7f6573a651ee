// Tooltips, popovers and overlays on the hand-moved clock: a tooltip goes
// within 5 s of its trigger window closing and stays while it is shown;
// popovers are made once and give way to windows; a window's height is
// capped and centred; overlays show, hide and remove themselves.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "UI/Components/Common/kvm_main_notify_view.h"
#include "UI/Components/Common/kvm_popover.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Components/Common/wan_base_window_controller.h"
#include "tests/UI/ui_test_app.h"

namespace {

// Opens tooltips, popovers, windows and overlays on real widgets and checks when each appears,
// what presents its content and when it goes. Time moves only through advance, which also carries
// out pending deletions, so closing something and calling advance(0) completes its removal. In the
// popover tests the content widget has no lasting owner: a popover or window hosts it for a while
// and gives it back on closing, and the test deletes it at the end. QPointers tell whether content
// and host are still alive.
class PopoverTest : public ::testing::Test {
protected:
    quenrak::test::UiAppFirst app;
    std::shared_ptr<kvm::ManualUiClock> clock = std::make_shared<kvm::ManualUiClock>();
    void SetUp() override { kvm::setUiClock(clock); }
    void TearDown() override { kvm::setUiClock(nullptr); }
    void advance(qint64 ms) {
        clock->advance(ms);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(PopoverTest, TooltipClosesWithinFiveSecondsOfItsTriggerWindow) {
    QWidget trigger;
    trigger.resize(200, 100);
    trigger.show();
    QPointer<KVMToolTipWindowController> tip =
        KVMToolTipWindowController::showToolTip("Copy the address", &trigger, QPoint(300, 300));
    ASSERT_TRUE(tip);
    // Taken from the tooltip's own label, so the expected sizes follow whatever font the platform
    // supplies.
    const QFontMetrics metrics(tip->toolTipLabel()->font());
    // The text gets 10 on the left and right and 5 above and below.
    EXPECT_EQ(tip->size(), QSize(metrics.horizontalAdvance("Copy the address") + 20, metrics.height() + 10));
    // QRect's bottom is the last row covered, so 289 leaves rows 290 to 299 free: a gap of 10
    // above the pointer, as there is beside it.
    EXPECT_EQ(tip->geometry().bottomLeft(), QPoint(310, 289));  // up and right of the pointer
    EXPECT_TRUE(tip->windowFlags() & Qt::ToolTip);
    EXPECT_EQ(kvm::detachedWindowCount(), 1);
    quenrak::test::saveScreenshot(tip->grab().toImage(), "tooltip.png");

    advance(12000);
    ASSERT_TRUE(tip);  // the trigger stays: so does the tooltip
    tip->setToolTip("A longer text than before", QPoint(300, 300));
    EXPECT_GT(tip->width(), metrics.horizontalAdvance("Copy the address") + 20);
    // An address and its notice: two lines, as wide as the longer one.
    tip->setToolTip("f@far.org \r\nOutside your company", QPoint(300, 300));
    // The line break and the space before it add nothing to the measured size, while toolTipString
    // below still returns the text exactly as given.
    EXPECT_EQ(tip->size(), QSize(metrics.horizontalAdvance("Outside your company") + 20, 2 * metrics.height() + 10));
    EXPECT_EQ(tip->toolTipString(), "f@far.org \r\nOutside your company");
    advance(5000);
    EXPECT_EQ(tip->pendingChecks(), 1);  // one timer only
    advance(2000);
    // The clock reads 19000 here and 22000 after the next step, so the tooltip outlives its
    // trigger by 3 s at most.
    trigger.hide();
    advance(3000);  // the next check, 5 s after the last
    EXPECT_FALSE(tip);
    EXPECT_EQ(kvm::detachedWindowCount(), 0);
}

TEST_F(PopoverTest, PopoverIsMadeOnceAndAWindowTakesOver) {
    QWidget anchor;
    anchor.setGeometry(100, 100, 120, 30);
    anchor.show();
    QPointer<QWidget> content = new QWidget;
    content->setMinimumSize(180, 90);
    auto* layout = new QVBoxLayout(content);
    layout->addWidget(new QPushButton("Move to folder"));
    EXPECT_FALSE(kvm::popover::isPopoverShowing(content));
    kvm::popover::popoverWithPositioningView(content, &anchor);
    QWidget* popup = kvm::popover::presenter(content);
    ASSERT_NE(popup, nullptr);
    // Qt closes a Qt::Popup window at a press anywhere outside it, which would end the popover
    // while the user works in another window.
    EXPECT_NE(popup->windowType(), Qt::Popup);
    EXPECT_TRUE(kvm::popover::isPopoverShowing(content));
    // No edge is passed, so the popover goes to the anchor's right, its x being the anchor's
    // global x plus the width of 120.
    EXPECT_EQ(popup->x(), anchor.mapToGlobal(QPoint(0, 0)).x() + 120);  // to the right
    quenrak::test::saveScreenshot(popup->grab().toImage(), "popover.png");
    kvm::popover::popoverWithPositioningView(content, &anchor);
    EXPECT_EQ(kvm::popover::presenter(content), popup);  // reused

    kvm::popover::close(content);
    advance(0);
    ASSERT_TRUE(content);  // the content outlives its popover
    EXPECT_FALSE(kvm::popover::isPopoverShowing(content));

    WANBaseWindowController* controller = kvm::popover::popover(content, QSize(320, 240));
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->window()->size(), QSize(320, 240));
    kvm::popover::popoverWithPositioningView(content, &anchor);
    // While a window holds the content, asking for a popover leaves the content where it is.
    EXPECT_EQ(kvm::popover::presenter(content), controller->window());  // not moved into a popover
    kvm::popover::close(content);
    advance(0);
    ASSERT_TRUE(content);
    EXPECT_FALSE(kvm::popover::isPopoverShowing(content));
    // Closing ends the showing only: the content still counts as a popover, and the next call can
    // present it again.
    EXPECT_TRUE(kvm::popover::isPopover(content));
    kvm::popover::popoverWithPositioningView(content, &anchor);
    EXPECT_NE(kvm::popover::presenter(content), nullptr);  // a fresh popover
    kvm::popover::close(content);
    advance(0);
    delete content.data();
}

// A window of a controller made elsewhere presents the content like a
// popover until it closes; a refused close keeps it presenting.
TEST_F(PopoverTest, AGivenWindowControllerPresentsTheContentUntilItsWindowCloses) {
    class Refusing final : public QWidget {
    public:
        bool refuse = false;

    protected:
        // QWidget::close hides the window only if the event comes back accepted, so the flag
        // decides whether a close goes through.
        void closeEvent(QCloseEvent* event) override { event->setAccepted(!refuse); }
    };
    QPointer<QWidget> content = new QWidget;
    auto* window = new Refusing;
    // An accepted close then also schedules the window's deletion; a refused one leaves it alive.
    window->setAttribute(Qt::WA_DeleteOnClose);
    auto* controller = new WANBaseWindowController(window);
    kvm::popover::popoverWindowController(content, controller);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(kvm::popover::isPopover(content));
    EXPECT_TRUE(kvm::popover::isPopoverShowing(content));
    EXPECT_EQ(kvm::popover::presenter(content), window);
    window->refuse = true;
    kvm::popover::close(content);
    // Lets queued work run first, so that a release of the content arriving late would show in the
    // next check.
    QCoreApplication::processEvents();
    EXPECT_EQ(kvm::popover::presenter(content), window);
    window->refuse = false;
    QPointer<QWidget> gone = window;
    kvm::popover::close(content);
    QCoreApplication::processEvents();
    // processEvents does not carry out deferred deletions outside an event loop, so they are sent
    // explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(gone);
    // A widget deletes its children, so the content must have left the window before the window
    // was destroyed.
    ASSERT_TRUE(content);
    EXPECT_FALSE(kvm::popover::isPopoverShowing(content));
    EXPECT_EQ(kvm::popover::presenter(content), nullptr);
    delete content.data();
}

// A popover stays open while the user works elsewhere, and closes at a
// press in the window it points into, at Escape, or with that window.
TEST_F(PopoverTest, APopoverClosesOnlyForItsOwnWindow) {
    QWidget window;
    window.setGeometry(100, 100, 400, 300);
    auto* anchor = new QPushButton("Anchor", &window);
    anchor->setGeometry(10, 10, 100, 30);
    auto* elsewhere = new QPushButton("Elsewhere", &window);
    elsewhere->setGeometry(10, 200, 100, 30);
    window.show();
    QWidget other;
    other.setGeometry(600, 100, 200, 200);
    other.show();
    QPointer<QWidget> content = new QWidget;
    content->setMinimumSize(120, 60);

    // Each opening may create a new presenter, and closing deletes the old one, so the result is a
    // QPointer fetched anew each time.
    const auto open = [&] {
        kvm::popover::popoverWithPositioningView(content, anchor, anchor->rect(), Qt::BottomEdge);
        return QPointer<QWidget>(kvm::popover::presenter(content));
    };
    QPointer<QWidget> popup = open();
    ASSERT_TRUE(popup);
    // Neither a press in another window nor one inside the popover may close it; both are made
    // before the single check.
    QTest::mouseClick(&other, Qt::LeftButton);
    QTest::mouseClick(content, Qt::LeftButton);
    advance(0);
    EXPECT_TRUE(kvm::popover::isPopoverShowing(content));

    QTest::mouseClick(elsewhere, Qt::LeftButton);
    advance(0);
    EXPECT_FALSE(kvm::popover::isPopoverShowing(content));

    popup = open();
    // The key goes to the popover itself, not to the window it points into.
    QTest::keyClick(popup, Qt::Key_Escape);
    advance(0);
    EXPECT_FALSE(kvm::popover::isPopoverShowing(content));

    popup = open();
    window.hide();
    advance(0);
    EXPECT_FALSE(kvm::popover::isPopoverShowing(content));
    delete content.data();
}

TEST_F(PopoverTest, WindowHeightIsCappedAndCentred) {
    const QRect screen(0, 0, 1440, 960), available(0, 25, 1440, 900);
    const QRect capped = kvm::popover::cappedWindowFrame(QRect(100, 50, 400, 800), screen, available);
    EXPECT_EQ(capped.height(), 740);
    // Centring uses the full screen, giving 110; the available area would give 25 + (900 - 740) /
    // 2 = 105.
    EXPECT_EQ(capped.top(), (960 - 740) / 2);
    // A height of 700 is under the cap of 740, so the frame comes back unmoved as well as
    // unresized.
    EXPECT_EQ(kvm::popover::cappedWindowFrame(QRect(100, 50, 400, 700), screen, available), QRect(100, 50, 400, 700));
}

TEST_F(PopoverTest, OverlayAndTextNotice) {
    QWidget view;
    view.resize(360, 420);
    view.setAutoFillBackground(true);
    QPalette p = view.palette();
    p.setColor(QPalette::Window, Qt::white);
    view.setPalette(p);
    view.show();
    EXPECT_EQ(kvm::popover::HUD(nullptr), nullptr);
    kvm::popover::showHUD(&view, "Loading the mailbox", true);
    KVMProgressOverlay* hud = kvm::popover::HUD(&view);
    EXPECT_EQ(kvm::popover::HUD(&view), hud);
    advance(300);
    EXPECT_EQ(hud->opacity(), 1);
    EXPECT_TRUE(hud->spinner()->isAnimating());
    EXPECT_TRUE(hud->boxRect().contains(hud->label()->geometry()));
    // The label is at least as wide as its text, so the message is not cut.
    EXPECT_GE(hud->label()->width(), hud->label()->fontMetrics().horizontalAdvance("Loading the mailbox"));
    quenrak::test::saveScreenshot(view.grab().toImage(), "progress-overlay.png");
    kvm::popover::hideHUD(&view);
    advance(300);
    // A hidden overlay is kept, not deleted, so hud is still valid here even though advance has
    // flushed the deletions.
    EXPECT_TRUE(hud->isHidden());

    QPointer<KVMProgressOverlay> notice = kvm::popover::displayToolTip(&view, "Copied");
    advance(300);
    // The notice's centre lies 150 below the view's middle: 420 / 2 + 150 = 360, with 1 allowed
    // for rounding.
    EXPECT_NEAR(notice->boxRect().y() + notice->boxRect().height() / 2.0, view.height() / 2 + 150, 1);
    EXPECT_FALSE(notice->spinner()->isVisible());
    advance(3000);
    // The step before uses up the notice's display time; this one covers its fade-out, after which
    // advance carries out the deletion.
    advance(300);
    EXPECT_FALSE(notice);  // removed once hidden
}

}  // namespace
