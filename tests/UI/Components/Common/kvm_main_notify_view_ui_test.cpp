// Toasts on a hand-moved clock: a replaced toast goes at once, the second
// hides itself 5 s after it was shown, loading toasts stay until hidden,
// contexts are independent and a deleted context leaves no entry; the
// toast's size and look.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "UI/Components/Common/kvm_main_notify_view.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "tests/UI/ui_test_app.h"

namespace {

// Puts toasts over plain widgets and follows them through fade-in, display, fade-out and removal
// by moving time by hand. SetUp installs the fixture's clock for the interface; advance moves it
// and then carries out pending deletions, so a QPointer turns null at the very step in which its
// toast ends. The tests find a toast through its context widget and count the registered contexts.
// That count is not tied to a fixture, so an entry left behind by one test would upset the
// absolute counts in another.
class NotifyViewTest : public ::testing::Test {
protected:
    // A QWidget may be built only once the application object exists, and members are built in
    // declaration order, so this stays ahead of context and other.
    quenrak::test::UiAppFirst app;
    void SetUp() override {
        kvm::setUiClock(clock);
        context.resize(400, 300);
        other.resize(400, 300);
    }
    void TearDown() override { kvm::setUiClock(nullptr); }
    void advance(qint64 ms) {
        clock->advance(ms);
        // deleteLater waits for an event loop, and no test runs one. Sending the deletions here
        // also lets advance(0) flush them without moving time.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::shared_ptr<kvm::ManualUiClock> clock = std::make_shared<kvm::ManualUiClock>();
    QWidget context, other;
};

TEST_F(NotifyViewTest, ASecondToastReplacesTheFirstAndHidesItselfFiveSecondsLater) {
    QPointer<KVMMainNotifyView> first = KVMMainNotifyView::showSucessNotifyWithMsg("Sent", &context, {20, 30});
    ASSERT_TRUE(first);
    // The offset's y counts up from the context's bottom edge: 300 - 48 - 30 puts the top at 222.
    EXPECT_EQ(first->geometry(), QRect(20, 300 - 48 - 30, 171, 48));
    advance(1000);
    QPointer<KVMMainNotifyView> second = KVMMainNotifyView::showFailNotifyWithMsg("Not sent", &context, {20, 30});
    advance(0);
    EXPECT_FALSE(first);  // removed at once, no fade
    EXPECT_EQ(KVMMainNotifyView::viewWithContext(&context), second);
    EXPECT_EQ(second->opacity(), 0);
    // Counted from the second toast's showing, it fades in until 1500 ms, stays full until 3500
    // and fades out until 5000; the steps land on 750, 3500, 4999 and 5000.
    advance(750);
    EXPECT_GT(second->opacity(), 0.5);
    EXPECT_LT(second->opacity(), 1);
    advance(750 + 2000);  // faded in, then shown 2 s
    EXPECT_EQ(second->opacity(), 1);
    advance(1499);
    ASSERT_TRUE(second);
    EXPECT_GT(second->opacity(), 0);
    EXPECT_EQ(KVMMainNotifyView::viewWithContext(&context), second);
    advance(1);  // 5 s after it was shown
    EXPECT_FALSE(second);
    EXPECT_EQ(KVMMainNotifyView::viewWithContext(&context), nullptr);
    EXPECT_EQ(KVMMainNotifyView::registeredContextCount(), 0);
}

TEST_F(NotifyViewTest, LoadingStaysUntilHiddenAndReplacesAFadingToast) {
    QPointer<KVMMainNotifyView> done = KVMMainNotifyView::showSucessNotifyWithMsg("Saved", &context, {});
    // At 4000 ms the toast is 500 ms into a fade-out due to end at 5000; the 2000 ms below carry
    // the clock to 6000, past that end.
    advance(3500 + 500);  // fading out
    ASSERT_TRUE(done);
    QPointer<KVMMainNotifyView> loading = KVMMainNotifyView::showLoadingWithMsg("Sending", &context, {});
    advance(2000);  // the old fade-out would have ended: the new entry stays
    EXPECT_FALSE(done);
    EXPECT_EQ(KVMMainNotifyView::viewWithContext(&context), loading);
    EXPECT_TRUE(loading->notifyIcon()->isHidden());
    EXPECT_FALSE(loading->progressIndicatorView()->isHidden());
    EXPECT_TRUE(loading->progressIndicatorView()->isAnimating());
    const int phase = loading->progressIndicatorView()->phase();
    advance(60000);
    ASSERT_TRUE(loading);  // never hides itself
    EXPECT_NE(loading->progressIndicatorView()->phase(), phase);
    KVMMainNotifyView::hideLoading(&context);
    // A requested hide fades for 1000 ms, not the 1500 of a toast that ends by itself.
    advance(999);
    ASSERT_TRUE(loading);
    advance(1);
    EXPECT_FALSE(loading);
    KVMMainNotifyView::hideLoading(&context);  // nothing left: nothing happens
    EXPECT_EQ(KVMMainNotifyView::viewWithContext(nullptr), nullptr);
}

TEST_F(NotifyViewTest, ContextsAreIndependentAndADeletedContextLeavesNoEntry) {
    auto* doomed = new QWidget;
    doomed->resize(200, 100);
    KVMMainNotifyView* a = KVMMainNotifyView::showLoadingWithMsg("One", &context, {});
    KVMMainNotifyView* b = KVMMainNotifyView::showLoadingWithMsg("Two", &other, {});
    KVMMainNotifyView::showSucessNotifyWithMsg(QString(), doomed, {});
    EXPECT_EQ(KVMMainNotifyView::registeredContextCount(), 3);
    EXPECT_EQ(KVMMainNotifyView::viewWithContext(doomed)->notifyMsgLabel()->text(), "");
    delete doomed;
    // Goes well past the 5000 ms life of the toast that died with its context, so a timer it had
    // left running would fire here.
    advance(10000);
    EXPECT_EQ(KVMMainNotifyView::registeredContextCount(), 2);
    EXPECT_EQ(KVMMainNotifyView::viewWithContext(&context), a);
    EXPECT_EQ(KVMMainNotifyView::viewWithContext(&other), b);
    KVMMainNotifyView::hideLoading(&other);
    advance(1000);
    EXPECT_EQ(KVMMainNotifyView::viewWithContext(&context), a);
    EXPECT_EQ(KVMMainNotifyView::viewWithContext(&other), nullptr);
}

TEST_F(NotifyViewTest, ToastLooksAndScreenshot) {
    QWidget backdrop;
    // Leaves 20 around a 171 by 48 toast. It also leaves no room to widen, 211 - 40 being 171,
    // which is why the long text below is cut.
    backdrop.resize(211, 88);
    backdrop.setAutoFillBackground(true);
    QPalette p = backdrop.palette();
    p.setColor(QPalette::Window, Qt::white);
    backdrop.setPalette(p);
    KVMMainNotifyView* toast = KVMMainNotifyView::showSucessNotifyWithMsg("Message sent", &backdrop, {20, 20});
    backdrop.show();
    advance(1500);
    EXPECT_EQ(toast->size(), QSize(171, 48));
    const QImage shot = toast->grab().toImage();
    // Equal sizes mean one image pixel per widget unit, which the pixel positions below rely on.
    EXPECT_EQ(shot.size(), QSize(171, 48));
    quenrak::test::saveScreenshot(shot, "toast.png");
    const QImage onView = backdrop.grab().toImage();
    quenrak::test::saveScreenshot(onView, "toast-on-view.png");
    // Its shadow falls below it, none above it.
    const QRect at = toast->geometry();
    EXPECT_LT(onView.pixelColor(at.center().x(), at.bottom() + 3).red(), 235);
    EXPECT_EQ(onView.pixelColor(at.center().x(), at.top() - 2), QColor(Qt::white));
    EXPECT_EQ(toast->notifyMsgLabel()->text(), "Message sent");
    EXPECT_TRUE(toast->toolTip().isEmpty());
    // Column 85 of 171 is the middle of the top edge, clear of the ends.
    const QColor corner = shot.pixelColor(85, 2);
    EXPECT_LT(corner.red(), 60);  // dark background
    EXPECT_FALSE(toast->notifyIcon()->pixmap().isNull());

    const QString longText = "A message far longer than the toast can hold on its one line";
    // This replaces the earlier toast, so the plain pointer toast must not be used from here on.
    KVMMainNotifyView* cut = KVMMainNotifyView::showFailNotifyWithMsg(longText, &backdrop, {20, 20});
    EXPECT_TRUE(cut->notifyMsgLabel()->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(cut->toolTip(), longText);
}

// A message the fixed width would cut shows whole while its window leaves
// room; past the room it is cut again.
TEST_F(NotifyViewTest, ALongerMessageWidensTheToastAsFarAsItsWindowAllows) {
    QWidget window;
    window.resize(600, 300);
    window.show();
    const QString message = "The event could not be sent because the service refused it";
    KVMMainNotifyView* toast = KVMMainNotifyView::showFailNotifyWithMsg(message, &window, {20, 20});
    EXPECT_GT(toast->width(), KVMMainNotifyView::kWidth);
    EXPECT_LE(toast->geometry().right(), 600 - 20);
    EXPECT_EQ(toast->notifyMsgLabel()->text(), message);
    EXPECT_TRUE(toast->toolTip().isEmpty());

    const QString endless = message.repeated(4);
    KVMMainNotifyView* cut = KVMMainNotifyView::showFailNotifyWithMsg(endless, &window, {20, 20});
    // The widest toast keeps 20 free on both sides: 560, whose last column is 579.
    EXPECT_EQ(cut->width(), 600 - 40);
    EXPECT_TRUE(cut->notifyMsgLabel()->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(cut->toolTip(), endless);
}

}  // namespace
