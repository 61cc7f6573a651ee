// The completion list of the token fields: one controller for the
// application, driven by the field's text view while the user types.
//
// The text view asks for completions of the typed stem; the controller asks
// the field's completion source (through the text view) and, when results
// come, shows them in a pop-up list just below the text being completed,
// the first row selected and its completion shown inline. Keys reach the
// controller while the list shows (Return, Enter, Tab and a tokenizing
// character choose; Escape abandons; arrows move; Ctrl keys close and act);
// a click elsewhere puts the raw typed text back. Choosing inserts the
// selected result as a token.
//
// Three rules keep a choice honest. Only the answer to the newest lookup is
// shown (an older lookup answered late changes nothing, and neither does
// one answered after the list was closed and its stems forgotten). A
// choosing key while no row is selected, or while the shown rows answer an
// older stem, makes a token of what the user typed, as it would with no
// list shown. And typed text that is a whole address becomes that address:
// a row gives it its name only when the row stands for that very address.
//
// Headless: the text view, the completion source and the pop-up are
// interfaces (the token field's text view and the list widget implement
// them). GUI thread.
#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

struct MTRange {
    qsizetype location = 0;
    qsizetype length = 0;
    qsizetype end() const { return location + length; }
    bool operator==(const MTRange&) const = default;
};

// The results the screen offers for a stem.
class MTTokenFieldCompletionSource {
public:
    virtual ~MTTokenFieldCompletionSource() = default;
    virtual int searchResultsCount() = 0;
    virtual QString titleForSearchResultAtRow(int row) = 0;
    // The object to insert as a token for a row.
    virtual QVariant representedObjectFromSelectedResultAtRow(int row) = 0;
    // The completion of the stem by a row and, when it sets one, the range
    // of that text to select.
    virtual QString matchedCompletionForTerm(const QString& stem, int row, std::optional<MTRange>& effectiveRange) = 0;
    // Starts finding results for the stem, leaving out the objects already
    // in the field; `loaded` runs (on the GUI thread) once the results can
    // be read. A source that holds its results already answers at once.
    virtual void loadWithSearchString(const QString& stem, const QVariantList& exclude, std::function<void()> loaded) {
        (void)stem;
        (void)exclude;
        if (loaded) loaded();
    }
    // Stops a running load: a token is about to be inserted or moved.
    virtual void cancelLoad() {}
    // The address a row stands for; empty when its results are not
    // addresses (the default).
    virtual QString addressForSearchResultAtRow(int row) {
        (void)row;
        return {};
    }
    // A source that draws its own rows answers a new view for the row, made
    // as a child of `parent` (the list owns it and drops it at the next
    // reload); the list then draws only the selection under it. Null (the
    // default) lets the list draw the row's title.
    virtual QWidget* cellViewForRow(int row, QWidget* parent) {
        (void)row;
        (void)parent;
        return nullptr;
    }
};

// Editing commands the text view forwards while the list shows.
enum class MTTextCommand {
    CancelOperation,
    MoveDown,
    MoveDownAndModifySelection,
    MoveUp,
    MoveUpAndModifySelection,
    MoveRight,
    DeleteBackward,
    Other,
};

// What the controller asks of the field's text view.
class MTTokenCompletionTextView {
public:
    virtual ~MTTokenCompletionTextView() = default;
    // The characters being completed; none when there are none.
    virtual std::optional<MTRange> rangeForCompletion() = 0;
    // Asks the completion source to load results for the stem (excluding
    // the field's tokens); `loaded` runs when the source has them.
    virtual void getCompletionsForStem(const QString& stem, std::function<void()> loaded) = 0;
    virtual void insertToken(const QVariant& object, MTRange replacement) = 0;
    // Makes a token of typed text, as Return does with no list shown.
    virtual void insertTokenForText(const QString& text, MTRange replacement) {
        insertToken(QVariant(text), replacement);
    }
    virtual void abandonCompletion() = 0;
    virtual void insertText(const QString& text, MTRange replacement, bool beginCompletion) = 0;
    virtual MTTokenFieldCompletionSource* completionSource() = 0;
    // The token field's width; none when the view has no field.
    virtual std::optional<double> fieldWidth() = 0;
    // The first line of the range, in global coordinates.
    virtual QRectF firstRectForCharacterRange(MTRange range) = 0;
    // Replaces characters with text in the view's normal attributes.
    virtual void replaceCharacters(MTRange range, const QString& text) = 0;
    virtual MTRange selectedRange() = 0;
    virtual void setSelectedRange(MTRange range) = 0;
    virtual bool hasMarkedText() = 0;
    virtual void unmarkText() = 0;
    // Performs a command the list did not take.
    virtual void performCommand(MTTextCommand command) = 0;
    // Moves the keyboard focus on, as Tab does.
    virtual void moveFocusToNext() = 0;
};

