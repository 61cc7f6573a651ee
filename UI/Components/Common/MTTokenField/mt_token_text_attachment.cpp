#include "UI/Components/Common/MTTokenField/mt_token_text_attachment.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <cmath>

namespace {

// The width of a picture token's coloured zone and the extra width it adds.
constexpr double kImageZoneWidth = 20;
constexpr double kImageSide = 12;
constexpr double kMinimumHeight = 22;

QFont systemFontOfSize(const QFont& like) {
    QFont font = QGuiApplication::font();
    if (like.pixelSize() > 0) font.setPixelSize(like.pixelSize());
    else if (like.pointSizeF() > 0) font.setPointSizeF(like.pointSizeF());
    return font;
}

// Appends the arc a drawing system adds for "arc to corner C towards P with
// radius r" from the current point: the two edges meet at C at a right
// angle, so the arc is a quarter circle tangent to both.
void tangentArc(QPainterPath& path, QPointF corner, QPointF towards, double radius) {
    const QPointF from = path.currentPosition();
    const QPointF in = corner - from;
    const QPointF out = towards - corner;
    const double inLength = std::hypot(in.x(), in.y());
    const double outLength = std::hypot(out.x(), out.y());
    const double r = std::min({radius, inLength, outLength});
    if (r <= 0 || inLength == 0 || outLength == 0) {
        path.lineTo(corner);
        return;
    }
    const QPointF start = corner - in / inLength * r;
    const QPointF end = corner + out / outLength * r;
    path.lineTo(start);
    // A cubic whose control points sit this far towards the corner draws
    // the quarter circle.
    constexpr double k = 0.5522847498;
    path.cubicTo(start + (corner - start) * k, end + (corner - end) * k, end);
}

}  // namespace

QFont MTTokenTextAttachmentCell::titleFont() const {
    if (attachment_ && attachment_->titleFont) return *attachment_->titleFont;
    // The application font at 11 px. The layout asks every token for its
    // size on each key, so the font is made once per application font and
    // shared: equal fonts that share their data compare at once.
    static QFont application;
    static QFont eleven;
    static bool made = false;
    const QFont current = QGuiApplication::font();
    if (!made || !(current == application)) {
        application = current;
        eleven = current;
        eleven.setPixelSize(11);
        made = true;
    }
    return eleven;
}

QColor MTTokenTextAttachmentCell::titleColor() const {
    if (selected) return Qt::white;
    if (attachment_) {
        if (const std::optional<QColor> answer = attachment_->titleColorAnswer()) return *answer;
    }
    return Qt::white;
}

unsigned MTTokenTextAttachmentCell::style() const {
    return attachment_ && attachment_->style ? *attachment_->style : 0;
}

QSizeF MTTokenTextAttachmentCell::titleMargin() const {
    return attachment_ && attachment_->titleMargin ? *attachment_->titleMargin : QSizeF(9.5, 0);
}

QSizeF MTTokenTextAttachmentCell::tokenPadding() const {
    const std::optional<QSizeF> answer = attachment_ ? attachment_->tokenPaddingAnswer() : std::nullopt;
    return answer ? *answer : QSizeF(2.5, 1);
}

double MTTokenTextAttachmentCell::cornerRadius() const {
    const std::optional<double> answer = attachment_ ? attachment_->cornerRadiusAnswer() : std::nullopt;
    return answer ? *answer : 5.5;
}

QImage MTTokenTextAttachmentCell::attachImage() const { return attachment_ ? attachment_->attachImageAnswer() : QImage(); }

QColor MTTokenTextAttachmentCell::color() const {
    if (attachment_ && attachment_->color) return *attachment_->color;
    return QColor::fromRgbF(0.851f, 0.906f, 0.973f);
}

bool MTTokenTextAttachmentCell::shouldDrawBackground() const {
    const unsigned s = style();
    return highlighted || selected || s == 2 || s == 3;
}

QRectF MTTokenTextAttachmentCell::pathRectWithCellFrame(const QRectF& frame) const {
    const double titleWidth = QFontMetricsF(systemFontOfSize(titleFont())).horizontalAdvance(tokenTitle);
    double width = titleWidth + 2 * titleMargin().width();
    if (!attachImage().isNull()) width += kImageZoneWidth;
    return QRectF(frame.x(), frame.y() + tokenPadding().height(), width, frame.height() - 2);
}

QPainterPath MTTokenTextAttachmentCell::pathWithRect(const QRectF& r, double radius) {
    QPainterPath path;
    path.moveTo(r.center().x(), r.top());
    tangentArc(path, r.topRight(), QPointF(r.right(), r.center().y()), radius);
    tangentArc(path, r.bottomRight(), QPointF(r.center().x(), r.bottom()), radius);
    tangentArc(path, r.bottomLeft(), QPointF(r.left(), r.center().y()), radius);
    tangentArc(path, r.topLeft(), QPointF(r.center().x(), r.top()), radius);
    path.closeSubpath();
    return path;
}

QPainterPath MTTokenTextAttachmentCell::imageZonePathWith(const QRectF& z, double radius) {
    QPainterPath path;
    path.moveTo(z.topRight());
    path.lineTo(z.bottomRight());
    tangentArc(path, z.bottomLeft(), QPointF(z.left(), z.center().y()), radius);
    tangentArc(path, z.topLeft(), QPointF(z.center().x(), z.top()), radius);
    path.closeSubpath();
    return path;
}

