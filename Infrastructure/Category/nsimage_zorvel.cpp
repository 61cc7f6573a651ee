/*
 * Paints changed copies of images with QPainter and derives shades and hexadecimal text from
 * colours. Tinting works on a converted copy, while highlights, captions and circles start from a
 * transparent canvas with the source's size and pixel ratio and draw the source onto it, so the
 * source itself is not painted on. A null image gives a null image back. Both shades come from one
 * calculation switched by a flag.
 */
#include "Infrastructure/Category/nsimage_zorvel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>

namespace kvm::image {
namespace {

// The constructor leaves the pixels uninitialised, so the fill must come before anything is
// blended in. Copying the pixel ratio makes a source drawn at (0, 0) land pixel on pixel.
QImage blankLike(const QImage& image) {
    QImage canvas(image.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(image.devicePixelRatio());
    canvas.fill(Qt::transparent);
    return canvas;
}

}  // namespace

QImage tintWithColor(const QImage& image, const QColor& color) {
    if (image.isNull()) return QImage();
    QImage tinted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&tinted);
    // SourceAtop keeps the alpha that is already there, so transparent pixels stay transparent. A
    // translucent colour mixes with the old one instead of replacing it.
    p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    p.fillRect(tinted.rect(), color);
    return tinted;
}

QImage highlightImageWithColor(const QImage& image, const QColor& color) {
    if (image.isNull()) return QImage();
    QImage canvas = blankLike(image);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(canvas.rect()), 2, 2);
    p.fillPath(shape, color);
    p.drawImage(0, 0, image);
    return canvas;
}

QRectF captionRect(const QSizeF& imageSize, const QSizeF& textSize, QPointF offset) {
    const double w = std::ceil(textSize.width());
    const double h = std::ceil(textSize.height());
    const double x = (imageSize.width() - w) / 2 + offset.x();
    // Measured from the bottom edge, then turned to a top-down y.
    const double fromBottom = (imageSize.height() - h) / 2 - 1 + offset.y();
    // A 20 x 10 text on a 100 x 100 image: fromBottom is 45 - 1 = 44, so y is 100 - 44 - 10 = 46,
    // one below the centred 45.
    return QRectF(x, imageSize.height() - fromBottom - h, w, h);
}

QImage drawText(const QImage& image, const QString& text, const QColor& color, const QFont& font, QPointF offset) {
    if (image.isNull()) return QImage();
    QImage canvas = blankLike(image);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.drawImage(0, 0, image);
    p.setFont(font);
    p.setPen(color);
    const QFontMetricsF metrics(font, &canvas);
    const QSizeF size(metrics.horizontalAdvance(text), metrics.height());
    // The painter works in logical units, so the pixel size is divided by the ratio: 200 x 100
    // pixels at ratio 2 are laid out as 100 x 50.
    p.drawText(captionRect(QSizeF(canvas.size()) / canvas.devicePixelRatio(), size, offset), Qt::AlignCenter, text);
    return canvas;
}

QImage circleImage(const QImage& image) {
    if (image.isNull()) return QImage();
    QImage canvas = blankLike(image);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.setFillRule(Qt::OddEvenFill);
    const QRectF bounds(QPointF(0, 0), QSizeF(canvas.size()) / canvas.devicePixelRatio());
    // Half the width for both radii turns a square into a disc.
    clip.addRoundedRect(bounds, bounds.width() / 2, bounds.width() / 2);
    p.setClipPath(clip);
    p.drawImage(0, 0, image);
    return canvas;
}

QImage resizeImageWithSize(const QImage& image, const QSize& size) {
    if (image.isNull() || size.isEmpty()) return QImage();
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage createBitmapContextWithSize(const QSizeF& size, double scale) {
    // The cast drops the fraction: a width of 10.4 at scale 2 is 20.8, which makes 20 pixels.
    const int width = int(size.width() * scale);
    const int height = int(size.height() * scale);
    if (width <= 0 || height <= 0) {
        std::fputs("Context not created!\n", stderr);
        return QImage();
    }
    QImage bitmap(width, height, QImage::Format_RGBA8888_Premultiplied);
    if (bitmap.isNull()) {
        std::fputs("Memory not allocated!\n", stderr);
        return QImage();
    }
    bitmap.fill(0);
    return bitmap;
}

}  // namespace kvm::image

namespace kvm::color {
namespace {

QColor colourShade(const QColor& color, bool pale) {
    // An invalid colour counts as opaque white.
    const QColor rgb = color.isValid() ? color.toRgb() : QColor::fromRgbF(1, 1, 1, 1);
    float h, s, v, a;
    rgb.getHsvF(&h, &s, &v, &a);
    const double lightness = 0.3 * rgb.redF() + 0.5 * rgb.greenF() + 0.2 * rgb.blueF();
    // Pure red has lightness 0.3. Pale gives saturation 1 x 0.4 x 1.05 = 0.42 at full brightness;
    // dark gives 1.26, clamped to 1, at brightness 0.67.
    const double saturation = s * (pale ? 0.4 : 1.2) * (1.35 - lightness);
    const double brightness = pale ? v + (1 - v) * 0.67 : std::max(v * 0.67, 0.0);
    // An achromatic colour reports hue -1; it stays without hue.
    return QColor::fromHsvF(std::max(h, 0.0f), std::clamp(saturation, 0.0, 1.0), std::clamp(brightness, 0.0, 1.0), a);
}

}  // namespace

QColor paleShade(const QColor& color) { return colourShade(color, true); }
QColor darkShade(const QColor& color) { return colourShade(color, false); }

QString colorString(const QColor& color) {
    if (!color.isValid()) return QString();
    const QColor rgb = color.toRgb();
    // A component of 0.5 is 127.5, rounds to 128 and prints as "80". Values below 16 get a leading
    // zero, so the text keeps its length. Alpha is left out.
    auto byte = [](double component) { return int(std::lround(component * 255)); };
    return QStringLiteral("#%1%2%3")
        .arg(byte(rgb.redF()), 2, 16, QLatin1Char('0'))
        .arg(byte(rgb.greenF()), 2, 16, QLatin1Char('0'))
        .arg(byte(rgb.blueF()), 2, 16, QLatin1Char('0'))
        .toUpper();
}

}  // namespace kvm::color
