/*
 * Shows a list of tokens by painting a text document while idle, and lays an editor child over
 * itself while the user edits. The shown tokens, their document and their style values live in
 * `tokens_`; `originalTokens_` keeps the full list, so a single-line field can show a shorter one
 * and restore the rest later. Painting, hit testing and the idle size hint lay the document out at
 * `layoutWidth()`, which keeps the pointer and the picture in agreement. Focus creates or
 * refreshes the editor, whose changes come back through `textViewDidChangeTokens` until
 * `editorDidEndEditing` hides it. Setters that alter the layout drop the cached size before asking
 * for new geometry.
 */
#include "UI/Components/Common/MTTokenField/mt_token_field.h"

#include "UI/Components/Common/kvm_popover.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextDocument>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "UI/Components/Common/MTTokenField/mt_email_text_attachment.h"
#include "UI/Components/Common/MTTokenField/mt_token_completion_popup.h"
#include "UI/Components/Common/MTTokenField/mt_token_text_object.h"
#include "UI/Components/Common/MTTokenField/mt_token_text_view.h"

namespace {

// The token at a position of a document; null for any other character.
MTTokenTextAttachmentPtr mtFieldTokenAt(const QTextDocument& document, int position) {
    // `characterCount()` includes the closing paragraph separator, so a document of three tokens
    // reports 4 and its valid positions are 0 to 2.
    if (position < 0 || position >= document.characterCount() - 1) return nullptr;
    if (document.characterAt(position) != QChar::ObjectReplacementCharacter) return nullptr;
    QTextCursor cursor(const_cast<QTextDocument*>(&document));
    // `charFormat()` describes the character before the cursor, so the token at position 0 is read
    // with the cursor at 1.
    cursor.setPosition(position + 1);
    return MTTokenTextObject::attachmentOf(cursor.charFormat());
}

}  // namespace

MTTokenField::MTTokenField(QWidget* parent) : QFrame(parent) {
    // The application's completion list shows in the list window unless a
    // caller installed another before the first field.
    [[maybe_unused]] static const bool popupInstalled = [] {
        MTTokenCompletionListPopup::installAsSharedPopup();
        return true;
    }();
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    tokens_.font = font();
    tokens_.attachmentCls = [](const QString& title) { return std::make_shared<EmailTextAttachment>(title); };
    // A token change can alter the size as well as the look, so the layout is asked again along
    // with the repaint.
    tokens_.setNeedsDisplay = [this] {
        update();
        updateGeometry();
    };
}

// The base class would delete the child only after `tokens_` and the other members are gone, hence
// the explicit delete.
MTTokenField::~MTTokenField() {
    // The editor goes before the tokens it reads.
    delete editor_;
    editor_ = nullptr;
}

// Returns a reference to one shared function, so assigning to it changes the tooltips of every
// field. An empty text means hide.
std::function<void(MTTokenField*, QPoint, const QString&)>& MTTokenField::toolTipPresenter() {
    static std::function<void(MTTokenField*, QPoint, const QString&)> presenter =
        [](MTTokenField* field, QPoint global, const QString& text) {
            // One tip window for every field, moved to the token now under
            // the pointer; it shows plain text, so a name typed as "<b>x</b>"
            // shows as typed, and it closes itself once its window is gone.
            static QPointer<KVMToolTipWindowController> tip;
            if (text.isEmpty()) {
                if (tip) tip->close();
                return;
            }
            if (tip && tip->isVisible()) {
                tip->setToolTip(text, global);
            } else {
                // A tip that still exists but is no longer visible is closed before a new one
                // takes its place in the pointer.
                if (tip) tip->close();
                tip = KVMToolTipWindowController::showToolTip(text, field->window(), global);
            }
        };
    return presenter;
}

void MTTokenField::setTokenFont(const QFont& font) {
    setFont(font);
    tokens_.font = font;
}

void MTTokenField::setTitleMargin(QSizeF margin) {
    tokens_.titleMargin = margin;
    // Without this, `sizeHint()` could return the size cached under the old margin.
    invalidlastIntrinsicSize();
    updateGeometry();
}

