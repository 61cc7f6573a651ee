// A signature row: its delete button and grey background only while the
// pointer is over it, none after a reuse, and a delete that does what the
// list's owner gave it, or nothing.
#include "UI/Mail/Compose/signature_cell_view.h"

#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QTest>

#include "tests/UI/ui_test_app.h"

namespace {

class SignatureCellViewTest : public ::testing::Test {
protected:
    quenrak::test::UiAppFirst app;
};

// What the row paints under its texts: nothing when it does not fill.
QColor background(const QWidget& w) {
    return w.autoFillBackground() ? w.palette().color(w.backgroundRole()) : QColor(Qt::transparent);
}

TEST_F(SignatureCellViewTest, TheDeleteButtonAndTheGreyShowOnlyWhileThePointerIsOver) {
    compose::KVMSignatureCellView row;
    row.resize(240, 36);
    row.nameLabel()->setText(QStringLiteral("Work"));
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    // Offscreen, a new window may be told that the pointer entered it.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&row, &leave);
    EXPECT_EQ(row.nameLabel()->palette().color(QPalette::WindowText), QColor(0x44, 0x44, 0x44));
    EXPECT_FALSE(row.deleteButton()->isVisible());

    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QCoreApplication::sendEvent(&row, &enter);
    EXPECT_TRUE(row.deleteButton()->isVisible());
    EXPECT_EQ(background(row), QColor(0xEE, 0xEE, 0xEE));
    quenrak::test::saveScreenshot(row.grab().toImage(), QStringLiteral("signature-row-hovered.png"));

    QCoreApplication::sendEvent(&row, &leave);
    EXPECT_FALSE(row.deleteButton()->isVisible());
    EXPECT_EQ(background(row).alpha(), 0);

    // Reused while hovered: back without the button.
    QCoreApplication::sendEvent(&row, &enter);
    row.prepareForReuse();
    EXPECT_FALSE(row.deleteButton()->isVisible());
    EXPECT_FALSE(row.isHovered());
}

TEST_F(SignatureCellViewTest, DeleteDoesWhatTheOwnerGaveItOrNothing) {
    compose::KVMSignatureCellView row;
    row.deleteButton()->click();  // no block: nothing happens
    int deleted = 0;
    row.deletedBlock = [&deleted] { ++deleted; };
    row.deleteButton()->click();
    EXPECT_EQ(deleted, 1);
}

}  // namespace
