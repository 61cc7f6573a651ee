// The completion list's window offscreen: its size by rows, its scrolling,
// keys from the application reaching the controller, a click elsewhere,
// and a screenshot.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <deque>

#include "UI/Components/Common/MTTokenField/mt_token_completion_popup.h"
#include "UI/Components/Common/kvm_drop_shadow.h"
#include "tests/UI/ui_test_app.h"

namespace {

// Drives a completion controller and its popup with two test doubles in place of the real field: a
// source that serves rows from a string list, and a text view that wraps a line edit. A lookup
// hands the controller a stem, the view queues the callback it is given, and the test fills in the
// rows before running that callback. Keys and clicks then go to the edit or its window, and
// results are read back from the popup, the recorded tokens and the edit's text.
class Source final : public MTTokenFieldCompletionSource {
public:
    int searchResultsCount() override { return static_cast<int>(results.size()); }
    QString titleForSearchResultAtRow(int row) override { return results.value(row); }
    QVariant representedObjectFromSelectedResultAtRow(int row) override { return results.value(row); }
    QString matchedCompletionForTerm(const QString&, int row, std::optional<MTRange>& range) override {
        range.reset();
        return results.value(row);
    }
    // With `ownCells` on, each row is a label of the source's, counted.
    QWidget* cellViewForRow(int row, QWidget* parent) override {
        // A null answer leaves the row without a widget of its own, which the last test checks
        // through indexWidget.
        if (!ownCells) return nullptr;
        ++cellsMade;
        return new QLabel(results.value(row), parent);
    }
    QStringList results;
    bool ownCells = false;
    int cellsMade = 0;
};

// A line edit standing in for the field's text view.
class LineTextView final : public MTTokenCompletionTextView {
public:
    explicit LineTextView(QLineEdit& edit) : edit_(edit) {}
    std::optional<MTRange> rangeForCompletion() override { return MTRange{0, edit_.text().size()}; }
    // Held rather than called, so the test decides when the answer arrives and can set the rows
    // first.
    void getCompletionsForStem(const QString&, std::function<void()> loaded) override { pending.push_back(loaded); }
    void insertToken(const QVariant& object, MTRange) override { tokens << object.toString(); }
    void abandonCompletion() override {}
    void insertText(const QString&, MTRange, bool) override {}
    MTTokenFieldCompletionSource* completionSource() override { return &source; }
    std::optional<double> fieldWidth() override { return 700; }
    QRectF firstRectForCharacterRange(MTRange) override {
        return QRectF(edit_.mapToGlobal(QPoint(0, 0)), QSizeF(10, edit_.height()));
    }
    // The one method here that writes to the edit, so text restored on closing the list has to
    // come through it.
    void replaceCharacters(MTRange range, const QString& text) override {
        QString t = edit_.text();
        t.replace(range.location, range.length, text);
        edit_.setText(t);
    }
    MTRange selectedRange() override { return MTRange{edit_.text().size(), 0}; }
    void setSelectedRange(MTRange) override {}
    bool hasMarkedText() override { return false; }
    void unmarkText() override {}
    void performCommand(MTTextCommand) override {}
    void moveFocusToNext() override {}

    Source source;
    std::deque<std::function<void()>> pending;
    QStringList tokens;

private:
    QLineEdit& edit_;
};

class CompletionPopupTest : public ::testing::Test {
protected:
    void SetUp() override {
        quenrak::test::uiApp();
        window.resize(720, 60);
        edit = new QLineEdit(&window);
        edit->setGeometry(10, 10, 700, 30);
        window.show();
        edit->setFocus();
        view = std::make_unique<LineTextView>(*edit);
    }

    // Plays one full query. The display call must have queued a callback by the time front() runs,
    // since front() on an empty deque is undefined. The callback is copied and popped before it
    // runs, so a new request made inside it would stay queued.
    void lookUp(const QString& stem, const QStringList& results) {
        edit->setText(stem);
        controller.insertText(stem);
        controller.displayCompletionsForStem(stem, view.get(), MTRange{0, stem.size()});
        view->source.results = results;
        auto loaded = view->pending.front();
        view->pending.pop_front();
        loaded();
        QCoreApplication::processEvents();
    }

    // The cast is unchecked; it holds because the factory given to the controller makes this type
    // only.
    MTTokenCompletionListPopup* popup() { return static_cast<MTTokenCompletionListPopup*>(controller.popup()); }

