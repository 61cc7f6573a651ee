// Widget helpers: both frame families on geometry(), borders and their
// order, separator rectangles, overlay views, spinners on the hand-moved
// clock, the refresh turn, and key handlers before the view's own.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QPointer>
#include <QTest>

#include "UI/Components/Common/kvm_spinner_view.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Components/Common/nsview_wanex.h"
#include "tests/UI/ui_test_app.h"

namespace {

// The two families read the same geometry with opposite ideas of the top: at y 20 and height 50,
// g_top is y + height, 70, while wan_top is y, 20. The checks run on one widget, so each expected
// value depends on the setters before it and none can be moved alone.
TEST(ViewFramesTest, BothFamiliesOnGeometry) {
    using namespace kvm::frame;
    quenrak::test::uiApp();
    QWidget parent;
    QWidget v(&parent);
    v.setGeometry(10, 20, 100, 50);
    EXPECT_EQ(g_height(&v), 50);
    EXPECT_EQ(wan_width(&v), 100);
    EXPECT_EQ(g_top(&v), 70);
    EXPECT_EQ(wan_top(&v), 20);
    EXPECT_EQ(wan_bottom(&v), 70);
    EXPECT_EQ(g_right(&v), 110);
    // The wan setter rounds a fraction up, 100.2 to 101, and the g setter rounds it to the nearest
    // whole, 100.
    setWan_width(&v, 100.2);
    EXPECT_EQ(v.width(), 101);
    setG_width(&v, 100.2);
    EXPECT_EQ(v.width(), 100);
    setG_height(&v, 80);  // the top edge (y + height) stays at 70
    EXPECT_EQ(v.geometry(), QRect(10, -10, 100, 80));
    EXPECT_EQ(g_height(&v), 80);
    // The view moves and keeps its height: 90.4 - 80 is 10.4, which lands on y 10.
    setG_top(&v, 90.4);
    EXPECT_EQ(v.y(), 10);
    setWan_bottom(&v, 100.1);
    EXPECT_EQ(v.y(), 21);  // ceiling of 20.1
    // The wan setter takes the ceiling of 200.5 - 100 = 100.5, which is 101. The g setter reaches
    // the same x by rounding the edge to 201 first.
    setWan_right(&v, 200.5);
    EXPECT_EQ(v.x(), 101);
    setG_right(&v, 200.5);
    EXPECT_EQ(v.x(), 101);  // round(200.5) - 100
    setWan_center(&v, QPointF(60, 60));
    EXPECT_EQ(wan_center(&v), QPointF(60, 60));
    setWan_origin(&v, QPoint(1, 2));
    setWan_size(&v, QSize(3, 4));
    EXPECT_EQ(v.geometry(), QRect(1, 2, 3, 4));
}

TEST(ViewCategoriesTest, BordersOverlaysAndSeparators) {
    quenrak::test::uiApp();
    const QRect b(0, 0, 200, 30);
    // Each separator is one pixel thick and lies inside the bounds, so the right one starts at 200
    // - 1 = 199 and the bottom one at 30 - 1 = 29.
    EXPECT_EQ(kvm::view::separateRightLineRect(b), QRect(199, 0, 1, 30));
    EXPECT_EQ(kvm::view::separateBottomLineRect(b), QRect(0, 29, 200, 1));
    EXPECT_EQ(kvm::view::separateTopLineRect(b), QRect(0, 0, 200, 1));
    EXPECT_EQ(kvm::view::separateLeftLineRect(b), QRect(0, 0, 1, 30));

    QWidget v;
    v.resize(200, 30);
    // Qt holds back the resize event of a hidden widget until it is shown. The view is shown here
    // because the borders are checked straight after a later resize.
    v.show();
    // The sides are added up as bits: 5 is 1 + 4 and gives top and bottom, 15 is 1 + 2 + 4 + 8 and
    // gives all four. The list comes back as top, bottom, left, right.
    const QList<QWidget*> two = kvm::view::addBorder(&v, 5, Qt::red);
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[0]->geometry(), QRect(0, 0, 200, 1));
    EXPECT_EQ(two[1]->geometry(), QRect(0, 29, 200, 1));
    // The children are gone when the call returns, without a turn of the event loop, so the
    // pointers in the first list are not used again.
    kvm::view::removeAllSubviews(&v);
    EXPECT_TRUE(v.findChildren<QWidget*>().isEmpty());
    const QList<QWidget*> four = kvm::view::addBorder(&v, 15, Qt::red);
    ASSERT_EQ(four.size(), 4);
    EXPECT_EQ(four[2]->geometry(), QRect(0, 0, 1, 30));    // left third
    EXPECT_EQ(four[3]->geometry(), QRect(199, 0, 1, 30));  // right last
    v.resize(300, 40);
    EXPECT_EQ(four[3]->geometry(), QRect(299, 0, 1, 40));  // kept on its edge

