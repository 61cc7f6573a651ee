/*
 * Runs a completion list from a typed stem to a token or a closed list. Each lookup takes a
 * number, and its answer, which may come before the asking call returns, is used only while that
 * number is the newest. An accepted answer fills or closes the pop-up, whose selection reports
 * then write the completion into the text view. Choosing keys go through chooseSelectedRow and
 * closing goes through tearDownWindow; both work on the same stems and list state. popup_ outlives
 * a closed list, so hasWindow_ has to be tested along with it.
 */
#include "UI/Components/Common/MTTokenField/mt_token_completion_controller.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <cmath>
#include <limits>

#include "Infrastructure/Category/nsstring_wanex.h"

namespace {

constexpr double kMinimumWidth = 500;
constexpr double kFieldInset = 80;
constexpr double kInitialHeight = 228;
constexpr double kGapBelowText = 5;

// Kept in a function-local static so that it exists on first use, whichever of setSharedFactories
// and sharedController runs first.
MTTokenCompletionWindowController::PopupFactory& sharedPopups() {
    static MTTokenCompletionWindowController::PopupFactory factory;
    return factory;
}
MTTokenCompletionWindowController::ScreenList& sharedScreens() {
    static MTTokenCompletionWindowController::ScreenList screens = [] {
        QList<QRectF> out;
        for (QScreen* screen : QGuiApplication::screens()) out.append(screen->availableGeometry());
        return out;
    };
    return screens;
}

// Zero for a point inside the rectangle, otherwise the straight distance to its nearest edge or
// corner. For a rectangle from (0, 0) to (100, 100), the point (103, 104) gives dx 3, dy 4 and a
// distance of 5.
double distanceTo(const QRectF& r, QPointF p) {
    const double dx = std::max({r.left() - p.x(), 0.0, p.x() - r.right()});
    const double dy = std::max({r.top() - p.y(), 0.0, p.y() - r.bottom()});
    return std::hypot(dx, dy);
}

}  // namespace

MTTokenCompletionWindowController::MTTokenCompletionWindowController(PopupFactory popups, ScreenList screens)
    : popups_(std::move(popups)), screens_(std::move(screens)) {}

MTTokenCompletionWindowController& MTTokenCompletionWindowController::sharedController() {
    // Allocated once and not deleted, so no destructor runs at exit. The two lambdas look the
    // factories up on each call, so a factory installed after this point still serves the next
    // pop-up.
    static MTTokenCompletionWindowController* const shared = new MTTokenCompletionWindowController(
        [](MTTokenCompletionWindowController& c) { return sharedPopups() ? sharedPopups()(c) : nullptr; },
        [] { return sharedScreens()(); });
    return *shared;
}

void MTTokenCompletionWindowController::setSharedFactories(PopupFactory popups, ScreenList screens) {
    sharedPopups() = std::move(popups);
    // An empty screen list keeps the current one, whereas an empty pop-up factory replaces the
    // installed one and leaves nothing to build a list with.
    if (screens) sharedScreens() = std::move(screens);
}

MTTokenFieldCompletionSource* MTTokenCompletionWindowController::source() const {
    return textView_ ? textView_->completionSource() : nullptr;
}

int MTTokenCompletionWindowController::numberOfRows() const {
    MTTokenFieldCompletionSource* s = source();
    return s ? s->searchResultsCount() : 0;
}

QString MTTokenCompletionWindowController::titleForRow(int row) const {
    MTTokenFieldCompletionSource* s = source();
    // The row is checked against the source's present count, because the results may have shrunk
    // since the pop-up last loaded its rows.
    return s && row >= 0 && row < s->searchResultsCount() ? s->titleForSearchResultAtRow(row) : QString();
}

QWidget* MTTokenCompletionWindowController::cellViewForRow(int row, QWidget* parent) const {
    MTTokenFieldCompletionSource* s = source();
    return s && row >= 0 && row < s->searchResultsCount() ? s->cellViewForRow(row, parent) : nullptr;
}

