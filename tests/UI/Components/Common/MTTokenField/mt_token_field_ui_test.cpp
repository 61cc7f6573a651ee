// The token field and its editor offscreen, over a delegate that reads
// "Name <address>" (valid with an "@") and a completion source the test
// answers: keys, completion, clipboard, drops and drags, width-limited
// display, hover tooltips, and screenshots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QShortcut>
#include <QTest>
#include <QTextCursor>
#include <QVBoxLayout>
#include <deque>
#include <functional>
#include <memory>

#include "Infrastructure/Category/kvm_sdk_context.h"
#include "UI/Components/Common/MTTokenField/mt_email_text_attachment.h"
#include "UI/Components/Common/MTTokenField/mt_token_field.h"
#include "UI/Components/Common/MTTokenField/mt_token_text_object.h"
#include "UI/Components/Common/MTTokenField/mt_token_text_view.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "Infrastructure/Category/kvm_localized.h"
#include "tests/UI/ui_test_app.h"
#include "tests/support/capture_logger.h"

namespace {

QVariantMap parseAddress(const QString& text) {
    const qsizetype open = text.indexOf(u'<');
    if (open >= 0 && text.endsWith(u'>')) {
        return {{"name", text.left(open).trimmed()}, {"address", text.mid(open + 1, text.size() - open - 2)}};
    }
    return {{"name", QString()}, {"address", text}};
}

class AddressDelegate final : public MTTokenFieldDelegate {
public:
    std::optional<QString> displayStringForRepresentedObject(MTTokenFieldTokens&, const QVariant& o) override {
        const QVariantMap m = o.toMap();
        const QString name = m.value("name").toString();
        return name.isEmpty() ? m.value("address").toString() : name;
    }
    std::optional<QString> valueStringForRepresentedObject(MTTokenFieldTokens&, const QVariant& o) override {
        return o.toMap().value("address").toString();
    }
    std::optional<QVariant> representedObjectForEditingString(MTTokenFieldTokens&, const QString& s) override {
        return QVariant(parseAddress(s));
    }
    std::optional<QString> pasteStringForRepresentedObject(MTTokenFieldTokens&, const QVariant& o) override {
        return o.toMap().value("address").toString();
    }
    std::optional<bool> isValidObject(MTTokenFieldTokens&, const QVariant& o) override {
        return o.toMap().value("address").toString().contains(u'@');
    }
    std::optional<QVariantList> shouldAddTokens(MTTokenFieldTokens&, const QVariantList& tokens, int index) override {
        QVariantList allowed;
        for (const QVariant& t : tokens) {
            asked << QStringLiteral("%1@%2").arg(t.toMap().value("address").toString()).arg(index);
            if (!t.toMap().value("address").toString().startsWith("bad")) allowed << t;
        }
        return allowed;
    }
    bool didRemoveTokens(MTTokenFieldTokens&, const QVariantList& tokens) override {
        log << QStringLiteral("removed %1").arg(tokens.size());
        return true;
    }
    bool didPressedToken(MTTokenFieldTokens&, const QVariant& token, QPointF) override {
        log << QStringLiteral("pressed %1").arg(token.toMap().value("address").toString());
        return true;
    }
    bool didChangeTokens(MTTokenFieldTokens&, const QVariantList& tokens) override {
        log << QStringLiteral("changed %1").arg(tokens.size());
        return true;
    }
    QStringList asked;
    QStringList log;
};

class AnsweredSource final : public MTTokenFieldCompletionSource {
public:
    int searchResultsCount() override { return static_cast<int>(results.size()); }
    QString titleForSearchResultAtRow(int row) override { return results.value(row); }
    QVariant representedObjectFromSelectedResultAtRow(int row) override { return parseAddress(results.value(row)); }
    QString matchedCompletionForTerm(const QString&, int, std::optional<MTRange>& range) override {
        range.reset();
        return QString();
    }
    QString addressForSearchResultAtRow(int row) override {
        return parseAddress(results.value(row)).value("address").toString();
    }
    void loadWithSearchString(const QString& stem, const QVariantList& exclude, std::function<void()> loaded) override {
        queries << stem;
        excluded = exclude;
        auto load = [this, stem, loaded = std::move(loaded)] {
            results = answer ? answer(stem) : QStringList();
            loaded();
        };
        if (late) pending.push_back(std::move(load));
        else load();
    }
    void cancelLoad() override { ++cancels; }
    // Answers the loads held back while `late` was on, oldest first.
    void answerLate() {
        while (!pending.empty()) {
            auto load = std::move(pending.front());
            pending.pop_front();
            load();
        }
        QCoreApplication::processEvents();
    }
    std::function<QStringList(const QString&)> answer;
    bool late = false;
    std::deque<std::function<void()>> pending;
    QStringList results;
    QStringList queries;
    QVariantList excluded;
    int cancels = 0;
};

QVariant address(const QString& a) { return parseAddress(a); }

QStringList addressesOf(const QVariantList& tokens) {
    QStringList out;
    for (const QVariant& t : tokens) out << t.toMap().value("address").toString();
    return out;
}

class TokenFieldTest : public ::testing::Test, public quenrak::test::UiAppFirst {
protected:
    TokenFieldTest() {
        window.resize(420, 120);
        auto* layout = new QVBoxLayout(&window);
        field = new MTTokenField(&window);
        next = new QLineEdit(&window);
        layout->addWidget(field);
        layout->addWidget(next);
        field->setDelegate(&delegate);
        field->completionSource = &source;
        field->setTokenStyle(3);
        window.show();
        QApplication::setActiveWindow(&window);
        kvm::setSDKContext(nullptr);
    }
    ~TokenFieldTest() override {
        MTTokenCompletionWindowController::sharedController().tearDownWindow(true);
        kvm::setSDKContext(nullptr);
    }

