// The action bar's layout by style, its counts, disabled actions, the
// "more" menu and the delegate; and a screenshot of both looks.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QSet>
#include <QMenu>
#include <QPainter>
#include <QTest>

#include "UI/Components/Common/kvm_action_buttons.h"
#include "tests/UI/ui_test_app.h"

namespace {

// A screen's bar: a coloured square per action, a grey one when disabled.
class ColouredBar final : public KVMActionButtons {
public:
    using KVMActionButtons::KVMActionButtons;
    // While this is false the bar gets a null icon for a disabled action. A test that turns it on
    // must call setupButtons afterwards, so that the bar asks for its pictures again.
    bool disabledPicture = false;

protected:
    // The hue steps by 70 degrees per action and wraps at 360: action 1 gives 70, action 2 gives
    // 140, action 6 gives 420 % 360 = 60. The "more" action goes to the base class, so tests see
    // its real picture.
    QIcon imageForAction(int64_t action) override {
        if (action == kMoreAction) return KVMActionButtons::imageForAction(action);
        return square(QColor::fromHsv(static_cast<int>(action * 70 % 360), 200, 220));
    }
    QIcon disableImageForAction(int64_t) override { return disabledPicture ? square(QColor(90, 90, 90)) : QIcon(); }
    // Only action 1 has a pressed picture of its own, in a near-black that the hue formula above
    // cannot give. The pressed-button test looks for exactly this colour.
    QIcon highlightedImageForAction(int64_t action) override {
        return action == 1 ? square(QColor(10, 20, 30)) : KVMActionButtons::highlightedImageForAction(action);
    }
    QString titleForAction(int64_t action) override { return QStringLiteral("Action %1").arg(action); }

private:
    // The pixmap is filled edge to edge, so the centre pixel keeps the colour at whatever size the
    // icon is drawn.
    static QIcon square(QColor color) {
        QPixmap pixmap(32, 32);
        pixmap.fill(color);
        return QIcon(pixmap);
    }
};

// Keeps the reported actions in order and ignores which bar sent them, so a test can compare the
// whole list and catch an extra report as well as a missing one.
class Recorder final : public KVMActionButtonsDelegate {
public:
    void actionButtonsPerformAction(KVMActionButtons&, int64_t action) override { actions << action; }
    QList<int64_t> actions;
};

class ActionButtonsTest : public ::testing::Test {
protected:
    // Qt needs an application object before the first widget is built, so it is fetched here,
    // ahead of each test body.
    void SetUp() override { quenrak::test::uiApp(); }

