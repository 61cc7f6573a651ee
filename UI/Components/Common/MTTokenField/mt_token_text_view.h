// The token field's editor: while the field is edited it holds the tokens
// (U+FFFC characters drawn by MTTokenTextObject) and the text being typed,
// turns typed, pasted and dropped text into tokens, runs the completion
// list with the shared completion controller, selects, deletes, copies
// and moves tokens, and reports every change to its field.
//
// Keys become editing commands: Backspace deletes backward (a token just
// before the caret is first selected, then removed), Left abandons the
// completion and moves, Return and Enter make a token of the text before
// the caret, Tab and Backtab move along the focus chain, and a tokenizing
// character ends a token. While the completion list shows, every command
// but Backspace and Left goes to the controller (Right chooses), and a
// modifier key pressed alone leaves the list as it is.
//
// Text on the clipboard is plain text; moving tokens inside the field
// carries their positions under a type of our own. GUI thread.
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QTextEdit>
#include <QTimer>
#include <QVariantList>
#include <optional>

#include "UI/Components/Common/MTTokenField/mt_token_completion_controller.h"
#include "UI/Components/Common/MTTokenField/mt_token_text_attachment.h"

class MTTokenField;
class QMimeData;

// The pieces of pasted text: split at ";" and line breaks, each trimmed,
// empty ones left out. A piece with a comma stays whole and is typed, so
// that a display name like "Doe, J" is not cut apart.
QStringList mtSplitPastedText(const QString& text);
// The pieces of text dropped on the field: split at the field's
// tokenizing characters (whole without any), empty ones left out, the
// rest as they stand.
QStringList mtSplitDroppedText(const QString& text, const QString& tokenizingCharacters);

// `_MTTokenTextView`; C++ reserves a name of an underscore and a capital.
class MTTokenTextView final : public QTextEdit, public MTTokenCompletionTextView {
    Q_OBJECT

public:
    static constexpr char kTokenMoveMimeType[] = "application/x-quenrak-token-move";

    explicit MTTokenTextView(MTTokenField* field);
    ~MTTokenTextView() override;

    MTTokenField* field() const { return field_; }

    // Replaces the whole text by the tokens of the objects; typed text goes.
    void setTokenArray(const QVariantList& objects);
    // The objects of all tokens in text order (typed text is not part).
    QVariantList tokenArray() const;
    QList<MTTokenTextAttachmentPtr> attachments() const;
    // The text of the document with one U+FFFC per token.
    QString text() const;
    // The token helpers are the view's own: only it knows which characters
    // of its document are tokens. A token's title is its attachment's.
    MTTokenTextAttachmentPtr tokenAt(qsizetype position) const;
    int countOfTokensInRange(MTRange range) const;
    bool isEmpty() const;
    // From just after the last token before the caret to the caret.
    MTRange completionRange() const;
    QString completionStem() const;

    // Typing entry point: a tokenizing character ends a token, any other
    // text is inserted and starts a completion query.
    void typeText(const QString& text);
    void insertTextWithoutCompletion(const QString& text);
    void insertTokenForText(const QString& text, MTRange replacement) override;
    // Deletes every token with that title; the field hears of a change.
    void removeTokenForText(const QString& title);
    void tokenizeRemainingText();
    void commitTokens() { tokenizeRemainingText(); }
    // Text that became a token (or was left) is no stem any more: the
    // lookups still running for it are dropped and show no list.
    void forgetPendingCompletion();

    // Commands.
    void deleteBackward();
    void moveLeft();
    void insertNewline();
    void insertTab();
    void insertBacktab();
    void showCompletionForCurrentCompletionRange();

    // Token selection (style 3) and hover.
    void selectTokensIfNeededAtRange(MTRange range);
    void highlightTokenIfNeeded(QPointF fieldPosition, bool exit);
    MTTokenTextAttachmentPtr highlightedToken() const { return lastHightAttachment_; }
    const QList<MTTokenTextAttachmentPtr>& selectedAttachments() const { return selectedAttachments_; }
    MTRange selectedAttachmentsRange() const { return selectedAttachmentsRange_; }

    // Clipboard and drops.
    void copyTokens();
    void cutTokens();
    void pasteTokens();
    // Text dropped from elsewhere: true when tokens were added.
    bool readSelectionFromMimeData(const QMimeData* data);
    // Moves the selected tokens to the drop position; false when there is
    // nothing to move.
    bool performDragOperation(qsizetype dropPosition);
    QMimeData* createMimeDataFromSelection() const override;

    // Where the caret is drawn. While the field holds no token it is taller
    // than the line by twice the title margin's height, its top kept, as
    // tall as a token; Qt's own caret is hidden then and this one blinks at
    // the desktop's rate.
    QRect insertionPointRect() const;
    bool drawsTallCaret() const { return tallCaret_; }

    QSet<QString> lastQueryCompletionSequence;

    // MTTokenCompletionTextView.
    std::optional<MTRange> rangeForCompletion() override;
    void getCompletionsForStem(const QString& stem, std::function<void()> loaded) override;
    void insertToken(const QVariant& object, MTRange replacement) override;
    void abandonCompletion() override;
    void insertText(const QString& text, MTRange replacement, bool beginCompletion) override;
    MTTokenFieldCompletionSource* completionSource() override;
    std::optional<double> fieldWidth() override;
    QRectF firstRectForCharacterRange(MTRange range) override;
    void replaceCharacters(MTRange range, const QString& text) override;
    MTRange selectedRange() override;
    void setSelectedRange(MTRange range) override;
    bool hasMarkedText() override { return !markedText_.isEmpty(); }
    void unmarkText() override { markedText_.clear(); }
    void performCommand(MTTextCommand) override {}
    void moveFocusToNext() override { insertTab(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    MTTokenCompletionWindowController& controller() const;
    QTextCharFormat plainFormat() const;
    QVariant objectForText(const QString& text) const;
    QString pasteString() const;
    void replaceWithToken(MTRange range, const QVariant& object);
    void removeSelectedTokens();
    void clearTokenSelection();
    void onSelectionChanged();
    void onContentsChange(int position, int removed, int added);
    // The token whose glyph holds the point (viewport coordinates), and its
    // position; none beside the tokens.
    std::optional<qsizetype> tokenUnder(QPointF point) const;
    // Switches between Qt's caret and the tall one, and shows the tall one
    // at its place after a move or an edit.
    void updateCaret();
    // Editing ends: the remaining text becomes tokens and the field shows
    // its own tokens again.
    void resignEditing();

    MTTokenField* field_;
    QList<MTTokenTextAttachmentPtr> selectedAttachments_;
    MTRange selectedAttachmentsRange_;
    MTTokenTextAttachmentPtr lastHightAttachment_;
    qsizetype lastHighlightCharIndex_ = -1;
    QString markedText_;
    // The selected token a press fell on, chosen alone if the press ends
    // as a click rather than a drag.
    std::optional<qsizetype> pressedToken_;
    bool adjustingSelection_ = false;
    mutable std::optional<QList<MTTokenTextAttachmentPtr>> attachmentsCache_;
    mutable QTextCharFormat plainFormat_;
    mutable QFont plainFormatFont_;
    mutable bool plainFormatValid_ = false;
    QTimer caretBlink_;
    bool tallCaret_ = false;
    bool caretOn_ = false;
    QRect caretDrawn_;
};