    MTTokenTextView* edit() {
        field->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
        return field->textView();
    }
    void type(const QString& keys) {
        QTest::keyClicks(field->textView(), keys);
        QCoreApplication::processEvents();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(field->textView(), k, m);
        QCoreApplication::processEvents();
    }
    QString typed() const {
        QString t = field->textView()->text();
        return t.remove(QChar::ObjectReplacementCharacter);
    }
    bool listShown() const { return MTTokenCompletionWindowController::sharedController().isDisplayingCompletions(); }
    // The offscreen platform activates the list's window, which a desktop
    // leaves inactive: the field's window is made active again, as there.
    void keepWindowActive() {
        QApplication::setActiveWindow(&window);
        QCoreApplication::processEvents();
    }

    // The delegate and the source outlive the window, whose field reads
    // them while it closes.
    AddressDelegate delegate;
    AnsweredSource source;
    QWidget window;
    MTTokenField* field;
    QLineEdit* next;
};

TEST_F(TokenFieldTest, TokenizingCharactersEndTokensWithoutBeingTyped) {
    MTTokenTextView* view = edit();
    ASSERT_NE(view, nullptr);
    type("a@x.com,");
    ASSERT_EQ(view->attachments().size(), 1);
    EXPECT_EQ(view->attachments()[0]->value, "a@x.com");
    EXPECT_EQ(view->text(), QString(QChar::ObjectReplacementCharacter));
    EXPECT_EQ(addressesOf(field->tokenArray()), QStringList{"a@x.com"});
    // Right after a token a comma adds nothing.
    const QStringList logBefore = delegate.log;
    type(",");
    EXPECT_EQ(view->text().size(), 1);
    EXPECT_EQ(delegate.log, logBefore);
    // Without a list ";" makes a token and the next letter queries.
    type("a;b");
    EXPECT_EQ(addressesOf(view->tokenArray()), (QStringList{"a@x.com", "a"}));
    EXPECT_EQ(typed(), "b");
    EXPECT_EQ(source.queries.last(), "b");
    // A refused addition leaves the text typed.
    type("ad@x;");
    EXPECT_EQ(delegate.asked.last(), "bad@x@2");
    EXPECT_EQ(view->tokenArray().size(), 2);
    EXPECT_EQ(typed(), "bad@x");
}

TEST_F(TokenFieldTest, ListChoicesBySemicolonArrowsAndRight) {
    source.answer = [](const QString& stem) {
        return stem.startsWith('a') ? QStringList{"Alice <alice@x.com>", "Al <al@x.com>", "Ann <ann@x.com>"}
                                    : QStringList{};
    };
    field->setObjectValue({address("z@z.com")});
    MTTokenTextView* view = edit();
    type("a");
    ASSERT_TRUE(listShown());
    // The field's own objects are left out of the query.
    EXPECT_EQ(addressesOf(source.excluded), QStringList{"z@z.com"});
    type(";");
    EXPECT_FALSE(listShown());
    EXPECT_EQ(addressesOf(view->tokenArray()), (QStringList{"z@z.com", "alice@x.com"}));
    EXPECT_EQ(view->attachments().last()->title(), "Alice");

    type("a");
    ASSERT_TRUE(listShown());
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_EQ(addressesOf(view->tokenArray()).last(), "ann@x.com");
    EXPECT_TRUE(typed().isEmpty());

    // Eight rows show six and scroll; two shrink the list, its top kept.
    source.answer = [](const QString& stem) {
        QStringList rows;
        for (int i = 0; i < (stem == "a" ? 8 : 2); ++i) rows << QStringLiteral("P%1 <p%1@x.com>").arg(i);
        return rows;
    };
    type("a");
    ASSERT_TRUE(listShown());
    MTTokenCompletionPopup* popup = MTTokenCompletionWindowController::sharedController().popup();
    const QRectF eight = popup->geometry();
    EXPECT_EQ(eight.height(), 6 * 38);
    type("b");
    EXPECT_EQ(popup->geometry().height(), 2 * 38);
    EXPECT_EQ(popup->geometry().top(), eight.top());
    key(Qt::Key_Escape);
    EXPECT_FALSE(listShown());
    EXPECT_EQ(typed(), "ab");
    view->setTokenArray(view->tokenArray());
    source.answer = [](const QString&) { return QStringList{"Alice <alice@x.com>", "Al <al@x.com>"}; };

    type("a");
    ASSERT_TRUE(listShown());
    const int cancels = source.cancels;
    key(Qt::Key_Right);
    EXPECT_EQ(addressesOf(view->tokenArray()).last(), "alice@x.com");
    EXPECT_EQ(source.cancels, cancels + 1);
    EXPECT_FALSE(listShown());
}

// A window that closes on Escape (the compose window does) leaves the
// first Escape to the open list: the list closes with the typed text kept
// and the window's shortcut fires only at the next Escape. Return and the
// arrows choose in the list rather than reaching the window's shortcuts.
TEST_F(TokenFieldTest, TheOpenListTakesItsKeysBeforeTheWindowsShortcuts) {
    int closes = 0;
    int returns = 0;
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
    QObject::connect(escape, &QShortcut::activated, [&] { ++closes; });
    auto* enter = new QShortcut(QKeySequence(Qt::Key_Return), &window);
    QObject::connect(enter, &QShortcut::activated, [&] { ++returns; });
    source.answer = [](const QString&) { return QStringList{"Ravi Kumar <ravi@x.com>", "Rae <rae@x.com>"}; };
    MTTokenTextView* view = edit();
    type("rav");
    ASSERT_TRUE(listShown());
    keepWindowActive();
    ASSERT_TRUE(listShown());
    key(Qt::Key_Escape);
    EXPECT_FALSE(listShown());
    EXPECT_EQ(closes, 0) << "the window's Escape fired under the open list";
    EXPECT_EQ(typed(), "rav");
    key(Qt::Key_Escape);
    EXPECT_EQ(closes, 1) << "the second Escape did not reach the window";

    type("a");
    ASSERT_TRUE(listShown());
    keepWindowActive();
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_EQ(returns, 0);
    EXPECT_FALSE(listShown());
    EXPECT_EQ(addressesOf(view->tokenArray()), QStringList{"rae@x.com"});
}

TEST_F(TokenFieldTest, ReturnTokenizesTheTextBeforeTheCaret) {
    MTTokenTextView* view = edit();
    type("alice");
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    key(Qt::Key_Return);
    EXPECT_EQ(addressesOf(view->tokenArray()), QStringList{"al"});
    EXPECT_TRUE(typed().isEmpty());
    EXPECT_TRUE(view->lastQueryCompletionSequence.isEmpty());
    // Return with nothing typed adds nothing.
    key(Qt::Key_Return);
    EXPECT_EQ(view->tokenArray().size(), 1);
}

TEST_F(TokenFieldTest, ReturnAfterAWholeAddressMakesThatAddressWhateverTheListShows) {
    source.answer = [](const QString&) { return QStringList{"Assistant <assistant@x.com>"}; };
    MTTokenTextView* view = edit();
    type("bob@x.com");
    ASSERT_TRUE(listShown());
    key(Qt::Key_Return);
    EXPECT_EQ(addressesOf(view->tokenArray()), QStringList{"bob@x.com"});
    EXPECT_TRUE(typed().isEmpty());
    EXPECT_FALSE(listShown());

    // The row of that very address gives the token its name.
    source.answer = [](const QString&) { return QStringList{"Assistant <assistant@x.com>", "Bob <bob@x.com>"}; };
    type("bob@x.com");
    ASSERT_TRUE(listShown());
    key(Qt::Key_Return);
    EXPECT_EQ(addressesOf(view->tokenArray()).last(), "bob@x.com");
    EXPECT_EQ(view->attachments().last()->title(), "Bob");

    // Return while the list still shows the answer to the first letter.
    source.late = true;
    type("c");
    source.answerLate();
    ASSERT_TRUE(listShown());
    type("y@x.com");
    key(Qt::Key_Return);
    EXPECT_EQ(addressesOf(view->tokenArray()).last(), "cy@x.com");
    EXPECT_TRUE(typed().isEmpty());
    source.answerLate();
    EXPECT_FALSE(listShown());
    EXPECT_EQ(view->tokenArray().size(), 3);
}

// A field passed through with nothing typed changes no token, whether it
// is left by Tab, by a click elsewhere or committed on the window's close;
// typed text left behind still becomes a token when the field is left.
TEST_F(TokenFieldTest, LeavingAFieldWithNothingTypedChangesNoToken) {
    field->setObjectValue({address("Ann <ann@x.com>")});
    const struct {
        const char* name;
        std::function<void()> leave;
    } leaves[] = {
        {"Tab", [this] { key(Qt::Key_Tab); }},
        {"a click elsewhere", [this] { next->setFocus(Qt::MouseFocusReason); }},
        {"a commit", [this] { field->textView()->commitTokens(); }},
    };
    for (const auto& l : leaves) {
        edit();
        delegate.log.clear();
        l.leave();
        QCoreApplication::processEvents();
        EXPECT_TRUE(delegate.log.isEmpty()) << l.name << ": " << delegate.log.join(u',').toStdString();
        EXPECT_EQ(addressesOf(field->tokenArray()), QStringList{"ann@x.com"}) << l.name;
    }
    edit();
    type("cy@x.com");
    delegate.log.clear();
    next->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(delegate.log, QStringList{"changed 2"});
    EXPECT_EQ(addressesOf(field->tokenArray()), (QStringList{"ann@x.com", "cy@x.com"}));
}

// Switching to another window (to look an address up) and back keeps the
// field editing with what was typed, even text no address is made of; a
// window keeps its focused field while inactive. Once the focus moved on
// inside the window meanwhile, the field's editing ends on the way back.
TEST_F(TokenFieldTest, AWindowSwitchKeepsTheTypedTextAndTheEditing) {
    QWidget other;
    other.resize(100, 100);
    other.show();
    field->setObjectValue({address("ann@x.com")});
    MTTokenTextView* view = edit();
    type("bad");
    delegate.log.clear();
    delegate.asked.clear();
    QApplication::setActiveWindow(&other);
    QCoreApplication::processEvents();
    EXPECT_EQ(typed(), "bad");
    EXPECT_TRUE(field->isEditing());
    QApplication::setActiveWindow(&window);
    QCoreApplication::processEvents();
    EXPECT_EQ(typed(), "bad");
    EXPECT_TRUE(field->isEditing());
    EXPECT_TRUE(view->hasFocus());
    EXPECT_TRUE(delegate.asked.isEmpty()) << delegate.asked.join(u',').toStdString();
    EXPECT_TRUE(delegate.log.isEmpty()) << delegate.log.join(u',').toStdString();
    // Typing goes on where it was.
    EXPECT_EQ(view->textCursor().position(), 4);
    view->setSelectedRange(MTRange{1, 3});
    type("bob@y.com");
    key(Qt::Key_Return);
    EXPECT_EQ(addressesOf(field->tokenArray()), (QStringList{"ann@x.com", "bob@y.com"}));

    type("cy@x.com");
    QApplication::setActiveWindow(&other);
    QCoreApplication::processEvents();
    next->setFocus(Qt::OtherFocusReason);
    QApplication::setActiveWindow(&window);
    QCoreApplication::processEvents();
    EXPECT_TRUE(next->hasFocus());
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(addressesOf(field->tokenArray()), (QStringList{"ann@x.com", "bob@y.com", "cy@x.com"}));
}

// A quick typist ends an address before its list has come: the answers
// still on their way show no list (which would cover the next field and
// take its click) and write nothing after the token.
TEST_F(TokenFieldTest, AnswersThatComeAfterTheirTextBecameATokenShowNothing) {
    source.answer = [](const QString&) { return QStringList{"Bob <bob@x.com>"}; };
    source.late = true;
    const struct {
        const char* name;
        std::function<void()> end;
        bool leaves;
    } ends[] = {
        {"Return", [this] { key(Qt::Key_Return); }, false},
        {"a comma", [this] { type(","); }, false},
        {"Tab", [this] { key(Qt::Key_Tab); }, true},
        {"a click elsewhere", [this] { next->setFocus(Qt::MouseFocusReason); }, true},
    };
    for (const auto& e : ends) {
        field->setObjectValue({});
        // The list shown offscreen takes the activation.
        QApplication::setActiveWindow(&window);
        MTTokenTextView* view = edit();
        type("bob@x.com");
        ASSERT_FALSE(listShown()) << e.name;
        e.end();
        QCoreApplication::processEvents();
        EXPECT_EQ(addressesOf(field->tokenArray()), QStringList{"bob@x.com"}) << e.name;
        source.answerLate();
        EXPECT_FALSE(listShown()) << e.name;
        EXPECT_TRUE(typed().isEmpty()) << e.name << ": " << typed().toStdString();
        EXPECT_EQ(addressesOf(field->tokenArray()), QStringList{"bob@x.com"}) << e.name;
        EXPECT_EQ(next->hasFocus(), e.leaves) << e.name;
        if (e.leaves) continue;
        // The next address is completed as usual.
        type("c");
        source.answerLate();
        EXPECT_TRUE(listShown()) << e.name;
        key(Qt::Key_Escape);
        view->setTokenArray(view->tokenArray());
    }
}

// Shift pressed for the "@" of an address, while the answer to the letters
// before it is still to come.
TEST_F(TokenFieldTest, ShiftAloneKeepsTheListAndTheStemHoldsAllThatWasTyped) {
    source.answer = [](const QString& stem) {
        return stem.startsWith(u'b') ? QStringList{"Bob <bob@x.com>"} : QStringList{"Assistant <assistant@x.com>"};
    };
    source.late = true;
    MTTokenTextView* view = edit();
    type("b");
    source.answerLate();
    ASSERT_TRUE(listShown());
    type("o");
    QTest::keyPress(view, Qt::Key_Shift);
    QCoreApplication::processEvents();
    EXPECT_TRUE(listShown());
    source.answerLate();
    // The "@" itself (QTest would press Shift again for a modifier).
    QTest::keyClick(view, '@');
    QTest::keyRelease(view, Qt::Key_Shift);
    type("x.com");
    source.answerLate();
    EXPECT_EQ(source.queries.last(), "bo@x.com");
    ASSERT_TRUE(listShown());
    key(Qt::Key_Return);
    EXPECT_EQ(addressesOf(view->tokenArray()), QStringList{"bo@x.com"});
    EXPECT_TRUE(typed().isEmpty());
}

TEST_F(TokenFieldTest, BackspaceSelectsATokenThenRemovesIt) {
    field->setObjectValue({address("a@x.com"), address("b@y.com")});
    MTTokenTextView* view = edit();
    delegate.log.clear();
    key(Qt::Key_Backspace);
    ASSERT_EQ(view->selectedAttachments().size(), 1);
    EXPECT_TRUE(view->selectedAttachments()[0]->selected());
    EXPECT_EQ(view->selectedAttachmentsRange(), (MTRange{1, 1}));
    EXPECT_EQ(view->tokenArray().size(), 2);
    key(Qt::Key_Backspace);
    EXPECT_EQ(addressesOf(field->tokenArray()), QStringList{"a@x.com"});
    EXPECT_EQ(delegate.log, (QStringList{"removed 1", "changed 1"}));
    EXPECT_TRUE(view->selectedAttachments().isEmpty());

    // A selection over two tokens and typed text between them removes the
    // two tokens, not the first characters of the selection.
    view->setTokenArray({address("a@x.com"), address("b@y.com")});
    view->setSelectedRange(MTRange{1, 0});
    type("mid");
    EXPECT_EQ(view->countOfTokensInRange(MTRange{0, 5}), 2);
    view->setSelectedRange(MTRange{0, 5});
    ASSERT_EQ(view->selectedAttachments().size(), 2);
    key(Qt::Key_Backspace);
    EXPECT_TRUE(view->tokenArray().isEmpty());
    EXPECT_EQ(view->text(), "mid");
}

TEST_F(TokenFieldTest, TokensAreReadAgainAfterEveryChangeThatTouchesOne) {
    field->setObjectValue({address("a@x.com"), address("b@y.com")});
    MTTokenTextView* view = edit();
    const QList<MTTokenTextAttachmentPtr> two = view->attachments();
    ASSERT_EQ(two.size(), 2);
    type("ab");
    EXPECT_EQ(view->attachments(), two);
    // A token's character given another attachment in place.
    const auto other = std::make_shared<MTTokenTextAttachment>(QStringLiteral("c@z.com"));
    QTextCursor cursor(view->document());
    cursor.setPosition(0);
    cursor.setPosition(1, QTextCursor::KeepAnchor);
    cursor.setCharFormat(MTTokenTextObject::formatFor(other));
    EXPECT_EQ(view->attachments(), (QList<MTTokenTextAttachmentPtr>{other, two[1]}));
    // A token inserted from outside the view's own operations, then undone.
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), MTTokenTextObject::formatFor(two[0]));
    EXPECT_EQ(view->attachments().size(), 3);
    view->document()->undo();
    EXPECT_EQ(view->attachments().size(), 2);
    view->clear();
    EXPECT_TRUE(view->attachments().isEmpty());
}

