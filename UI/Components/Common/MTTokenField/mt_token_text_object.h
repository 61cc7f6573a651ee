// The one handler that sizes and draws every token of a token field's
// document. A token is a U+FFFC character whose character format has the
// object type `kObjectType` and holds its attachment under
// `kAttachmentProperty`. GUI thread.
#pragma once

#include <QObject>
#include <QTextCharFormat>
#include <QTextObjectInterface>

#include "UI/Components/Common/MTTokenField/mt_token_text_attachment.h"

class QTextDocument;

class MTTokenTextObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    static constexpr int kObjectType = QTextFormat::UserObject + 1;
    static constexpr int kAttachmentProperty = QTextFormat::UserProperty + 1;

    // The text container's line fragment padding: room at the left and the
    // right of every line, none above or below it.
    static constexpr double kLineFragmentPadding = 2;

    // Registers the handler with the document's layout (once; the document
    // owns it) and gives the document the line fragment padding.
    static void install(QTextDocument* document);
    // Gives the document its line fragment padding again (clearing a
    // document makes its root frame anew).
    static void setLineFragmentPadding(QTextDocument* document);
    // The character format of a token with that attachment.
    static QTextCharFormat formatFor(const MTTokenTextAttachmentPtr& attachment);
    // The attachment a format holds; null for any other format.
    static MTTokenTextAttachmentPtr attachmentOf(const QTextFormat& format);

    QSizeF intrinsicSize(QTextDocument* document, int position, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int position,
                    const QTextFormat& format) override;

private:
    using QObject::QObject;
};