void MTTokenField::setTokenPadding(QSizeF padding) {
    tokens_.tokenPadding = padding;
    invalidlastIntrinsicSize();
    updateGeometry();
}

// Also false while the field or one of its ancestors is hidden, since Qt's `isVisible()` depends
// on the whole parent chain.
bool MTTokenField::isEditing() const { return editor_ && editor_->isVisible(); }

MTTokenTextAttachmentPtr MTTokenField::highlightedToken() const {
    return isEditing() ? editor_->highlightedToken() : lastHightAttachment_;
}

void MTTokenField::setTokenArray(const QVariantList& tokens) {
    const QVariantList& held = tokens_.tokenArray();
    // Compares the shared storage of the two lists, not their contents: a copy of the held list is
    // skipped cheaply, while a separately built list with equal items is set again.
    const bool same = tokens.constData() == held.constData() && tokens.size() == held.size();
    if (!same || forceRefreshAllTokens_) tokens_.setTokenArray(tokens, forceRefreshAllTokens_);
    if (editor_) editor_->setTokenArray(tokens_.tokenArray());
}

// The kept list is what `showTokensWithinWidth` and `showAllTokens` work from; `setTokenArray`
// alone leaves it untouched.
void MTTokenField::setObjectValue(const QVariantList& tokens) {
    setTokenArray(tokens);
    originalTokens_ = tokens;
}

// A preferred width wins over the real one: 200 preferred in a field 320 wide lays out at 200.
// Before the field has any width, the huge fallback keeps the tokens from wrapping.
double MTTokenField::layoutWidth() const {
    if (preferredMaxWidth_ > 0.0001) return preferredMaxWidth_;
    return width() > 0 ? width() : 1e6;
}

void MTTokenField::setPreferredMaxWidth(double width) {
    if (std::abs(width - preferredMaxWidth_) > 0.0001) {
        preferredMaxWidth_ = width;
        invalidlastIntrinsicSize();
        // An editable field keeps its token list when the width changes; only a read-only one is
        // fitted again.
        if (!editable) {
            if (singleLine_) showTokensWithinWidth(width);
            else showAllTokens();
        }
        updateGeometry();
    }
    if (editor_) {
        if (singleLine_) {
            editor_->setLineWrapMode(QTextEdit::NoWrap);
        } else {
            editor_->setLineWrapMode(QTextEdit::FixedPixelWidth);
            editor_->setLineWrapColumnOrWidth(static_cast<int>(preferredMaxWidth_ > 0.0001 ? preferredMaxWidth_ : this->width()));
        }
    }
}

void MTTokenField::setSingleLine(bool on) {
    singleLine_ = on;
    invalidlastIntrinsicSize();
    // Raised only for this call: it makes `setTokenArray` rebuild an identical list and gets past
    // the early return in `showAllTokens`.
    if (forceUpdateWhenLineModeChanged) forceRefreshAllTokens_ = true;
    // Single-line mode without a width limit has nothing to fit against, so it shows the full
    // list.
    if (on && preferredMaxWidth_ > 0.0001) showTokensWithinWidth(preferredMaxWidth_);
    else showAllTokens();
    forceRefreshAllTokens_ = false;
    updateGeometry();
}

void MTTokenField::showTokensWithinWidth(double width) {
    if (originalTokens_.isEmpty()) return;
    // The full list laid out once at the width: the tokens on its first
    // line are the ones that fit on one line.
    MTTokenFieldTokens all;
    // Everything that affects a token's width is copied, or the count measured here would not
    // match what the field paints.
    all.delegate = tokens_.delegate;
    all.font = tokens_.font;
    all.titleMargin = tokens_.titleMargin;
    all.tokenPadding = tokens_.tokenPadding;
    all.cornerRadius = tokens_.cornerRadius;
    all.tokenStyle = tokens_.tokenStyle;
    all.attachmentCls = tokens_.attachmentCls;
    all.setTokenArray(originalTokens_, true);
    QTextDocument& document = all.document();
    document.setTextWidth(width);
    // Asking for the size forces the layout to finish, so that the lines read below exist.
    document.documentLayout()->documentSize();
    const QTextBlock block = document.begin();
    QTextLayout* layout = block.layout();
    int fitting = 0;
    const int characters = document.characterCount() - 1;
    while (fitting < characters && layout && layout->lineForTextPosition(fitting).lineNumber() == 0) ++fitting;
    if (fitting < originalTokens_.size()) {
        visibleTokens_ = fitting;
        setTokenArray(originalTokens_.mid(0, fitting));
    } else {
        visibleTokens_ = static_cast<int>(originalTokens_.size());
        setTokenArray(originalTokens_);
    }
    updateGeometry();
}