TEST_F(TokenFieldTest, ResigningTokenizesRunsFromTheLastAndDropsRefusedOnes) {
    field->setObjectValue({address("t@x.com")});
    MTTokenTextView* view = edit();
    view->setSelectedRange(MTRange{0, 0});
    type("bad@x");
    view->setSelectedRange(MTRange{view->text().size(), 0});
    type("c@d.com");
    delegate.asked.clear();
    next->setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(delegate.asked, (QStringList{"c@d.com@1", "bad@x@0"}));
    EXPECT_EQ(addressesOf(field->tokenArray()), (QStringList{"t@x.com", "c@d.com"}));
    EXPECT_TRUE(typed().isEmpty());
}

TEST_F(TokenFieldTest, BackspaceWithTheListClosesItAndQueriesOnlyNewStems) {
    source.answer = [](const QString& stem) { return stem == "xy" ? QStringList{"x <xy@x.com>"} : QStringList{}; };
    MTTokenTextView* view = edit();
    view->insertTextWithoutCompletion("xyz");
    key(Qt::Key_Backspace);
    EXPECT_EQ(source.queries, QStringList{"xy"});
    ASSERT_TRUE(listShown());
    key(Qt::Key_Backspace);
    EXPECT_EQ(typed(), "x");
    EXPECT_FALSE(listShown());
    EXPECT_EQ(source.queries.size(), 1);
    type("q");
    EXPECT_EQ(source.queries.last(), "xq");
    EXPECT_TRUE(view->lastQueryCompletionSequence.contains("xq"));
    // Back to "x", never queried: a query; a stem queried before: none.
    key(Qt::Key_Backspace);
    EXPECT_EQ(source.queries.last(), "x");
    view->lastQueryCompletionSequence.insert("x");
    type("q");
    const qsizetype queries = source.queries.size();
    key(Qt::Key_Backspace);
    EXPECT_EQ(source.queries.size(), queries);
    // The last character gone, every queried stem is forgotten.
    key(Qt::Key_Backspace);
    EXPECT_TRUE(typed().isEmpty());
    EXPECT_TRUE(view->lastQueryCompletionSequence.isEmpty());
}