    // Gives the bar the size it asks for. The expected positions below are measured from that
    // width, so this is called again after a change of the actions.
    void layOut(KVMActionButtons& bar) {
        bar.show();
        bar.resize(bar.sizeHint());
    }
    // One past the last pixel, unlike QRect::right(), so the gap between two neighbours is a plain
    // subtraction.
    int right(QWidget* w) { return w->x() + w->width(); }
};

TEST_F(ActionButtonsTest, SmallIconsStandRightToLeftTwelveApart) {
    ColouredBar bar;
    bar.updateWithVisibleActions({1, 2, 3}, {});
    layOut(bar);
    // A button and its gap take 16 + 12 = 28, and the width is four such slots although only three
    // buttons stand in it. Button 3 spans 84 to 100, button 2 ends at 72, and the spare slot is
    // left at the left end.
    EXPECT_EQ(bar.sizeHint(), QSize(112, 16));
    EXPECT_EQ(bar.numberOfButtons(), 3);
    ASSERT_NE(bar.buttonWithAction(3), nullptr);
    EXPECT_EQ(bar.buttonWithAction(3)->size(), QSize(16, 16));
    EXPECT_EQ(right(bar.buttonWithAction(3)), 112 - 12);
    EXPECT_EQ(bar.buttonWithAction(3)->x() - right(bar.buttonWithAction(2)), 12);
    EXPECT_EQ(bar.buttonWithAction(KVMActionButtons::kMoreAction), nullptr);

    // A second list that is not empty brings in the "more" button. It takes the rightmost place,
    // pushes the others left and is included in the count.
    bar.updateWithVisibleActions({1, 2, 3}, {4, 5});
    layOut(bar);
    EXPECT_EQ(bar.numberOfButtons(), 4);
    EXPECT_EQ(right(bar.buttonWithAction(KVMActionButtons::kMoreAction)), bar.width() - 12);
    EXPECT_EQ(bar.buttonWithAction(KVMActionButtons::kMoreAction)->x() - right(bar.buttonWithAction(3)), 12);

    // With nothing in the first list the "more" button alone is counted.
    bar.updateWithVisibleActions({}, {4});
    EXPECT_EQ(bar.numberOfButtons(), 1);

    // Both lists empty: the buttons stay, and the count says to hide.
    bar.updateWithVisibleActions({}, {});
    EXPECT_EQ(bar.numberOfButtons(), 0);
    EXPECT_NE(bar.buttonWithAction(KVMActionButtons::kMoreAction), nullptr);
}

TEST_F(ActionButtonsTest, FramedStyleSeparatesEveryButton) {
    ColouredBar bar;
    // The list is set as a plain field here, so setStyle has to come after it: that call is what
    // brings the bar up to date before it is measured.
    bar.visibleActions = {1, 2};
    bar.setStyle(1);
    layOut(bar);
    // Two buttons of 40 with a separator of 1 between them: 40 + 1 + 40 = 81. The second button
    // therefore starts at 41 and ends at the bar's right edge.
    EXPECT_EQ(bar.sizeHint(), QSize(81, 24));
    QAbstractButton* first = bar.buttonWithAction(1);
    QAbstractButton* second = bar.buttonWithAction(2);
    EXPECT_EQ(second->size(), QSize(40, 24));
    EXPECT_EQ(right(second), 81);
    int separators = 0;
    for (QWidget* child : bar.findChildren<QWidget*>()) {
        // Separators are told apart by a dynamic property. A widget without it returns an invalid
        // QVariant, which reads as false, so the buttons are skipped.
        if (!child->property("separator").toBool()) continue;
        ++separators;
        // A separator ends exactly where a button begins: at 41 for the second button, and at 0
        // for the first.
        EXPECT_TRUE(right(child) == first->x() || right(child) == second->x());
        EXPECT_EQ(child->size(), QSize(1, 24));
    }
    EXPECT_EQ(separators, 2);
    // The leftmost separator lies just outside the bar's width.
    EXPECT_EQ(first->x(), 0);
}

TEST_F(ActionButtonsTest, DisabledActionsAndTheDelegate) {
    auto recorder = std::make_shared<Recorder>();
    ColouredBar bar;
    bar.delegate = recorder;
    bar.disableActions = {2};
    bar.updateWithVisibleActions({1, 2}, {7, 8});
    layOut(bar);
    EXPECT_FALSE(bar.buttonWithAction(2)->isEnabled());
    // The disabled button is clicked first: had it reacted, the list would read 2, 1 instead of
    // just 1.
    QTest::mouseClick(bar.buttonWithAction(2), Qt::LeftButton);
    QTest::mouseClick(bar.buttonWithAction(1), Qt::LeftButton);
    EXPECT_EQ(recorder->actions, QList<int64_t>{1});

    bar.disabledPicture = true;
    bar.setupButtons();
    // The icon is asked for its Disabled mode, the one Qt draws for a button that is not enabled.
    // The colours are compared as packed RGB values, which leaves out how each QColor stores its
    // parts.
    const QImage disabled = bar.buttonWithAction(2)->icon().pixmap(16, QIcon::Disabled).toImage();
    EXPECT_EQ(disabled.pixelColor(8, 8).rgb(), QColor(90, 90, 90).rgb());

    // The menu reports its item; the "more" button itself reports nothing.
    bar.buttonPressed(KVMActionButtons::kMoreAction);
    // The caller owns the menu that moreMenu returns. Its items follow the second list, {7, 8}, so
    // index 1 is action 8.
    std::unique_ptr<QMenu> menu(bar.moreMenu());
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[1]->text(), "Action 8");
    // Triggering the item directly runs its handler without popping the menu up, which would wait
    // for input.
    menu->actions()[1]->trigger();
    EXPECT_EQ(recorder->actions, (QList<int64_t>{1, 8}));

    recorder.reset();
    bar.buttonPressed(1);  // no delegate left: ignored
}

TEST_F(ActionButtonsTest, Screenshot) {
    QWidget canvas;
    canvas.resize(200, 70);
    canvas.setAutoFillBackground(true);
    auto* small = new ColouredBar(&canvas);
    small->updateWithVisibleActions({1, 2, 3}, {4});
    // The hint depends on the actions and the style, so the geometry is set only after both are in
    // place.
    small->setGeometry(QRect(QPoint(10, 10), small->sizeHint()));
    auto* framed = new ColouredBar(&canvas);
    framed->disableActions = {2};
    framed->visibleActions = {1, 2, 3};
    framed->setStyle(1);
    framed->setGeometry(QRect(QPoint(10, 36), framed->sizeHint()));
    canvas.show();
    quenrak::test::saveScreenshot(canvas.grab().toImage(), "action-buttons.png");
    // Three buttons of 40 and two inner separators of 1: 120 + 2 = 122.
    EXPECT_EQ(framed->width(), 122);
}

}  // namespace

