// Tool tips open 50 ms after the pointer comes to rest on a control, far
// sooner than the toolkit's usual 700 ms; the style draws everything else
// as before.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QToolTip>

#include "Biz/App/tool_tip_delay.h"
#include "tests/UI/ui_test_app.h"

namespace tool_tip_delay_ui_test {

TEST(ToolTipDelay, AToolTipOpensFiftyMillisecondsAfterThePointerRests) {
    quenrak::test::uiApp();
    const QString before = QApplication::style()->name();
    const int transient = QApplication::style()->styleHint(QStyle::SH_ScrollBar_Transient);
    biz::setInitialToolTipDelay();
    QStyle* set = QApplication::style();
    EXPECT_EQ(set->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 50);
    EXPECT_EQ(set->styleHint(QStyle::SH_ScrollBar_Transient), transient);
    biz::setInitialToolTipDelay();
    EXPECT_EQ(QApplication::style(), set) << "a second launch step keeps the style";

    QPushButton button(QStringLiteral("Refresh"));
    button.setToolTip(QStringLiteral("Refresh"));
    button.resize(120, 40);
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    QTest::mouseMove(&button, QPoint(10, 10));
    QTest::mouseMove(&button, QPoint(30, 20));
    QElapsedTimer rest;
    rest.start();
    EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 400));
    EXPECT_LT(rest.elapsed(), 400);
    QToolTip::hideText();
    QApplication::setStyle(before);
}

}  // namespace tool_tip_delay_ui_test
