// Image and colour helpers: tint, highlight, caption place, circle cut,
// shades, hexadecimal text and the bitmap's measures.
#include <gtest/gtest.h>

#include "Infrastructure/Category/nsimage_zorvel.h"
#include "tests/UI/ui_test_app.h"

namespace {

// Runs the image and colour helpers on small pictures made in memory and reads back single pixels
// and sizes. The picture shared by tint and highlight is a square whose left half is black at
// alpha 128 and whose right half is clear, so one pixel from each half shows how partial and zero
// alpha are treated. Results come back as new images, which lets the tests check that a source
// kept its pixels or size. Tolerances stand where blending or colour conversion rounds.
QImage disc(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side / 2; ++x) image.setPixelColor(x, y, QColor(0, 0, 0, 128));
    return image;
}

TEST(ImageHelpersTest, TintHighlightCircleAndResize) {
    quenrak::test::uiApp();
    const QImage source = disc(10);
    const QImage tinted = kvm::image::tintWithColor(source, Qt::red);
    EXPECT_EQ(tinted.size(), QSize(10, 10));
    EXPECT_EQ(tinted.pixelColor(2, 5), QColor(255, 0, 0, 128));  // alpha kept
    // Clear pixels stay clear: the tint colours only what was already drawn.
    EXPECT_EQ(tinted.pixelColor(8, 5).alpha(), 0);
    EXPECT_EQ(source.pixelColor(2, 5), QColor(0, 0, 0, 128));  // the source unchanged

    const QImage lit = kvm::image::highlightImageWithColor(source, Qt::white);
    // Highlighting fills behind the picture, so a clear pixel takes the full colour, while black
    // at alpha 128 lets 255 - 128 = 127 of the white through.
    EXPECT_EQ(lit.pixelColor(8, 5), QColor(Qt::white));
    EXPECT_LT(lit.pixelColor(0, 0).alpha(), 255);  // rounded corner
    EXPECT_NEAR(lit.pixelColor(2, 5).red(), 127, 2);

    QImage square(40, 40, QImage::Format_ARGB32);
    square.fill(Qt::blue);
    const QImage round = kvm::image::circleImage(square);
    // The corner is about 28 from the centre, outside the circle's radius of 20.
    EXPECT_EQ(round.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(round.pixelColor(20, 20), QColor(Qt::blue));
    EXPECT_EQ(kvm::image::resizeImageWithSize(square, QSize(7, 9)).size(), QSize(7, 9));
    // Resizing draws the whole picture into the new size: the left half
    // stays left, the right half right, the source untouched.
    QImage halves(4, 2, QImage::Format_ARGB32);
    halves.fill(Qt::red);
    for (int y = 0; y < 2; ++y)
        for (int x = 2; x < 4; ++x) halves.setPixelColor(x, y, Qt::green);
    const QImage wide = kvm::image::resizeImageWithSize(halves, QSize(40, 10));
    ASSERT_EQ(wide.size(), QSize(40, 10));
    // Each source column becomes ten wide, so the colours meet at x = 20. The samples keep well
    // away from there, where smoothing may mix them.
    EXPECT_EQ(wide.pixelColor(3, 5), QColor(Qt::red));
    EXPECT_EQ(wide.pixelColor(36, 5), QColor(Qt::green));
    EXPECT_EQ(halves.size(), QSize(4, 2));
    // A null source or an empty target size gives a null image, which callers can test for.
    EXPECT_TRUE(kvm::image::resizeImageWithSize(QImage(), QSize(5, 5)).isNull());
    EXPECT_TRUE(kvm::image::resizeImageWithSize(halves, QSize(0, 5)).isNull());
}

TEST(ImageHelpersTest, CaptionPlace) {
    // 10 x 10 on 40 x 40: x 15, and 14 from the bottom, so 16 from the top.
    EXPECT_EQ(kvm::image::captionRect(QSizeF(40, 40), QSizeF(10, 10)), QRectF(15, 16, 10, 10));
    // The size is rounded up to 10 x 10 before it is placed. The offset's x goes right, 15 + 2 =
    // 17, but its y goes up, 16 - 3 = 13.
    EXPECT_EQ(kvm::image::captionRect(QSizeF(40, 40), QSizeF(9.2, 9.5), QPointF(2, 3)), QRectF(17, 13, 10, 10));
    // The application is needed from here on, for the font; the rectangles above are plain
    // arithmetic.
    quenrak::test::uiApp();
    QImage white(40, 40, QImage::Format_ARGB32);
    white.fill(Qt::white);
    QFont font("DejaVu Sans");
    font.setPixelSize(14);
    const QImage captioned = kvm::image::drawText(white, "7", Qt::black, font);
    int dark = 0;
    // Each comparison adds 0 or 1, so this counts the dark pixels.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) dark += captioned.pixelColor(x, y).red() < 100;
    // A low bound proves that the digit was drawn without fixing its exact shape, which depends on
    // the font rendering.
    EXPECT_GT(dark, 5);
    EXPECT_EQ(captioned.pixelColor(0, 0), QColor(Qt::white));
}

TEST(ImageHelpersTest, ShadesAndHexText) {
    const QColor black = Qt::black;
    EXPECT_DOUBLE_EQ(kvm::color::darkShade(black).valueF(), 0);
    // Black has value 0, and scaling alone would leave it there, so the pale shade has to add
    // brightness.
    EXPECT_NEAR(kvm::color::paleShade(black).valueF(), 0.67, 1e-4);
    EXPECT_EQ(kvm::color::paleShade(QColor(200, 40, 40)), kvm::color::paleShade(QColor(200, 40, 40)));
    const QColor red(200, 40, 40);
    EXPECT_LT(kvm::color::paleShade(red).saturationF(), red.saturationF());
    EXPECT_GT(kvm::color::paleShade(red).valueF(), red.valueF());
    EXPECT_LT(kvm::color::darkShade(red).valueF(), red.valueF());
    EXPECT_NEAR(kvm::color::darkShade(red).hueF(), red.hueF(), 1e-3);

    EXPECT_EQ(kvm::color::colorString(QColor::fromRgbF(1, 0, 0)), "#FF0000");
    // 0.5 x 255 = 127.5 rounds up to 128, which is 80 in hexadecimal.
    EXPECT_EQ(kvm::color::colorString(QColor::fromRgbF(0.5, 0.5, 0.5)), "#808080");
    // A colour given as HSL is turned into RGB first: at full saturation a lightness of 64 puts
    // green at 2 x 64 = 128.
    EXPECT_EQ(kvm::color::colorString(QColor::fromHsl(120, 255, 64)), "#008000");
    EXPECT_EQ(kvm::color::colorString(QColor()), "");
}

TEST(ImageHelpersTest, BitmapMeasures) {
    const QImage bitmap = kvm::image::createBitmapContextWithSize(QSizeF(10, 10), 2);
    // The scale multiplies both sides: 10 x 2 = 20 pixels. At 4 bytes a pixel a row takes 80
    // bytes, and 20 rows take 1600.
    EXPECT_EQ(bitmap.size(), QSize(20, 20));
    EXPECT_EQ(bitmap.bytesPerLine(), 80);
    EXPECT_EQ(bitmap.sizeInBytes(), 1600);
    EXPECT_EQ(bitmap.format(), QImage::Format_RGBA8888_Premultiplied);
    // The bitmap must start out cleared, since a new QImage of a given size holds uninitialised
    // memory.
    EXPECT_EQ(bitmap.pixel(5, 5), 0u);
    EXPECT_TRUE(kvm::image::createBitmapContextWithSize(QSizeF(0, 10), 2).isNull());
}

}  // namespace
