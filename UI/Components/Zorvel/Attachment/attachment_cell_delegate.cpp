/*
 * Measures and paints one attachment cell from the model's roles, keeping nothing about a row
 * between calls. `setStyle` fixes the style number and both fonts; `sizeHint`, `paint` and the
 * icon size all depend on them. `sizeHint` adds up the same paddings, gaps and texts that `paint`
 * lays out, so a change to one has to be made in the other or texts get elided in cells measured
 * for them. Icons come from `typeIcon`, which falls back to a page drawn here when no named image
 * exists.
 */
#include "UI/Components/Zorvel/Attachment/attachment_cell_delegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "Infrastructure/Category/nsstring_wanex.h"
#include "UI/Components/Zorvel/Attachment/attachment_list_model.h"

namespace kvm::attachment {

namespace {

// Used at both ends of the cell, in the measured width as well as in the painted layout.
constexpr int kPadding = 8;
constexpr int kGap = 8;
constexpr int kMinWidth = 140;
constexpr int kMaxWidth = 320;

struct Kind {
    QColor color;
    QString label;
};

// The drawn icon's colour and label by icon name.
Kind kindOf(const QString& iconName, const QString& extension) {
    // Cuts the ten characters of the prefix: "file_icon_pdf" gives "pdf". What remains is only
    // looked up below, so an unknown rest ends in the grey default.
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
    // Four letters are what the band has room for: "jpeg" gives "JPEG", "numbers" gives "NUMB".
    QString label = extension.toUpper().left(4);
    if (label.isEmpty()) label = QStringLiteral("FILE");
    return {colors.value(type, QColor(134, 142, 150)), label};
}

QImage drawnIcon(const QString& iconName, const QString& extension, int size) {
    // The image is allocated in device pixels: size 24 at ratio 2 makes 48 x 48. Without an
    // application object the ratio is 1.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QImage image(QSize(size, size) * ratio, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens on the image, so that the drawing below can stay in logical
    // units from 0 to `size`.
    image.setDevicePixelRatio(ratio);
    // A new QImage holds uninitialised pixels, and the page does not cover all of them.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const Kind kind = kindOf(iconName, extension);
    // At size 24 the page is 18.72 wide, starts at 2.64 and has a fold of 6.24.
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
    // The band sticks out on the left by 0.08 of the size and ends flush with the page's right
    // edge: at size 24 it runs from 0.72 to 21.36.
    const QRectF band(x - size * 0.08, h * 0.52, w + size * 0.08, h * 0.32);
    p.fillRect(band, kind.color);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    // Labels of four letters get the smaller factor. At size 48 "PDF" is 12 px and "JPEG" 9 px; at
    // size 24 both end at the floor of 6.
    font.setPixelSize(std::max(6, static_cast<int>(size * (kind.label.size() > 3 ? 0.2 : 0.25))));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(band, Qt::AlignCenter, kind.label);
    return image;
}

}  // namespace

AttachmentCellDelegate::AttachmentCellDelegate(QObject* parent) : QStyledItemDelegate(parent) { setStyle(0); }

// Fonts are derived from the application font at the time of the call, so a later change of that
// font arrives only with the next call. No size-change signal is emitted here; the caller has to
// have the view laid out again.
void AttachmentCellDelegate::setStyle(qint64 style) {
    style_ = style;
    nameFont_ = QApplication::font();
    nameFont_.setPixelSize(13);
    sizeFont_ = nameFont_;
    sizeFont_.setPixelSize(style_ == 1 ? 11 : 12);
}

// `sizeHint` takes only the height from here; the width there follows the texts.
QSize AttachmentCellDelegate::itemSize() const { return style_ == 1 ? QSize(240, 48) : QSize(200, 40); }

// The drawn icon carries the device pixel ratio, so its pixel width can exceed `size`; place the
// result in a rectangle of its logical size, as `paint` does.
QImage AttachmentCellDelegate::typeIcon(const QString& extension, int size) {
    const QString name = kvm::string::iconForFileType(extension);
    const QImage named = kvm::string::namedImage(name);
    if (!named.isNull()) return named.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return drawnIcon(name, extension, size);
}

// Shared by `sizeHint` and `paint`, so that the line measured is the line painted.
QString AttachmentCellDelegate::sizeLine(const QModelIndex& index) const {
    const QString size = index.data(AttachmentListModel::SizeTextRole).toString();
    // The wide tile has the room for a big attachment's expiry.
    const QString expiry = style_ == 1 ? index.data(AttachmentListModel::ExpiryRole).toString() : QString();
    return expiry.isEmpty() ? size : size + QStringLiteral(" · ") + expiry;
}

QSize AttachmentCellDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const QString name = index.data(Qt::DisplayRole).toString();
    // A row without a name gets a fixed size that skips the clamp below.
    if (name.isEmpty()) return QSize(200, 20);
    // A failure takes the size's place.
    const QString error = index.data(AttachmentListModel::ErrorRole).toString();
    const QString size = error.isEmpty() ? sizeLine(index) : error;
    const QFontMetrics nameMetrics(nameFont_), sizeMetrics(sizeFont_);
    int text = 0;
    if (style_ == 1) {
        text = std::max(nameMetrics.horizontalAdvance(name), sizeMetrics.horizontalAdvance(size));
    } else {
        // The 6 is the gap `paint` leaves between name and size.
        text = nameMetrics.horizontalAdvance(name) + 6 + sizeMetrics.horizontalAdvance(size);
    }
    // A few pixels beyond the texts, so that painting (which rounds its
    // rectangles) never elides a text the width was measured for.
    const int width = kPadding + iconSize() + kGap + text + kPadding + 6;
    // A chip needs 54 px besides its texts: texts of 60 px make 114, raised to 140; texts of 300
    // px make 354, cut to 320, and `paint` then elides.
    return QSize(std::clamp(width, kMinWidth, kMaxWidth), itemSize().height());
}

