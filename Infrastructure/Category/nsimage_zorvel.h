// Drawing helpers on images and colours: tinted, highlighted, captioned,
// round and resized copies of an image; paler and darker shades and the
// hexadecimal text of a colour; a premultiplied RGBA bitmap to draw into.
// Each answers a new value and keeps no state. Any thread.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace kvm::image {

// Every non-transparent pixel painted with the colour, its alpha kept.
// Images here carry no template flag, so there is no non-template case to
// report on the console.
QImage tintWithColor(const QImage& image, const QColor& color);
// The image over a rounded rectangle (corner radius 2) of the colour.
QImage highlightImageWithColor(const QImage& image, const QColor& color);
// Where a caption of `textSize` goes on an image of `imageSize`: centred
// (sizes rounded up), one pixel below the middle, moved by the offset
// (positive y moves it up).
QRectF captionRect(const QSizeF& imageSize, const QSizeF& textSize, QPointF offset = {});
// The image with the text drawn centred over it in the colour and font.
QImage drawText(const QImage& image, const QString& text, const QColor& color, const QFont& font,
                QPointF offset = {});
// The image cut to the disc (or ellipse) of its bounds.
QImage circleImage(const QImage& image);
QImage resizeImageWithSize(const QImage& image, const QSize& size);

// A zeroed premultiplied RGBA bitmap of (size x scale) pixels, rows of
// whole(width x scale x 4) bytes; a null image (and a line on the standard
// error stream) when it cannot be made.
QImage createBitmapContextWithSize(const QSizeF& size, double scale);

}  // namespace kvm::image

namespace kvm::color {

// Paler and darker variants: saturation scaled by the colour's lightness,
// brightness raised or lowered; hue and alpha kept.
QColor paleShade(const QColor& color);
QColor darkShade(const QColor& color);
// "#RRGGBB" in upper case, components rounded half away from zero; empty
// for an invalid colour.
QString colorString(const QColor& color);

}  // namespace kvm::color
