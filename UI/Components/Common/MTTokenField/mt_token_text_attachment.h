// A token of the token field: the attachment that a U+FFFC character of the
// field's document carries in its character format, and the cell that
// sizes and draws it.
//
// The attachment holds the token's values; an unset value falls back to the
// cell's default when the cell reads it. The cell draws the background
// bubble (and the image zone of a token with a picture), the picture and
// the title with its list comma, by the token's style:
//   0 (list)   a comma after every title but the last, hovered or selected
//              one; a bubble only while hovered or selected;
//   1 (plain)  and every other value but 2 and 3: no comma, bubble likewise;
//   2, 3       (bubble): always a bubble, never a comma.
// Geometry is top-down in pixels. GUI thread (fonts).
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QMetaType>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class MTTokenTextAttachment;

// `_MTTokenTextAttachmentCell`; C++ reserves a name of an underscore and a capital.
class MTTokenTextAttachmentCell {
public:
    explicit MTTokenTextAttachmentCell(const MTTokenTextAttachment* attachment, QString title)
        : tokenTitle(std::move(title)), attachment_(attachment) {}

    // The values the drawing reads, from the attachment or their defaults.
    QFont titleFont() const;
    QColor titleColor() const;
    unsigned style() const;
    QSizeF titleMargin() const;
    QSizeF tokenPadding() const;
    double cornerRadius() const;
    QImage attachImage() const;
    QColor color() const;

    bool shouldDrawBackground() const;
    QRectF pathRectWithCellFrame(const QRectF& frame) const;
    static QPainterPath pathWithRect(const QRectF& rect, double radius);
    static QPainterPath imageZonePathWith(const QRectF& zone, double radius);
    // The title as drawn: with the list comma where the style asks for one.
    QString displayedTitle() const;

    void drawBackgroundWithCellFrame(QPainter& painter, const QRectF& frame) const;
    void drawAttachImage(QPainter& painter, const QRectF& frame) const;
    void drawTitleString(QPainter& painter, const QRectF& frame) const;
    // Background, picture and title, in that order.
    void drawWithFrame(QPainter& painter, const QRectF& frame) const;
    // The token's size: the title in the system font of the title font's
    // size, the margins, the padding and the picture, at least 22 high,
    // rounded out to whole pixels.
    QSizeF cellSize() const;
    // Where the token stands against the text's baseline (y up): its
    // bottom edge the padding and margin heights below it, as a text
    // attachment cell's offset places it.
    QPointF cellBaselineOffset() const;
    // The title's room inside `bounds`: widened to at least their height
    // plus both title margins, then inset by the padding and both margins
    // (and the picture zone).
    QRectF titleRectForBounds(const QRectF& bounds) const;
    // "<MTTokenTextAttachmentCell 0x…>", for logs.
    QString description() const;
    void highlight(bool on) { highlighted = on; }

    QString tokenTitle;
    bool selected = false;
    bool isLast = false;
    bool highlighted = false;

private:
    struct SizeCache {
        bool valid = false;
        QString title;
        QFont font;
        QSizeF margin, padding;
        bool hasImage = false;
        QSizeF size;
    };
    const MTTokenTextAttachment* attachment_;
    mutable SizeCache sizeCache_;
};

// `_MTTokenTextAttachment`, the tokens' default class; C++ reserves a name of an underscore and a capital.
class MTTokenTextAttachment {
public:
    explicit MTTokenTextAttachment(const QString& title);
    MTTokenTextAttachment(const MTTokenTextAttachment&) = delete;
    MTTokenTextAttachment& operator=(const MTTokenTextAttachment&) = delete;
    virtual ~MTTokenTextAttachment() = default;

    // A new attachment with the same values, not hovered.
    std::shared_ptr<MTTokenTextAttachment> mutableCopy() const;
    // "<class 0x… Title: title | cell: <cell>>", for logs.
    QString description() const;
    virtual QString className() const { return QStringLiteral("MTTokenTextAttachment"); }

    const QString& title() const { return title_; }
    MTTokenTextAttachmentCell& attachmentCell() { return cell_; }
    const MTTokenTextAttachmentCell& attachmentCell() const { return cell_; }

    void setIsLast(bool on) { isLast_ = on; cell_.isLast = on; }
    void setSelected(bool on) { selected_ = on; cell_.selected = on; }
    void setHighlighted(bool on) { highlighted_ = on; cell_.highlighted = on; }
    bool isLast() const { return isLast_; }
    bool selected() const { return selected_; }
    bool highlighted() const { return highlighted_; }

    // The answers the cell draws with; a kind of token may fix them.
    virtual QColor normalColor() const { return color ? *color : cell_.color(); }
    virtual QColor selectedColor() const { return QColor(58, 145, 252); }
    virtual std::optional<QSizeF> tokenPaddingAnswer() const { return tokenPadding; }
    virtual std::optional<double> cornerRadiusAnswer() const { return cornerRadius; }
    virtual std::optional<QColor> titleColorAnswer() const { return titleColor; }
    virtual QImage attachImageAnswer() const { return attachImage; }
    virtual QString toolTip() const { return toolTipText; }
    virtual void setValue(const QString& text) { value = text; }

    QVariant representedObject;
    std::optional<QFont> titleFont;
    QString value;
    std::optional<QSizeF> titleMargin;
    std::optional<QSizeF> tokenPadding;
    std::optional<double> cornerRadius;
    std::optional<unsigned> style;
    std::optional<QColor> color;
    std::optional<QColor> titleColor;
    QImage attachImage;
    QString toolTipText;

protected:
    // A new attachment of the same kind, for `mutableCopy`.
    virtual std::shared_ptr<MTTokenTextAttachment> makeSameKind(const QString& title) const {
        return std::make_shared<MTTokenTextAttachment>(title);
    }

private:
    QString title_;
    bool isLast_ = false;
    bool selected_ = false;
    bool highlighted_ = false;
    MTTokenTextAttachmentCell cell_;
};

using MTTokenTextAttachmentPtr = std::shared_ptr<MTTokenTextAttachment>;
Q_DECLARE_METATYPE(MTTokenTextAttachmentPtr)
