/*
 * Picks the picture for an attachment's extension in two steps. The extension is turned into an
 * icon name, and a stored image of that name is scaled to the requested size; only when there is
 * none is a page with a coloured band painted instead. The painted version takes its colour from
 * the icon name and its text from the extension, so extensions sharing an icon share a colour but
 * keep their own labels.
 */
#include "UI/Components/Zorvel/Attachment/attachment_type_icon.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include "Infrastructure/Category/nsstring_wanex.h"

namespace kvm::attachment {

namespace {

struct Kind {
    QColor color;
    QString label;
};

// The drawn icon's colour and label by icon name.
Kind kindOf(const QString& iconName, const QString& extension) {
    // Drops the first ten characters without checking that they are the prefix. A remainder that
    // is not in the table, or is empty, ends in the grey default below.
    const QString type = iconName.mid(QStringLiteral("file_icon_").size());
    static const QHash<QString, QColor> colors = {
        {QStringLiteral("image"), QColor(52, 168, 83)},   {QStringLiteral("video"), QColor(142, 68, 173)},
        {QStringLiteral("music"), QColor(230, 126, 34)},  {QStringLiteral("pdf"), QColor(220, 53, 69)},
        {QStringLiteral("doc"), QColor(43, 87, 154)},     {QStringLiteral("xls"), QColor(33, 115, 70)},
        {QStringLiteral("ppt"), QColor(208, 68, 35)},     {QStringLiteral("zip"), QColor(156, 110, 60)},
        {QStringLiteral("rar"), QColor(156, 110, 60)},    {QStringLiteral("7z"), QColor(156, 110, 60)},
        {QStringLiteral("txt"), QColor(108, 117, 125)},   {QStringLiteral("eml"), QColor(23, 162, 184)},
        {QStringLiteral("psd"), QColor(49, 109, 182)},    {QStringLiteral("ai"), QColor(214, 120, 0)},
    };
    // At most four letters fit the band: "torrent" becomes "TORR".
    QString label = extension.toUpper().left(4);
    if (label.isEmpty()) label = QStringLiteral("FILE");
    return {colors.value(type, QColor(134, 142, 150)), label};
}

QImage drawnIcon(const QString& iconName, const QString& extension, int size) {
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // The pixel buffer is scaled up while drawing stays in logical units: size 32 at ratio 2 gives
    // 64 x 64 pixels, still addressed as 32 x 32. The ratio must be set before the painter is
    // opened.
    QImage image(QSize(size, size) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage holds uninitialised memory, so the area around the page has to be cleared.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const Kind kind = kindOf(iconName, extension);
    const qreal w = size * 0.78, h = size, x = (size - w) / 2, fold = size * 0.26;
    QPainterPath page;
    page.moveTo(x, 0);
    page.lineTo(x + w - fold, 0);
    page.lineTo(x + w, fold);
    page.lineTo(x + w, h);
    page.lineTo(x, h);
    page.closeSubpath();
    p.fillPath(page, QColor(255, 255, 255));
    p.setPen(QPen(QColor(200, 205, 211), 1));
    p.drawPath(page);
    QPainterPath corner;
    corner.moveTo(x + w - fold, 0);
    corner.lineTo(x + w - fold, fold);
    corner.lineTo(x + w, fold);
    corner.closeSubpath();
    p.fillPath(corner, QColor(225, 229, 234));
    // The band sticks out of the page on the left only: at size 32 the page spans 3.52 to 28.48
    // and the band 0.96 to 28.48.
    const QRectF band(x - size * 0.08, h * 0.52, w + size * 0.08, h * 0.32);
    p.fillRect(band, kind.color);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    // Four-letter labels get the smaller font; 6 pixels is the floor for small icons.
    font.setPixelSize(std::max(6, static_cast<int>(size * (kind.label.size() > 3 ? 0.2 : 0.25))));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(band, Qt::AlignCenter, kind.label);
    return image;
}

}  // namespace

QImage attachmentTypeIcon(const QString& extension, int size) {
    const QString name = kvm::string::iconForFileType(extension);
    const QImage named = kvm::string::namedImage(name);
    if (!named.isNull()) return named.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return drawnIcon(name, extension, size);
}

}  // namespace kvm::attachment