TEST(TokenSplitTest, APasteSplitsAtSemicolonsAndLineBreaksAndADropAtTheTokenizingSet) {
    struct Case {
        QString text;
        QStringList pasted;
        QStringList dropped;  // at ";,"
    };
    const Case cases[] = {
        {"a@x.com, B <b@y.com>", {"a@x.com, B <b@y.com>"}, {"a@x.com", " B <b@y.com>"}},
        {"x@y.com;\n\n word ; z@w.com", {"x@y.com", "word", "z@w.com"}, {"x@y.com", "\n\n word ", " z@w.com"}},
        {"\"Doe, J\" <j@x.com>", {"\"Doe, J\" <j@x.com>"}, {"\"Doe", " J\" <j@x.com>"}},
        {"a@x.com\rb@y.com", {"a@x.com", "b@y.com"}, {"a@x.com\rb@y.com"}},
        {" ;, \r\n", {","}, {" ", " \r\n"}},
        {";;", {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mtSplitPastedText(c.text), c.pasted) << c.text.toStdString();
        EXPECT_EQ(mtSplitDroppedText(c.text, ";,"), c.dropped) << c.text.toStdString();
    }
    // A field without tokenizing characters takes a drop whole.
    EXPECT_EQ(mtSplitDroppedText("a@x.com, b@y.com", QString()), QStringList{"a@x.com, b@y.com"});
}

TEST_F(TokenFieldTest, PasteSplitsIntoTokensAndTypesTheRest) {
    MTTokenTextView* view = edit();
    QGuiApplication::clipboard()->setText("a@x.com;B <b@y.com>");
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(addressesOf(view->tokenArray()), (QStringList{"a@x.com", "b@y.com"}));
    EXPECT_EQ(view->attachments()[1]->title(), "B");
    EXPECT_EQ(view->attachments()[1]->value, "b@y.com");

    // A comma does not split a paste: a name with one stays whole.
    field->setObjectValue({});
    view->setTokenArray({});
    QGuiApplication::clipboard()->setText("Doe, Ann <a@x.com>");
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(addressesOf(view->tokenArray()), QStringList{"a@x.com"});
    EXPECT_EQ(view->attachments()[0]->title(), "Doe, Ann");

    field->setObjectValue({});
    view->setTokenArray({});
    QGuiApplication::clipboard()->setText("x@y.com;\n\n word ; z@w.com");
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(addressesOf(view->tokenArray()), (QStringList{"x@y.com", "z@w.com"}));
    EXPECT_EQ(typed(), "word");
    EXPECT_EQ(source.queries.last(), "word");

    // With tokens selected a paste changes nothing.
    view->setSelectedRange(MTRange{0, 1});
    ASSERT_EQ(view->selectedAttachments().size(), 1);
    const QString before = view->text();
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(view->text(), before);
}

TEST_F(TokenFieldTest, CopyCutDragAndDrop) {
    field->setObjectValue({address("a@x.com"), address("b@y.com")});
    MTTokenTextView* view = edit();
    type("tail");
    view->setSelectedRange(MTRange{0, 2});
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "a@x.com;b@y.com;");
    // Typed text selected: an empty copy, and a cut leaves it.
    view->setSelectedRange(MTRange{2, 4});
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "");
    key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(typed(), "tail");
    EXPECT_EQ(view->tokenArray().size(), 2);

    // The last two of four dragged to the front.
    view->setTokenArray({address("1@x"), address("2@x"), address("3@x"), address("4@x")});
    view->setSelectedRange(MTRange{2, 2});
    std::unique_ptr<QMimeData> dragged(view->createMimeDataFromSelection());
    EXPECT_EQ(dragged->text(), "3@x;4@x;");
    EXPECT_TRUE(dragged->hasFormat(MTTokenTextView::kTokenMoveMimeType));
    EXPECT_TRUE(view->performDragOperation(0));
    EXPECT_EQ(addressesOf(field->tokenArray()), (QStringList{"3@x", "4@x", "1@x", "2@x"}));
    EXPECT_TRUE(view->selectedAttachments().isEmpty());

    // Text dropped from elsewhere splits at the field's tokenizing set.
    view->setTokenArray({});
    QMimeData dropped;
    dropped.setText("p@q.com,r@s.com");
    EXPECT_TRUE(view->readSelectionFromMimeData(&dropped));
    EXPECT_EQ(addressesOf(field->tokenArray()), (QStringList{"p@q.com", "r@s.com"}));
    EXPECT_EQ(view->countOfTokensInRange(MTRange{0, 2}), 2);
    EXPECT_EQ(view->countOfTokensInRange(MTRange{0, 0}), 0);
    view->removeTokenForText("p@q.com");
    EXPECT_EQ(addressesOf(field->tokenArray()), QStringList{"r@s.com"});
}

