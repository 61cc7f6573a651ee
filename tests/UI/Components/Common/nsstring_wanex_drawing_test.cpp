// String helpers that draw or measure: the type icon of a file name at a
// size (with the big-attachment badge), and the rectangle a text takes.
#include <gtest/gtest.h>

#include <QFontMetricsF>

#include "Infrastructure/Category/nsstring_wanex.h"
#include "tests/UI/ui_test_app.h"

namespace {

TEST(StringDrawingTest, FileTypeImagesAreTheTypeIconAtTheSizeTheBadgeAtTheTopLeft) {
    quenrak::test::uiApp();
    // The test's icons: "file_icon_null" blue 8 x 8, "file_icon_BIG" red.
    for (const QString& name : {QStringLiteral("report.pdf"), QStringLiteral("no-extension"), QString()}) {
        const QImage icon = kvm::string::fileTypeImage(name, QSize(40, 30));
        ASSERT_EQ(icon.size(), QSize(40, 30)) << name.toStdString();
        EXPECT_EQ(icon.pixelColor(0, 0), QColor(Qt::blue)) << name.toStdString();
        EXPECT_EQ(icon.pixelColor(39, 29), QColor(Qt::blue)) << name.toStdString();
        EXPECT_EQ(kvm::string::fileTypeImage(name, QSize(40, 30), false), icon);
    }
    const QImage big = kvm::string::fileTypeImage(QStringLiteral("movie.mp4"), QSize(40, 40), true);
    ASSERT_EQ(big.size(), QSize(40, 40));
    EXPECT_EQ(big.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(big.pixelColor(28, 13), QColor(Qt::red));
    EXPECT_EQ(big.pixelColor(29, 5), QColor(Qt::blue));   // right of the 29-wide badge
    EXPECT_EQ(big.pixelColor(5, 14), QColor(Qt::blue));   // below the 14-high badge
    EXPECT_EQ(big.pixelColor(39, 39), QColor(Qt::blue));
    EXPECT_TRUE(kvm::string::fileTypeImage(QStringLiteral("a.txt"), QSize(0, 0)).isNull());
}

// A resource image is decoded once: asking again shares its pixels, and a
// caller that draws on its copy leaves the next caller's alone.
TEST(StringDrawingTest, NamedImagesAreDecodedOnceAndSharedUntilDrawnOn) {
    quenrak::test::uiApp();
    const QImage first = kvm::string::namedImage(QStringLiteral("file_icon_null"));
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(kvm::string::namedImage(QStringLiteral("file_icon_null")).constBits(), first.constBits());
    QImage drawn = kvm::string::namedImage(QStringLiteral("file_icon_null"));
    drawn.fill(Qt::green);
    EXPECT_EQ(kvm::string::namedImage(QStringLiteral("file_icon_null")).pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_TRUE(kvm::string::namedImage(QStringLiteral("no such image")).isNull());
}

TEST(StringDrawingTest, BoundingRectsWrapWithinTheWidthAndGrowByLines) {
    quenrak::test::uiApp();
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    const QFontMetricsF metrics(font);
    const QString words = QStringLiteral("alpha beta gamma delta");

    const QRectF line = kvm::string::kv_boundingRectWithSize(words, QSizeF(1000, 1000), Qt::TextSingleLine, font);
    EXPECT_NEAR(line.width(), metrics.horizontalAdvance(words), 1);
    EXPECT_NEAR(line.height(), metrics.height(), 1);
    EXPECT_DOUBLE_EQ(line.x(), 0);

    // Too narrow for two words: one per line, each within the width.
    const double narrow = metrics.horizontalAdvance(QStringLiteral("gamma ")) + 2;
    const QRectF wrapped = kvm::string::kv_boundingRectWithSize(words, QSizeF(narrow, 1000), Qt::TextWordWrap, font);
    EXPECT_LE(wrapped.width(), narrow);
    EXPECT_NEAR(wrapped.height() / line.height(), 4, 0.5);  // four lines

    const QRectF empty = kvm::string::kv_boundingRectWithSize(QString(), QSizeF(100, 100), Qt::TextWordWrap, font);
    EXPECT_DOUBLE_EQ(empty.width(), 0);
}

}  // namespace
