#include "UI/Components/Common/MTTokenField/mt_token_text_object.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>
#include <QTextFrame>

void MTTokenTextObject::install(QTextDocument* document) {
    setLineFragmentPadding(document);
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    if (layout->handlerForObject(kObjectType)) return;
    layout->registerHandler(kObjectType, new MTTokenTextObject(document));
}

void MTTokenTextObject::setLineFragmentPadding(QTextDocument* document) {
    document->setDocumentMargin(kLineFragmentPadding);
    QTextFrameFormat format = document->rootFrame()->frameFormat();
    format.setTopMargin(0);
    format.setBottomMargin(0);
    document->rootFrame()->setFrameFormat(format);
}

QTextCharFormat MTTokenTextObject::formatFor(const MTTokenTextAttachmentPtr& attachment) {
    QTextCharFormat format;
    format.setObjectType(kObjectType);
    format.setProperty(kAttachmentProperty, QVariant::fromValue(attachment));
    // Qt's layout gives an inline object no descent of its own (the cell's baseline offset has no place there), so a token stands at its line's bottom and the part below the baseline is the line's descent.
    format.setVerticalAlignment(QTextCharFormat::AlignBottom);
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
    // Drawn where the layout put it: the line and the field's size hold it.
    attachment->attachmentCell().drawWithFrame(*painter, rect);
}
