#include "UI/Components/Common/MTTokenField/mt_token_text_object.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>

void MTTokenTextObject::install(QTextDocument* document) {
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    if (layout->handlerForObject(kObjectType)) return;
    layout->registerHandler(kObjectType, new MTTokenTextObject(document));
}

QTextCharFormat MTTokenTextObject::formatFor(const MTTokenTextAttachmentPtr& attachment) {
    QTextCharFormat format;
    format.setObjectType(kObjectType);
    format.setProperty(kAttachmentProperty, QVariant::fromValue(attachment));
    // The layout stands the token on the baseline; drawObject lowers it by
    // the cell's baseline offset.
    return format;
}

MTTokenTextAttachmentPtr MTTokenTextObject::attachmentOf(const QTextFormat& format) {
    if (format.objectType() != kObjectType) return nullptr;
    return format.property(kAttachmentProperty).value<MTTokenTextAttachmentPtr>();
}

QSizeF MTTokenTextObject::intrinsicSize(QTextDocument*, int, const QTextFormat& format) {
    const MTTokenTextAttachmentPtr attachment = attachmentOf(format);
    return attachment ? attachment->attachmentCell().cellSize() : QSizeF();
}

void MTTokenTextObject::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                                   const QTextFormat& format) {
    const MTTokenTextAttachmentPtr attachment = attachmentOf(format);
    if (!attachment || !painter) return;
    const MTTokenTextAttachmentCell& cell = attachment->attachmentCell();
    cell.drawWithFrame(*painter, rect.translated(0, -cell.cellBaselineOffset().y()));
}
