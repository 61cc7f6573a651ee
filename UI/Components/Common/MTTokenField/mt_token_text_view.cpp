/*
 * Edits a token field's text as one document in which a token is a single U+FFFC character, so
 * finding, selecting, deleting and moving tokens is character arithmetic. Typed runs between
 * tokens become tokens on a tokenizing character, Return or the end of editing; the field is asked
 * through shouldAddTokens first and told through textViewDidChangeTokens afterwards. Typing also
 * feeds a completion controller shared between views, which keeps the raw stem and calls back into
 * this editor. A change of the text selection rebuilds selectedAttachments_, the list that copy,
 * cut, delete and drag work from. Loops that edit several places run from the end of the text, so
 * that the positions still to come stay valid.
 */
#include "UI/Components/Common/MTTokenField/mt_token_text_view.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "UI/Components/Common/MTTokenField/mt_token_field.h"
#include "UI/Components/Common/MTTokenField/mt_token_text_object.h"
#include "ZorvelSDK-Depends/common/logger/logger.h"

namespace {

// The mark to look for in plain text. Counting and run searches go by this character alone;
// tokenAt also wants an attachment in the character's format.
constexpr QChar kMtTextViewTokenChar = QChar::ObjectReplacementCharacter;

}  // namespace

// Cuts at semicolons and line ends only and trims the pieces: "Doe, Ann ; ;Bob" gives "Doe, Ann"
// and "Bob". A comma stays inside its piece, and blank pieces vanish.
QStringList mtSplitPastedText(const QString& text) {
    QStringList pieces;
    for (const QString& piece : text.split(QRegularExpression(QStringLiteral("[;\\n\\r]")))) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty()) pieces.append(trimmed);
    }
    return pieces;
}

// Cuts at the characters the caller passes in and keeps the spaces: with "," as the set, "a,, b"
// gives "a" and " b". Neighbouring separators yield no empty piece, and a line end separates only
// if the set contains it.
QStringList mtSplitDroppedText(const QString& text, const QString& tokenizingCharacters) {
    QStringList pieces;
    QString current;
    for (const QChar c : text) {
        if (!tokenizingCharacters.contains(c)) {
            current.append(c);
            continue;
        }
        if (!current.isEmpty()) pieces.append(current);
        current.clear();
    }
    if (!current.isEmpty()) pieces.append(current);
    return pieces;
}

MTTokenTextView::MTTokenTextView(MTTokenField* field) : QTextEdit(field), field_(field) {
    // Comes before any token is inserted, since the document's layout needs the handler to size
    // and draw token characters.
    MTTokenTextObject::install(document());
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab and Backtab reach keyPressEvent, which moves past the field:
    // the standard chain would hand the focus back to the field, whose
    // focus opens this editor again.
    setTabChangesFocus(false);
    setFont(field->tokens().font);
    setCurrentCharFormat(plainFormat());
    // Without tracking, Qt reports moves only while a button is down, and mouseMoveEvent passes
    // hovering on only when none is.
    viewport()->setMouseTracking(true);
    connect(this, &QTextEdit::selectionChanged, this, &MTTokenTextView::onSelectionChanged);
    connect(document(), &QTextDocument::contentsChange, this, &MTTokenTextView::onContentsChange);
    // cursorFlashTime covers one full on and off cycle, so half of it is one phase: 1000 ms gives
    // 500. The floor of 1 keeps the interval positive when blinking is switched off; updateCaret
    // does not start the timer then.
    caretBlink_.setInterval(std::max(QApplication::cursorFlashTime() / 2, 1));
    connect(&caretBlink_, &QTimer::timeout, this, [this] {
        caretOn_ = !caretOn_;
        viewport()->update(caretDrawn_);
    });
    // Both signals are needed: removing a token right after a caret at position 0 leaves the caret
    // where it was but can change the answer of isEmpty, and with it the caret's height.
    connect(this, &QTextEdit::cursorPositionChanged, this, &MTTokenTextView::updateCaret);
    connect(document(), &QTextDocument::contentsChanged, this, &MTTokenTextView::updateCaret);
}

// The controller is shared and has been handed this view for its lookups, so it must let go of the
// pointer before the view is gone.
MTTokenTextView::~MTTokenTextView() { controller().forgetTextView(this); }

MTTokenCompletionWindowController& MTTokenTextView::controller() const {
    return MTTokenCompletionWindowController::sharedController();
}

// The format of typed text: a font and no attachment. It is set again as the current format after
// a token is inserted, because text typed there would otherwise take over the token's format and
// its attachment.
QTextCharFormat MTTokenTextView::plainFormat() const {
    // Asked twice a key: made again only when the field's font changed.
    const QFont& font = field_->tokens().font;
    if (!plainFormatValid_ || !(plainFormatFont_ == font)) {
        plainFormat_ = QTextCharFormat();
        plainFormat_.setFont(font);
        plainFormatFont_ = font;
        plainFormatValid_ = true;
    }
    return plainFormat_;
}

QString MTTokenTextView::text() const {
    // toPlainText swaps special characters one for one (a paragraph separator becomes a line
    // feed), so an index into this string is also a document position. The range arithmetic in
    // this class depends on that.
    QString out = document()->toPlainText();
    return out;
}

MTTokenTextAttachmentPtr MTTokenTextView::tokenAt(qsizetype position) const {
    // characterCount includes the closing paragraph separator: "ab" counts 3, and its last real
    // character is at 1. Positions outside the text are allowed and give null, so callers may
    // probe hit - 1 without a check.
    if (position < 0 || position >= document()->characterCount() - 1) return nullptr;
    if (document()->characterAt(static_cast<int>(position)) != kMtTextViewTokenChar) return nullptr;
    QTextCursor cursor(document());
    // A cursor's charFormat describes the character before it, so the cursor goes one past the
    // token.
    cursor.setPosition(static_cast<int>(position + 1));
    return MTTokenTextObject::attachmentOf(cursor.charFormat());
}

