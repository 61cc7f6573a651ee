// Tool tips open 50 ms after the pointer comes to rest on a control (the
// style's wake-up delay, which the toolkit waits before it shows one), far
// sooner than its usual 700 ms; the style answers everything else as before.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStyle>

#include "Biz/App/tool_tip_delay.h"
#include "tests/UI/ui_test_app.h"

namespace tool_tip_delay_ui_test {

TEST(ToolTipDelay, ToolTipsWaitFiftyMilliseconds) {
    quenrak::test::uiApp();
    const QString before = QApplication::style()->name();
    const int transient = QApplication::style()->styleHint(QStyle::SH_ScrollBar_Transient);
    biz::setInitialToolTipDelay();
    QStyle* set = QApplication::style();
    EXPECT_EQ(set->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 50);
    EXPECT_EQ(set->styleHint(QStyle::SH_ScrollBar_Transient), transient);
    biz::setInitialToolTipDelay();
    EXPECT_EQ(QApplication::style(), set) << "a second launch step keeps the style";

    QApplication::setStyle(before);
}

}  // namespace tool_tip_delay_ui_test