class MTTokenCompletionWindowController;

// The list's window: frameless, never taking the focus.
class MTTokenCompletionPopup {
public:
    virtual ~MTTokenCompletionPopup() = default;
    virtual void reloadData() = 0;
    virtual void setGeometry(const QRectF& geometry) = 0;
    virtual QRectF geometry() const = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual bool isVisible() const = 0;
    virtual int selectedRow() const = 0;  // -1 when none
    // Selects the row alone (-1 clears); the pop-up reports the change
    // through `tableViewSelectionDidChange`.
    virtual void selectRow(int row) = 0;
    virtual void scrollRowToVisible(int row) = 0;
    // Whether the first row's view is laid out, so it can show a selection.
    virtual bool firstRowReady() const = 0;
    // Watches the application's clicks and keys and hands them to
    // `handleKeyDown` and `handleMouseDown` while on.
    virtual void setEventMonitor(bool on) = 0;
};

struct MTKeyPress {
    int key = 0;  // Qt::Key
    Qt::KeyboardModifiers modifiers;
    QString text;
};

// `_MTTokenCompletionWindowController`; C++ reserves a name of an underscore and a capital.
class MTTokenCompletionWindowController : public QObject {
    Q_OBJECT

public:
    static constexpr double kRowHeight = 36;
    static constexpr double kRowSpacing = 2;
    static constexpr int kVisibleRows = 6;

    using PopupFactory =
        std::function<std::shared_ptr<MTTokenCompletionPopup>(MTTokenCompletionWindowController&)>;
    // Available geometries of the screens, in order.
    using ScreenList = std::function<QList<QRectF>()>;

    MTTokenCompletionWindowController(PopupFactory popups, ScreenList screens);

    // The application's controller; the widget library installs the pop-up
    // and the screens before the first field asks.
    static MTTokenCompletionWindowController& sharedController();

    // The address typed text names in full ("ann@x.example", or the part in
    // angle brackets of "Ann <ann@x.example>"); empty when it names none.
    static QString wholeAddressOf(const QString& typed);
    static void setSharedFactories(PopupFactory popups, ScreenList screens);

    void displayCompletionsForStem(const QString& stem, MTTokenCompletionTextView* textView, MTRange range,
                                   std::function<void()> completion = {});
    void insertText(const QString& text);
    void doCommandBySelector(MTTextCommand command);
    void tearDownWindow(bool forgetStems);
    bool isDisplayingCompletions() const;
    void chooseCompletion(const QVariant& object, MTTokenCompletionTextView* textView);
    void displayCompletion(const QString& completion, std::optional<MTRange> range, MTTokenCompletionTextView* textView);

    // From the pop-up.
    bool handleKeyDown(const MTKeyPress& key);
    void handleMouseDown(bool insidePopup);
    void tableViewSelectionDidChange();
    void tableViewClicked();
    int numberOfRows() const;
    QString titleForRow(int row) const;
    // The source's own view of a row; null when it has none.
    QWidget* cellViewForRow(int row, QWidget* parent) const;

    // The text view is going: nothing more is asked of it.
    void forgetTextView(MTTokenCompletionTextView* textView);

    const QString& completionStem() const { return completionStem_; }
    const QString& rawStem() const { return rawStem_; }
    qsizetype completionIndex() const { return completionIndex_; }
    QString tokenizingCharacterSet = QStringLiteral(",");
    MTTokenCompletionPopup* popup() const { return hasWindow_ ? popup_.get() : nullptr; }

private:
    MTTokenFieldCompletionSource* source() const;
    void displayCompletionList();
    void setupWindow();
    void reloadTable();
    void placeBelowCompletion();
    void selectFirstRow();
    void scrollSelectedRowToVisibleIfNeed(int row);
    // Inserts the selected row's object (or, for typed text that is a whole
    // address, the object of the row with that address). Without such a
    // row, `commitTyped` makes a token of the typed text; otherwise the
    // list closes and the text stays. False when nothing was inserted.
    bool chooseSelectedRow(bool commitTyped);
    MTRange fromIndexToSelectionEnd();

    PopupFactory popups_;
    ScreenList screens_;
    MTTokenCompletionTextView* textView_ = nullptr;  // not owned
    QString completionStem_;
    QString rawStem_;
    qsizetype completionIndex_ = 0;
    std::shared_ptr<MTTokenCompletionPopup> popup_;
    bool hasWindow_ = false;
    // The newest lookup and the one whose results the list shows.
    uint64_t lookupGeneration_ = 0;
    uint64_t shownGeneration_ = 0;
};
