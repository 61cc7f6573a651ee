// The completion list's decisions over a fake text view, source and pop-up:
// its size and place, the keys, a click elsewhere, the raw typed text, and
// the guards of a choice (no row or rows of an older lookup take the typed
// text; a whole address typed stays that address).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <deque>
#include <memory>

#include "UI/Components/Common/MTTokenField/mt_token_completion_controller.h"
#include "tests/UI/ui_test_app.h"

namespace {

// Serves canned rows to the controller under test. Titles, objects and addresses are read from
// parallel lists by row number, so the two lists must be kept in the same order. A test may leave
// addresses shorter or empty, and a row without one then yields an empty string.
class FakeSource final : public MTTokenFieldCompletionSource {
public:
    int searchResultsCount() override { return static_cast<int>(results.size()); }
    QString titleForSearchResultAtRow(int row) override { return results.value(row); }
    QVariant representedObjectFromSelectedResultAtRow(int row) override {
        // Out of range gives an invalid QVariant, while the title lookup gives an empty string for
        // the same row.
        return row >= 0 && row < results.size() ? QVariant(results[row]) : QVariant();
    }
    // A row that begins with the stem completes it; any other is shown
    // after the stem, marked by a leading blank.
    QString matchedCompletionForTerm(const QString& stem, int row, std::optional<MTRange>& range) override {
        const QString result = results.value(row);
        if (!result.startsWith(stem)) {
            range = MTRange{0, result.size() + 1};
            return QStringLiteral(" ") + result;
        }
        range = MTRange{stem.size(), result.size() - stem.size()};
        return result;
    }
    QString addressForSearchResultAtRow(int row) override { return addresses.value(row); }
    QStringList results;
    QStringList addresses;
};

// A one-line text view: the text after `start` is being completed.
class FakeTextView final : public MTTokenCompletionTextView {
public:
    std::optional<MTRange> rangeForCompletion() override {
        // A negative start means nothing is being completed. Callers that dereference the result,
        // as type() and abandonCompletion() do, need start to be zero or more.
        if (start < 0) return std::nullopt;
        return MTRange{start, text.size() - start};
    }
    // The callback is held, not run, so a test decides when each lookup is answered and can let a
    // newer one be asked first.
    void getCompletionsForStem(const QString& stem, std::function<void()> loaded) override {
        pending.push_back({stem, std::move(loaded)});
    }
    void insertToken(const QVariant& object, MTRange range) override {
        tokens.append(object.toString());
        // The whole completed range shrinks to a single "#", so a text of exactly "#" shows that
        // nothing typed or shown inline was left behind. The selection is not moved, which is why
        // tests that go on typing reset text, selection and start together.
        text.replace(range.location, range.length, QStringLiteral("#"));
        start = -1;
    }
    void abandonCompletion() override {
        abandoned = true;
        if (controller && controller->isDisplayingCompletions()) {
            // The raw text must go back before the list is torn down, because tearDownWindow(true)
            // clears rawStem. While a list is shown the range covers the inline completion too, so
            // typed and suggested characters are replaced in one step.
            replaceCharacters(*rangeForCompletion(), controller->rawStem());
            controller->tearDownWindow(true);
        }
    }
    void insertText(const QString& s, MTRange range, bool) override { replaceCharacters(range, s); }
    MTTokenFieldCompletionSource* completionSource() override { return &source; }
    std::optional<double> fieldWidth() override { return width; }
    QRectF firstRectForCharacterRange(MTRange) override { return caret; }
    void replaceCharacters(MTRange range, const QString& s) override {
        text.replace(range.location, range.length, s);
        // The caret lands behind the new text with nothing selected, so an inline completion has
        // to be selected after the replacement, not before it.
        selection = MTRange{range.location + s.size(), 0};
    }
    MTRange selectedRange() override { return selection; }
    void setSelectedRange(MTRange range) override { selection = range; }
    bool hasMarkedText() override { return false; }
    void unmarkText() override {}
    // Commands are only counted and never edit the text, so a change of text after a command comes
    // from the controller's own calls.
    void performCommand(MTTextCommand) override { ++commandsPerformed; }
    void moveFocusToNext() override { focusMoved = true; }

