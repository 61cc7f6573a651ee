#include "UI/Components/Common/MTTokenField/mt_token_field_tokens.h"

#include <QTextBlock>
#include <QTextCursor>

#include "UI/Components/Common/MTTokenField/mt_token_text_object.h"
#include "ZorvelSDK-Depends/common/logger/logger.h"

MTTokenFieldTokens::MTTokenFieldTokens() { MTTokenTextObject::install(&document_); }

QList<MTTokenTextAttachmentPtr> MTTokenFieldTokens::attachments() const {
    QList<MTTokenTextAttachmentPtr> out;
    for (QTextBlock block = document_.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (auto attachment = MTTokenTextObject::attachmentOf(it.fragment().charFormat())) {
                // One fragment may hold several tokens of equal format only
                // when they share an attachment, which never happens.
                out.append(attachment);
            }
        }
    }
    return out;
}

void MTTokenFieldTokens::setTokenArray(const QVariantList& tokens, bool forceUpdate) {
    // "The same array" is the same shared list: a copy of the held one.
    if (!forceUpdate && tokens.constData() == tokenArray_.constData() && tokens.size() == tokenArray_.size()) return;
    tokenArray_ = tokens;
    document_.clear();
    MTTokenTextObject::setLineFragmentPadding(&document_);
    QTextCursor cursor(&document_);
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const MTTokenTextAttachmentPtr attachment = makeAttachment(tokens[i], i == tokens.size() - 1);
        if (!attachment) continue;
        cursor.insertText(QString(QChar::ObjectReplacementCharacter), MTTokenTextObject::formatFor(attachment));
    }
    if (setNeedsDisplay) setNeedsDisplay();
}

MTTokenTextAttachmentPtr MTTokenFieldTokens::makeAttachment(const QVariant& object, bool isLast) const {
    auto* self = const_cast<MTTokenFieldTokens*>(this);
    std::optional<QString> title;
    if (delegate) title = delegate->displayStringForRepresentedObject(*self, object);
    if (!title && object.metaType().id() == QMetaType::QString) title = object.toString();
    if (!title) {
        zorvel::Logger::error("can't get token title delegate = " +
                              std::to_string(reinterpret_cast<uintptr_t>(delegate)));
        return nullptr;
    }
    MTTokenTextAttachmentPtr attachment =
        attachmentCls ? attachmentCls(*title) : std::make_shared<MTTokenTextAttachment>(*title);
    attachment->representedObject = object;
    attachment->titleFont = font;
    if (delegate) {
        if (auto value = delegate->valueStringForRepresentedObject(*self, object)) attachment->setValue(*value);
    }
    attachment->setIsLast(isLast);
    if (titleMargin.width() != 0 || titleMargin.height() != 0) attachment->titleMargin = titleMargin;
    if (tokenPadding.width() != 0 || tokenPadding.height() != 0) attachment->tokenPadding = tokenPadding;
    if (cornerRadius > 0.0001) attachment->cornerRadius = cornerRadius;
    attachment->style = tokenStyle;
    if (delegate) {
        if (auto color = delegate->colorForToken(*self, object)) attachment->color = *color;
        if (auto style = delegate->styleForToken(*self, object)) attachment->style = *style;
        if (auto color = delegate->titleColorForToken(*self, object)) attachment->titleColor = *color;
        if (auto image = delegate->attachImageForToken(*self, object)) attachment->attachImage = *image;
    }
    return attachment;
}

QVariantList MTTokenFieldTokens::shouldAddTokens(const QVariantList& tokens, int index) {
    if (!delegate) return tokens;
    std::optional<QVariantList> answer = delegate->shouldAddTokens(*this, tokens, index);
    if (!answer) return tokens;
    invalidlastIntrinsicSize();
    return *answer;
}

void MTTokenFieldTokens::textViewDidRemoveTokens(const QVariantList& tokens) {
    if (!delegate) return;
    // The size is dropped first, so a delegate that measures sees it gone.
    const bool before = lastIntrinsicSizeValid;
    invalidlastIntrinsicSize();
    if (!delegate->didRemoveTokens(*this, tokens)) lastIntrinsicSizeValid = before;
}

void MTTokenFieldTokens::textViewDidChangeTokens(const QVariantList& tokens) {
    if (delegate) delegate->willChangeTokens(*this, tokens);
    setTokenArray(tokens, false);
    if (delegate) delegate->didChangeTokens(*this, tokens);
}

QMenu* MTTokenFieldTokens::textViewMenuForToken(const QVariant& token, int index) {
    if (!delegate) return nullptr;
    return delegate->menuForToken(*this, token, index).value_or(nullptr);
}

void MTTokenFieldTokens::textViewDidPressedToken(const QVariant& token, QPointF position) {
    if (delegate) delegate->didPressedToken(*this, token, position);
}