    EXPECT_EQ(kvm::view::insertVibrancyView(&v), nullptr);
    QWidget* sibling = four[0];
    // Given an existing sibling, the call hands that view back instead of a new one.
    EXPECT_EQ(kvm::view::addUpperView(&v, Qt::blue, sibling), sibling);
    QWidget* below = kvm::view::insertColorView(&v, Qt::green);
    EXPECT_EQ(below->geometry(), v.rect());
    // Qt keeps child widgets in stacking order, so the first child is the one drawn beneath the
    // borders.
    EXPECT_EQ(v.children().first(), below);  // lowest
}

TEST(ViewCategoriesTest, SpinnersStopAfterTheirDurationOrANewOne) {
    quenrak::test::uiApp();
    // Time moves only through advance(), so both sides of a duration's end can be checked to the
    // millisecond.
    auto clock = std::make_shared<kvm::ManualUiClock>();
    kvm::setUiClock(clock);
    QWidget v;
    v.resize(100, 60);
    KVMSpinnerView* first = kvm::view::showLoadingViewWithSize(&v, QSize(20, 20), 2000);
    // Centred in the view: (100 - 20) / 2 = 40 and (60 - 20) / 2 = 20.
    EXPECT_EQ(first->geometry(), QRect(40, 20, 20, 20));
    EXPECT_TRUE(first->isAnimating());
    clock->advance(1000);
    KVMSpinnerView* second = kvm::view::showLoadingViewWithSize(&v, QSize(20, 20), 2000);
    EXPECT_FALSE(first->isAnimating());  // stopped at once
    EXPECT_TRUE(first->isHidden());
    EXPECT_EQ(kvm::view::loadingView(&v), second);
    // The second spinner runs from 1000 to 3000. This step goes to 2999 and so passes 2000, where
    // the first would have ended: the end of a replaced spinner must not stop its successor.
    clock->advance(1999);
    EXPECT_TRUE(second->isAnimating());
    clock->advance(1);
    EXPECT_FALSE(second->isAnimating());
    EXPECT_TRUE(second->isHidden());
    EXPECT_EQ(kvm::view::showDefaultLoadingView(&v)->size(), QSize(30, 30));
    kvm::view::hideLoadingView(&v);
    // Hiding stops the spinner but leaves it the view's current one, so loadingView still returns
    // it.
    EXPECT_FALSE(kvm::view::loadingView(&v)->isAnimating());
    EXPECT_TRUE(kvm::view::loadingView(&v)->isHidden());

    // The default spinner is made current but not added; a bar is a style.
    KVMSpinnerView* made = kvm::view::defaultLoadingView(&v);
    // Without a parent widget the spinner belongs to the caller, who has to add it to a view or
    // delete it.
    EXPECT_EQ(made->parentWidget(), nullptr);
    EXPECT_EQ(made->geometry(), QRect(35, 15, 30, 30));
    EXPECT_EQ(kvm::view::loadingView(&v), made);
    delete made;
    // The view's record follows the deletion and reads null rather than keeping a pointer to a
    // dead spinner.
    EXPECT_EQ(kvm::view::loadingView(&v), nullptr);
    KVMSpinnerView* bar = kvm::view::showLoadingViewWithSize(&v, QSize(60, 6), 0, KVMSpinnerView::Style::Bar);
    EXPECT_EQ(bar->style(), KVMSpinnerView::Style::Bar);
    // A spinner of the caller's own, shown when stopped, stays shown.
    auto* own = new KVMSpinnerView(&v);
    kvm::view::showLoadingView(&v, own);
    EXPECT_FALSE(bar->isAnimating());
    EXPECT_TRUE(own->isAnimating());
    kvm::view::hideLoadingView(&v);
    EXPECT_FALSE(own->isAnimating());
    EXPECT_FALSE(own->isHidden());

    kvm::view::startRotateAnimation(&v);
    clock->advance(250);
    // A quarter turn in 250 ms means a full turn each second; the 6 degrees leave room for the
    // animation's steps.
    EXPECT_NEAR(kvm::view::rotationAngle(&v), 90, 6);
    EXPECT_TRUE(kvm::view::isRotating(&v));
    kvm::view::stopRotateAnimation(&v);
    clock->advance(100);
    // Stopping puts the angle back to 0, and time that passes afterwards does not turn the view.
    EXPECT_EQ(kvm::view::rotationAngle(&v), 0);
    // The clock is shared beyond this test, so it is taken out again; otherwise later tests would
    // be left with a clock that nobody moves.
    kvm::setUiClock(nullptr);
}

