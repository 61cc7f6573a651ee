// The read-status row takes the style schema's fonts and colours on every
// paint, over whatever was set on its fields, and a selected look changes
// neither; the painted form draws the name in t3 and the time in t2.
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/receiver_status_cell.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "UI/Components/Common/kvm_ui_configuration.h"
#include "tests/UI/Components/Zorvel/web_test_app.h"

namespace receiver_status_cell_ui_test {

class ReceiverStatusCellTest : public ::testing::Test, public quenrak::test::WebAppFirst {};

TEST_F(ReceiverStatusCellTest, EveryPaintRestoresTheSchemasStyleAndSelectionKeepsIt) {
    const KVMUIConfiguration& ui = KVMUIConfiguration::shared();
    kvm::WANReceiverStatusCell cell;
    cell.resize(280, 32);
    cell.nameTextField()->setText(QStringLiteral("Ann Lee"));
    cell.timeTextField()->setText(QStringLiteral("10:42"));
    // What an interface file or a list might have set.
    QFont big = cell.nameTextField()->font();
    big.setPointSize(30);
    cell.nameTextField()->setFont(big);
    QPalette red = cell.timeTextField()->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    cell.timeTextField()->setPalette(red);
    cell.setBackgroundStyle(1);  // selected
    (void)cell.grab();
    EXPECT_EQ(cell.nameTextField()->font(), ui.m12Font());
    EXPECT_EQ(cell.timeTextField()->font(), ui.r12Font());
    EXPECT_EQ(cell.nameTextField()->palette().color(QPalette::WindowText), ui.t3Color());
    EXPECT_EQ(cell.timeTextField()->palette().color(QPalette::WindowText), ui.t2Color());
}

int pixelsNear(const QImage& image, const QColor& color, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) +
                    std::abs(c.blue() - color.blue()) < 12) {
                ++n;
            }
        }
    }
    return n;
}

TEST_F(ReceiverStatusCellTest, ThePaintedRowDrawsTheNameLeftAndTheTimeRight) {
    const KVMUIConfiguration& ui = KVMUIConfiguration::shared();
    // Colours apart from each other and from the white ground.
    ASSERT_NE(ui.t2Color(), ui.t3Color());
    QImage image(280, 32, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        kvm::paintReceiverStatusRow(painter, image.rect(), QStringLiteral("Ann Lee"), QStringLiteral("10:42"));
    }
    // Antialiased edges blend through other greys; the glyphs' cores are
    // the texts' own colours.
    const QRect left(0, 0, 140, 32), right(200, 0, 80, 32);
    EXPECT_GT(pixelsNear(image, ui.t3Color(), left), 4 * pixelsNear(image, ui.t2Color(), left));
    EXPECT_GT(pixelsNear(image, ui.t2Color(), right), 4 * pixelsNear(image, ui.t3Color(), right));
}

}  // namespace receiver_status_cell_ui_test
