// The token field's token array and the document it shows: each
// represented object becomes one token (an attachment on a U+FFFC
// character, drawn by MTTokenTextObject), with the values the field and its
// delegate give it; and the notices of the field's text view (tokens
// added, removed, changed, a token's menu, a pressed token), passed to the
// delegate with the field as the first argument.
//
// The widget of the field (the token field proper) owns one of these and
// shows its document. GUI thread.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QTextDocument>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <optional>

#include "UI/Components/Common/MTTokenField/mt_token_text_attachment.h"

class QMenu;
class MTTokenFieldTokens;

// What a screen answers for its field. Every operation is optional: an
// empty answer (or nothing done) means the delegate does not answer it.
// the first argument is the field's token half, not the field: tokens are also built where no widget is (the width fitting's own list); screens tell their fields apart by `&field->tokens()`.
class MTTokenFieldDelegate {
public:
    virtual ~MTTokenFieldDelegate() = default;
    virtual std::optional<QString> displayStringForRepresentedObject(MTTokenFieldTokens&, const QVariant&) {
        return std::nullopt;
    }
    virtual std::optional<QString> valueStringForRepresentedObject(MTTokenFieldTokens&, const QVariant&) {
        return std::nullopt;
    }
    virtual std::optional<QColor> colorForToken(MTTokenFieldTokens&, const QVariant&) { return std::nullopt; }
    virtual std::optional<unsigned> styleForToken(MTTokenFieldTokens&, const QVariant&) { return std::nullopt; }
    virtual std::optional<QColor> titleColorForToken(MTTokenFieldTokens&, const QVariant&) { return std::nullopt; }
    virtual std::optional<QImage> attachImageForToken(MTTokenFieldTokens&, const QVariant&) { return std::nullopt; }
    virtual std::optional<QVariantList> shouldAddTokens(MTTokenFieldTokens&, const QVariantList&, int) {
        return std::nullopt;
    }
    // Notices answer whether the delegate took them.
    virtual bool didRemoveTokens(MTTokenFieldTokens&, const QVariantList&) { return false; }
    virtual bool willChangeTokens(MTTokenFieldTokens&, const QVariantList&) { return false; }
    virtual bool didChangeTokens(MTTokenFieldTokens&, const QVariantList&) { return false; }
    virtual std::optional<QMenu*> menuForToken(MTTokenFieldTokens&, const QVariant&, int) { return std::nullopt; }
    virtual bool didPressedToken(MTTokenFieldTokens&, const QVariant&, QPointF) { return false; }
    // Typed or pasted text as an object; not answered: the text itself.
    virtual std::optional<QVariant> representedObjectForEditingString(MTTokenFieldTokens&, const QString&) {
        return std::nullopt;
    }
    // A token's text on the clipboard; not answered: its title.
    virtual std::optional<QString> pasteStringForRepresentedObject(MTTokenFieldTokens&, const QVariant&) {
        return std::nullopt;
    }
    // Whether a pasted object may become a token at once; not answered: it
    // may not (its text is typed instead).
    virtual std::optional<bool> isValidObject(MTTokenFieldTokens&, const QVariant&) { return std::nullopt; }
    virtual void controlDidBecomeFirstResponder(MTTokenFieldTokens&) {}
    virtual void controlDidResignFirstResponder(MTTokenFieldTokens&) {}
};

class MTTokenFieldTokens {
public:
    using AttachmentFactory = std::function<MTTokenTextAttachmentPtr(const QString& title)>;

    MTTokenFieldTokens();

    // The field's values that every token takes.
    MTTokenFieldDelegate* delegate = nullptr;  // not owned
    QFont font;
    QSizeF titleMargin{0, 0};  // zero in both components: the token's own
    QSizeF tokenPadding{0, 0};
    double cornerRadius = 0;
    unsigned tokenStyle = 0;
    AttachmentFactory attachmentCls;  // empty: plain MTTokenTextAttachment
    // Called when the field must be painted again.
    std::function<void()> setNeedsDisplay;

    const QVariantList& tokenArray() const { return tokenArray_; }
    QTextDocument& document() { return document_; }
    // The attachment of each token shown, in order.
    QList<MTTokenTextAttachmentPtr> attachments() const;

    // Takes the array and rebuilds the document; the array already held
    // (the same shared list) rebuilds nothing unless forced.
    // `_setTokenArray:forceUpdate:`; C++ reserves a name of an underscore and a capital.
    void setTokenArray(const QVariantList& tokens, bool forceUpdate);
    // The token for an object with the field's and the delegate's values;
    // null (logged) when the delegate's title is no text.
    MTTokenTextAttachmentPtr makeAttachment(const QVariant& object, bool isLast) const;
    QVariantList shouldAddTokens(const QVariantList& tokens, int index);
    void textViewDidRemoveTokens(const QVariantList& tokens);
    void textViewDidChangeTokens(const QVariantList& tokens);
    QMenu* textViewMenuForToken(const QVariant& token, int index);
    void textViewDidPressedToken(const QVariant& token, QPointF position);

    // Whether the remembered intrinsic size still holds; the field clears
    // it when tokens may be added or were removed.
    bool lastIntrinsicSizeValid = false;
    void invalidlastIntrinsicSize() { lastIntrinsicSizeValid = false; }

private:
    QVariantList tokenArray_;
    QTextDocument document_;
};
