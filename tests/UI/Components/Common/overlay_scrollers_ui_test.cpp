// A list's overlay scroll bar: drawn over the rows while it is moved, and
// not at all while rows join the list and nobody scrolls it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHoverEvent>
#include <QImage>
#include <QListWidget>
#include <QScrollBar>
#include <QSet>
#include <QTest>

#include "UI/Components/Common/overlay_scrollers.h"
#include "tests/UI/ui_test_app.h"

namespace {

// Whether anything is drawn on the bar: a bar that draws nothing shows only
// its background, one colour.
bool barDrawn(QScrollBar* bar) {
    const QImage image = bar->grab().toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
    }
    return colours.size() > 1;
}

// Whether the bar is drawn at any look over `ms`.
bool drawnWithin(QScrollBar* bar, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        if (barDrawn(bar)) return true;
        QTest::qWait(20);
    }
    return false;
}

void addRows(QListWidget& list, int count) {
    for (int i = 0; i < count; ++i) list.addItem(QStringLiteral("row %1").arg(list.count()));
}

TEST(OverlayScroller, IsDrawnOverTheRowsOnlyWhileMoved) {
    quenrak::test::UiAppFirst app;
    QListWidget list;
    list.setFrameShape(QFrame::NoFrame);
    list.resize(200, 150);
    kvm::useOverlayScroller(&list);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QScrollBar* bar = list.verticalScrollBar();

    // Rows arrive page after page below what is in view: the bar becomes
    // needed and its range grows, and nothing of it is drawn.
    for (int page = 0; page < 4; ++page) {
        addRows(list, 50);
        EXPECT_FALSE(drawnWithin(bar, 200)) << "page " << page;
    }
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_FALSE(drawnWithin(bar, 600));
    // The bar lies over the rows rather than beside them.
    EXPECT_EQ(list.viewport()->width(), list.width());

    // Scrolled, it shows, and a while later it is gone again.
    bar->setValue(bar->maximum() / 2);
    EXPECT_TRUE(drawnWithin(bar, 200));
    QTest::qWait(1200);
    EXPECT_FALSE(drawnWithin(bar, 300));

    // Pointed at, it shows, so that it can be dragged. (An offscreen
    // window has no pointer: the bar is told of it as the window tells it.)
    const QPointF middle = QRectF(bar->rect()).center();
    QHoverEvent pointed(QEvent::HoverMove, middle, bar->mapToGlobal(middle), QPointF(-1, -1));
    QApplication::sendEvent(bar, &pointed);
    EXPECT_TRUE(barDrawn(bar));
}

}  // namespace