TEST_F(TokenFieldTest, OnlyStyleThreeSelectsAndAnEmptyFieldIsOneLineHigh) {
    field->setTokenStyle(2);
    field->setObjectValue({address("a@x.com"), address("b@y.com")});
    MTTokenTextView* view = edit();
    view->setSelectedRange(MTRange{0, 2});
    EXPECT_EQ(view->selectedRange(), (MTRange{0, 0}));
    EXPECT_TRUE(view->selectedAttachments().isEmpty());
    next->setFocus();
    QCoreApplication::processEvents();

    MTTokenField empty;
    empty.setTitleMargin(QSizeF(0, 3));
    empty.setTokenPadding(QSizeF(0, 2));
    const double line = QFontMetricsF(empty.tokens().font).height();
    EXPECT_EQ(empty.sizeHint().height(), QSizeF(0, line + 2 * 3 + 1 + 2).toSize().height());
}

// The caret of a field without tokens is as tall as a token: the line's
// height and twice the title margin's height, from the line's top; once a
// token is there, and
// after the field is left, Qt's own caret is back.
TEST_F(TokenFieldTest, AnEmptyFieldsCaretIsAsTallAsAToken) {
    field->setTitleMargin(QSizeF(0, 3));
    MTTokenTextView* view = edit();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->drawsTallCaret());
    EXPECT_EQ(view->cursorWidth(), 0);
    const QRect line = view->cursorRect();
    const QRect caret = view->insertionPointRect();
    EXPECT_EQ(caret.height(), line.height() + 6);
    EXPECT_EQ(caret.top(), line.top());
    // Drawn: the caret's colour above the line's own caret rectangle.
    view->viewport()->repaint();
    const QImage shown = view->viewport()->grab().toImage();
    EXPECT_EQ(shown.pixelColor(caret.left(), caret.top() + 1).rgb(), view->palette().color(QPalette::Text).rgb());

    type("a@x.com;");
    ASSERT_EQ(field->tokens().attachments().size(), 1);
    EXPECT_FALSE(view->drawsTallCaret());
    EXPECT_EQ(view->cursorWidth(), 1);
    EXPECT_EQ(view->insertionPointRect().height(), view->cursorRect().height());

    field->setObjectValue({});
    view = edit();
    EXPECT_TRUE(view->drawsTallCaret());
    next->setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(field->textView() && field->textView()->drawsTallCaret());
}