QString MTTokenTextAttachmentCell::displayedTitle() const {
    if (style() == 0 && !highlighted && !isLast && !selected) return tokenTitle + u',';
    return tokenTitle;
}

void MTTokenTextAttachmentCell::drawBackgroundWithCellFrame(QPainter& painter, const QRectF& frame) const {
    if (!shouldDrawBackground()) return;
    const QRectF r = pathRectWithCellFrame(frame);
    const double radius = cornerRadius();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor fill = selected ? (attachment_ ? attachment_->selectedColor() : QColor(58, 145, 252))
                                 : (attachment_ ? attachment_->normalColor() : color());
    painter.fillPath(pathWithRect(r, radius), fill);
    if (!attachImage().isNull()) {
        painter.fillPath(imageZonePathWith(QRectF(r.x(), r.y(), kImageZoneWidth, r.height()), radius),
                         QColor::fromRgbF(1.0f, 160.0f / 255.0f, 0.2f));
    }
    painter.restore();
}

void MTTokenTextAttachmentCell::drawAttachImage(QPainter& painter, const QRectF& frame) const {
    const QImage image = attachImage();
    if (image.isNull()) return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(frame.x() + 4, frame.y() + (frame.height() - kImageSide) / 2, kImageSide, kImageSide),
                      image);
    painter.restore();
}

void MTTokenTextAttachmentCell::drawTitleString(QPainter& painter, const QRectF& frame) const {
    const QFont font = titleFont();
    const QString text = displayedTitle();
    const QFontMetricsF metrics(font);
    const QSizeF size(metrics.horizontalAdvance(text), metrics.height());
    double x = frame.x() + titleMargin().width();
    if (!attachImage().isNull()) x += kImageZoneWidth;
    painter.save();
    painter.setFont(font);
    painter.setPen(titleColor());
    painter.drawText(QRectF(x, frame.y() + (frame.height() - size.height()) / 2, size.width() + titleMargin().width(),
                            size.height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    painter.restore();
}

void MTTokenTextAttachmentCell::drawWithFrame(QPainter& painter, const QRectF& frame) const {
    drawBackgroundWithCellFrame(painter, frame);
    drawAttachImage(painter, frame);
    drawTitleString(painter, frame);
}

QSizeF MTTokenTextAttachmentCell::cellSize() const {
    const QFont font = titleFont();
    const QSizeF margin = titleMargin();
    const QSizeF padding = tokenPadding();
    const bool hasImage = !attachImage().isNull();
    // The document asks for every token's size on every layout; measuring
    // the title is the costly part, so the last answer is kept while
    // nothing it depends on changed.
    if (sizeCache_.valid && sizeCache_.title == tokenTitle && sizeCache_.font == font &&
        sizeCache_.margin == margin && sizeCache_.padding == padding && sizeCache_.hasImage == hasImage) {
        return sizeCache_.size;
    }
    const QFontMetricsF metrics(systemFontOfSize(font));
    double width = metrics.horizontalAdvance(tokenTitle) + 2 * margin.width() + padding.width();
    if (hasImage) width += kImageZoneWidth;
    const double height = std::max(kMinimumHeight, metrics.height() + 2 * margin.height() + padding.height());
    sizeCache_ = SizeCache{true, tokenTitle, font, margin, padding, hasImage, QSizeF(std::ceil(width), std::ceil(height))};
    return sizeCache_.size;
}

QPointF MTTokenTextAttachmentCell::cellBaselineOffset() const {
    // A text attachment cell's own offset is the origin.
    return QPointF(0, -(tokenPadding().height() + titleMargin().height()));
}

QRectF MTTokenTextAttachmentCell::titleRectForBounds(const QRectF& bounds) const {
    const QSizeF margin = titleMargin();
    const QSizeF padding = tokenPadding();
    QRectF r = bounds;
    r.setWidth(std::max(r.width(), r.height() + 2 * margin.width()));
    double dx = padding.width() + 2 * margin.width();
    if (!attachImage().isNull()) dx += kImageZoneWidth;
    const double dy = padding.height() + 2 * margin.height();
    return r.adjusted(dx, dy, -dx, -dy);
}

QString MTTokenTextAttachmentCell::description() const {
    return QStringLiteral("<MTTokenTextAttachmentCell 0x%1>").arg(quintptr(this), 0, 16);
}

QString MTTokenTextAttachment::description() const {
    return QStringLiteral("<%1 0x%2 Title: %3 | cell: %4>")
        .arg(className())
        .arg(quintptr(this), 0, 16)
        .arg(title_, cell_.description());
}

MTTokenTextAttachment::MTTokenTextAttachment(const QString& title)
    : titleMargin(QSizeF(9.5, 0)), tokenPadding(QSizeF(2.5, 1)), cornerRadius(5.5), title_(title), cell_(this, title) {}

std::shared_ptr<MTTokenTextAttachment> MTTokenTextAttachment::mutableCopy() const {
    auto copy = makeSameKind(title_);
    copy->tokenPadding = tokenPadding;
    copy->titleMargin = titleMargin;
    copy->titleFont = titleFont;
    copy->titleColor = titleColor;
    copy->cornerRadius = cornerRadius;
    copy->representedObject = representedObject;
    copy->style = style;
    copy->setValue(value);
    copy->setIsLast(isLast_);
    copy->attachImage = attachImageAnswer();
    copy->setSelected(selected_);
    copy->color = color;
    return copy;
}
