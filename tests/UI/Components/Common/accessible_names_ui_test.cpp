#include <gtest/gtest.h>

#include <QToolButton>

#include "UI/Components/Common/accessible_names.h"
#include "tests/UI/ui_test_app.h"

namespace {

// The filter watches only the button here, not the whole application, so
// that the other tests of this program keep their own names.
struct NamedButton {
    NamedButton() { kvm::installAccessibleNames(&button); }
    quenrak::test::UiAppFirst app;
    QToolButton button;
};

TEST(AccessibleNames, AGivenNameFollowsTheToolTipUntilTheScreenNamesTheControl) {
    NamedButton b;
    b.button.setToolTip(QStringLiteral("Retry Upload"));
    EXPECT_EQ(b.button.accessibleName(), QStringLiteral("Retry Upload"));
    b.button.setToolTip(QStringLiteral("Retry"));
    EXPECT_EQ(b.button.accessibleName(), QStringLiteral("Retry"));

    // The screen's own name, set after the given one, stays through a
    // show and a new tool tip.
    b.button.setAccessibleName(QStringLiteral("Retry Upload plan.pdf"));
    b.button.show();
    b.button.setToolTip(QStringLiteral("Retry Upload"));
    EXPECT_EQ(b.button.accessibleName(), QStringLiteral("Retry Upload plan.pdf"));
}

TEST(AccessibleNames, AScreensNameSetFirstIsKept) {
    NamedButton b;
    b.button.setAccessibleName(QStringLiteral("Remove plan.pdf"));
    b.button.setToolTip(QStringLiteral("Remove"));
    b.button.show();
    EXPECT_EQ(b.button.accessibleName(), QStringLiteral("Remove plan.pdf"));
}

}  // namespace
