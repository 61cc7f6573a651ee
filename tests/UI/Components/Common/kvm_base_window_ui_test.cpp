// The base window's title (elided, whole as its tool tip, null ignored)
// and its zoom strip; the borderless window's rounded corners.
#include <gtest/gtest.h>

#include <QTest>

#include "UI/Components/Common/kvm_base_window.h"
#include "UI/Components/Common/kvm_drop_shadow.h"
#include "tests/UI/ui_test_app.h"

namespace {

TEST(BaseWindowTest, TitleIsCentredElidedAndWholeInItsToolTip) {
    quenrak::test::uiApp();
    KVMBaseWindow window;
    window.resize(400, 200);
    // A null title creates no label at all, whereas the empty but not null title at the end of
    // this test clears the text.
    window.setWindowTitle(QString());
    EXPECT_EQ(window.windowTitleTextField(), nullptr);
    const QString title = QStringLiteral("Re: the quarterly numbers for the northern region, with every appendix");
    window.setWindowTitle(title);
    window.show();
    QLabel* label = window.windowTitleTextField();
    ASSERT_NE(label, nullptr);
    // U+2026 is the single ellipsis character that marks elided text.
    EXPECT_TRUE(label->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(label->toolTip(), title);
    EXPECT_EQ(label->y(), 16);
    EXPECT_EQ(label->x(), 80);
    // The label keeps 80 free on both sides, which leaves 240 of the 400 and centres it.
    EXPECT_EQ(label->width(), 400 - 160);
    quenrak::test::saveScreenshot(window.grab().toImage(), "base-window.png");

    window.setWindowTitle(QString());
    EXPECT_EQ(label->toolTip(), title);
    window.setWindowTitle(QStringLiteral(""));
    EXPECT_EQ(label->text(), "");
}

TEST(BaseWindowTest, DoubleClickZoomsOnlyInTheMiddleOfTheStrip) {
    quenrak::test::uiApp();
    KVMBaseWindow window;
    window.resize(500, 300);
    window.setDoubleClickTitlebarToZoom(true);
    window.show();
    // The strip leaves out 100 at each end: 500 - 200 = 300, from x = 100 up to 400. So a double
    // click at 50 misses it and one at 250 hits.
    EXPECT_EQ(window.doubleClickTrackRect(), QRect(100, 0, 300, 38));
    QTest::mouseDClick(&window, Qt::LeftButton, {}, QPoint(50, 10));
    EXPECT_FALSE(window.isMaximized());
    QTest::mouseDClick(&window, Qt::LeftButton, {}, QPoint(250, 10));
    EXPECT_TRUE(window.isMaximized());
    // On a maximized window the call with Alt held restores the normal size and does not enter
    // full screen.
    window.toggleFullScreen(Qt::AltModifier);
    EXPECT_FALSE(window.isMaximized());
    EXPECT_FALSE(window.isFullScreen());
}

TEST(BaseWindowTest, BorderlessWindowIsRoundedAndTakesTheKeyboard) {
    quenrak::test::uiApp();
    KVMBorderlessKeyWindow window;
    window.resize(120, 80);
    QPalette p = window.palette();
    p.setColor(QPalette::Window, Qt::white);
    window.setPalette(p);
    window.show();
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window.focusPolicy(), Qt::StrongFocus);
    QImage drawn(window.size(), QImage::Format_ARGB32_Premultiplied);
    // The ground is pure blue and the body white, so the red channel tells them apart: near 0
    // means the ground shows, 255 means the body.
    drawn.fill(QColor(0, 0, 255));
    // Rendering onto the filled image keeps the ground wherever the window paints nothing.
    window.render(&drawn);
    quenrak::test::saveScreenshot(drawn, "borderless-key-window.png");
    // The body's rounded corner shows what lies below; its shadow falls
    // below it, darker than the ground.
    const QRect body = window.contentsRect();
    EXPECT_TRUE(window.body()->castsShadow());
    // The body starts below the window's top edge, because its shadow needs room inside the
    // window.
    EXPECT_GT(body.top(), 0);
    EXPECT_LT(drawn.pixelColor(body.left(), body.top()).red(), 40);
    EXPECT_EQ(drawn.pixelColor(body.center()), QColor(Qt::white));
    // Three pixels below the body, a blue value under the ground's 255 is the shadow.
    EXPECT_LT(drawn.pixelColor(body.center().x(), body.bottom() + 3).blue(), 250);
}

}  // namespace