// Logs the keys that reach the view's own handler. The log belongs to the test and must be set
// before the first key arrives, since it is used without a null check.
class KeyRecordingView : public QWidget {
public:
    QStringList* log = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override { *log << QString("view %1").arg(event->key()); }
};

TEST(ViewCategoriesTest, KeyHandlersRunBeforeTheViewsOwn) {
    quenrak::test::uiApp();
    QStringList log;
    KeyRecordingView v;
    v.log = &log;
    kvm::view::registerHotKey(&v, Qt::Key_Return, [&] { log << "first"; });
    // Registering Return again replaces its first handler, which is why "first" is missing from
    // the log. A handler does not use the key up: the view still receives Return after "hook".
    kvm::view::registerHotKeys(&v, {Qt::Key_Return, Qt::Key_Escape}, [&] { log << "hook"; });
    EXPECT_EQ(v.focusPolicy(), Qt::StrongFocus);
    QTest::keyClick(&v, Qt::Key_Return);
    QTest::keyClick(&v, Qt::Key_A);
    EXPECT_EQ(log, (QStringList{"hook", QString("view %1").arg(Qt::Key_Return), QString("view %1").arg(Qt::Key_A)}));

    // The handlers can be read and replaced as a whole.
    EXPECT_EQ(kvm::view::registeredHotkeys(&v).keys().size(), 2);
    kvm::view::setRegisteredHotkeys(&v, {{Qt::Key_Space, [&] { log << "space"; }}});
    log.clear();
    QTest::keyClick(&v, Qt::Key_Return);
    QTest::keyClick(&v, Qt::Key_Space);
    EXPECT_EQ(log, (QStringList{QString("view %1").arg(Qt::Key_Return), "space", QString("view %1").arg(Qt::Key_Space)}));
}

TEST(ViewCategoriesTest, WidthConstraintsReplaceTheViewsLimits) {
    quenrak::test::uiApp();
    QWidget v;
    kvm::view::setWidthConstraint(&v, 120);
    EXPECT_EQ(v.minimumWidth(), 120);
    EXPECT_EQ(v.maximumWidth(), 120);
    kvm::view::setMinWidthConstraint(&v, 80);
    EXPECT_EQ(v.minimumWidth(), 80);
    // A minimum alone also lifts the earlier maximum of 120 to QWIDGETSIZE_MAX, Qt's value for no
    // limit.
    EXPECT_EQ(v.maximumWidth(), QWIDGETSIZE_MAX);
}

// A page is shown in a view in place of what the view held; a page already
// inside it (shown again, or within one of its children) stays alive and
// fills the view alone.
TEST(ViewCategoriesTest, AnAddedPageReplacesTheChildrenAndMayBeOneOfThem) {
    quenrak::test::uiApp();
    enum Where { New, Child, Grandchild };
    for (Where where : {New, Child, Grandchild}) {
        QWidget v;
        v.resize(200, 100);
        // A QPointer turns null when its widget is deleted, which lets the test tell deleted
        // widgets from living ones.
        QPointer<QWidget> other = new QWidget(&v);
        QPointer<QWidget> holder = new QWidget(&v);
        QPointer<QWidget> page = where == New ? new QWidget : where == Child ? new QWidget(&v) : new QWidget(holder);
        v.show();
        // For a grandchild, the page has to leave its holder before the holder is deleted, because
        // a Qt parent deletes its children with it.
        kvm::view::addSubviewController(&v, page);
        QCoreApplication::processEvents();
        ASSERT_TRUE(page) << where;
        EXPECT_FALSE(other) << where;
        EXPECT_FALSE(holder) << where;
        EXPECT_EQ(page->parentWidget(), &v) << where;
        EXPECT_EQ(v.findChildren<QWidget*>(Qt::FindDirectChildrenOnly), QList<QWidget*>{page.data()}) << where;
        EXPECT_TRUE(page->isVisible()) << where;
        EXPECT_EQ(page->geometry(), v.rect()) << where;
    }
}

}  // namespace
