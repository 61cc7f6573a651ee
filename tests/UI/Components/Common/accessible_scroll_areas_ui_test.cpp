// A screen reader asks a scroll area for its parts by the count it was told
// earlier: once a scroll bar has hidden (a short conversation after a long
// one), the part past the end is none, not a read past the area's list.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

#include "UI/Components/Common/accessible_scroll_areas.h"
#include "tests/UI/ui_test_app.h"

namespace {

TEST(ScrollAreaAccessibility, APartAskedForByAnOldCountIsNoneOnceItsScrollBarHides) {
    quenrak::test::UiAppFirst app;
    kvm::installScrollAreaAccessibility();
    QAccessible::setActive(true);
    QScrollArea area;
    area.resize(200, 120);
    auto* content = new QWidget;
    content->setFixedSize(160, 1000);
    area.setWidget(content);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    ASSERT_TRUE(QTest::qWaitFor([&] { return area.verticalScrollBar()->isVisible(); }));
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&area);
    ASSERT_TRUE(reader);
    const int told = reader->childCount();
    ASSERT_EQ(told, 2);  // the viewport and the vertical bar's container

    content->setFixedSize(160, 40);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !area.verticalScrollBar()->isVisible(); }));
    EXPECT_EQ(reader->childCount(), 1);
    // Asked again and again by the old count, as a reader's walk does.
    for (int round = 0; round < 100; ++round) ASSERT_EQ(reader->child(told - 1), nullptr) << round;
    EXPECT_EQ(reader->child(-1), nullptr);
    QAccessibleInterface* viewport = reader->child(0);
    ASSERT_TRUE(viewport);
    EXPECT_EQ(viewport->object(), area.viewport());
    EXPECT_EQ(reader->indexOfChild(viewport), 0);
    EXPECT_EQ(viewport->parent(), reader);
    QAccessible::setActive(false);
}

TEST(ScrollAreaAccessibility, TextFieldsKeepTheirOwnInterface) {
    quenrak::test::UiAppFirst app;
    kvm::installScrollAreaAccessibility();
    QTextEdit field;
    field.setPlainText(QStringLiteral("Hello"));
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&field);
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->textInterface());
    EXPECT_EQ(reader->textInterface()->text(0, 5), QStringLiteral("Hello"));
}

}  // namespace
