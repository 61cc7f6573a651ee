// Small views: dragging a window (not from its title strip unless asked,
// never above the screen), pointer tracking, the separator's points, the
// rounded-rectangle path, and a screenshot of the separators.
#include <gtest/gtest.h>

#include <algorithm>

#include <QPainter>
#include <QTest>

#include "UI/Components/Common/kvm_view_kinds.h"
#include "tests/UI/ui_test_app.h"

namespace {

// Drives small widgets with made-up presses, moves and enter or leave events, then checks the
// flags, counters and pixels these leave behind. The geometry rules, such as where a dragged
// window lands or which points a separator joins, are static functions tested with plain numbers.
// In the drag test the order matters, since the button stays down until the one release at the
// end. The painting tests render into images and read pixels back, but the sheet of six separators
// is only saved for viewing.
TEST(SmallViewKindsTest, MoveableViewDragsTheWindowButNotFromTheTitleStrip) {
    quenrak::test::uiApp();
    QWidget window;
    window.setGeometry(100, 200, 300, 200);
    auto* drag = new KVMMoveableView(&window);
    drag->setGeometry(0, 0, 300, 200);
    window.show();
    const QPoint top = window.geometry().topLeft();
    // belowTop counts from the window's top edge on the screen; mapFromGlobal then gives the
    // widget's own coordinates, which mousePress expects.
    auto press = [&](int belowTop) {
        QTest::mousePress(drag, Qt::LeftButton, {}, drag->mapFromGlobal(QPoint(top.x() + 50, top.y() + belowTop)));
    };
    // A point 10 below the top lies in the title strip and one 30 below it does not, so the strip
    // ends somewhere between them.
    press(10);
    EXPECT_FALSE(drag->shouldProcessDarg());
    drag->handleWindowTitleArea = true;
    press(10);
    EXPECT_TRUE(drag->shouldProcessDarg());
    drag->handleWindowTitleArea = false;
    press(30);
    EXPECT_TRUE(drag->shouldProcessDarg());
    QTest::mouseRelease(drag, Qt::LeftButton);
    EXPECT_FALSE(drag->shouldProcessDarg());

    // Upwards it stops with its top at the screen's top.
    const QRect screen(0, 0, 1440, 900);
    EXPECT_EQ(KVMMoveableView::draggedOrigin(QRect(100, 30, 300, 200), QPoint(5, -50), screen), QPoint(105, 0));
    EXPECT_EQ(KVMMoveableView::draggedOrigin(QRect(100, 30, 300, 200), QPoint(5, 20), screen), QPoint(105, 50));
}

TEST(SmallViewKindsTest, MovementIsReportedOnlyWhileTracked) {
    quenrak::test::uiApp();
    KVMMouseTrackView view;
    view.resize(100, 100);
    QList<bool> entered;
    int moves = 0;
    view.mouseEnterBlock = [&](bool in) { entered << in; };
    view.mouseMoveBlock = [&](QPoint) { ++moves; };
    view.show();
    // Enter and leave are tracked once the view is shown, even while movement is off.
    EXPECT_TRUE(view.isMouseTracked());
    // The count so far is the base, so the test does not depend on how many installs showing the
    // view took.
    const int installs = view.trackingInstalls();
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), QPointF(10, 10), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers at once and does not take the event over, so it can live on the stack, be
    // sent twice and have its effect read on the next line.
    QCoreApplication::sendEvent(&view, &move);
    EXPECT_EQ(moves, 0);
    view.setTrackMovement(true);
    EXPECT_EQ(view.trackingInstalls(), installs + 1);  // at once
    // Without this Qt flag a widget gets real moves only while a button is held.
    EXPECT_TRUE(view.hasMouseTracking());
    QCoreApplication::sendEvent(&view, &move);
    EXPECT_EQ(moves, 1);
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(&view, &enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&view, &leave);
    EXPECT_EQ(entered, (QList<bool>{true, false}));
}

