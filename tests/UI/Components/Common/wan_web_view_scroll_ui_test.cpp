/*
 * Checks that the scroll area found for a widget is the closest one whose content holds it, and
 * that switching vertical scrolling touches that area alone. One test nests an area inside another
 * and runs the lookup first, then the switch off and on again over the same widgets.
 */
#include "UI/Components/Common/wan_web_view_scroll.h"

#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "tests/UI/ui_test_app.h"

namespace wan_web_view_scroll_test {

TEST(WebViewScrollTest, TheNearestAreaHoldingTheViewScrollsForIt) {
    quenrak::test::UiAppFirst app;
    QScrollArea outer;
    auto* outerContent = new QWidget;
    auto* inner = new QScrollArea(outerContent);
    auto* innerContent = new QWidget;
    auto* page = new QWidget(innerContent);
    inner->setWidget(innerContent);
    outer.setWidget(outerContent);
    auto* beside = new QWidget(outerContent);
    QWidget alone;

    EXPECT_EQ(kvm::mainScrollView(page), inner);
    EXPECT_EQ(kvm::mainScrollView(beside), &outer);
    // The area's own scroll bar is on its frame, not in its content.
    EXPECT_EQ(kvm::mainScrollView(inner->verticalScrollBar()), &outer);
    EXPECT_EQ(kvm::mainScrollView(&alone), nullptr);
    EXPECT_EQ(kvm::mainScrollView(nullptr), nullptr);

    kvm::setMainScrollViewVerticalScrolling(page, false);
    EXPECT_EQ(inner->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(outer.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    kvm::setMainScrollViewVerticalScrolling(page, true);
    EXPECT_EQ(inner->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    // No area is found for a widget without a parent, so the call has to return without doing
    // anything.
    kvm::setMainScrollViewVerticalScrolling(&alone, false);  // nothing to switch
}

}  // namespace wan_web_view_scroll_test