    // Answers the oldest outstanding lookup with these results.
    void answer(const QStringList& results, const QStringList& addresses = {}) {
        // The entry is moved out and popped before its callback runs, so a callback that asks for
        // another lookup can append to the queue. At least one lookup must be outstanding.
        auto [stem, loaded] = std::move(pending.front());
        pending.pop_front();
        // The rows are in place before the callback, which can then read them through the source.
        // They are replaced even when the controller ignores the answer as outdated.
        source.results = results;
        source.addresses = addresses;
        loaded();
    }

    // Not owned; the fixture sets it once the controller exists. Without it abandonCompletion()
    // only records that it was called.
    MTTokenCompletionWindowController* controller = nullptr;
    FakeSource source;
    QString text;
    qsizetype start = 0;
    MTRange selection;
    std::optional<double> width = 700;
    QRectF caret{100, 200, 8, 16};
    std::deque<std::pair<QString, std::function<void()>>> pending;
    QStringList tokens;
    bool abandoned = false;
    bool focusMoved = false;
    int commandsPerformed = 0;
};

// Stands in for the list window: it stores what the controller sets and reports selection changes
// back, with no real widget or event loop involved.
class FakePopup final : public MTTokenCompletionPopup {
public:
    explicit FakePopup(MTTokenCompletionWindowController& c) : controller(c) {}
    void reloadData() override { ++reloads; }
    void setGeometry(const QRectF& g) override { rect = g; }
    QRectF geometry() const override { return rect; }
    void show() override { visible = true; }
    void hide() override { visible = false; }
    bool isVisible() const override { return visible; }
    int selectedRow() const override { return row; }
    void selectRow(int r) override {
        // The row is stored before the notice because the notice carries no row number; the
        // controller has to ask selectedRow() for it.
        row = r;
        controller.tableViewSelectionDidChange();
    }
    void scrollRowToVisible(int) override {}
    bool firstRowReady() const override { return ready; }
    void setEventMonitor(bool on) override { monitoring = on; }

    MTTokenCompletionWindowController& controller;
    QRectF rect;
    bool visible = false;
    int row = -1;
    // False makes the controller put off selecting the first row until a later turn of the event
    // loop.
    bool ready = true;
    bool monitoring = false;
    int reloads = 0;
};

class CompletionTest : public ::testing::Test {
protected:
    void SetUp() override {
        quenrak::test::uiApp();
        controller = std::make_unique<MTTokenCompletionWindowController>(
            [this](MTTokenCompletionWindowController& c) {
                auto made = std::make_shared<FakePopup>(c);
                // The flag is copied when the popup is made, so a test must set firstRowReady
                // before its first list appears.
                made->ready = firstRowReady;
                // A plain pointer beside the shared one handed to the controller. It is null until
                // the first popup is made, and tests also read it after the list has closed, so it
                // depends on the controller still holding the popup then.
                popup = made.get();
                return made;
            },
            [this] { return screens; });
        view.controller = controller.get();
    }

    // Types over the selection (an inline completion) and asks for the
    // completions of the text after the field's start.
    void type(const QString& typed) {
        view.text.replace(view.selection.location, view.selection.length, typed);
        view.selection = MTRange{view.selection.location + typed.size(), 0};
        // The controller hears the typed characters first, to extend its raw text, and is then
        // asked for completions of the whole stem taken from the view.
        controller->insertText(typed);
        controller->displayCompletionsForStem(view.text.mid(view.start), &view, *view.rangeForCompletion());
    }