void MTTokenField::showAllTokens() {
    // A fitted list is a prefix of the full one, so comparing sizes is enough: 3 shown of 5
    // restores, 5 of 5 returns.
    if (tokens_.tokenArray().size() == originalTokens_.size() && !forceRefreshAllTokens_) return;
    setTokenArray(originalTokens_);
    updateGeometry();
}

void MTTokenField::prepareForReuse() {
    // Zero also makes the next positive `setPreferredMaxWidth` count as a change, so a reused
    // read-only field is fitted again even at its former width.
    preferredMaxWidth_ = 0;
    visibleTokens_ = 0;
}

QSize MTTokenField::sizeHint() const {
    // Laying out and caching modify the document and the stored size, though the hint is const to
    // its callers.
    auto* self = const_cast<MTTokenField*>(this);
    const QFontMetricsF metrics(tokens_.font);
    // The system font at the field's size.
    QFont system = QGuiApplication::font();
    if (tokens_.font.pixelSize() > 0) system.setPixelSize(tokens_.font.pixelSize());
    else if (tokens_.font.pointSizeF() > 0) system.setPointSizeF(tokens_.font.pointSizeF());
    const QFontMetricsF systemMetrics(system);
    if (isEditing()) {
        QSizeF size = editor_->document()->size();
        if (editor_->document()->isEmpty()) {
            // An empty document is only as tall as a bare text line; the difference to a token
            // line is added. With a system height of 16, padding 2, title margin 1 and token font
            // height 15, that is 16 + 2 + 2 - 15 = 5.
            size.rheight() += systemMetrics.height() + tokens_.tokenPadding.height() +
                              2 * tokens_.titleMargin.height() - metrics.height();
        }
        self->lastIntrinsicSize_ = size;
        // The last size measured while editing stays in use after the editor hides, until
        // something invalidates it.
        self->tokens_.lastIntrinsicSizeValid = true;
        return size.toSize();
    }
    if (tokens_.lastIntrinsicSizeValid) return lastIntrinsicSize_.toSize();
    if (tokens_.tokenArray().isEmpty()) {
        const double height =
            systemMetrics.height() + 2 * tokens_.titleMargin.height() + 1 + tokens_.tokenPadding.height();
        return QSizeF(systemMetrics.horizontalAdvance(QStringLiteral("Ag")) + 2 * kDocumentMargin, height).toSize();
    }
    QTextDocument& document = self->tokens_.document();
    document.setTextWidth(layoutWidth());
    const double used = document.idealWidth();
    // Rounded up because `toSize()` alone would turn 120.2 into 120 and leave too little room.
    return QSizeF(std::ceil(used), std::ceil(document.size().height())).toSize();
}

// Picks the nearest token at any distance, so the result is null only when the document holds no
// token; `charIndex` is then -1.
MTTokenTextAttachmentPtr MTTokenField::hittedAttachment(QPointF point, qsizetype* charIndex) const {
    if (charIndex) *charIndex = -1;
    QTextDocument& document = const_cast<MTTokenField*>(this)->tokens_.document();
    document.setTextWidth(layoutWidth());
    document.documentLayout()->documentSize();
    MTTokenTextAttachmentPtr nearest;
    double best = std::numeric_limits<double>::infinity();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextLayout* layout = block.layout();
        if (!layout) continue;
        const QPointF origin = layout->position();
        for (int i = 0; i < block.length() - 1; ++i) {
            const int position = block.position() + i;
            MTTokenTextAttachmentPtr token = mtFieldTokenAt(document, position);
            if (!token) continue;
            const QTextLine line = layout->lineForTextPosition(i);
            // The document is painted at the field's origin, so this rectangle is already in field
            // coordinates.
            const QRectF glyph(origin.x() + line.cursorToX(i), origin.y() + line.y(),
                               line.cursorToX(i + 1) - line.cursorToX(i), line.height());
            // Zero inside the token's span, otherwise the gap to the nearer edge: a token from 10
            // to 50 and a point at x 62 give 12.
            const double dx = std::max({glyph.left() - point.x(), 0.0, point.x() - glyph.right()});
            const double dy = std::max({glyph.top() - point.y(), 0.0, point.y() - glyph.bottom()});
            const double distance = std::hypot(dx, dy);
            // The strict comparison keeps the earlier token when two are equally near.
            if (distance < best) {
                best = distance;
                nearest = token;
                if (charIndex) *charIndex = position;
            }
        }
    }
    return nearest;
}