    quenrak::test::UiAppFirst app;
    // Members are destroyed in reverse order: the controller goes first, then the view, and the
    // window last, because it owns the edit the view refers to.
    QWidget window;
    QLineEdit* edit = nullptr;
    std::unique_ptr<LineTextView> view;
    MTTokenCompletionWindowController controller{
        [](MTTokenCompletionWindowController& c) { return std::make_shared<MTTokenCompletionListPopup>(c); },
        [] { return QList<QRectF>{QRectF(0, 0, 1920, 1080)}; }};
};

TEST_F(CompletionPopupTest, ListWindowSizesScrollsAndTakesKeys) {
    QStringList eight;
    for (int i = 1; i <= 8; ++i) eight << QStringLiteral("Person %1 <p%1@x.example>").arg(i);
    lookUp("p", eight);
    ASSERT_NE(popup(), nullptr);
    EXPECT_TRUE(popup()->isVisible());
    // 228 is six rows of 38, so two of the eight rows are left to scroll to.
    EXPECT_EQ(popup()->geometry().size(), QSizeF(620, 228));
    EXPECT_GT(popup()->listView().verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(popup()->selectedRow(), 0);
    // Focus has to stay in the edit, or typing would stop reaching the field.
    EXPECT_FALSE(popup()->hasFocus());
    // The window casts a shadow in a margin of its own around the list.
    ASSERT_TRUE(popup()->shadowPlate()->castsShadow());
    const QMargins margins = kvmWindowShadowStyle().margins();
    // The popup's own geometry() is the list's rectangle; the qualified call gives the real
    // window, larger by the shadow margins.
    EXPECT_EQ(popup()->QWidget::geometry(), popup()->geometry().toRect().marginsAdded(margins));
    EXPECT_EQ(popup()->listView().geometry().size(), QSize(620, 228));
    QImage shot(popup()->size(), QImage::Format_ARGB32_Premultiplied);
    // On a white ground the translucent shadow shows up as darker pixels.
    shot.fill(Qt::white);
    popup()->render(&shot);
    // Samples halfway along the 620 wide list, just below its bottom edge, where the shadow must
    // darken white; at the window's corner it must have faded out.
    EXPECT_LT(shot.pixelColor(margins.left() + 310, margins.top() + 228 + 3).red(), 250);
    EXPECT_EQ(shot.pixelColor(1, 1), QColor(Qt::white));
    quenrak::test::saveScreenshot(shot, "completion-popup.png");

    const int top = popup()->geometry().top();
    lookUp("pe", eight.mid(0, 2));
    // Two rows of 38. The list shrinks from below and its top stays put.
    EXPECT_EQ(popup()->geometry().height(), 76);
    EXPECT_EQ(popup()->geometry().top(), top);

    // Keys typed into the field reach the list while it shows.
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(popup()->selectedRow(), 1);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(view->tokens, QStringList{eight[1]});
    EXPECT_FALSE(controller.isDisplayingCompletions());
}

TEST_F(CompletionPopupTest, ClickOutsideClosesTheListWithTheRawText) {
    lookUp("ann", {"Ann <ann@x.example>"});
    ASSERT_TRUE(controller.isDisplayingCompletions());
    // Changes the edit behind the controller's back, so the stem "ann" can only return if closing
    // the list writes it.
    edit->setText("Ann <ann@x.example>");
    // The edit covers y 10 to 39, so this point hits the bare window.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(5, 55));
    EXPECT_FALSE(controller.isDisplayingCompletions());
    EXPECT_EQ(edit->text(), "ann");
}

TEST_F(CompletionPopupTest, ASourcesOwnRowViewsAreMadeForTheRowsInViewOnly) {
    QStringList thirty;
    for (int i = 1; i <= 30; ++i) thirty << QStringLiteral("p%1@x.example").arg(i);
    const struct {
        bool ownCells;
        bool firstRowHasView;
    } cases[] = {{false, false}, {true, true}};
    for (const auto& c : cases) {
        view->source.ownCells = c.ownCells;
        // Both cases share one source, so the count must restart.
        view->source.cellsMade = 0;
        lookUp("p", thirty);
        ASSERT_NE(popup(), nullptr);
        QListView& list = popup()->listView();
        EXPECT_EQ(list.indexWidget(list.model()->index(0, 0)) != nullptr, c.firstRowHasView) << c.ownCells;
        if (!c.ownCells) continue;
        // The extra one allows for a row partly in view.
        EXPECT_LE(view->source.cellsMade, MTTokenCompletionWindowController::kVisibleRows + 1)
            << "no view for rows out of sight";
        EXPECT_EQ(list.indexWidget(list.model()->index(29, 0)), nullptr);
        popup()->scrollRowToVisible(29);
        QCoreApplication::processEvents();
        auto* last = qobject_cast<QLabel*>(list.indexWidget(list.model()->index(29, 0)));
        ASSERT_TRUE(last) << "the row scrolled to has its view";
        EXPECT_EQ(last->text(), thirty[29]);
        EXPECT_TRUE(last->testAttribute(Qt::WA_TransparentForMouseEvents)) << "clicks reach the list";
    }
}

}  // namespace
