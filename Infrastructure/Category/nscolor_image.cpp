/*
 * Draws solid-colour images by filling a whole image or a rounded path, with an optional outline
 * stroked over the fill.
 */
#include "Infrastructure/Category/nscolor_image.h"

#include <QPainter>
#include <QPainterPath>

namespace kvm::color {

QImage imageWithSize(const QColor& color, const QSize& size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

QImage imageWithSize(const QColor& color, const QSize& size, double cornerRadius) {
    return imageWithSize(color, size, cornerRadius, false);
}

QImage imageWithSize(const QColor& color, const QSize& size, double cornerRadius, bool withBorder) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new image's pixels are uninitialised, and the path leaves the corners untouched, so they
    // must be cleared before painting.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), cornerRadius, cornerRadius);
    painter.fillPath(path, color);
    if (withBorder) painter.strokePath(path, QPen(QColor(0, 0, 0, 51), 1));
    return image;
}

}  // namespace kvm::color