void MTTokenCompletionWindowController::displayCompletionsForStem(const QString& stem,
                                                                  MTTokenCompletionTextView* textView, MTRange range,
                                                                  std::function<void()> completion) {
    if (!textView) return;
    // Index, stem and view are stored before the lookup starts: a source that already holds its
    // results answers inside getCompletionsForStem, and the callback reads these members.
    completionIndex_ = range.location;
    completionStem_ = stem;
    textView_ = textView;
    const uint64_t generation = ++lookupGeneration_;
    QPointer<MTTokenCompletionWindowController> self(this);
    textView->getCompletionsForStem(stem, [self, generation, completion = std::move(completion)] {
        // An older lookup answered after a newer one began shows nothing:
        // its rows would answer a stem the user has moved past.
        if (!self || generation != self->lookupGeneration_ || !self->textView_) return;
        self->shownGeneration_ = generation;
        if (self->numberOfRows() >= 1) {
            self->displayCompletionList();
        } else if (self->hasWindow_) {
            // The new stem has no results, so the raw typed text is written over the range to take
            // out a completion shown inline. A null raw stem means that none was recorded, and the
            // text is then left alone.
            const std::optional<MTRange> range = self->textView_->rangeForCompletion();
            if (range && !self->rawStem_.isNull()) self->textView_->replaceCharacters(*range, self->rawStem_);
            self->tearDownWindow(false);
        }
        // Runs after an empty answer too, but not for a lookup that has been overtaken or
        // forgotten.
        if (completion) completion();
    });
}

void MTTokenCompletionWindowController::setupWindow() {
    // The pop-up that goes may be the one whose event is being handled:
    // it is released once that event is over.
    if (popup_) QTimer::singleShot(0, [old = std::move(popup_)] {});
    popup_ = popups_ ? popups_(*this) : nullptr;
    const std::optional<double> field = textView_ ? textView_->fieldWidth() : std::nullopt;
    // A field 700 wide gives a list of 620; one 560 wide would give 480 and is raised to 500, as
    // is a view without a field.
    const double width = field ? std::max(*field - kFieldInset, kMinimumWidth) : kMinimumWidth;
    if (popup_) popup_->setGeometry(QRectF(0, 0, width, kInitialHeight));
}

// Fits the height to the rows, up to kVisibleRows: three rows take 3 * 38 = 114, while ten rows
// stop at 6 * 38 = 228 and the selected one has to be scrolled into view.
void MTTokenCompletionWindowController::reloadTable() {
    if (!popup_) return;
    popup_->reloadData();
    QRectF geometry = popup_->geometry();
    // The top edge stays where it is; the list grows or shrinks below it.
    geometry.setHeight(std::min(numberOfRows(), kVisibleRows) * (kRowHeight + kRowSpacing));
    popup_->setGeometry(geometry);
}

void MTTokenCompletionWindowController::placeBelowCompletion() {
    if (!popup_ || !textView_) return;
    const std::optional<MTRange> range = textView_->rangeForCompletion();
    // Without a completion range the line is measured at completionIndex_, where the completed
    // text began.
    const QRectF line = textView_->firstRectForCharacterRange(range.value_or(MTRange{completionIndex_, 0}));
    const QPointF anchor(line.left(), line.bottom() + kGapBelowText);
    const QList<QRectF> screens = screens_ ? screens_() : QList<QRectF>{};
    // The screen the point lies on; a point on no screen takes the nearest.
    std::optional<QRectF> screen;
    double nearest = std::numeric_limits<double>::infinity();
    for (const QRectF& candidate : screens) {
        if (candidate.contains(anchor)) {
            screen = candidate;
            break;
        }
        const double d = distanceTo(candidate, anchor);
        // The strict comparison keeps the earlier screen when two are equally near.
        if (d < nearest) {
            nearest = d;
            screen = candidate;
        }
    }
    QRectF geometry = popup_->geometry();
    double x = anchor.x();
    // Moves the list left when it would pass the right edge: on a screen from 0 to 1440, a 620
    // wide list anchored at 1000 starts at 820. The outer max lets the left edge win when the list
    // is wider than the screen.
    if (screen) x = std::max(screen->left(), std::min(x, screen->right() - geometry.width()));
    geometry.moveTopLeft(QPointF(x, anchor.y()));
    popup_->setGeometry(geometry);
}

void MTTokenCompletionWindowController::selectFirstRow() {
    if (!popup_) return;
    if (popup_->firstRowReady()) {
        popup_->selectRow(0);
        return;
    }
    // The row is not laid out yet: select it on the next turn, when it is.
    QPointer<MTTokenCompletionWindowController> self(this);
    // Held weakly so that the pending timer does not keep a replaced pop-up alive. By the next
    // turn the list may be closed or exchanged, and the selection is then dropped.
    std::weak_ptr<MTTokenCompletionPopup> weakPopup = popup_;
    QTimer::singleShot(0, this, [self, weakPopup] {
        auto popup = weakPopup.lock();
        if (!self || !popup || popup != self->popup_ || !self->hasWindow_) return;
        self->reloadTable();
        popup->selectRow(0);
    });
}