TEST_F(TokenFieldTest, PressesOnTokensAndTheVeryArrayAgain) {
    const QVariantList tokens{address("a@x.com"), address("b@y.com")};
    field->setObjectValue(tokens);
    const MTTokenTextAttachmentPtr first = field->tokens().attachments()[0];
    // The very array again rebuilds nothing but is still the full list.
    field->setObjectValue(field->tokenArray());
    EXPECT_EQ(field->tokens().attachments()[0], first);
    EXPECT_EQ(field->originalTokens().size(), 2);

    MTTokenTextView* view = edit();
    QTextCursor at(view->document());
    at.setPosition(0);
    const QRect token = view->cursorRect(at);
    delegate.log.clear();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, token.center() + QPoint(8, 0));
    EXPECT_EQ(delegate.log, QStringList{"pressed a@x.com"});
    // Beside the tokens a press is only a press.
    delegate.log.clear();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(view->viewport()->width() - 5, token.center().y()));
    EXPECT_TRUE(delegate.log.isEmpty());
}

// A click on a token selects that token alone: in a field being edited, on
// a token of a selection of several, and the click that starts the editing.
TEST_F(TokenFieldTest, AClickOnATokenSelectsIt) {
    field->setObjectValue({address("a@x.com"), address("b@y.com")});
    const QList<MTTokenTextAttachmentPtr> shown = field->tokens().attachments();
    const double first = shown[0]->attachmentCell().cellSize().width();
    const double second = shown[1]->attachmentCell().cellSize().width();
    const int y = int(shown[0]->attachmentCell().cellSize().height() / 2);
    const QPoint onFirst(int(MTTokenField::kDocumentMargin + first / 2), y);
    const QPoint onSecond(int(MTTokenField::kDocumentMargin + first + second / 2), y);
    const auto selected = [this] {
        QStringList out;
        for (const MTTokenTextAttachmentPtr& t : field->textView()->selectedAttachments()) out << t->value;
        return out;
    };
    // The press that starts the editing reaches the token under it.
    next->setFocus();
    QCoreApplication::processEvents();
    ASSERT_FALSE(field->isEditing());
    QTest::mouseClick(field, Qt::LeftButton, {}, onSecond);
    QCoreApplication::processEvents();
    ASSERT_TRUE(field->isEditing());
    MTTokenTextView* view = field->textView();
    EXPECT_EQ(view->selectedRange(), (MTRange{1, 1}));
    EXPECT_EQ(selected(), QStringList{"b@y.com"});
    // In the editor.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, onFirst);
    EXPECT_EQ(view->selectedRange(), (MTRange{0, 1}));
    EXPECT_EQ(selected(), QStringList{"a@x.com"});
    EXPECT_TRUE(view->attachments()[0]->selected());
    EXPECT_FALSE(view->attachments()[1]->selected());
    // Within a selection of both, a click chooses the one clicked.
    view->setSelectedRange(MTRange{0, 2});
    ASSERT_EQ(view->selectedAttachments().size(), 2);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, onSecond);
    EXPECT_EQ(view->selectedRange(), (MTRange{1, 1}));
    EXPECT_EQ(view->selectedAttachments().size(), 1);
    // A double click is one token too (sent alone: QTest's double click
    // upsets the pointer state the tests after it start from).
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(onFirst), QPointF(view->viewport()->mapToGlobal(onFirst)),
                      Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(view->viewport(), &twice);
    EXPECT_EQ(view->selectedRange(), (MTRange{0, 1}));
    // The selected token goes with Backspace.
    key(Qt::Key_Backspace);
    EXPECT_EQ(addressesOf(field->tokenArray()), QStringList{"b@y.com"});
}

