/*
 * Draws round placeholder pictures with a letter, and cuts photos to the same shape. A request for
 * a placeholder first looks in the shared memory cache. On a miss it derives a colour from the
 * address and a letter from the name, paints both into a transparent image and stores that under
 * the key it looked up. The helpers hold no state of their own, so the cache is what one call
 * leaves for the next.
 */
#include "UI/Components/Common/wan_avatar_draw_util.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <array>
#include <cmath>
#include <cstdint>

#include "UI/Components/Common/wan_image_cache.h"

namespace {

// The entries carry no alpha byte; QColor built from a QRgb ignores alpha and is opaque.
constexpr std::array<QRgb, 7> kLetterAvatarPalette = {0x07A9EA, 0xFB7560, 0xFFB500, 0x82C188,
                                                      0x59CCCE, 0xAB97C2, 0x50A5F2};

}  // namespace

QString WANAvatarDrawUtil::placeHolderCacheKey(const QString& email, double width) {
    // No address and an empty one draw differently ("#" and nothing), so
    // they are kept apart.
    const QString shown = email.isNull() ? QStringLiteral("(null)") : email;
    // Both values go into one arg() call, so a "%2" inside an address is not taken for the width's
    // place. Widths of 40 and 36.5 end the key as "40" and "36.5".
    return QStringLiteral("placeHolderCacheKey%1:%2").arg(shown, QString::number(width, 'g', 15));
}

QImage WANAvatarDrawUtil::placeHolderWithEmail(const QString& email, const QString& nickName, double width) {
    const QString key = placeHolderCacheKey(email, width);
    // With no nick name a null address stays null here, and lettersFromNickName turns it into "#";
    // an empty address gives a disc without a letter.
    const QString name = nickName.isEmpty() ? email : nickName;
    WANImageCache& cache = WANImageCache::shared();
    const QImage cached = cache.imageFromMemoryCacheForKey(key);
    if (!cached.isNull()) return cached;
    const QImage drawn = drawAvatar(QSizeF(width, width), colorWithKey(email), width, lettersFromNickName(name));
    cache.storeImage(drawn, false, {}, key, false);
    return drawn;
}

QColor WANAvatarDrawUtil::colorWithKey(const QString& key) {
    const QString lower = key.toLower();
    if (lower.isEmpty()) return QColor(kLetterAvatarPalette[0]);
    uint32_t h = 0;  // a signed 32-bit hash, wrapping: done unsigned
    // For "AB" the lowered text gives 97 * 31 + 98 = 3105, and 3105 % 7 = 4 picks the fifth
    // colour.
    for (const QChar c : lower) h = h * 31u + c.unicode();
    const int32_t signedHash = static_cast<int32_t>(h);
    // Negating as unsigned also holds for the lowest 32-bit value, whose signed negation would
    // overflow.
    const uint32_t magnitude = signedHash < 0 ? 0u - h : h;
    return QColor(kLetterAvatarPalette[magnitude % kLetterAvatarPalette.size()]);
}

QString WANAvatarDrawUtil::lettersFromNickName(const QString& name) {
    if (name.isNull()) return QStringLiteral("#");
    if (name.size() <= 1) return name;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = finder.toNextBoundary();
    return end > 0 ? name.left(end) : name.left(1);
}

// Width 20 gives 12, width 40 gives 18 and width 60 gives 26.
double WANAvatarDrawUtil::fontPixelSizeForWidth(double width) {
    if (width <= 20) return 12;
    if (width > 40) return 0.5 * width - 4;
    return 18;
}

QImage WANAvatarDrawUtil::drawAvatar(const QSizeF& size, const QColor& background, double cornerRadius,
                                     const QString& letter) {
    // Rounded up so a fractional edge still has pixels, and at least 1 because a QPainter cannot
    // paint on an empty image.
    const QSize pixels(std::max(1, int(std::ceil(size.width()))), std::max(1, int(std::ceil(size.height()))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QPainterPath clip;
    const QRectF whole(QPointF(0, 0), size);
    // The radius is half of cornerRadius: placeHolderWithEmail passes the full width, so 40 gives
    // corners of 20, a full circle.
    clip.addRoundedRect(whole, cornerRadius * 0.5, cornerRadius * 0.5);
    p.setClipPath(clip);
    p.fillRect(whole, background);
    if (!letter.isEmpty()) {
        QFont font = QGuiApplication::font();
        // Pixels, fractions kept: points at the image's resolution.
        font.setPointSizeF(fontPixelSizeForWidth(size.width()) * 72.0 / image.logicalDpiY());
        p.setFont(font);
        p.setPen(Qt::white);
        const QFontMetricsF metrics(font, &image);
        const QSizeF text(metrics.horizontalAdvance(letter), metrics.height());
        p.drawText(letterRect(size, text), Qt::AlignHCenter | Qt::AlignTop, letter);
    }
    return image;
}

// Text of 11.5 by 21 in a 40 by 40 avatar starts at (14.25, 9.5) and ends at (25.75, 30.5), which
// becomes origin (14, 9) and size 12 by 22. Rounding outwards keeps the text from losing a
// fraction at its edges.
QRectF WANAvatarDrawUtil::letterRect(const QSizeF& size, const QSizeF& text) {
    const double x = (size.width() - text.width()) / 2;
    const double y = (size.height() - text.height()) / 2;
    const double left = std::floor(x), top = std::floor(y);
    return QRectF(left, top, std::ceil(x + text.width()) - left, std::ceil(y + text.height()) - top);
}

QImage WANAvatarDrawUtil::circledImage(const QImage& image, const QSize& size) {
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    QPainterPath disc;
    disc.addEllipse(QRectF(out.rect()));
    painter.setClipPath(disc);
    // The picture is scaled to fill the whole rectangle, so one with other proportions than `size`
    // is stretched.
    painter.drawImage(out.rect(), image);
    return out;
}