void MTTokenCompletionWindowController::displayCompletionList() {
    // An open list keeps its place while the user types; only its rows, height and selection are
    // renewed.
    if (hasWindow_ && popup_) {
        reloadTable();
        popup_->selectRow(0);
        return;
    }
    setupWindow();
    // Without a pop-up hasWindow_ stays false, so keys are not taken for a list that nobody sees.
    if (!popup_) return;
    hasWindow_ = true;
    reloadTable();
    placeBelowCompletion();
    // Showing comes before selecting, because tableViewSelectionDidChange ignores a pop-up that is
    // not visible and the first row's completion would not be written inline.
    popup_->show();
    selectFirstRow();
    popup_->setEventMonitor(true);
}

bool MTTokenCompletionWindowController::isDisplayingCompletions() const {
    return hasWindow_ && popup_ && popup_->isVisible();
}

// The pop-up is hidden but not released, since this can run inside one of its own events;
// setupWindow lets go of it when the next list opens. With forgetStems false the running lookup
// stays valid, and its answer can open a list again.
void MTTokenCompletionWindowController::tearDownWindow(bool forgetStems) {
    if (popup_) {
        popup_->setEventMonitor(false);
        popup_->hide();
    }
    hasWindow_ = false;
    if (forgetStems) {
        completionStem_ = QString();
        rawStem_ = QString();
        // The lookup still running answers a stem that is gone.
        ++lookupGeneration_;
    }
}

void MTTokenCompletionWindowController::chooseCompletion(const QVariant& object, MTTokenCompletionTextView* textView) {
    if (!textView) return;
    const std::optional<MTRange> range = textView->rangeForCompletion();
    if (range) textView->insertToken(object, *range);
}

QString MTTokenCompletionWindowController::wholeAddressOf(const QString& typed) {
    QString address = typed.trimmed();
    const qsizetype open = address.lastIndexOf(u'<');
    if (open >= 0) {
        if (!address.endsWith(u'>')) return {};
        address = address.mid(open + 1, address.size() - open - 2).trimmed();
    }
    for (const QChar c : address) {
        if (c.isSpace() || c == u'<' || c == u'>' || c == u',' || c == u';' || c == u'"') return {};
    }
    return kvm::string::isValidEmailAddress(address) ? address : QString();
}

// On false this method has already closed the list and kept the stems. On true the closing is left
// to the caller, which also forgets the stems.
bool MTTokenCompletionWindowController::chooseSelectedRow(bool commitTyped) {
    const int selected = popup_ && hasWindow_ ? popup_->selectedRow() : -1;
    MTTokenFieldCompletionSource* s = source();
    const int rows = s ? s->searchResultsCount() : 0;
    // No row (its first selection still pending, or the results shrank), or
    // rows that answer an older stem: no row is offered for this text.
    int row = s && shownGeneration_ == lookupGeneration_ && selected >= 0 && selected < rows ? selected : -1;
    // A whole address typed is the recipient the user means; a row that
    // merely matched it (through a name, or another of the person's
    // addresses) must not replace it.
    const QString address = row >= 0 ? wholeAddressOf(completionStem_) : QString();
    if (!address.isEmpty()) {
        auto standsFor = [&](int r) {
            return s->addressForSearchResultAtRow(r).compare(address, Qt::CaseInsensitive) == 0;
        };
        if (!standsFor(row)) {
            row = -1;
            for (int r = 0; r < rows && row < 0; ++r) {
                if (standsFor(r)) row = r;
            }
        }
    }
    if (row >= 0) {
        chooseCompletion(s->representedObjectFromSelectedResultAtRow(row), textView_);
        return true;
    }
    const QString typed = completionStem_;
    const std::optional<MTRange> range =
        commitTyped && textView_ && !typed.trimmed().isEmpty() ? textView_->rangeForCompletion() : std::nullopt;
    if (!range) {
        tearDownWindow(false);
        return false;
    }
    // The typed text goes back in place of any completion shown inline,
    // and becomes a token as it would with no list shown.
    textView_->replaceCharacters(*range, typed);
    // The range is rebuilt because the old length may have counted the inline completion: with
    // "an" typed and 13 characters shown, {0, 13} has just become {0, 2}.
    textView_->insertTokenForText(typed, MTRange{range->location, typed.size()});
    return true;
}

