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
    // Tokens stand on the text's middle, not on its baseline.
    format.setVerticalAlignment(QTextCharFormat::AlignMiddle);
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
    if (attachment && painter) attachment->attachmentCell().drawWithFrame(*painter, rect);
}