QList<MTTokenTextAttachmentPtr> MTTokenTextView::attachments() const {
    // Every typed key asks for the tokens (the completion query leaves them
    // out); they are read from the document again only after a change that
    // may have touched one.
    if (attachmentsCache_) return *attachmentsCache_;
    // The result is in document order, one entry per token character, and tokenArray and the token
    // indexes follow the same order.
    QList<MTTokenTextAttachmentPtr> out;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const MTTokenTextAttachmentPtr attachment = MTTokenTextObject::attachmentOf(fragment.charFormat());
            if (!attachment) continue;
            // A fragment of several equal token characters holds one
            // attachment per character only when they share it.
            for (int i = 0; i < fragment.length(); ++i) out.append(attachment);
        }
    }
    // An empty list is cached as well: a set optional with nothing in it means "no tokens", while
    // an unset one means "read again".
    attachmentsCache_ = out;
    return out;
}

void MTTokenTextView::onContentsChange(int position, int removed, int added) {
    if (!attachmentsCache_) return;
    // Removed characters, or changed formats (reported as removed and
    // added again), may be tokens; added ones are when one is a token
    // character.
    bool touched = removed > 0;
    // Typing "a" at 3 reports removed 0 and added 1; the character at 3 is no token character, so
    // the cache survives. The scan is skipped when something was removed, as the cache is dropped
    // in that case anyway.
    for (int i = position; !touched && i < position + added; ++i) {
        touched = document()->characterAt(i) == kMtTextViewTokenChar;
    }
    if (touched) attachmentsCache_.reset();
}

// One entry per token, in text order. A token without a valid object is represented by its title,
// so the list has no gaps and its positions match the indexes of countOfTokensInRange.
QVariantList MTTokenTextView::tokenArray() const {
    QVariantList out;
    for (const MTTokenTextAttachmentPtr& attachment : attachments()) {
        out.append(attachment->representedObject.isValid() ? attachment->representedObject
                                                           : QVariant(attachment->title()));
    }
    return out;
}

// Counting over {0, position} gives the index a new token would have at that position: in two
// tokens followed by "abc", the range {0, 5} counts 2. A range reaching outside the text is cut to
// it.
int MTTokenTextView::countOfTokensInRange(MTRange range) const {
    const QString t = text();
    int count = 0;
    for (qsizetype i = std::max<qsizetype>(range.location, 0); i < std::min(range.end(), t.size()); ++i) {
        if (t[i] == kMtTextViewTokenChar) ++count;
    }
    return count;
}

// Tells whether the text starts without a token, not whether there is no text: "ab" counts as
// empty, and so does "ab" with a token after it. The tall caret depends on this meaning.
bool MTTokenTextView::isEmpty() const {
    const QString t = text();
    return t.isEmpty() || t.front() != kMtTextViewTokenChar;
}

// The typed text between the last token before the caret and the caret; a selection counts from
// its start. For a token followed by "abc" with the caret at 3 this is {1, 2}, that is "ab". The
// length is 0 right after a token.
MTRange MTTokenTextView::completionRange() const {
    const QString t = text();
    const qsizetype caret = std::min<qsizetype>(textCursor().selectionStart(), t.size());
    qsizetype start = caret;
    while (start > 0 && t[start - 1] != kMtTextViewTokenChar) --start;
    return MTRange{start, caret - start};
}

QString MTTokenTextView::completionStem() const {
    const MTRange range = completionRange();
    return text().mid(range.location, range.length);
}

// The whole typed run around the caret, on both sides of it: for a token followed by "abc" with
// the caret at 2 it is {1, 3}. It always holds a value, and the callers here dereference it
// without asking.
std::optional<MTRange> MTTokenTextView::rangeForCompletion() {
    const QString t = text();
    const MTRange before = completionRange();
    qsizetype end = before.end();
    while (end < t.size() && t[end] != kMtTextViewTokenChar) ++end;
    return MTRange{before.location, end - before.location};
}

// The delegate may turn text into an object of its own. No delegate, or no answer from it, leaves
// the plain string as the object.
QVariant MTTokenTextView::objectForText(const QString& text) const {
    if (MTTokenFieldDelegate* delegate = field_->delegate()) {
        if (std::optional<QVariant> object = delegate->representedObjectForEditingString(field_->tokens(), text)) {
            return *object;
        }
    }
    return QVariant(text);
}

void MTTokenTextView::setTokenArray(const QVariantList& objects) {
    // The highlight, the token selection and the cached list refer to tokens of the old content by
    // pointer or position, so they are reset along with it.
    if (lastHightAttachment_) lastHightAttachment_->setHighlighted(false);
    lastHightAttachment_.reset();
    lastHighlightCharIndex_ = -1;
    selectedAttachments_.clear();
    attachmentsCache_.reset();
    document()->clear();
    MTTokenTextObject::setLineFragmentPadding(document());
    QTextCursor cursor(document());
    for (const QVariant& object : objects) {
        const MTTokenTextAttachmentPtr attachment = field_->tokens().makeAttachment(object, false);
        // An object for which no attachment is made is left out, so the field can end up with
        // fewer tokens than objects. The field is not notified from here.
        if (attachment) cursor.insertText(QString(kMtTextViewTokenChar), MTTokenTextObject::formatFor(attachment));
    }
    setTextCursor(cursor);
    setCurrentCharFormat(plainFormat());
}

// Both ends are clamped to the text: with 5 characters, the range {4, 3} replaces only the one at
// 4. An empty replacement deletes. The text goes in with the plain format, so that it never
// inherits the attachment of a token it replaces. Telling the field about changed tokens is left
// to the caller.
void MTTokenTextView::replaceCharacters(MTRange range, const QString& replacement) {
    QTextCursor cursor(document());
    const int length = document()->characterCount() - 1;
    cursor.setPosition(std::clamp(static_cast<int>(range.location), 0, length));
    cursor.setPosition(std::clamp(static_cast<int>(range.end()), 0, length), QTextCursor::KeepAnchor);
    cursor.insertText(replacement, plainFormat());
    setTextCursor(cursor);
    setCurrentCharFormat(plainFormat());
}