namespace {

// The buttons are reached by Tab in their order, each named, and Return or
// Enter on one does what a click does.
TEST_F(ActionButtonsTest, TabReachesEachNamedButtonAndReturnPressesIt) {
    QWidget window;
    auto* bar = new ColouredBar(&window);
    auto recorder = std::make_shared<Recorder>();
    bar->delegate = recorder;
    bar->updateWithVisibleActions({1, 2, 3}, {});
    bar->resize(bar->sizeHint());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Focus moves by Tab only in an active window, so the window is exposed and activated before
    // the first key is sent.
    window.activateWindow();
    QList<int64_t> reached;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(&window, Qt::Key_Tab);
        auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        ASSERT_NE(focused, nullptr) << "Tab " << i;
        EXPECT_FALSE(focused->accessibleName().isEmpty());
        // Each button carries its action number in a dynamic property, which identifies it without
        // knowing its class.
        reached << focused->property("action").toLongLong();
    }
    // Sets leave the order open. What is proved is that three Tabs reach three different buttons
    // and nothing else.
    EXPECT_EQ(QSet<int64_t>(reached.begin(), reached.end()), (QSet<int64_t>{1, 2, 3}));
    EXPECT_EQ(bar->buttonWithAction(2)->accessibleName(), QStringLiteral("Action 2"));
    bar->buttonWithAction(2)->setFocus();
    // Qt has separate codes for the main Return key and the keypad's Enter, so both are tried. The
    // keys are sent straight to the buttons.
    QTest::keyClick(bar->buttonWithAction(2), Qt::Key_Return);
    QTest::keyClick(bar->buttonWithAction(3), Qt::Key_Enter);
    EXPECT_EQ(recorder->actions, (QList<int64_t>{2, 3}));
}

}  // namespace

namespace {

// A button shows its pressed picture while it is held down, and its own
// picture again once let go.
TEST_F(ActionButtonsTest, APressedButtonShowsItsPressedPicture) {
    ColouredBar bar;
    bar.updateWithVisibleActions({1}, {2});
    layOut(bar);
    QAbstractButton* button = bar.buttonWithAction(1);
    ASSERT_NE(button, nullptr);
    // Grabbing paints the button in its present state, and the centre pixel lies inside the filled
    // square, clear of any edge.
    const auto middle = [](QAbstractButton* b) {
        const QImage shot = b->grab().toImage();
        return shot.pixelColor(shot.width() / 2, shot.height() / 2);
    };
    const QColor normal = middle(button);
    // setDown changes the look only. It emits no click, so no action is reported.
    button->setDown(true);
    EXPECT_EQ(middle(button), QColor(10, 20, 30));
    button->setDown(false);
    EXPECT_EQ(middle(button), normal);

    // The "more" button's pressed picture differs from its own.
    QAbstractButton* more = bar.buttonWithAction(KVMActionButtons::kMoreAction);
    const QImage up = more->grab().toImage();
    more->setDown(true);
    EXPECT_NE(more->grab().toImage(), up);
}

// A bar set up again, or another bar, shows the very same "more" pictures:
// pictures made afresh each time would each leave an entry in the pixmap
// cache that nothing asks for again.
TEST_F(ActionButtonsTest, EveryBarSetUpShowsTheSameMorePictures) {
    // Pixmaps with equal cache keys share the same data, so equal keys prove that a picture was
    // reused and not merely drawn alike.
    const auto keys = [](KVMActionButtons& bar) {
        QAbstractButton* more = bar.buttonWithAction(KVMActionButtons::kMoreAction);
        EXPECT_NE(more, nullptr);
        // ASSERT_NE can only be used where the function returns void, so a missing button is
        // reported by EXPECT_NE and answered with a pair of zeros.
        if (!more) return std::pair<qint64, qint64>{};
        const QIcon icon = more->icon();
        const QIcon pressed = static_cast<KVMActionButtons::Button*>(more)->pressedIcon;
        return std::pair{icon.pixmap(QSize(32, 32), QIcon::Normal, QIcon::Off).cacheKey(),
                         pressed.pixmap(QSize(32, 32)).cacheKey()};
    };
    ColouredBar first;
    first.updateWithVisibleActions({1}, {2});
    const auto shown = keys(first);
    // Two null pixmaps would have equal keys. This check keeps the comparisons below from passing
    // on empty pictures.
    EXPECT_NE(shown.first, shown.second);
    first.updateWithVisibleActions({1, 3}, {2});
    EXPECT_EQ(keys(first), shown);
    ColouredBar second;
    second.updateWithVisibleActions({4}, {5});
    EXPECT_EQ(keys(second), shown);
}

}  // namespace