TEST_F(TokenFieldTest, InputMethodTextIsTypedWithAQuery) {
    MTTokenTextView* view = edit();
    QInputMethodEvent preedit(QStringLiteral("zh"), {});
    QApplication::sendEvent(view, &preedit);
    EXPECT_TRUE(view->hasMarkedText());
    EXPECT_TRUE(typed().isEmpty());
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("中,"));
    QApplication::sendEvent(view, &commit);
    EXPECT_FALSE(view->hasMarkedText());
    // Composed text is typed whole, a comma in it included.
    EXPECT_EQ(typed(), QStringLiteral("中,"));
    EXPECT_EQ(source.queries.last(), QStringLiteral("中,"));
}

// Composed text committed while the list shows is logged with the range of
// the composition it replaces.
TEST_F(TokenFieldTest, InputMethodTextWhileTheListShowsLogsItsMarkedRange) {
    source.answer = [](const QString& stem) { return stem.startsWith('a') ? QStringList{"Al <al@x.com>"} : QStringList{}; };
    MTTokenTextView* view = edit();
    type("a");
    ASSERT_TRUE(listShown());
    quenrak::test::ScopedCaptureLogger log;
    QInputMethodEvent preedit(QStringLiteral("l"), {});
    QApplication::sendEvent(view, &preedit);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("l"));
    QApplication::sendEvent(view, &commit);
    quenrak::test::CaptureLogger::flush();
    EXPECT_TRUE(log->contains("3 MarkedRange: {1, 1}"));
}