// Turns a range into one token character and leaves the caret behind it: a token plus "abc" with
// the range {1, 3} becomes two tokens, caret at 2. Later positions shift by the range's length
// minus one. The range is not clamped and must lie in the document. Asking for approval before and
// notifying after are the caller's work.
void MTTokenTextView::replaceWithToken(MTRange range, const QVariant& object) {
    const MTTokenTextAttachmentPtr attachment = field_->tokens().makeAttachment(object, false);
    // Without an attachment the text in the range stays as it was.
    if (!attachment) return;
    QTextCursor cursor(document());
    cursor.setPosition(static_cast<int>(range.location));
    cursor.setPosition(static_cast<int>(range.end()), QTextCursor::KeepAnchor);
    cursor.insertText(QString(kMtTextViewTokenChar), MTTokenTextObject::formatFor(attachment));
    setTextCursor(cursor);
    setCurrentCharFormat(plainFormat());
}

MTRange MTTokenTextView::selectedRange() {
    const QTextCursor cursor = textCursor();
    return MTRange{cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

// Clamps like replaceCharacters. Setting the cursor can emit selectionChanged, and through that
// handler the tokens in the range become the selected ones; selecting one token is therefore just
// a range of length 1.
void MTTokenTextView::setSelectedRange(MTRange range) {
    QTextCursor cursor(document());
    const int length = document()->characterCount() - 1;
    cursor.setPosition(std::clamp(static_cast<int>(range.location), 0, length));
    cursor.setPosition(std::clamp(static_cast<int>(range.end()), 0, length), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

MTTokenFieldCompletionSource* MTTokenTextView::completionSource() { return field_->completionSource; }

std::optional<double> MTTokenTextView::fieldWidth() { return field_->width(); }

// The caret's rectangle at the start of the range, in screen coordinates. The length of the range
// plays no part.
QRectF MTTokenTextView::firstRectForCharacterRange(MTRange range) {
    QTextCursor cursor(document());
    cursor.setPosition(std::clamp(static_cast<int>(range.location), 0, document()->characterCount() - 1));
    const QRect rect = cursorRect(cursor);
    return QRectF(viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

void MTTokenTextView::getCompletionsForStem(const QString& stem, std::function<void()> loaded) {
    // Without a completion source nothing is looked up and the callback never runs.
    if (MTTokenFieldCompletionSource* source = field_->completionSource) {
        source->loadWithSearchString(stem, tokenArray(), std::move(loaded));
    }
}

void MTTokenTextView::insertToken(const QVariant& object, MTRange replacement) {
    if (MTTokenFieldCompletionSource* source = field_->completionSource) source->cancelLoad();
    // Counted before the replacement, while the location still refers to the present text.
    const int index = countOfTokensInRange(MTRange{0, replacement.location});
    // An empty answer is a refusal and leaves the typed text in place. Otherwise the object passed
    // in is the one inserted.
    if (field_->shouldAddTokens(QVariantList{object}, index).isEmpty()) return;
    replaceWithToken(replacement, object);
    field_->textViewDidChangeTokens(tokenArray());
}

void MTTokenTextView::insertTokenForText(const QString& text, MTRange replacement) {
    insertToken(objectForText(text), replacement);
}

void MTTokenTextView::removeTokenForText(const QString& title) {
    const QString t = text();
    QTextCursor cursor(document());
    bool removed = false;
    // Removes every token with that title, not just one. Going from the end keeps the lower
    // positions valid after a removal, and the field is told once after the loop.
    for (qsizetype i = t.size() - 1; i >= 0; --i) {
        const MTTokenTextAttachmentPtr token = tokenAt(i);
        if (!token || token->title() != title) continue;
        cursor.setPosition(static_cast<int>(i));
        cursor.setPosition(static_cast<int>(i + 1), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        removed = true;
    }
    if (removed) field_->textViewDidChangeTokens(tokenArray());
}

// Appends at the end of the document wherever the caret is. The controller still gets the new
// stem; only the lookup is skipped.
void MTTokenTextView::insertTextWithoutCompletion(const QString& text) {
    const int end = document()->characterCount() - 1;
    insertText(text, MTRange{end, 0}, false);
}

void MTTokenTextView::typeText(const QString& typed) {
    MTTokenCompletionWindowController& c = controller();
    // During a composition or with the list open, a tokenizing character is treated as ordinary
    // text here. keyPressEvent has already offered the key to the controller when a list is shown.
    if (hasMarkedText() || c.isDisplayingCompletions()) {
        insertText(typed, selectedRange(), true);
        return;
    }
    const MTRange selection = selectedRange();
    if (selection.location > document()->characterCount() - 1) {
        field_->textViewDidChangeTokens(tokenArray());
        textCursor().insertText(typed, plainFormat());
        return;
    }
    if (typed.size() == 1 && field_->tokenizingCharacterSet.contains(typed.front())) {
        // The character ends a token and is never inserted itself.
        const MTRange range = completionRange();
        // With nothing typed before the caret the character is swallowed, so a second comma in a
        // row has no effect.
        if (range.length == 0) return;
        const QVariant object = objectForText(text().mid(range.location, range.length));
        // A refusal keeps the typed text, still without the tokenizing character.
        if (field_->shouldAddTokens(QVariantList{object}, countOfTokensInRange(MTRange{0, range.end()})).isEmpty()) {
            return;
        }
        forgetPendingCompletion();
        replaceWithToken(range, object);
        field_->textViewDidChangeTokens(tokenArray());
        return;
    }
    insertText(typed, selection, true);
}

void MTTokenTextView::insertText(const QString& typed, MTRange replacement, bool beginCompletion) {
    MTTokenCompletionWindowController& c = controller();
    // The raw stem: what the user has typed for the query. While the list
    // shows, the controller holds it and each key adds to it; without one
    // (or with a list shown after the stems were forgotten) it is the whole
    // text being completed.
    if (c.popup() && !c.rawStem().isNull()) {
        c.insertText(typed);
    } else {
        // The stem is worked out before the document changes, so the edit is first carried out on
        // a copy of the run.
        const MTRange run = *rangeForCompletion();
        QString runText = text().mid(run.location, run.length);
        if (replacement.location >= run.location && replacement.location <= run.end()) {
            const qsizetype offset = replacement.location - run.location;
            // Replaces within the run only, however far the range reaches. With the run {1, 4}
            // "anna", the replacement {3, 2} and "x" typed, the offset is 2 and the count min(4,
            // 2, 2) = 2, which gives "anx".
            const qsizetype count = std::min({run.length, replacement.length, runText.size() - offset});
            runText.replace(offset, count, typed);
        } else {
            // The replacement lies outside the run around the caret, so the typed text joins the
            // stem at the caret instead.
            const qsizetype caret = textCursor().selectionStart();
            runText.insert(std::clamp<qsizetype>(caret - run.location, 0, runText.size()), typed);
        }
        c.insertText(runText);
    }
    const MTRange noted = completionRange();
    const MTRange selection = selectedRange();
    // Typing over selected tokens removes them. This has to happen before replaceCharacters: the
    // list of removed objects comes from the selection, and clearTokenSelection finds the tokens
    // to unmark by walking the document.
    if (selection.location == replacement.location && selection.length > 0 && !selectedAttachments_.isEmpty()) {
        QVariantList removed;
        for (const MTTokenTextAttachmentPtr& attachment : selectedAttachments_) removed.append(attachment->representedObject);
        field_->textViewDidRemoveTokens(removed);
        clearTokenSelection();
    }
    replaceCharacters(MTRange{replacement.location, replacement.length}, typed);
    if (!beginCompletion) return;
    c.tokenizingCharacterSet = field_->tokenizingCharacterSet;
    const QString raw = c.rawStem();
    // The callback may run after the view has been deleted; the guarded pointer is null by then
    // and the callback does nothing.
    QPointer<MTTokenTextView> self(this);
    // The stem is recorded so that showCompletionForCurrentCompletionRange does not ask for it
    // again. It is captured by value, because the controller's stem can change before the callback
    // runs.
    c.displayCompletionsForStem(raw, this, noted, [self, raw] {
        if (self && !raw.isEmpty()) self->lastQueryCompletionSequence.insert(raw);
    });
}

void MTTokenTextView::showCompletionForCurrentCompletionRange() {
    MTTokenCompletionWindowController& c = controller();
    // With a popup present the call closes it instead of starting a new lookup.
    if (c.popup()) {
        c.tearDownWindow(true);
        return;
    }
    const MTRange run = *rangeForCompletion();
    const QString runText = text().mid(run.location, run.length);
    if (runText.isEmpty()) {
        // Once the run is empty, the user starts afresh and earlier stems may be looked up again.
        lastQueryCompletionSequence.clear();
        c.tearDownWindow(true);
        return;
    }
    // A stem that was already queried is not looked up again: when "anna" is shortened to "ann"
    // and "ann" is on record, no list opens.
    if (lastQueryCompletionSequence.contains(runText)) return;
    c.insertText(runText);
    c.tokenizingCharacterSet = field_->tokenizingCharacterSet;
    c.displayCompletionsForStem(c.rawStem(), this, run);
}

// Puts the user's own typed stem back in place of whatever the run shows and closes the list. It
// does nothing unless completions are displayed, so moveLeft can call it without checking.
void MTTokenTextView::abandonCompletion() {
    MTTokenCompletionWindowController& c = controller();
    if (!c.isDisplayingCompletions()) return;
    const MTRange run = *rangeForCompletion();
    const QString raw = c.rawStem();
    replaceCharacters(run, raw);
    const int length = document()->characterCount() - 1;
    // The caret goes one past the restored stem but not beyond the text: a run at 1 with the stem
    // "an" at the end of the document gives min(1 + 2 + 1, 3) = 3.
    setSelectedRange(MTRange{std::min<qsizetype>(run.location + raw.size() + 1, length), 0});
    c.tearDownWindow(true);
}

void MTTokenTextView::clearTokenSelection() {
    // Goes over the tokens in the document rather than selectedAttachments_, so highlights set by
    // the mouse are cleared too.
    for (const MTTokenTextAttachmentPtr& attachment : attachments()) {
        attachment->setSelected(false);
        attachment->setHighlighted(false);
    }
    selectedAttachments_.clear();
    selectedAttachmentsRange_ = MTRange{};
    QPalette p = palette();
    // Brings back the application's highlight brush, which selectTokensIfNeededAtRange takes away
    // while tokens are selected. Without this, selected text would stay invisible afterwards.
    p.setBrush(QPalette::Highlight, QGuiApplication::palette().brush(QPalette::Highlight));
    setPalette(p);
    viewport()->update();
}

void MTTokenTextView::removeSelectedTokens() {
    // Kept for the comparison at the end: the field hears of a change only if the token list
    // really differs.
    const QVariantList before = tokenArray();
    QVariantList removed;
    for (const MTTokenTextAttachmentPtr& attachment : selectedAttachments_) removed.append(attachment->representedObject);
    field_->textViewDidRemoveTokens(removed);
    // The selected tokens themselves go; typed text between them stays.
    const QString t = text();
    QTextCursor cursor(document());
    // Runs backwards so that a removal does not shift the positions still to be checked.
    for (qsizetype i = t.size() - 1; i >= 0; --i) {
        const MTTokenTextAttachmentPtr attachment = t[i] == kMtTextViewTokenChar ? tokenAt(i) : nullptr;
        if (!attachment || !selectedAttachments_.contains(attachment)) continue;
        cursor.setPosition(static_cast<int>(i));
        cursor.setPosition(static_cast<int>(i + 1), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    // Read before clearTokenSelection, which resets this range. The minimum is needed because the
    // document has become shorter.
    const int caret = static_cast<int>(std::min<qsizetype>(selectedAttachmentsRange_.location, document()->characterCount() - 1));
    clearTokenSelection();
    QTextCursor at(document());
    at.setPosition(caret);
    setTextCursor(at);
    setCurrentCharFormat(plainFormat());
    const QVariantList after = tokenArray();
    if (after != before) field_->textViewDidChangeTokens(after);
}

void MTTokenTextView::deleteBackward() {
    MTTokenCompletionWindowController& c = controller();
    // This is where the second press on a token arrives: the first one selected it, and the
    // selection handler put it into selectedAttachments_.
    if (!selectedAttachments_.isEmpty()) {
        removeSelectedTokens();
        return;
    }
    const MTRange selection = selectedRange();
    if (selection.length > 0) {
        replaceCharacters(selection, QString());
        // After the selected text is deleted, the run is set back to the raw stem, so no part of
        // an offered completion stays behind.
        if (c.isDisplayingCompletions()) abandonCompletion();
        return;
    }
    const qsizetype caret = selection.location;
    if (caret <= 0) return;
    if (tokenAt(caret - 1)) {
        // A first press selects the token; a second removes it.
        setSelectedRange(MTRange{caret - 1, 1});
        return;
    }
    replaceCharacters(MTRange{caret - 1, 1}, QString());
    // With the list open a Backspace only closes it; without one the shortened run is looked up.
    if (c.isDisplayingCompletions()) c.tearDownWindow(true);
    else showCompletionForCurrentCompletionRange();
}

void MTTokenTextView::moveLeft() {
    // The typed stem is restored first, so that the step to the left starts from the user's own
    // text.
    abandonCompletion();
    moveCursor(QTextCursor::Left);
}

void MTTokenTextView::forgetPendingCompletion() {
    if (MTTokenFieldCompletionSource* source = field_->completionSource) source->cancelLoad();
    // Also a lookup whose list has not shown yet: its answer, once in,
    // would open the list over the field below and write its completion
    // after the token.
    controller().tearDownWindow(true);
}

// Return never inserts a line break. It turns the typed run into a token if there is a stem before
// the caret and the field approves; otherwise the text stays. Either way the record of queried
// stems is emptied.
void MTTokenTextView::insertNewline() {
    const QString stem = completionStem();
    if (!stem.isEmpty()) {
        const MTRange run = *rangeForCompletion();
        const QVariant object = objectForText(stem);
        if (!field_->shouldAddTokens(QVariantList{object}, countOfTokensInRange(MTRange{0, run.location})).isEmpty()) {
            forgetPendingCompletion();
            replaceWithToken(run, object);
            field_->textViewDidChangeTokens(tokenArray());
        }
    }
    lastQueryCompletionSequence.clear();
}

namespace {

// The field and its descendants are ruled out because this editor lives inside the field, and the
// focus would come straight back. Testing the TabFocus bit admits StrongFocus and WheelFocus but
// not ClickFocus.
bool mtTextViewCanTakeFocus(QWidget* w, QWidget* field) {
    return w && w != field && !field->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() &&
           w->isEnabled();
}

}  // namespace

// The focus chain is a ring, so the walk ends when it comes back to the field; if no widget
// qualifies, the focus stays here.
void MTTokenTextView::insertTab() {
    // the next widget of the focus chain, tokens selected or not: this chain holds no view between the field and the next one to step over, so the one after it would skip the next field (Cc after To).
    for (QWidget* w = field_->nextInFocusChain(); w && w != field_; w = w->nextInFocusChain()) {
        if (mtTextViewCanTakeFocus(w, field_)) {
            // Moving the focus brings on focusOutEvent, which turns the remaining text into tokens
            // and ends the editing. Nothing needs to be tokenized here.
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void MTTokenTextView::insertBacktab() {
    for (QWidget* w = field_->previousInFocusChain(); w && w != field_; w = w->previousInFocusChain()) {
        if (mtTextViewCanTakeFocus(w, field_)) {
            w->setFocus(Qt::BacktabFocusReason);
            return;
        }
    }
}

void MTTokenTextView::tokenizeRemainingText() {
    // A snapshot taken before the edits. Its part to the left of i remains true to the document,
    // because replacements happen only at i or to the right. With "ab", a token and "cd", the run
    // {3, 2} is converted first with index 1, then {0, 2} with index 0.
    const QString t = text();
    qsizetype i = t.size();
    // Only typed text changes the tokens: a field left with none (Tab
    // through the header, a close that commits every field) tells the
    // delegate nothing, or an untouched mail would count as changed.
    bool typed = false;
    // From the end, so that the positions of the runs still to come hold.
    while (i > 0) {
        const qsizetype end = i;
        while (i > 0 && t[i - 1] != kMtTextViewTokenChar) --i;
        if (end > i) {
            typed = true;
            const MTRange run{i, end - i};
            const QVariant object = objectForText(t.mid(run.location, run.length));
            if (!field_->shouldAddTokens(QVariantList{object}, countOfTokensInRange(MTRange{0, i})).isEmpty()) {
                replaceWithToken(run, object);
            } else {
                // Refused text is deleted rather than kept, as the editing is ending.
                replaceCharacters(run, QString());
            }
        }
        // Steps over the token character that stopped the inner loop.
        if (i > 0) --i;
    }
    if (typed) field_->textViewDidChangeTokens(tokenArray());
}

void MTTokenTextView::onSelectionChanged() {
    // setSelectedRange below emits selectionChanged again; the flag stops that nested call.
    if (adjustingSelection_) return;
    const MTRange selection = selectedRange();
    // Only in this style does a selection mark tokens. In the others a selection of any length is
    // dropped at once and the caret goes to 0.
    if (field_->tokenStyle() == 3) {
        selectTokensIfNeededAtRange(selection);
    } else if (selection.length > 0) {
        adjustingSelection_ = true;
        setSelectedRange(MTRange{0, 0});
        adjustingSelection_ = false;
    }
}

void MTTokenTextView::selectTokensIfNeededAtRange(MTRange range) {
    const QString t = text();
    // A selection made while the popup exists is not taken as one of tokens. That case, an empty
    // range and a range past the text fall through to clearing.
    if (range.location < t.size() && range.length > 0 && !controller().popup()) {
        selectedAttachments_.clear();
        for (qsizetype i = 0; i < t.size(); ++i) {
            const MTTokenTextAttachmentPtr attachment = t[i] == kMtTextViewTokenChar ? tokenAt(i) : nullptr;
            if (!attachment) continue;
            const bool inside = i >= range.location && i < range.end();
            attachment->setSelected(inside);
            if (inside) selectedAttachments_.append(attachment);
        }
        // The length here is the number of selected tokens, not of characters: selecting a token,
        // "ab" and another token from 0 stores {0, 2}. removeSelectedTokens uses only the
        // location.
        selectedAttachmentsRange_ = MTRange{range.location, selectedAttachments_.size()};
        // The tokens draw their own selection; the text selection shows
        // none (no brush: a colour, even a clear one, is laid over tokens
        // half opaque).
        QPalette p = palette();
        p.setBrush(QPalette::Highlight, QBrush(Qt::NoBrush));
        setPalette(p);
        viewport()->update();
        return;
    }
    clearTokenSelection();
}

// Takes viewport coordinates and finds the token whose box really contains the point.
// cursorForPosition returns the nearest caret place, so a point in the token's far half yields the
// place behind it; both hit - 1 and hit are therefore tried.
std::optional<qsizetype> MTTokenTextView::tokenUnder(QPointF point) const {
    const int hit = cursorForPosition(point.toPoint()).position();
    for (int p : {hit - 1, hit}) {
        if (!tokenAt(p)) continue;
        QTextCursor from(document());
        from.setPosition(p);
        QTextCursor to(document());
        to.setPosition(p + 1);
        const QRect a = cursorRect(from);
        const QRect b = cursorRect(to);
        // If the caret behind the token is on another line, the two rectangles do not bound one
        // glyph.
        if (b.top() != a.top()) continue;
        const QRectF glyph(QPointF(a.left(), a.top()), QPointF(b.left(), a.bottom()));
        // Needed because a point in the empty space after the last token also gets the nearest
        // caret place.
        if (glyph.contains(point)) return p;
    }
    return std::nullopt;
}

void MTTokenTextView::highlightTokenIfNeeded(QPointF fieldPosition, bool exit) {
    if (exit) {
        if (lastHightAttachment_) lastHightAttachment_->setHighlighted(false);
        lastHightAttachment_.reset();
        lastHighlightCharIndex_ = -1;
        viewport()->update();
        return;
    }
    if (text().isEmpty()) return;
    // The former highlight goes before the new token is sought, so moving from one token to the
    // next does not leave both lit.
    if (lastHightAttachment_) lastHightAttachment_->setHighlighted(false);
    lastHightAttachment_.reset();
    lastHighlightCharIndex_ = -1;
    if (QRectF(field_->rect()).contains(fieldPosition)) {
        // The position comes in the field's coordinates, while cursorForPosition expects those of
        // the viewport.
        const QPoint at = viewport()->mapFrom(field_, fieldPosition.toPoint());
        const int hit = cursorForPosition(at).position();
        // Unlike tokenUnder this does not test the token's box: a token beside the nearest caret
        // place is enough, the one after it being tried first.
        for (int p : {hit, hit - 1}) {
            if (MTTokenTextAttachmentPtr attachment = tokenAt(p)) {
                attachment->setHighlighted(true);
                lastHightAttachment_ = attachment;
                lastHighlightCharIndex_ = p;
                break;
            }
        }
    }
    viewport()->update();
}

QString MTTokenTextView::pasteString() const {
    QString out;
    MTTokenFieldDelegate* delegate = field_->delegate();
    for (const MTTokenTextAttachmentPtr& attachment : selectedAttachments_) {
        std::optional<QString> text;
        if (delegate) text = delegate->pasteStringForRepresentedObject(field_->tokens(), attachment->representedObject);
        // Each token ends with a semicolon, the last one too: "Ann;Bob;". mtSplitPastedText cuts
        // at the same character, so copied tokens come apart again when pasted.
        out += text.value_or(attachment->title()) + u';';
    }
    return out;
}

void MTTokenTextView::copyTokens() { QGuiApplication::clipboard()->setText(pasteString()); }

void MTTokenTextView::cutTokens() {
    // Copying comes first, as removing the tokens empties the selection that pasteString reads.
    copyTokens();
    if (!selectedAttachments_.isEmpty()) removeSelectedTokens();
}

void MTTokenTextView::pasteTokens() {
    // Pasting over selected tokens is ignored, so a paste cannot replace them.
    if (!selectedAttachments_.isEmpty()) return;
    const QString pasted = QGuiApplication::clipboard()->text();
    if (pasted.isEmpty()) {
        paste();
        return;
    }
    MTTokenFieldDelegate* delegate = field_->delegate();
    for (const QString& piece : mtSplitPastedText(pasted)) {
        std::optional<QVariant> object;
        if (delegate) object = delegate->representedObjectForEditingString(field_->tokens(), piece);
        // object is set only if there is a delegate, so the pointer is not null when it is used
        // here. No answer on validity counts as invalid.
        if (object && delegate->isValidObject(field_->tokens(), *object).value_or(false)) {
            // A valid object is appended at the end of the document, wherever the caret is; any
            // other piece is entered at the selection like typed text, with completion.
            insertToken(*object, MTRange{document()->characterCount() - 1, 0});
        } else {
            insertText(piece, selectedRange(), true);
        }
    }
}

// The dropped objects are put to the field together, and only those it returns are inserted. False
// means that no token was made, and insertFromMimeData then falls back to plain text.
bool MTTokenTextView::readSelectionFromMimeData(const QMimeData* data) {
    if (!data || !data->hasText()) return false;
    QVariantList objects;
    for (const QString& piece : mtSplitDroppedText(data->text(), field_->tokenizingCharacterSet)) {
        objects.append(objectForText(piece));
    }
    if (objects.isEmpty()) return false;
    const int index = countOfTokensInRange(MTRange{0, textCursor().selectionStart()});
    const QVariantList approved = field_->shouldAddTokens(objects, index);
    // The range is asked for anew each time. With a token, "an" and the caret at 3, the first
    // object replaces {1, 2} and leaves the caret at 2; the second finds the empty range {2, 0}
    // and goes in behind it.
    for (const QVariant& object : approved) replaceWithToken(completionRange(), object);
    if (approved.isEmpty()) return false;
    field_->textViewDidChangeTokens(tokenArray());
    return true;
}

// The caller takes ownership of the returned data. The text is for any target; the extra format
// marks a drag of tokens, and dropEvent checks only that it is there, not the count it carries.
QMimeData* MTTokenTextView::createMimeDataFromSelection() const {
    if (selectedAttachments_.isEmpty()) return QTextEdit::createMimeDataFromSelection();
    auto* data = new QMimeData();
    data->setText(pasteString());
    data->setData(QString::fromLatin1(kTokenMoveMimeType), QByteArray::number(selectedAttachments_.size()));
    return data;
}

bool MTTokenTextView::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasText() || source->hasFormat(QString::fromLatin1(kTokenMoveMimeType));
}

void MTTokenTextView::insertFromMimeData(const QMimeData* source) {
    if (readSelectionFromMimeData(source)) return;
    if (source->hasText()) textCursor().insertText(source->text(), plainFormat());
}

void MTTokenTextView::dropEvent(QDropEvent* event) {
    // When this holds, the selected attachments themselves are moved. Any other drop takes
    // QTextEdit's way and reaches insertFromMimeData, where tokens are made from the text.
    if (event->source() == this && event->mimeData()->hasFormat(QString::fromLatin1(kTokenMoveMimeType)) &&
        !selectedAttachments_.isEmpty()) {
        performDragOperation(cursorForPosition(event->position().toPoint()).position());
        event->acceptProposedAction();
        return;
    }
    QTextEdit::dropEvent(event);
}

// The drop position refers to the text before anything is removed. With a token, "xy" and a second
// token, dragging the first to 3 removes position 0, lowers the target to 2 and gives "xy"
// followed by both tokens.
bool MTTokenTextView::performDragOperation(qsizetype drop) {
    if (selectedAttachments_.isEmpty()) return false;
    if (MTTokenFieldCompletionSource* source = field_->completionSource) source->cancelLoad();
    const QString t = text();
    QList<qsizetype> positions;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] == kMtTextViewTokenChar && selectedAttachments_.contains(tokenAt(i))) positions.append(i);
    }
    if (positions.isEmpty()) return false;
    // Dropping within the span of the selected tokens, its edges included, changes nothing but
    // counts as handled.
    if (drop >= positions.front() && drop <= positions.back() + 1) return true;
    QList<MTTokenTextAttachmentPtr> moving;
    // Collected before the removal, after which the positions no longer point at these tokens.
    for (qsizetype p : positions) moving.append(tokenAt(p));
    QTextCursor cursor(document());
    qsizetype target = drop;
    for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
        cursor.setPosition(static_cast<int>(*it));
        cursor.setPosition(static_cast<int>(*it + 1), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        // Each token removed from before the drop position moves the target one to the left.
        if (*it < drop) --target;
    }
    cursor.setPosition(static_cast<int>(target));
    for (const MTTokenTextAttachmentPtr& attachment : moving) {
        cursor.insertText(QString(kMtTextViewTokenChar), MTTokenTextObject::formatFor(attachment));
    }
    clearTokenSelection();
    field_->textViewDidChangeTokens(tokenArray());
    // The caret ends up in front of the moved tokens.
    setSelectedRange(MTRange{target, 0});
    setCurrentCharFormat(plainFormat());
    return true;
}

void MTTokenTextView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) return copyTokens();
    if (event->matches(QKeySequence::Cut)) return cutTokens();
    if (event->matches(QKeySequence::Paste)) return pasteTokens();
    MTTokenCompletionWindowController& c = controller();
    // Read once at the start, so the branches below decide by the state in which the key arrived.
    const bool listShown = c.isDisplayingCompletions();
    const MTKeyPress key{event->key(), event->modifiers(), event->text()};
    // Arrow keys can carry the keypad modifier (on macOS they do), and a plain Left would then
    // fail the comparison with NoModifier.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
        case Qt::Key_Backspace:
            if (hasMarkedText()) unmarkText();
            return deleteBackward();
        case Qt::Key_Left:
            // With a modifier, Left is left to QTextEdit, and an open list is closed on the way
            // there.
            if (mods == Qt::NoModifier) return moveLeft();
            break;
        case Qt::Key_Right:
            if (listShown) return c.doCommandBySelector(MTTextCommand::MoveRight);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (listShown) {
                // The controller's answer is not used: with the list open, Return never goes on to
                // insertNewline.
                c.handleKeyDown(key);
                return;
            }
            return insertNewline();
        case Qt::Key_Tab:
            if (listShown) {
                c.handleKeyDown(key);
                return;
            }
            return insertTab();
        case Qt::Key_Backtab:
            // Unlike Tab, which goes to the open list, Backtab closes it and leaves the field.
            if (listShown) c.tearDownWindow(true);
            return insertBacktab();
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Escape:
            // If the controller declines the key, it goes on as an ordinary command.
            if (listShown && c.handleKeyDown(key)) return;
            break;
        default:
            break;
    }
    // Some keys bring text that is not printable, Delete for one; isPrint keeps them from being
    // typed in, and they reach QTextEdit as commands.
    const bool typing = !event->text().isEmpty() && event->text().front().isPrint() &&
                        !(mods & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier));
    if (typing) {
        // The controller may use up the character; only if it declines is the text typed.
        if (listShown && c.handleKeyDown(key)) return;
        return typeText(event->text());
    }
    // A modifier pressed alone (Shift for a capital or an "@") is no
    // command: the list stays for the character it brings.
    const bool modifierAlone = event->key() == Qt::Key_Shift || event->key() == Qt::Key_Control ||
                               event->key() == Qt::Key_Alt || event->key() == Qt::Key_AltGr ||
                               event->key() == Qt::Key_Meta || event->key() == Qt::Key_CapsLock;
    // Every other command closes the list and acts as usual.
    if (listShown && !modifierAlone) c.tearDownWindow(true);
    QTextEdit::keyPressEvent(event);
}

void MTTokenTextView::inputMethodEvent(QInputMethodEvent* event) {
    const QString commit = event->commitString();
    // Nothing is committed yet: QTextEdit shows the composition, and its text is remembered.
    if (commit.isEmpty()) {
        QTextEdit::inputMethodEvent(event);
        markedText_ = event->preeditString();
        return;
    }
    if (controller().isDisplayingCompletions()) {
        // The composition being replaced, as the text system writes a range.
        const qint64 start = markedText_.isEmpty() ? std::numeric_limits<qint64>::max() : textCursor().position();
        zorvel::Logger::info(QStringLiteral("3 MarkedRange: {%1, %2}").arg(start).arg(markedText_.size()).toStdString());
    }
    // The base class gets a copy of the event without the commit string. It updates the
    // composition but does not insert the committed text, which goes through typeText instead and
    // so can end a token or start a lookup.
    QInputMethodEvent preedit(event->preeditString(), event->attributes());
    QTextEdit::inputMethodEvent(&preedit);
    typeText(commit);
    markedText_ = event->preeditString();
}

QRect MTTokenTextView::insertionPointRect() const {
    QRect caret = cursorRect();
    // updateCaret sets the cursor width to 0 for the tall caret, so at least one pixel is enforced
    // here.
    caret.setWidth(std::max(cursorWidth(), 1));
    if (!isEmpty()) return caret;
    // Only the lower edge moves, by twice the title margin: a margin of 2.5 makes the caret 5
    // pixels taller.
    return caret.adjusted(0, 0, 0, int(std::lround(2 * field_->titleMargin().height())));
}

void MTTokenTextView::updateCaret() {
    const bool tall = isEmpty() && hasFocus() && field_->titleMargin().height() > 0;
    // The old place is repainted before caretDrawn_ changes, or a trace of the caret would remain
    // there.
    if (!caretDrawn_.isNull()) viewport()->update(caretDrawn_);
    if (tall != tallCaret_) {
        tallCaret_ = tall;
        // Qt draws no caret of width 0: the tall one stands in for it.
        setCursorWidth(tall ? 0 : 1);
    }
    if (!tall) {
        caretBlink_.stop();
        caretOn_ = false;
        caretDrawn_ = QRect();
        return;
    }
    // Shown at once after a move or an edit, as Qt's caret is.
    caretDrawn_ = insertionPointRect();
    caretOn_ = true;
    // With a flash time of 0 the timer stays off and the caret is shown steadily.
    if (QApplication::cursorFlashTime() > 0) caretBlink_.start();
    viewport()->update(caretDrawn_);
}

void MTTokenTextView::paintEvent(QPaintEvent* event) {
    QTextEdit::paintEvent(event);
    // Drawn after the base class, so that the tall caret lies on top of the text. In the other
    // state Qt paints its own caret.
    if (!tallCaret_ || !caretOn_) return;
    QPainter painter(viewport());
    painter.fillRect(caretDrawn_, palette().color(QPalette::Text));
}

void MTTokenTextView::focusInEvent(QFocusEvent* event) {
    QTextEdit::focusInEvent(event);
    updateCaret();
}

void MTTokenTextView::focusOutEvent(QFocusEvent* event) {
    QTextEdit::focusOutEvent(event);
    updateCaret();
    // A menu over the field keeps the editing going, and so does a switch
    // to another window (the completion list's showing included): the
    // window keeps this editor as its focused widget, and the user comes
    // back to the text as typed.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason) return;
    resignEditing();
}

bool MTTokenTextView::event(QEvent* event) {
    const bool handled = QTextEdit::event(event);
    // The focus moved on inside the window while it was inactive: this
    // editor heard no focus-out then, and resigns as the window comes back.
    if (event->type() == QEvent::WindowActivate && isVisible() && window()->focusWidget() != this) resignEditing();
    return handled;
}

void MTTokenTextView::resignEditing() {
    // The order matters: the lookup is dropped before the text is converted, so a late answer
    // cannot write into it, and the field hears of the end only after the last change of tokens.
    forgetPendingCompletion();
    tokenizeRemainingText();
    field_->editorDidEndEditing();
}

void MTTokenTextView::mousePressEvent(QMouseEvent* event) {
    // Cleared on every press, so that a token remembered from an earlier one cannot be chosen by
    // this release.
    pressedToken_.reset();
    if (event->button() == Qt::LeftButton) {
        if (const std::optional<qsizetype> p = tokenUnder(event->position())) {
            const MTTokenTextAttachmentPtr token = tokenAt(*p);
            field_->tokens().textViewDidPressedToken(
                token->representedObject.isValid() ? token->representedObject : QVariant(token->title()),
                event->position());
            // A click on a token selects its character. A press inside the
            // selection may start dragging the selected tokens: it takes
            // the ordinary way, and the token is chosen if it ends as a
            // click.
            const MTRange selection = selectedRange();
            if (*p < selection.location || *p >= selection.end()) {
                // Returning without the base class keeps QTextEdit from placing its caret and
                // undoing this selection.
                setSelectedRange(MTRange{*p, 1});
                event->accept();
                return;
            }
            pressedToken_ = *p;
        }
    }
    QTextEdit::mousePressEvent(event);
}

void MTTokenTextView::mouseReleaseEvent(QMouseEvent* event) {
    QTextEdit::mouseReleaseEvent(event);
    // The remembered token is used up whatever the outcome. It is selected only if the release is
    // over the same position, which narrows a selection of several tokens to the one clicked.
    const std::optional<qsizetype> pressed = std::exchange(pressedToken_, std::nullopt);
    if (pressed && event->button() == Qt::LeftButton && tokenUnder(event->position()) == pressed) {
        setSelectedRange(MTRange{*pressed, 1});
    }
}

void MTTokenTextView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A token is one character, not a word to widen the selection to.
    if (event->button() == Qt::LeftButton) {
        if (const std::optional<qsizetype> p = tokenUnder(event->position())) {
            setSelectedRange(MTRange{*p, 1});
            event->accept();
            return;
        }
    }
    QTextEdit::mouseDoubleClickEvent(event);
}

void MTTokenTextView::mouseMoveEvent(QMouseEvent* event) {
    QTextEdit::mouseMoveEvent(event);
    if (event->buttons() == Qt::NoButton) {
        // The hover goes on only with no button pressed, so dragging a selection does not count.
        // The first point is in the field's coordinates, the second in the screen's.
        field_->hoverMoved(viewport()->mapTo(field_, event->position().toPoint()), event->globalPosition().toPoint());
    }
}

void MTTokenTextView::contextMenuEvent(QContextMenuEvent* event) {
    if (const std::optional<qsizetype> p = tokenUnder(QPointF(event->pos()))) {
        const MTTokenTextAttachmentPtr token = tokenAt(*p);
        // The count of tokens before this one is its index in the token array.
        QMenu* menu = field_->tokens().textViewMenuForToken(token->representedObject,
                                                            countOfTokensInRange(MTRange{0, *p}));
        if (menu) menu->exec(event->globalPos());
        // A click on a token never opens the text menu, even when no menu is supplied for the
        // token.
        return;
    }
    QTextEdit::contextMenuEvent(event);
}