    void drain() {
        // Several rounds, so that work queued by one deferred call gets its turn as well.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    std::unique_ptr<MTTokenCompletionWindowController> controller;
    FakeTextView view;
    FakePopup* popup = nullptr;
    bool firstRowReady = true;
    QList<QRectF> screens = {QRectF(0, 0, 1280, 800), QRectF(1280, 0, 1280, 800)};
};

TEST_F(CompletionTest, ListTakesItsWidthFromTheFieldAndItsHeightFromTheRows) {
    type("a");
    view.answer({"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8"});
    ASSERT_TRUE(controller->isDisplayingCompletions());
    // The top is the caret's bottom plus 5: 200 + 16 + 5 = 221. The width is the field's 700 less
    // 80. Two rows below measure 76, or 38 each, so 228 is six rows: eight results do not make the
    // list any taller.
    EXPECT_EQ(popup->rect, QRectF(100, 221, 620, 228));
    type("b");
    view.answer({"ab1", "ab2"});
    EXPECT_EQ(popup->rect, QRectF(100, 221, 620, 76));  // the top stays
    EXPECT_EQ(popup->row, 0);

    controller->tearDownWindow(true);
    view.width = 400;
    type("c");
    view.answer({"abc"});
    // 400 less 80 would be 320, so the lower limit of 500 applies; a view that reports no width
    // gets the same 500.
    EXPECT_DOUBLE_EQ(popup->rect.width(), 500);
    controller->tearDownWindow(true);
    view.width.reset();
    type("d");
    view.answer({"abcd"});
    EXPECT_DOUBLE_EQ(popup->rect.width(), 500);
}

TEST_F(CompletionTest, ListStaysOnTheScreenOfTheText) {
    // Starting at 1100 a list 620 wide would end at 1720, past the first screen's edge at 1280, so
    // it has to move left to 660.
    view.caret = QRectF(1100, 300, 8, 16);
    type("a");
    view.answer({"a1"});
    // Its right edge meets the screen's.
    EXPECT_DOUBLE_EQ(popup->rect.left() + popup->rect.width(), 1280);
    controller->tearDownWindow(true);

    // Below every screen: the nearest screen's edge still holds.
    view.caret = QRectF(2500, 900, 8, 16);
    // The caret's bottom is 916, below both screens, yet the top is still 916 + 5 = 921. Only the
    // horizontal place is corrected, against the second screen's right edge at 2560.
    type("b");
    view.answer({"ab1"});
    EXPECT_DOUBLE_EQ(popup->rect.left(), 2560 - 620);
    EXPECT_DOUBLE_EQ(popup->rect.top(), 921);
}

TEST_F(CompletionTest, ChoosingKeysInsertTheSelectedRow) {
    struct Case {
        const char* name;
        MTKeyPress key;
        bool focusMoves;
    };
    const std::vector<Case> cases = {
        {"return", {Qt::Key_Return, {}, "\r"}, false},
        {"enter", {Qt::Key_Enter, Qt::KeypadModifier, "\r"}, false},
        {"tab", {Qt::Key_Tab, {}, "\t"}, true},
        {"comma", {Qt::Key_Comma, {}, ","}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.text.clear();
        view.selection = MTRange{};
        // The token inserted in the previous pass left start at -1, and type() needs a completion
        // range.
        view.start = 0;
        view.tokens.clear();
        view.focusMoved = false;
        type("ann");
        view.answer({"ann@x.example", "anna@x.example"});
        // Moving to the second row tells a real choice from the preselected first row.
        ASSERT_TRUE(controller->handleKeyDown({Qt::Key_Down, {}, {}}));
        EXPECT_TRUE(controller->handleKeyDown(c.key));
        EXPECT_EQ(view.tokens, QStringList{"anna@x.example"});
        EXPECT_FALSE(controller->isDisplayingCompletions());
        // Null, not merely empty: a choice discards the stem, whereas Ctrl+C and an empty answer
        // keep it.
        EXPECT_TRUE(controller->completionStem().isNull());
        EXPECT_EQ(view.focusMoved, c.focusMoves);
    }
}

TEST_F(CompletionTest, ArrowsStopAtTheEndsEscapeAbandonsAndCtrlKeysPassOn) {
    type("a");
    view.answer({"a1", "a2"});
    EXPECT_TRUE(controller->handleKeyDown({Qt::Key_Up, {}, {}}));
    EXPECT_EQ(popup->row, 0);
    controller->handleKeyDown({Qt::Key_Down, {}, {}});
    controller->handleKeyDown({Qt::Key_Down, {}, {}});
    EXPECT_EQ(popup->row, 1);
    // Written straight to the field, so the controller gets no notice and meets a list with no row
    // selected. Down then goes from -1 to 0.
    popup->row = -1;
    controller->handleKeyDown({Qt::Key_Down, {}, {}});
    EXPECT_EQ(popup->row, 0);
    // Any other key types on.
    EXPECT_FALSE(controller->handleKeyDown({Qt::Key_X, {}, "x"}));

    // Ctrl+C closes the list, keeps the stems and still reaches the view.
    EXPECT_FALSE(controller->handleKeyDown({Qt::Key_C, Qt::ControlModifier, "\x03"}));
    EXPECT_FALSE(controller->isDisplayingCompletions());
    EXPECT_FALSE(popup->monitoring);
    EXPECT_EQ(controller->completionStem(), "a");

    type("b");
    view.answer({"ab"});
    EXPECT_TRUE(controller->handleKeyDown({Qt::Key_Escape, {}, {}}));
    EXPECT_TRUE(view.abandoned);
    EXPECT_FALSE(controller->isDisplayingCompletions());
    EXPECT_TRUE(view.tokens.isEmpty());
}

TEST_F(CompletionTest, ClickElsewherePutsTheRawTextBack) {
    view.text = "to: ";
    view.start = 4;
    view.selection = MTRange{4, 0};
    type("ab");
    view.answer({"abby@x.example"});
    // The first row's completion is shown inline and selected.
    EXPECT_EQ(view.text, "to: abby@x.example");
    // True marks a click inside the list, which leaves it open; false is a click anywhere else.
    controller->handleMouseDown(true);
    EXPECT_TRUE(controller->isDisplayingCompletions());
    controller->handleMouseDown(false);
    EXPECT_EQ(view.text, "to: ab");
    EXPECT_FALSE(controller->isDisplayingCompletions());
    EXPECT_TRUE(controller->rawStem().isNull());
}

TEST_F(CompletionTest, RawTextStartsAtTheFirstWideCharacter) {
    controller->insertText(QString::fromUtf8("ab中文"));
    EXPECT_EQ(controller->rawStem(), QString::fromUtf8("中文"));
    // No completions were requested here, so no list is open and the new text replaces the old.
    // With a list open it is appended, as "zz" and "q" become "zzq" in the next test.
    controller->insertText("xy");
    EXPECT_EQ(controller->rawStem(), "xy");  // no list shown: the text starts again
}

TEST_F(CompletionTest, ResultsTurningEmptyPutTheRawTextBackAndKeepTheStems) {
    type("zz");
    view.answer({"zzz@x.example"});
    type("q");
    view.answer({});
    EXPECT_EQ(view.text, "zzq");
    EXPECT_FALSE(controller->isDisplayingCompletions());
    EXPECT_EQ(controller->completionStem(), "zzq");
}

TEST_F(CompletionTest, DeletingTheLastStemCharacterClosesTheList) {
    type("a");
    view.answer({"al@x.example"});
    EXPECT_EQ(view.text, "al@x.example");
    // Only "a" was typed and the rest is the inline completion. One delete removes both, since an
    // empty stem has nothing left to complete.
    controller->doCommandBySelector(MTTextCommand::DeleteBackward);
    EXPECT_EQ(view.text, "");
    EXPECT_FALSE(controller->isDisplayingCompletions());
}

TEST_F(CompletionTest, NoRowSelectedTakesTheTypedText) {
    firstRowReady = false;  // the first selection waits for the next turn
    type("an");
    view.answer({"ann@x.example"});
    EXPECT_EQ(popup->row, -1);
    EXPECT_TRUE(controller->handleKeyDown({Qt::Key_Return, {}, "\r"}));
    EXPECT_EQ(view.tokens, QStringList{"an"});
    EXPECT_FALSE(controller->isDisplayingCompletions());
    drain();  // the deferred selection finds the list closed
    EXPECT_EQ(popup->row, -1);
}

TEST_F(CompletionTest, AnOlderLookupAnsweredLateChangesNothing) {
    // Two lookups are now queued, for "a" and then "ab", and answer() serves them in that order.
    type("a");
    type("b");
    view.answer({"amy@x.example"});  // for "a", after "ab" was asked
    EXPECT_FALSE(controller->isDisplayingCompletions());
    view.answer({"abe@x.example"});
    ASSERT_TRUE(controller->isDisplayingCompletions());

    // A newer lookup is outstanding: the rows shown answer "ab", not "abz",
    // so Return takes what was typed, and the late answer shows nothing.
    type("z");
    EXPECT_TRUE(controller->handleKeyDown({Qt::Key_Return, {}, "\r"}));
    EXPECT_EQ(view.tokens, QStringList{"abz"});
    EXPECT_EQ(view.text, "#");
    view.answer({"abzu@x.example"});
    EXPECT_FALSE(controller->isDisplayingCompletions());
    EXPECT_EQ(view.tokens, QStringList{"abz"});
}

TEST_F(CompletionTest, ClosingTheListForgetsTheLookupStillRunning) {
    type("a");
    view.answer({"amy@x.example"});
    type("b");
    controller->tearDownWindow(true);  // a key that closes the list
    // This answers the newest lookup, so being the latest is not enough to be shown: closing the
    // list has to cancel it too.
    view.answer({"abe@x.example"});
    EXPECT_FALSE(controller->isDisplayingCompletions());
    EXPECT_TRUE(controller->rawStem().isNull());
}

// The user typed a whole address while the list still showed the answer to
// its first letters, then pressed a choosing key at once.
TEST_F(CompletionTest, ChoosingBeforeTheAnswerToTheTypedTextTakesTheTypedText) {
    const std::vector<std::pair<const char*, MTKeyPress>> keys = {
        {"return", {Qt::Key_Return, {}, "\r"}},
        {"tab", {Qt::Key_Tab, {}, "\t"}},
        {"comma", {Qt::Key_Comma, {}, ","}},
    };
    for (const auto& [name, key] : keys) {
        SCOPED_TRACE(name);
        view.text.clear();
        view.selection = MTRange{};
        view.start = 0;
        view.tokens.clear();
        view.pending.clear();
        type("b");
        view.answer({"Assistant"}, {"assistant@x.example"});
        ASSERT_TRUE(controller->isDisplayingCompletions());
        type("ob@x.example");
        EXPECT_TRUE(controller->handleKeyDown(key));
        EXPECT_EQ(view.tokens, QStringList{"bob@x.example"});
        EXPECT_EQ(view.text, "#");
        EXPECT_FALSE(controller->isDisplayingCompletions());
        view.answer({"Assistant"}, {"assistant@x.example"});
        EXPECT_FALSE(controller->isDisplayingCompletions());
    }
}

TEST_F(CompletionTest, AWholeAddressTypedBecomesThatAddress) {
    struct Case {
        const char* typed;
        QStringList rows;
        QStringList addresses;
        // Either the title of the row taken or the typed address. With rows "Assistant" and "Bob"
        // the first is preselected, but the second has the typed address and wins.
        QString token;
    };
    const std::vector<Case> cases = {
        // A row that matched through another column does not replace it.
        {"bob@x.example", {"Assistant"}, {"assistant@x.example"}, "bob@x.example"},
        {"bob@x.example", {"Bobby"}, {"bob@x.example.org"}, "bob@x.example"},
        // A row of that very address gives it its name, wherever it is.
        {"bob@x.example", {"Assistant", "Bob"}, {"assistant@x.example", "bob@x.example"}, "Bob"},
        {"Bob <BOB@x.example>", {"Bob"}, {"bob@x.example"}, "Bob"},
        // A source whose rows are no addresses cannot stand for it.
        {"bob@x.example", {"Assistant"}, {}, "bob@x.example"},
        // A partial word still takes the first row offered for it.
        {"bo", {"Assistant", "Bob"}, {"assistant@x.example", "bob@x.example"}, "Assistant"},
        {"bob@x", {"Assistant"}, {"assistant@x.example"}, "Assistant"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        view.text.clear();
        view.selection = MTRange{};
        view.start = 0;
        view.tokens.clear();
        type(c.typed);
        view.answer(c.rows, c.addresses);
        ASSERT_TRUE(controller->isDisplayingCompletions());
        EXPECT_TRUE(controller->handleKeyDown({Qt::Key_Return, {}, "\r"}));
        EXPECT_EQ(view.tokens, QStringList{c.token});
        EXPECT_EQ(view.text, "#");
    }
}

// Needs no fixture, as the function is called on the class without a controller or view.
TEST(WholeAddressTest, NamesTheAddressOnlyWhenTheTextIsOne) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"ann@x.example", "ann@x.example"},
        {"  ann@x.example ", "ann@x.example"},
        {"Ann Lee <ann@x.example>", "ann@x.example"},
        {"ann", ""},
        {"ann@", ""},
        {"ann@x", ""},
        {"ann@x.", ""},
        {"ann lee@x.example", ""},
        {"Ann <ann@x.example", ""},
        {"ann@x.example, bo@x.example", ""},
    };
    for (const auto& [typed, address] : cases) {
        // QString treats null and empty as equal here, so the empty expectations accept either as
        // "no address".
        EXPECT_EQ(MTTokenCompletionWindowController::wholeAddressOf(typed), address) << typed.toStdString();
    }
}

}  // namespace