// Only the rectangle of `option` is used. The selected look comes from the model's `SelectedRole`,
// not from the view's selection state.
void AttachmentCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    // The view paints its other cells with the same painter; pen, brush, font and hints must be
    // back as they were at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool selected = index.data(AttachmentListModel::SelectedRole).toBool();
    // Half a pixel inward puts the 1 px outline on whole pixels; on the bare edge it would blur
    // and be partly cut off.
    const QRectF cell = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(cell, 6, 6);
    painter->fillPath(outline, selected ? QColor(225, 238, 255) : QColor(247, 248, 250));
    painter->setPen(QPen(selected ? QColor(64, 140, 255) : QColor(223, 226, 230), 1));
    painter->drawPath(outline);

    const QRect rect = option.rect;
    const int icon = iconSize();
    const QRect iconRect(rect.left() + kPadding, rect.top() + (rect.height() - icon) / 2, icon, icon);
    painter->drawImage(iconRect, typeIcon(index.data(AttachmentListModel::ExtensionRole).toString(), icon));
    if (index.data(AttachmentListModel::BigRole).toBool()) {
        // Big attachments live on the cloud drive: a small cloud badge.
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(64, 140, 255));
        painter->drawEllipse(QRectF(iconRect.right() - 8, iconRect.bottom() - 8, 10, 10));
    }

    const QString name = index.data(Qt::DisplayRole).toString();
    const QString error = index.data(AttachmentListModel::ErrorRole).toString();
    const QString size = error.isEmpty() ? sizeLine(index) : error;
    const QColor sizeColor = error.isEmpty() ? QColor(134, 142, 150) : QColor(220, 53, 69);
    // QRect::right() is the last pixel inside, hence the 1: in a chip at x = 0 the text starts at
    // 8 + 24 + 8 = 40.
    const int textLeft = iconRect.right() + 1 + kGap;
    const int textWidth = rect.right() - kPadding - textLeft;
    const QFontMetrics nameMetrics(nameFont_), sizeMetrics(sizeFont_);
    if (style_ == 1) {
        const QRect nameRect(textLeft, rect.top() + 6, textWidth, nameMetrics.height());
        const QRect sizeRect(textLeft, rect.bottom() - 6 - sizeMetrics.height(), textWidth, sizeMetrics.height());
        painter->setFont(nameFont_);
        painter->setPen(QColor(33, 37, 41));
        // Eliding in the middle keeps the end of the name, and with it the extension, in sight.
        painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                          nameMetrics.elidedText(name, Qt::ElideMiddle, textWidth));
        painter->setFont(sizeFont_);
        painter->setPen(sizeColor);
        painter->drawText(sizeRect, Qt::AlignLeft | Qt::AlignVCenter,
                          sizeMetrics.elidedText(size, Qt::ElideRight, textWidth));
    } else {
        // The size is short: it keeps its room unless the name would get
        // less than half.
        int sizeWidth = sizeMetrics.horizontalAdvance(size) + 2;
        int nameWidth = textWidth - sizeWidth - 6;
        // With 271 px for text, a 180 px name and a 200 px error, the name would get 63; it is
        // given 135 and the error is elided to 130. A 50 px name fits in the 63, so nothing moves.
        if (nameWidth < nameMetrics.horizontalAdvance(name) && nameWidth < textWidth / 2) {
            nameWidth = textWidth / 2;
            sizeWidth = textWidth - nameWidth - 6;
        }
        // A very narrow cell can make the width negative.
        nameWidth = std::max(0, nameWidth);
        const QRect nameRect(textLeft, rect.top(), nameWidth, rect.height());
        const QString shown = nameMetrics.elidedText(name, Qt::ElideMiddle, nameWidth);
        painter->setFont(nameFont_);
        painter->setPen(QColor(33, 37, 41));
        painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, shown);
        // Placed after the name as shown, not after its slot, so a short name leaves no hole
        // before the size.
        const QRect sizeRect(textLeft + nameMetrics.horizontalAdvance(shown) + 6, rect.top(), sizeWidth, rect.height());
        painter->setFont(sizeFont_);
        painter->setPen(sizeColor);
        painter->drawText(sizeRect, Qt::AlignLeft | Qt::AlignVCenter,
                          sizeMetrics.elidedText(size, Qt::ElideRight, sizeWidth));
    }

    // A transfer under way: a thin bar along the bottom edge.
    const double progress = index.data(AttachmentListModel::ProgressRole).toDouble();
    // In an editable strip any unfinished progress counts as a transfer; elsewhere the row has to
    // say that it is downloading.
    const bool running = index.data(AttachmentListModel::DownloadingRole).toBool() || (editable_ && progress < 1.0);
    // A row at 0, which is also what a missing value converts to, shows no bar yet.
    if (running && progress > 0.001 && progress < 1.0) {
        const QRectF track(rect.left() + kPadding, rect.bottom() - 4, rect.width() - 2 * kPadding, 2);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(223, 226, 230));
        painter->drawRoundedRect(track, 1, 1);
        painter->setBrush(QColor(64, 140, 255));
        painter->drawRoundedRect(QRectF(track.left(), track.top(), track.width() * progress, track.height()), 1, 1);
    }
    painter->restore();
}

}  // namespace kvm::attachment