TEST_F(TokenFieldTest, TabAndBacktabLeaveTheField) {
    for (Qt::Key k : {Qt::Key_Tab, Qt::Key_Backtab}) {
        MTTokenTextView* view = edit();
        type("a@x.com");
        ASSERT_TRUE(view->hasFocus());
        key(k, k == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_TRUE(next->hasFocus()) << k;
        EXPECT_FALSE(field->isEditing());
        EXPECT_EQ(addressesOf(field->tokenArray()).last(), "a@x.com");
    }
}

TEST_F(TokenFieldTest, OneEditorServesEveryEditAndStartsFromTheTokens) {
    field->setObjectValue({address("a@x.com")});
    MTTokenTextView* first = edit();
    source.answer = {};
    type("bad@x");
    next->setFocus();
    QCoreApplication::processEvents();
    MTTokenTextView* second = edit();
    EXPECT_EQ(first, second);
    EXPECT_TRUE(typed().isEmpty());
    EXPECT_EQ(second->tokenArray().size(), 1);
    EXPECT_EQ(second->textCursor().position(), 1);
}

TEST_F(TokenFieldTest, WidthLimitedDisplayShowsWhatFitsOnOneLine) {
    field->editable = false;
    const QVariantList three{address("one@x.com"), address("two@x.com"), address("three@x.com")};
    field->setObjectValue(three);
    const QList<MTTokenTextAttachmentPtr> tokens = field->tokens().attachments();
    ASSERT_EQ(tokens.size(), 3);
    const double two = tokens[0]->attachmentCell().cellSize().width() + tokens[1]->attachmentCell().cellSize().width() +
                       2 * MTTokenField::kDocumentMargin + 1;
    field->setSingleLine(true);
    field->setPreferredMaxWidth(two);
    EXPECT_EQ(field->visibleTokens(), 2);
    EXPECT_EQ(field->tokenArray().size(), 2);
    EXPECT_EQ(field->originalTokens().size(), 3);
    field->setPreferredMaxWidth(two + 0.00005);
    EXPECT_EQ(field->preferredMaxWidth(), two);
    EXPECT_EQ(field->tokenArray().size(), 2);
    field->setPreferredMaxWidth(2000);
    EXPECT_EQ(field->visibleTokens(), 3);
    EXPECT_EQ(field->tokenArray().size(), 3);
    field->setSingleLine(false);
    EXPECT_EQ(field->tokenArray().size(), 3);
}

class FriendDomains final : public kvm::KVMSDKContext {
public:
    std::optional<WANAccount> firstAccount() override { return std::nullopt; }
    std::optional<bool> checkEmailInFriendDomain(const QString& email) override { return email.endsWith("@x.com"); }
};

TEST_F(TokenFieldTest, HoverHighlightsAndShowsTheAddressTooltip) {
    QStringList shown;
    auto& presenter = MTTokenField::toolTipPresenter();
    const auto saved = presenter;
    presenter = [&](MTTokenField*, QPoint, const QString& text) { shown << text; };
    kvm::setSDKContext(std::make_shared<FriendDomains>());
    next->setFocus();
    QCoreApplication::processEvents();
    field->resize(400, 40);
    const QString foreignTip = QStringLiteral("f@far.org \r\n") + kvm::localized("common.foreignDomain.tip");
    for (unsigned style : {0u, 1u, 2u, 3u}) {
        shown.clear();
        field->setTokenStyle(style);
        field->setObjectValue({address("a@x.com"), address("f@far.org")});
        QTest::mouseMove(field, QPoint(5, 10));
        QTest::mouseMove(field, QPoint(395, 10));
        if (style == 0) {
            EXPECT_TRUE(shown.isEmpty());
            EXPECT_EQ(field->highlightedToken(), nullptr);
        } else {
            EXPECT_EQ(shown, (QStringList{"a@x.com", foreignTip})) << style;
            ASSERT_NE(field->highlightedToken(), nullptr);
            EXPECT_EQ(field->highlightedToken()->value, "f@far.org");
        }
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(field, &leave);
        EXPECT_EQ(field->highlightedToken(), nullptr);
    }
    // While editing the editor's token under the pointer is the one.
    edit();
    shown.clear();
    QTest::mouseMove(field->textView()->viewport(), QPoint(5, 10));
    ASSERT_NE(field->highlightedToken(), nullptr);
    EXPECT_EQ(field->highlightedToken()->value, "a@x.com");
    EXPECT_EQ(shown, QStringList{"a@x.com"});
    presenter = saved;
}

TEST_F(TokenFieldTest, AddressTokensKeepTheirLookAndMarkForeignAddresses) {
    field->setTokenPadding(QSizeF(9, 9));
    field->setCornerRadius(9);
    field->setTokenStyle(1);
    // Nobody signed in: nothing is foreign.
    field->setObjectValue({address("f@far.org")});
    auto token = std::dynamic_pointer_cast<EmailTextAttachment>(field->tokens().attachments()[0]);
    ASSERT_TRUE(token);
    EXPECT_FALSE(token->isForeignAddress);
    EXPECT_EQ(token->attachmentCell().tokenPadding(), QSizeF(4, 2));
    EXPECT_EQ(token->attachmentCell().cornerRadius(), 4);
    EXPECT_EQ(token->toolTip(), "f@far.org");

    kvm::setSDKContext(std::make_shared<FriendDomains>());
    auto& icons = KVMUIConfiguration::iconImageProvider();
    const auto savedIcons = icons;
    int drawn = 0;
    icons = [&drawn](const QString& name, double, const QColor&) {
        ++drawn;
        QImage image(12, 12, QImage::Format_ARGB32);
        image.fill(name == "exclamatory_mark" ? Qt::white : Qt::black);
        return image;
    };
    struct Case {
        unsigned style;
        QColor title;
        bool icon;
    };
    for (const Case& c : {Case{1, QColor(255, 160, 51), false}, Case{2, QColor(102, 102, 102), true},
                          Case{3, QColor(102, 102, 102), true}}) {
        field->setTokenStyle(c.style);
        field->setObjectValue({address("f@far.org")});
        auto foreign = field->tokens().attachments()[0];
        EXPECT_EQ(foreign->attachmentCell().titleColor(), c.title) << c.style;
        EXPECT_EQ(!foreign->attachmentCell().attachImage().isNull(), c.icon) << c.style;
        // Every layout asks for the picture; once drawn it is not drawn again.
        drawn = 0;
        foreign->attachmentCell().cellSize();
        EXPECT_EQ(!foreign->attachmentCell().attachImage().isNull(), c.icon) << c.style;
        EXPECT_EQ(drawn, 0) << c.style;
        // The copy swapped in on hover keeps the kind and its answers.
        auto copy = foreign->mutableCopy();
        EXPECT_TRUE(std::dynamic_pointer_cast<EmailTextAttachment>(copy));
        EXPECT_EQ(copy->toolTip(), foreign->toolTip());
    }
    icons = savedIcons;
    // Plain tokens: an empty title is 22 by 22, a picture adds 20.
    MTTokenTextAttachment empty(QString{});
    EXPECT_EQ(empty.attachmentCell().cellSize(), QSizeF(22, 22));
    empty.attachImage = QImage(12, 12, QImage::Format_ARGB32);
    EXPECT_EQ(empty.attachmentCell().cellSize(), QSizeF(42, 22));
}

TEST_F(TokenFieldTest, Screenshots) {
    kvm::setSDKContext(std::make_shared<FriendDomains>());
    window.resize(460, 90);
    field->setTokenStyle(3);
    auto& icons = KVMUIConfiguration::iconImageProvider();
    const auto savedIcons = icons;
    // A stand-in for the icon font's exclamation mark.
    icons = [](const QString&, double, const QColor& color) {
        QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.fillRect(QRectF(10, 3, 4, 12), color);
        p.fillRect(QRectF(10, 18, 4, 4), color);
        return image;
    };
    field->setObjectValue({address("Alice <alice@x.com>"), address("bob@x.com"), address("Far <f@far.org>")});
    next->setFocus();
    QCoreApplication::processEvents();
    QImage shot = window.grab().toImage();
    quenrak::test::saveScreenshot(shot, "token-field-three-tokens.png");
    edit();
    type("car");
    field->textView()->setSelectedRange(MTRange{1, 1});
    QCoreApplication::processEvents();
    shot = window.grab().toImage();
    quenrak::test::saveScreenshot(shot, "token-field-editing.png");
    EXPECT_EQ(field->textView()->selectedAttachments().size(), 1);
    icons = savedIcons;
}

// A token whose value is no address is drawn with a red title whatever the
// field's style, so that the user sees it will not be sent to.
TEST_F(TokenFieldTest, ATokenThatIsNoAddressIsDrawnRed) {
    for (unsigned style : {0u, 1u, 2u}) {
        field->setTokenStyle(style);
        field->setObjectValue({address("ann@quenrak.test"), address("ann@@quenrak"), address("not an address")});
        const auto tokens = field->tokens().attachments();
        ASSERT_EQ(tokens.size(), 3);
        for (int i = 0; i < 3; ++i) {
            auto token = std::dynamic_pointer_cast<EmailTextAttachment>(tokens[i]);
            ASSERT_TRUE(token);
            EXPECT_EQ(token->isInvalidAddress, i > 0) << style << " " << i;
            EXPECT_EQ(token->titleColorAnswer() == QColor(Qt::red), i > 0) << style << " " << i;
        }
    }
}

}  // namespace