void MTTokenField::hoverMoved(QPointF position, QPoint global) {
    if (tokens_.tokenStyle == 0) return;
    MTTokenTextAttachmentPtr token;
    if (isEditing()) {
        // The editor fills the field's rectangle, so the field position is passed on without
        // mapping.
        editor_->highlightTokenIfNeeded(position, false);
        token = editor_->highlightedToken();
    } else {
        qsizetype index = -1;
        token = hittedAttachment(position, &index);
        // Moves over the same token end here, which avoids a repaint for each pointer event.
        if (index != lastHighlightCharIndex_) {
            if (lastHightAttachment_) lastHightAttachment_->setHighlighted(false);
            if (token) token->setHighlighted(true);
            lastHightAttachment_ = token;
            lastHighlightCharIndex_ = index;
            update();
        }
    }
    if (token && !token->toolTip().isEmpty()) showToolTip(token, global);
}

void MTTokenField::showToolTip(const MTTokenTextAttachmentPtr& token, QPoint global) {
    const QString text = token->toolTip();
    // The text is compared too, so a token whose tooltip changes under the pointer gets its new
    // text shown.
    if (token == lastShowingTipObject_ && text == lastShowingTip_) return;
    toolTipPresenter()(this, global, text);
    lastShowingTipObject_ = token;
    lastShowingTip_ = text;
}

void MTTokenField::hideToolTip() {
    // Read before the state is cleared, so the presenter is told to hide only after a tip was
    // requested.
    const bool shown = !lastShowingTip_.isEmpty();
    lastShowingTipObject_.reset();
    lastShowingTip_.clear();
    if (shown) toolTipPresenter()(this, QPoint(), QString());
}

bool MTTokenField::forwardToEditor(QMouseEvent* event) {
    if (!isEditing()) return false;
    QWidget* viewport = editor_->viewport();
    // The copy carries the position in the viewport's coordinates. `sendEvent` delivers it
    // synchronously, so a local object is enough.
    QMouseEvent forwarded(event->type(), viewport->mapFrom(this, event->position()), event->scenePosition(),
                          event->globalPosition(), event->button(), event->buttons(), event->modifiers(),
                          event->pointingDevice());
    QCoreApplication::sendEvent(viewport, &forwarded);
    // The editor's answer is copied back, so Qt treats the original event as the editor treated
    // the forwarded one.
    event->setAccepted(forwarded.isAccepted());
    return true;
}

void MTTokenField::mousePressEvent(QMouseEvent* event) {
    if (!forwardToEditor(event)) QFrame::mousePressEvent(event);
}

void MTTokenField::mouseReleaseEvent(QMouseEvent* event) {
    if (!forwardToEditor(event)) QFrame::mouseReleaseEvent(event);
}

void MTTokenField::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!forwardToEditor(event)) QFrame::mouseDoubleClickEvent(event);
}

void MTTokenField::mouseMoveEvent(QMouseEvent* event) {
    // Moves with a button down continue a press in the editor, such as a selection drag; the
    // others drive highlighting and tooltips.
    if (event->buttons() != Qt::NoButton && forwardToEditor(event)) return;
    QFrame::mouseMoveEvent(event);
    hoverMoved(event->position(), event->globalPosition().toPoint());
}