TEST(SmallViewKindsTest, SeparatorPointsAndRoundedPaths) {
    quenrak::test::uiApp();
    // Style 2 in 10 x 20: a point at the middle of the right edge, from
    // one left corner to the other.
    const QList<QPointF> two = KVMBrokenLineSeperator::linePoints(2, QRectF(0, 0, 10, 20));
    EXPECT_EQ(two, (QList<QPointF>{{0, 20}, {10, 10}, {0, 0}}));
    // Style 0 points upwards, since y grows downwards: lower left, middle of the top edge, lower
    // right.
    EXPECT_EQ(KVMBrokenLineSeperator::linePoints(0, QRectF(0, 0, 10, 20)), (QList<QPointF>{{0, 20}, {5, 0}, {10, 20}}));
    // Styles run from 0 to 5; the first number past them gives no points.
    EXPECT_TRUE(KVMBrokenLineSeperator::linePoints(6, QRectF(0, 0, 10, 20)).isEmpty());
    KVMBrokenLineSeperator line;
    line.setStyle(0);
    // A new separator already has style 0, and setting the same style again asks for no repaint.
    EXPECT_EQ(line.repaintRequests(), 0);  // unchanged
    line.setStyle(3);
    EXPECT_EQ(line.repaintRequests(), 1);

    QPainterPath plain;
    // With one of the two corner sizes at zero the rectangle stays plain.
    KVMUIUtil::addRoundedRectToPath(plain, QRectF(0, 0, 40, 20), 6, 0);
    EXPECT_TRUE(plain.contains(QPointF(0.2, 0.2)));  // a sharp corner
    QPainterPath round;
    KVMUIUtil::addRoundedRectToPath(round, QRectF(0, 0, 40, 20), 6, 6);
    // The corner's arc is centred on (6, 6), and this point is about 7.8 away from it, beyond the
    // radius of 6.
    EXPECT_FALSE(round.contains(QPointF(0.5, 0.5)));
    EXPECT_TRUE(round.contains(QPointF(20, 10)));

    // Without a colour of its own, the line is the light grey of a
    // secondary selection: nothing darker is drawn.
    {
        KVMBrokenLineSeperator plainLine;
        plainLine.setStyle(0);
        plainLine.resize(30, 30);
        QImage drawn(30, 30, QImage::Format_ARGB32);
        drawn.fill(Qt::white);
        plainLine.render(&drawn);
        int darkest = 255;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) darkest = std::min(darkest, drawn.pixelColor(x, y).red());
        // The lower bound rules out anything darker, and the upper one shows that a line was drawn
        // at all, as the paper is 255.
        EXPECT_GE(darkest, 232);
        EXPECT_LT(darkest, 250);
    }

    // The six styles side by side.
    QImage sheet(6 * 40, 40, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    for (unsigned style = 0; style < 6; ++style) {
        KVMBrokenLineSeperator view;
        view.seperatorColor = Qt::black;
        view.setStyle(style);
        view.resize(30, 30);
        // The painter lives for one turn only, because an image can have just one active painter.
        // Each 30 wide view sits in a 40 wide cell with a margin of 5, so style 3 starts at x =
        // 125.
        QPainter p(&sheet);
        view.render(&p, QPoint(int(style) * 40 + 5, 5));
    }
    quenrak::test::saveScreenshot(sheet, "separators.png");
}

TEST(SmallViewKindsTest, ColouredRoundViewAndLightDivider) {
    quenrak::test::uiApp();
    KVMView view;
    view.resize(40, 40);
    view.setKvmBackgroudColor(Qt::red);
    view.setCornerRadius(10);
    const QImage drawn = view.grab().toImage();
    EXPECT_EQ(drawn.pixelColor(20, 20), QColor(Qt::red));
    EXPECT_NE(drawn.pixelColor(0, 0), QColor(Qt::red));
    KVMSplitView split(Qt::Horizontal);
    // The splitter becomes the parent of both widgets and deletes them.
    split.addWidget(new QWidget);
    split.addWidget(new QWidget);
    split.resize(200, 50);
    split.show();
    // Handle 1 lies between the two widgets; QSplitter keeps handle 0 hidden.
    const QImage divider = split.handle(1)->grab().toImage();
    EXPECT_EQ(divider.pixelColor(0, 10), QColor(238, 238, 238));
}

}  // namespace