// Covers the stem and the inline completion selected after it: index 5 with selection {7, 4} gives
// {5, 6}. A selection ending before the index gives length 0 instead of a negative one.
MTRange MTTokenCompletionWindowController::fromIndexToSelectionEnd() {
    const MTRange selection = textView_->selectedRange();
    return MTRange{completionIndex_, std::max<qsizetype>(selection.end() - completionIndex_, 0)};
}

void MTTokenCompletionWindowController::displayCompletion(const QString& completion, std::optional<MTRange> range,
                                                          MTTokenCompletionTextView* textView) {
    // The stem is null once tearDownWindow has forgotten it, and a completion arriving after that
    // must not be written into the text.
    if (!textView || completionStem_.isNull()) return;
    const std::optional<MTRange> current = textView->rangeForCompletion();
    if (range && current) {
        if (range->location != 0) {
            textView->replaceCharacters(*current, completion);
            textView->setSelectedRange(MTRange{completionIndex_ + range->location, range->length});
        } else {
            const qsizetype typed = completionStem_.size();
            if (current->length > typed) {
                textView->replaceCharacters(MTRange{current->location + typed, current->length - typed}, completion);
            } else {
                textView->replaceCharacters(MTRange{current->end(), 0}, completion);
            }
            textView->setSelectedRange(MTRange{completionIndex_ + typed, range->length});
        }
    }
    if (popup_ && hasWindow_ && !popup_->isVisible()) {
        placeBelowCompletion();
        popup_->show();
        popup_->selectRow(0);
    }
}

void MTTokenCompletionWindowController::scrollSelectedRowToVisibleIfNeed(int row) {
    if (popup_) popup_->scrollRowToVisible(row);
}

void MTTokenCompletionWindowController::insertText(const QString& text) {
    QString typed = text;
    const uint64_t wide = kvm::string::containsChinese(typed);
    // An input method delivers the Latin letters it composed from with the
    // characters; only the characters are what the user typed.
    if (wide < static_cast<uint64_t>(typed.size())) typed = typed.mid(static_cast<qsizetype>(wide));
    // Text adds up while a list is open and starts afresh otherwise. An empty string is stored as
    // non-null, because null stands for no recorded text.
    if (hasWindow_ && !rawStem_.isNull()) rawStem_ += typed;
    else rawStem_ = typed.isNull() ? QStringLiteral("") : typed;
}

void MTTokenCompletionWindowController::doCommandBySelector(MTTextCommand command) {
    if (!textView_) return;
    const int rows = numberOfRows();
    const int selected = popup_ && hasWindow_ ? popup_->selectedRow() : -1;
    switch (command) {
        case MTTextCommand::CancelOperation:
            // The stem has to be written back before tearDownWindow clears it.
            textView_->replaceCharacters(fromIndexToSelectionEnd(), completionStem_);
            tearDownWindow(true);
            return;
        case MTTextCommand::MoveDown:
        case MTTextCommand::MoveDownAndModifySelection:
            if (selected + 1 < rows && popup_) {
                scrollSelectedRowToVisibleIfNeed(selected + 1);
                popup_->selectRow(selected + 1);
            }
            return;
        case MTTextCommand::MoveUp:
        case MTTextCommand::MoveUpAndModifySelection:
            if (selected >= 1 && selected <= rows && popup_) {
                scrollSelectedRowToVisibleIfNeed(selected - 1);
                popup_->selectRow(selected - 1);
            }
            return;
        case MTTextCommand::MoveRight:
            // The right arrow accepts a row but does not turn typed text into a token; without a
            // usable row the list just closes.
            if (chooseSelectedRow(false)) tearDownWindow(true);
            return;
        case MTTextCommand::DeleteBackward: {
            if (completionStem_.isEmpty()) return;
            // Deleting shortens the stem, say from "ann" to "an", and the selected row's
            // completion of "an" is written at once, without waiting for new results.
            completionStem_.chop(1);
            MTTokenFieldCompletionSource* s = source();
            if (s && selected >= 0 && selected < rows && !completionStem_.isEmpty()) {
                std::optional<MTRange> range;
                const QString match = s->matchedCompletionForTerm(completionStem_, selected, range);
                displayCompletion(match, range, textView_);
                // Raising the number marks the rows on show as out of date until the answer comes,
                // so chooseSelectedRow and tableViewClicked will not insert one of them meanwhile.
                const uint64_t generation = ++lookupGeneration_;
                QPointer<MTTokenCompletionWindowController> self(this);
                textView_->getCompletionsForStem(completionStem_, [self, generation] {
                    if (!self || generation != self->lookupGeneration_) return;
                    self->shownGeneration_ = generation;
                    if (self->numberOfRows() > 0) self->displayCompletionList();
                });
            } else {
                textView_->insertText(QStringLiteral(""), fromIndexToSelectionEnd(), false);
                tearDownWindow(true);
            }
            return;
        }
        case MTTextCommand::Other:
            // The list is closed first, so the command runs in the text view with no completion
            // state left here.
            tearDownWindow(true);
            textView_->performCommand(command);
            return;
    }
}

