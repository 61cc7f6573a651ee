// Solid-colour images: a filled rectangle, a filled rounded rectangle, and
// one with a faint outline (black at 0.2, one pixel centred on the edge, so
// half of it falls outside the image). Any thread.
#pragma once

#include <QColor>
#include <QImage>
#include <QSize>

namespace kvm::color {

QImage imageWithSize(const QColor& color, const QSize& size);
QImage imageWithSize(const QColor& color, const QSize& size, double cornerRadius);
QImage imageWithSize(const QColor& color, const QSize& size, double cornerRadius, bool withBorder);

}  // namespace kvm::color