void MTTokenField::leaveEvent(QEvent* event) {
    QFrame::leaveEvent(event);
    if (isEditing()) {
        editor_->highlightTokenIfNeeded(QPointF(), true);
    } else if (lastHightAttachment_) {
        lastHightAttachment_->setHighlighted(false);
        lastHightAttachment_.reset();
        // With the index back at -1, entering the same token again counts as a change and
        // highlights it.
        lastHighlightCharIndex_ = -1;
        update();
    }
    hideToolTip();
}

void MTTokenField::contextMenuEvent(QContextMenuEvent* event) {
    qsizetype index = -1;
    if (MTTokenTextAttachmentPtr token = hittedAttachment(QPointF(event->pos()), &index)) {
        // The menu gets the token's place among the tokens, not its character position: with
        // tokens at 0, 1 and 3, a hit at 3 gives 2.
        int before = 0;
        for (qsizetype i = 0; i < index; ++i) {
            if (mtFieldTokenAt(tokens_.document(), static_cast<int>(i))) ++before;
        }
        if (QMenu* menu = tokens_.textViewMenuForToken(token->representedObject, before)) {
            menu->exec(event->globalPos());
            return;
        }
    }
    QFrame::contextMenuEvent(event);
}

void MTTokenField::setPlaceholderString(const QString& text) {
    if (text == placeholderString_) return;
    placeholderString_ = text;
    if (editor_) editor_->setPlaceholderText(text);
    update();
}

void MTTokenField::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    // The editor covers the field and draws the tokens itself; painting here too would put a
    // second copy beneath it.
    if (isEditing()) return;
    QPainter painter(this);
    if (tokens_.tokenArray().isEmpty() && !placeholderString_.isEmpty()) {
        // Where the editor's own placeholder stands once the field is focused.
        const double inset = kDocumentMargin + tokens_.titleMargin.width();
        painter.setFont(tokens_.font);
        painter.setPen(palette().color(QPalette::PlaceholderText));
        // The width is held at zero when the field is narrower than its two insets.
        const QRectF line(inset, 0, std::max(0.0, width() - 2 * inset), height());
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetricsF(tokens_.font).elidedText(placeholderString_, Qt::ElideRight, line.width()));
        return;
    }
    QTextDocument& document = tokens_.document();
    document.setTextWidth(layoutWidth());
    document.drawContents(&painter, QRectF(rect()));
}

void MTTokenField::layoutEditor() {
    // `hoverMoved` depends on the editor sharing the field's origin.
    if (editor_) editor_->setGeometry(rect());
}

void MTTokenField::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    layoutEditor();
}

void MTTokenField::focusInEvent(QFocusEvent* event) {
    QFrame::focusInEvent(event);
    // A read-only field takes the focus itself and never creates an editor.
    if (!editable) return;
    if (!editor_) {
        editor_ = new MTTokenTextView(this);
        // Connected once with the creation; connecting at each focus would stack up duplicate
        // calls.
        connect(editor_->document(), &QTextDocument::contentsChanged, this, [this] { updateGeometry(); });
    }
    // The editor is reused, so the font, placeholder and tokens are refreshed in case they changed
    // since the last focus.
    editor_->setFont(tokens_.font);
    editor_->setPlaceholderText(placeholderString_);
    editor_->setTokenArray(tokens_.tokenArray());
    layoutEditor();
    // Shown before the focus is passed on, because a hidden widget cannot take it at once.
    editor_->show();
    editor_->setFocus(event->reason());
    if (tokens_.delegate) tokens_.delegate->controlDidBecomeFirstResponder(tokens_);
}

// The tokens are not sent back to the editor, which is where the change came from.
void MTTokenField::textViewDidChangeTokens(const QVariantList& tokens) {
    tokens_.textViewDidChangeTokens(tokens);
    updateGeometry();
}

void MTTokenField::editorDidEndEditing() {
    // Hidden first, so `isEditing()` is false when the field repaints, measures itself and
    // notifies the delegate. The editor is kept for the next focus.
    if (editor_) editor_->hide();
    update();
    updateGeometry();
    if (tokens_.delegate) tokens_.delegate->controlDidResignFirstResponder(tokens_);
}