bool MTTokenCompletionWindowController::handleKeyDown(const MTKeyPress& key) {
    if (!textView_ || !hasWindow_) return false;
    // Returning false passes the key on, so a Ctrl shortcut closes the list and still takes
    // effect.
    if (key.modifiers & Qt::ControlModifier) {
        tearDownWindow(false);
        return false;
    }
    const int rows = numberOfRows();
    const int selected = popup_ ? popup_->selectedRow() : -1;
    switch (key.key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (chooseSelectedRow(true)) tearDownWindow(true);
            return true;
        case Qt::Key_Tab: {
            if (chooseSelectedRow(true)) tearDownWindow(true);
            MTTokenCompletionTextView* view = textView_;
            // Focus moves on whether or not a token was made.
            view->moveFocusToNext();
            return true;
        }
        case Qt::Key_Escape:
            textView_->abandonCompletion();
            return true;
        case Qt::Key_Down:
            if (selected < rows - 1 && popup_) {
                scrollSelectedRowToVisibleIfNeed(selected + 1);
                popup_->selectRow(selected + 1);
            }
            return true;
        case Qt::Key_Up:
            if (selected > 0 && popup_) {
                scrollSelectedRowToVisibleIfNeed(selected - 1);
                popup_->selectRow(selected - 1);
            }
            return true;
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            // Text still being composed is committed first; the key is then not consumed and goes
            // on to the text view.
            if (textView_->hasMarkedText()) textView_->unmarkText();
            break;
        default:
            break;
    }
    if (!key.text.isEmpty() && tokenizingCharacterSet.contains(key.text.front())) {
        // The key is consumed, so a comma ends the token without being typed into the field.
        if (chooseSelectedRow(true)) tearDownWindow(true);
        return true;
    }
    // Everything else types into the text view as usual.
    return false;
}

void MTTokenCompletionWindowController::handleMouseDown(bool insidePopup) {
    if (insidePopup || !textView_ || !hasWindow_) return;
    // The raw text goes back before tearDownWindow clears it. Clicks inside the pop-up returned
    // above and are left to tableViewClicked.
    if (!rawStem_.isEmpty()) textView_->replaceCharacters(fromIndexToSelectionEnd(), rawStem_);
    tearDownWindow(true);
}

void MTTokenCompletionWindowController::tableViewSelectionDidChange() {
    if (!isDisplayingCompletions()) return;
    const int row = popup_->selectedRow();
    MTTokenFieldCompletionSource* s = source();
    if (s && row >= 0 && row < s->searchResultsCount()) {
        std::optional<MTRange> range;
        const QString match = s->matchedCompletionForTerm(completionStem_, row, range);
        displayCompletion(match, range, textView_);
    } else {
        // Clearing the selection of a visible list also ends up here, and so closes the list and
        // forgets the stems.
        tearDownWindow(true);
    }
}

void MTTokenCompletionWindowController::tableViewClicked() {
    const int row = popup_ && hasWindow_ ? popup_->selectedRow() : -1;
    MTTokenFieldCompletionSource* s = source();
    // A click on a row that answers an older stem inserts nothing, but the list closes all the
    // same.
    if (s && row >= 0 && row < s->searchResultsCount() && shownGeneration_ == lookupGeneration_) {
        chooseCompletion(s->representedObjectFromSelectedResultAtRow(row), textView_);
    }
    tearDownWindow(true);
}

void MTTokenCompletionWindowController::forgetTextView(MTTokenCompletionTextView* textView) {
    if (textView != textView_) return;
    // Closing comes first because it outdates the running lookup, whose answer would otherwise
    // reach for a view that is gone. textView_ is a plain pointer, so a view has to call this
    // before it is destroyed.
    tearDownWindow(true);
    textView_ = nullptr;
}
