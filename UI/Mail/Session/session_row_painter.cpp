/*
 * Draws the mail list's rows, group rows, header cells and selection card. `paintRow` takes
 * answers and geometry worked out beforehand, with the rectangles already at the row's place, and
 * paints from the background up: card, avatar, dot, texts, icons, badge. Repainting stays cheap
 * because laid-out texts live in the caller's `SessionRowPainted` and icon pictures in `images_`,
 * while avatars come from `photos_`. The methods that change the painter's pen, font or hints save
 * and restore it, except `paintIcons`, which runs inside `paintRow`'s pair.
 */
#include "UI/Mail/Session/session_row_painter.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <vector>

#include "Infrastructure/Category/kvm_sdk_context.h"
#include "Infrastructure/Category/nsstring_wanex.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Components/Common/qxcity_icon_font.h"
#include "UI/Components/Common/wan_web_image_manager.h"

namespace kvm {

namespace session_row {

constexpr QRgb kMarkColor = 0xffffde78;

// Draws `text` elided into `rect`, vertically centred, with every
// case-insensitive occurrence of `term` on a highlight background; lays the
// text out only when `kept` holds another one.
void drawText(QPainter* painter, SessionRowPaintedText& kept, const QRect& rect, const QFont& font,
              const QFontMetrics& metrics, const QColor& color, const QString& text, const QString& term,
              bool alignRight = false) {
    // The font is compared by address, so callers must pass one that stays in place, as those of
    // `look_` do. A row that turns from unread to read passes another font and is laid out anew.
    // Only the rectangle's size counts, not its position, so a scrolled row keeps its layout; the
    // colour is applied at each draw.
    if (kept.font != &font || kept.size != rect.size() || kept.source != text || kept.term != term) {
        kept.source = text;
        kept.term = term;
        kept.font = &font;
        kept.size = rect.size();
        const QString shown = metrics.elidedText(text, Qt::ElideRight, rect.width());
        kept.laid = QStaticText(shown);
        kept.laid.setTextFormat(Qt::PlainText);
        kept.laid.setPerformanceHint(QStaticText::AggressiveCaching);
        // Does the layout now, for an untransformed painter, rather than at the first draw.
        kept.laid.prepare(QTransform(), font);
        // Where a single line drawn into the rectangle with the vertical
        // centre alignment sits.
        const QFontMetricsF exact(font);
        const qreal width = exact.horizontalAdvance(shown);
        // `drawStaticText` takes the text's top left corner, not its baseline. In a 20 high
        // rectangle a font with ascent and descent of 16 together starts 2 down.
        kept.offset = QPointF(alignRight ? rect.width() - width : 0, (rect.height() - (exact.ascent() + exact.descent())) / 2);
        kept.marks.clear();
        // An empty term would be found at each position without moving `from` on, and the loop
        // would not end.
        if (!term.isEmpty()) {
            const int textLeft = alignRight ? rect.width() - metrics.horizontalAdvance(shown) : 0;
            qsizetype from = 0;
            // Searches the elided text, so an occurrence cut off by the ellipsis gets no mark.
            // Occurrences don't overlap: "aa" in "aaaa" is marked at 0 and 2. Marks are kept
            // relative to the rectangle's left edge, so they stay right when the row moves.
            while ((from = shown.indexOf(term, from, Qt::CaseInsensitive)) >= 0) {
                kept.marks.emplace_back(textLeft + metrics.horizontalAdvance(shown.left(from)),
                                        metrics.horizontalAdvance(shown.mid(from, term.size())));
                from += term.size();
            }
        }
    }
    // The marks go down before the text, which would otherwise be covered by them.
    for (const auto& [left, width] : kept.marks) {
        painter->fillRect(QRect(rect.left() + left, rect.center().y() - metrics.height() / 2, width, metrics.height()),
                          QColor::fromRgb(kMarkColor));
    }
    painter->setFont(font);
    painter->setPen(color);
    painter->drawStaticText(QPointF(rect.topLeft()) + kept.offset, kept.laid);
}

}  // namespace session_row

SessionRowPainter::SessionRowPainter(std::function<void()> photoLanded, QObject* parent)
    : QObject(parent), photos_(new RowPhotos(session_row::kAvatarSize, std::move(photoLanded), this)) {}

SessionRowPainter::~SessionRowPainter() = default;

void SessionRowPainter::paintHeaderCell(QPainter* painter, const QRect& rect, bool highlighted, const QString& title) {
    using session_row::grey;
    painter->save();
    // `bottom()` is the last pixel row inside the rectangle: for a cell 24 high at 0 the strip is
    // row 23 and the gradient covers 0 to 22.
    const QRect strip(rect.left(), rect.bottom(), rect.width(), 1);
    const QRect rest(rect.left(), rect.top(), rect.width(), rect.height() - 1);
    QLinearGradient gradient(rest.topLeft(), rest.bottomLeft());
    gradient.setColorAt(0, Qt::white);
    gradient.setColorAt(1, grey(0.9));
    painter->fillRect(rest, gradient);
    if (highlighted) painter->fillRect(rest, QColor(0, 0, 0, 26));
    painter->fillRect(strip, grey(0.8));
    painter->setPen(grey(0.2));
    painter->setFont(KVMUIConfiguration::shared().r12Font());
    painter->drawText(rest.adjusted(6, 1, -6, -1), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    painter->restore();
}

namespace {

// Three passes of a box blur over the picture's alpha (and its
// premultiplied colour with it), which come close to the Gaussian blur of a
// shadow whose blur radius is twice the box's.
void boxBlur(QImage& image, int radius) {
    const int w = image.width();
    const int h = image.height();
    // Each line is copied before it is overwritten; averaging in place would read neighbours that
    // are already blurred.
    std::vector<QRgb> line(static_cast<size_t>(std::max(w, h)));
    const auto pass = [&](bool horizontal) {
        const int count = horizontal ? w : h;
        const int lines = horizontal ? h : w;
        for (int l = 0; l < lines; ++l) {
            // Reads the pixels as `QRgb`, so the image must have a 32-bit format. One accessor
            // serves both directions by swapping row and column.
            const auto at = [&](int i) -> QRgb& {
                return reinterpret_cast<QRgb*>(image.scanLine(horizontal ? l : i))[horizontal ? i : l];
            };
            for (int i = 0; i < count; ++i) line[static_cast<size_t>(i)] = at(i);
            for (int i = 0; i < count; ++i) {
                int a = 0, r = 0, g = 0, b = 0;
                for (int k = i - radius; k <= i + radius; ++k) {
                    // Pixels beyond the edge count as transparent: they add nothing, yet the
                    // divisor stays 2 * radius + 1. With radius 3, the first pixel of an opaque
                    // line sums four alphas, 1020, and gets 1020 / 7 = 145.
                    if (k < 0 || k >= count) continue;
                    const QRgb p = line[static_cast<size_t>(k)];
                    a += qAlpha(p);
                    r += qRed(p);
                    g += qGreen(p);
                    b += qBlue(p);
                }
                const int n = 2 * radius + 1;
                // All four channels are divided and rounded down alike, so no colour exceeds its
                // alpha and the pixel stays validly premultiplied.
                at(i) = qRgba(r / n, g / n, b / n, a / n);
            }
        }
    };
    // A box blur splits into rows and then columns, which costs far less than averaging whole
    // squares.
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
}

}  // namespace

// Draws a white rounded card with a blue glow, inset 9 on the left, 14 on the right and 7 above
// and below. The glow is rendered anew on each call.
void SessionRowPainter::paintMailTableRowSelection(QPainter* painter, const QRect& bounds) {
    constexpr double kBlur = 6;
    constexpr double kRadius = 8;
    const QRectF card(bounds.x() + 9, bounds.y() + 7, bounds.width() - 23, bounds.height() - 14);
    // A row too narrow or too low for the insets would give an empty or negative image size.
    if (card.width() <= 0 || card.height() <= 0) return;
    QPainterPath shape;
    shape.addRoundedRect(card, kRadius, kRadius);
    // The shadow, opaque (58, 145, 252) blurred by 6 around the card, with
    // no offset.
    const int margin = int(kBlur) * 2;
    // Three passes of radius 3 spread the colour by 9 pixels, which the margin of 12 holds without
    // clipping. Bounds of 300 x 80 make a card of 277 x 66 and an image of 301 x 90.
    QImage shadow((card.size() + QSizeF(2 * margin, 2 * margin)).toSize(), QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        QPainter p(&shadow);
        p.setRenderHint(QPainter::Antialiasing);
        // Moves the card's corner to (margin, margin) of the image, so that the shape can be used
        // in the list's coordinates.
        p.translate(margin - card.x(), margin - card.y());
        p.fillPath(shape, QColor(58, 145, 252));
    }
    boxBlur(shadow, int(kBlur / 2));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The shadow is drawn first and the card covers its middle, leaving the glow around the edges.
    painter->drawImage(QPointF(card.x() - margin, card.y() - margin), shadow);
    painter->setPen(Qt::white);
    painter->setBrush(Qt::white);
    painter->drawPath(shape);
    painter->restore();
}

void SessionRowPainter::paintGroupRow(QPainter* painter, const QRect& rect, const QString& title) const {
    painter->save();
    painter->setFont(look_.group);
    painter->setPen(session_row::grey(0.6));
    painter->drawText(rect.adjusted(session_row::kAvatarLeft, 0, -session_row::kDateRight, 0),
                      Qt::AlignLeft | Qt::AlignVCenter, title);
    painter->restore();
}

void SessionRowPainter::requestPhoto(const WANAttendee& attendee) const { photos_->request(attendee.email()); }

QImage SessionRowPainter::avatarFor(const WANAttendee& attendee) const {
    // An attendee without a name is passed with the address in its place.
    return photos_->avatar(attendee.email(), attendee.name().isEmpty() ? attendee.email() : attendee.name());
}

// Returns the named picture, or the glyph drawn in the given colour and size when there is none.
// The glyph is not part of the key, so a name must go with the same glyph at each call; otherwise
// the first one drawn would be returned.
QImage SessionRowPainter::iconImage(const QString& name, const QString& glyph, const QColor& color, int size) const {
    const QString key = name + u'\n' + color.name(QColor::HexArgb) + u'\n' + QString::number(size);
    if (const auto found = images_.constFind(key); found != images_.cend()) return *found;
    QImage image = string::namedImage(name);
    if (image.isNull()) image = icon::imageWithIconName(glyph, size, color);
    images_.insert(key, image);
    return image;
}

// Shares `images_` with `iconImage`. The key is the bare name, which can't meet a key of the other
// method because those contain line breaks.
QImage SessionRowPainter::arrowImage(const QString& name, bool forward) const {
    using session_row::kIconSize;
    if (const auto found = images_.constFind(name); found != images_.cend()) return *found;
    QImage image = string::namedImage(name);
    if (image.isNull()) {
        // A bent arrow: back to the left for a reply, on to the right for a
        // forward.
        image = QImage(kIconSize * 2, kIconSize * 2, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        // The picture has 32 pixels a side for a square of 16, so it stays sharp on a screen of
        // twice the density; the path below is given in units of the 16.
        p.scale(2, 2);
        // Mirrors the reply arrow, x becoming 16 - x: the tip at 3.5 moves to 12.5.
        if (forward) p.translate(kIconSize, 0), p.scale(-1, 1);
        p.setPen(QPen(session_row::grey(0.45), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath bend;
        bend.moveTo(3.5, 7.5);
        bend.lineTo(9.5, 7.5);
        bend.cubicTo(12.5, 7.5, 13.5, 9.5, 13.5, 12.5);
        p.drawPath(bend);
        QPainterPath head;
        head.moveTo(6.5, 4.5);
        head.lineTo(3.5, 7.5);
        head.lineTo(6.5, 10.5);
        p.drawPath(head);
    }
    images_.insert(name, image);
    return image;
}

// `kept` should be the same object each time a given row is painted, since the texts are laid out
// again whenever it holds another row's. `option` serves only the selection background; the parts'
// places come from the row's geometry.
void SessionRowPainter::paintRow(QPainter* painter, const QStyleOptionViewItem& option, const Row& row,
                                 SessionRowPainted& kept) const {
    using session_row::drawText;
    using session_row::grey;
    using session_row::grey255;
    const SessionRowLook& look = look_;
    const SessionRowAnswers& a = row.answers;
    const SessionRowGeometry& g = row.geometry;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);

    paintSessionRowCard(painter, option);

    // Avatar: the shown attendee, or a white disc.
    if (!a.sender.isNull()) {
        painter->drawImage(g.avatar, avatarFor(a.sender));
    } else {
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::white);
        painter->drawEllipse(g.avatar);
    }

    // Read dot, or the send-failure indicator in its place.
    if (a.shouldShowSendError) {
        painter->drawImage(g.failIndicator,
                           iconImage(QStringLiteral("mail_send_fail_indicator"), QStringLiteral("error"),
                                     QColor(240, 73, 68), g.failIndicator.width()));
    } else {
        painter->setPen(a.isRead ? QPen(grey255(230), 1) : Qt::NoPen);
        painter->setBrush(a.isRead ? QColor(Qt::white) : look.unreadTint);
        // The half pixel inset keeps the one pixel outline of a read dot inside the dot's square.
        painter->drawEllipse(QRectF(g.dot).adjusted(0.5, 0.5, -0.5, -0.5));
    }

    drawText(painter, kept.sender, g.sender, a.isRead ? look.senderRead : look.senderUnread,
             a.isRead ? look.senderReadMetrics : look.senderUnreadMetrics, look.senderColor, a.senderName, {});
    // Aligned right, because the date's rectangle is at least 40 wide and a short text would
    // otherwise stand off the right margin.
    drawText(painter, kept.date, g.date, look.date, look.dateMetrics, look.dateColor, row.dateText, {}, true);
    drawText(painter, kept.subject, g.subject, look.subject, look.subjectMetrics, look.subjectColor, a.subject,
             row.subjectTerm);
    // The height alone tells a two-line summary: 40 against 18. It is wrapped and elided again at
    // each paint, and search terms are not marked in it.
    if (g.summary.height() > session_row::kSummaryHeight) {
        painter->setFont(look.summary);
        painter->setPen(look.summaryColor);
        // Word wrap can leave the first line short, so the text is cut 20 below two full lines to
        // make a third line less likely. A 300 wide row has a summary of 212 and cuts at 404.
        painter->drawText(g.summary, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                          look.summaryMetrics.elidedText(a.brief, Qt::ElideRight, g.summary.width() * 2 - 20));
    } else {
        drawText(painter, kept.summary, g.summary, look.summary, look.summaryMetrics, look.summaryColor, a.brief,
                 row.summaryTerm);
    }

    paintIcons(painter, row);

    if (!g.badge.isNull()) {
        QPainterPath badge;
        badge.addRoundedRect(g.badge, 2, 2);
        painter->fillPath(badge, grey255(238));
        painter->setFont(look.badge);
        painter->setPen(grey(0.2));
        painter->drawText(g.badge, Qt::AlignCenter, QString::number(a.mailCount));
    }
    painter->restore();
}

// Draws the icons the layout has placed, without deciding itself which apply. Each case sets the
// pen and brush it needs, because the one before may have left others.
void SessionRowPainter::paintIcons(QPainter* painter, const Row& row) const {
    using session_row::grey;
    using session_row::grey255;
    using session_row::kIconSize;
    const SessionRowAnswers& a = row.answers;
    const SessionRowGeometry& g = row.geometry;
    // Rightmost first.
    for (const auto& [icon, square] : g.icons) {
        switch (icon) {
            case SessionRowIcon::ReadStatus: {
                const QRectF ring = QRectF(square).adjusted(1.5, 1.5, -1.5, -1.5);
                painter->setBrush(Qt::NoBrush);
                painter->setPen(QPen(grey255(210), 1.5));
                painter->drawEllipse(ring);
                painter->setPen(QPen(QColor(58, 145, 252), 1.5));
                // Angles are in sixteenths of a degree: 90 * 16 is the top of the ring and a
                // negative span runs clockwise. A progress of 0.25 spans -1440, a quarter turn.
                painter->drawArc(ring, 90 * 16, -static_cast<int>(std::lround(row.readProgress * 360 * 16)));
                // Four off each side of the 16 square leaves 8, the size the glyph is asked for.
                painter->drawImage(QRectF(square).adjusted(4, 4, -4, -4),
                                   iconImage(QStringLiteral("maillist_readstatus"), QStringLiteral("icon_eye"),
                                             grey(0.4), 8));
                break;
            }
            case SessionRowIcon::Attachment:
                painter->drawImage(square, iconImage(QStringLiteral("maillist_attachment"), QStringLiteral("ATTACHMENT"),
                                                     grey(0.45), kIconSize));
                break;
            case SessionRowIcon::Flag:
                painter->drawImage(square, iconImage(QStringLiteral("maillist_flaged"), QStringLiteral("flag"),
                                                     QColor(240, 73, 68), kIconSize));
                break;
            case SessionRowIcon::Replied:
                painter->drawImage(square, arrowImage(QStringLiteral("maillist_replyed"), false));
                break;
            case SessionRowIcon::Forwarded:
                painter->drawImage(square, arrowImage(QStringLiteral("maillist_forwarded"), true));
                break;
            case SessionRowIcon::Tags:
                // Squares of 4 pixels would get blurred edges with antialiasing. It goes back on
                // after the loop for the icons and the badge drawn later.
                painter->setRenderHint(QPainter::Antialiasing, false);
                for (int i = 0; i < 3; ++i) {
                    const QRectF square4 = g.tagSquares[i];
                    // The first three tags fill their squares and further ones are not shown.
                    // Places without a tag get a grey outline: with one tag, the second and third
                    // squares are outlined with insets of 0.4 and 0.3.
                    if (i < a.tags.size()) {
                        painter->fillRect(square4, string::colorWithHexString(a.tags[i].color));
                    } else {
                        const double inset = 0.5 - 0.1 * i;
                        painter->setPen(QPen(grey(0.8), 1));
                        painter->setBrush(Qt::NoBrush);
                        painter->drawRect(square4.adjusted(inset, inset, -inset, -inset));
                    }
                }
                painter->setRenderHint(QPainter::Antialiasing, true);
                break;
        }
    }
}

// Called before the row's other parts, since the fill would cover them. `fillRect` leaves the
// painter's pen and brush as they were, so nothing needs saving here.
void paintSessionRowCard(QPainter* painter, const QStyleOptionViewItem& option) {
    if (option.state & QStyle::State_Selected) painter->fillRect(option.rect, KVMUIConfiguration::shared().t8Color());
}

}  // namespace kvm
