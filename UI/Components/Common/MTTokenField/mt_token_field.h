// The text field that shows a list of objects as tokens: the recipients of
// the compose header, attendees, and read-only sender and recipient lines.
//
// The field paints its document (2 px at each side of a line, none above
// or below). On focus its own editor, an
// MTTokenTextView child made once, shows over it with the tokens and the
// caret at the end; losing focus turns the remaining text into tokens and
// hides it. A width-limited field shows only the tokens that fit on one
// line and says how many (`visibleTokens`). In styles 1 to 3 the token
// nearest the pointer is highlighted and its tooltip shown.
//
// The delegate decides what each token shows and approves every addition
// (MTTokenFieldDelegate); the completion source supplies completions.
// Neither is owned. GUI thread.
#pragma once

#include <QFrame>
#include <QPointer>
#include <QVariantList>
#include <functional>

#include "UI/Components/Common/MTTokenField/mt_token_field_tokens.h"

class MTTokenTextView;
class MTTokenFieldCompletionSource;

class MTTokenField : public QFrame {
    Q_OBJECT

public:
    // The room at the left and the right of each line of tokens.
    static constexpr double kDocumentMargin = 2;

    explicit MTTokenField(QWidget* parent = nullptr);
    ~MTTokenField() override;

    // The document, the delegate and the values every token takes.
    MTTokenFieldTokens& tokens() { return tokens_; }
    void setDelegate(MTTokenFieldDelegate* delegate) { tokens_.delegate = delegate; }
    MTTokenFieldDelegate* delegate() const { return tokens_.delegate; }

    void setTokenArray(const QVariantList& tokens);
    const QVariantList& tokenArray() const { return tokens_.tokenArray(); }
    // Shows the list and keeps it as the full list.
    void setObjectValue(const QVariantList& tokens);
    const QVariantList& objectValue() const { return tokens_.tokenArray(); }
    const QVariantList& originalTokens() const { return originalTokens_; }

    QString tokenizingCharacterSet = QStringLiteral(";,");
    MTTokenFieldCompletionSource* completionSource = nullptr;  // not owned
    bool editable = true;
    bool forceUpdateWhenLineModeChanged = false;

    void setTokenStyle(unsigned style) { tokens_.tokenStyle = style; }
    unsigned tokenStyle() const { return tokens_.tokenStyle; }
    void setTitleMargin(QSizeF margin);
    QSizeF titleMargin() const { return tokens_.titleMargin; }
    void setTokenPadding(QSizeF padding);
    QSizeF tokenPadding() const { return tokens_.tokenPadding; }
    void setCornerRadius(double radius) { tokens_.cornerRadius = radius; }
    double cornerRadius() const { return tokens_.cornerRadius; }
    void setTokenFont(const QFont& font);

    // Shown in the placeholder colour while the field holds no token and
    // no typed text.
    void setPlaceholderString(const QString& text);
    const QString& placeholderString() const { return placeholderString_; }

    void setPreferredMaxWidth(double width);
    double preferredMaxWidth() const { return preferredMaxWidth_; }
    void setSingleLine(bool on);
    bool singleLine() const { return singleLine_; }
    int visibleTokens() const { return visibleTokens_; }
    void showTokensWithinWidth(double width);
    void showAllTokens();
    void invalidlastIntrinsicSize() { tokens_.invalidlastIntrinsicSize(); }
    void prepareForReuse();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

    // The editor, made on the first focus; null before.
    MTTokenTextView* textView() const { return editor_; }
    bool isEditing() const;

    // The tooltip of a hovered token, shown at a global point; the field
    // hides it with an empty text.
    static std::function<void(MTTokenField*, QPoint, const QString&)>& toolTipPresenter();
    // The token hovered (the editor's while editing).
    MTTokenTextAttachmentPtr highlightedToken() const;
    // The token nearest the point (field coordinates) and its position.
    MTTokenTextAttachmentPtr hittedAttachment(QPointF point, qsizetype* charIndex) const;

    // What the editor reports.
    QVariantList shouldAddTokens(const QVariantList& tokens, int index) { return tokens_.shouldAddTokens(tokens, index); }
    void textViewDidChangeTokens(const QVariantList& tokens);
    void textViewDidRemoveTokens(const QVariantList& tokens) { tokens_.textViewDidRemoveTokens(tokens); }
    void editorDidEndEditing();
    void hoverMoved(QPointF fieldPosition, QPoint global);

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The press that began the editing (and what follows it while the
    // button is down) reaches the field, under its editor: it goes on to
    // the editor. False when no editor shows.
    bool forwardToEditor(QMouseEvent* event);
    void showToolTip(const MTTokenTextAttachmentPtr& token, QPoint global);
    void hideToolTip();
    void layoutEditor();
    double layoutWidth() const;

    MTTokenFieldTokens tokens_;
    QVariantList originalTokens_;
    MTTokenTextView* editor_ = nullptr;
    QString placeholderString_;
    double preferredMaxWidth_ = 0;
    bool singleLine_ = false;
    int visibleTokens_ = 0;
    bool forceRefreshAllTokens_ = false;
    QSizeF lastIntrinsicSize_;
    MTTokenTextAttachmentPtr lastHightAttachment_;
    qsizetype lastHighlightCharIndex_ = -1;
    MTTokenTextAttachmentPtr lastShowingTipObject_;
    QString lastShowingTip_;
};
