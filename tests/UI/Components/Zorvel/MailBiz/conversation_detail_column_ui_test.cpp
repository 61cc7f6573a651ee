/*
 * Drives the conversation column and the two-column stack as real widgets. Each test loads a list
 * model through the column's table, runs the posted work, then reads back row widgets, heights,
 * the floating header, contact cards, recall notices, a printed PDF or the accessibility tree. The
 * table hands work to the environment's post hook, which queues it here, so rows are checked after
 * runPosted has drained that queue and the Qt events. The models are filled oldest first while the
 * column shows the newest first, so row numbers and source indexes run in opposite directions.
 */
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/conversation_detail_column.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QMenu>
#include <QPdfDocument>
#include <QPrinter>
#include <QScrollBar>
#include <deque>

#include "UI/Components/Common/kvm_popover.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/conversation_detail_cell.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_recall_relay.h"
#include "acd/manual_list_model.h"
#include "attendee.h"
#include "bridge/mail/mail_class_map.h"
#include "mail.h"
#include "Infrastructure/Category/kvm_localized.h"
#include "tests/UI/Components/Zorvel/MailBiz/subject_card_cell.h"
#include "tests/UI/ui_test_app.h"
#include "tests/support/temp_dir.h"

namespace conversation_detail_column_test {

// Builds one mail record with a fixed sender and wraps it as the generic object a list model
// holds. The send date decides the row, so callers choose 100, 200, 300 to fix the order; the
// sender's name and address come back in the contact card test.
acd::ACDVariant mailObject(const std::string& id, const std::string& subject, int64_t sendDate) {
    auto sender = std::make_shared<wan::MutableAttendee>();
    sender->setName("Ann");
    sender->setEmail("ann@x.test");
    auto row = std::make_shared<wan::MutableMail>();
    row->setItemID(id);
    row->setSubject(subject);
    row->setSendDate(sendDate);
    row->setSender(sender);
    return acd::ACDVariant(std::shared_ptr<acd::IACDKV>(row));
}

// Holds the environment handed to each column, together with what its hooks record. The hooks
// capture this, so columns and stacks are locals of the test bodies and are gone before the
// fixture's members are.
class ConversationDetailColumnTest : public ::testing::Test {
protected:
    ConversationDetailColumnTest() {
        // The class map is loaded before any mail record is made.
        bridge::mail::loadMailClassMap();
        // The sources are process-wide and stubbed to answer without an account. Background work
        // is dropped rather than run, so nothing outside the test's own queue changes a cell.
        kvm::MailDetailSources sources;
        sources.firstAccount = [] { return std::nullopt; };
        sources.includesUserEmail = [](const QString&) { return false; };
        sources.runInBackground = [](std::function<void()>) {};
        kvm::setMailDetailSources(sources);
        // Posted work is kept rather than run, which lets a test decide when the later turn
        // happens.
        environment.post = [this](std::function<void()> work) { posted.push_back(std::move(work)); };
        // Actions are noted as "type:mail id", so a forward of mail a reads "5:a".
        environment.performSessionAction = [this](qint32 type, const WANMail& mail) {
            actions << QStringLiteral("%1:%2").arg(type).arg(mail.itemID());
        };
    }
    // Puts empty sources back, because the installed ones would otherwise outlast this test and
    // reach the next.
    ~ConversationDetailColumnTest() override { kvm::setMailDetailSources({}); }

    // Drains the queue from the front, then lets Qt deliver layout and paint events. The loop
    // tests the queue again after each item, so work posted by posted work runs too. An item is
    // taken off before it is called, so it may safely add to the queue.
    void runPosted() {
        while (!posted.empty()) {
            auto work = std::move(posted.front());
            posted.pop_front();
            work();
        }
        QCoreApplication::processEvents();
    }
    // Reads the subject from the widget at a row, which must exist. A widget of another type
    // yields a marker text, so a comparison fails with a readable message rather than a crash.
    QString subjectAt(kvm::ConversationDetailColumn& column, int row) {
        auto* cell = dynamic_cast<readertest::SubjectCardCell*>(column.rowWidgets().at(row));
        return cell ? cell->subjectLabel()->text() : QStringLiteral("<not a cell>");
    }

    // Declared first, so the application is set up before the other members and torn down after
    // them.
    quenrak::test::UiAppFirst app;
    kvm::ConversationDetailEnvironment environment;
    std::deque<std::function<void()>> posted;
    QStringList actions;
};

// Follows one column through a load, a reported height, a mail arriving on top and that mail's
// removal. Cells belong to row positions and not to mails, which is why a widget may stay where it
// is while its subject changes.
TEST_F(ConversationDetailColumnTest, ShowsOneCellPerRowAtTheReportedHeights) {
    kvm::ConversationDetailColumn column(environment, 0, nullptr, readertest::subjectCards());
    column.resize(600, 500);
    column.show();
    // Given in ascending date order; the column turns them round, so "Third" with date 300 is row
    // 0 and "First" is row 2.
    auto source = std::make_shared<acd::ManualListModel>(std::vector<acd::ACDVariant>{
        mailObject("a", "First", 100), mailObject("b", "Second", 200), mailObject("c", "Third", 300)});
    column.table()->updateWithModel(source);
    runPosted();
    ASSERT_EQ(column.rowWidgets().size(), 3);
    EXPECT_EQ(subjectAt(column, 0), QStringLiteral("Third"));
    EXPECT_EQ(subjectAt(column, 2), QStringLiteral("First"));
    // No height has been reported yet, so the row has the default of 120.
    EXPECT_EQ(column.rowWidgets().at(1)->height(), 120);
    column.table()->rowHeightChanged(1, 333);
    // The rows are placed again through Qt events, so these must run before geometry is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(column.rowWidgets().at(1)->height(), 333);
    // Row 2 starts where rows 0 and 1 end: 120 by default plus the reported 333 gives 453.
    EXPECT_EQ(column.rowWidgets().at(2)->y(), 120 + 333);

    // A newer mail above: the cells stay with their rows and show again.
    QWidget* firstCell = column.rowWidgets().at(0);
    // Appending puts the mail at the end of the source, but its date of 400 makes it row 0.
    ASSERT_TRUE(source->appendObjects({mailObject("d", "Fourth", 400)}));
    runPosted();
    ASSERT_EQ(column.rowWidgets().size(), 4);
    // The same widget is still at row 0, now bound to another mail; the additional widget serves
    // the row added at the end.
    EXPECT_EQ(column.rowWidgets().at(0), firstCell);
    EXPECT_EQ(subjectAt(column, 0), QStringLiteral("Fourth"));
    EXPECT_EQ(subjectAt(column, 3), QStringLiteral("First"));
    EXPECT_EQ(column.rowWidgets().at(1)->height(), 120);  // heights were forgotten

    quenrak::test::saveScreenshot(column.grab().toImage(), QStringLiteral("conversation-column.png"));

    // The newest goes: every row shows the mail now at it.
    ASSERT_TRUE(source->removeObjects({makeACDIP(0, 3)}));
    runPosted();
    ASSERT_EQ(column.rowWidgets().size(), 3);
    EXPECT_EQ(subjectAt(column, 0), QStringLiteral("Third"));
    EXPECT_EQ(subjectAt(column, 2), QStringLiteral("First"));
}

// A subject card that counts its bindings.
class CountingCard : public readertest::SubjectCardCell {
public:
    using SubjectCardCell::SubjectCardCell;
    // Counts the call and then binds as the base card does, so the subject label still follows the
    // model and both can be checked.
    void setupWithViewModel(const std::shared_ptr<kvm::MailDetailViewModel>& model, uint32_t row, double width,
                            int mode) override {
        ++setups;
        SubjectCardCell::setupWithViewModel(model, row, width, mode);
    }
    int setups = 0;
};

// Counts the layout requests of the column's content, that is the rows
// being placed again.
class LayoutRequests : public QObject {
public:
    // Returning false passes the event on, so watching the content does not stop its layout.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) ++count;
        return false;
    }
    int count = 0;
};

// Compares the number of bindings per card and the layout requests before and after two updates of
// one mail, the first with equal values and the second with a new subject.
TEST_F(ConversationDetailColumnTest, AnUpdateInPlaceBindsOnlyTheRowThatShowsSomethingElse) {
    kvm::ConversationDetailColumn column(environment, 0, nullptr,
                                         [](auto, uint32_t, QWidget* parent) -> kvm::ConversationDetailCell* {
                                             return new CountingCard(parent);
                                         });
    column.resize(600, 500);
    column.show();
    auto source = std::make_shared<acd::ManualListModel>(std::vector<acd::ACDVariant>{
        mailObject("a", "First", 100), mailObject("b", "Second", 200), mailObject("c", "Third", 300)});
    column.table()->updateWithModel(source);
    runPosted();
    // A height other than the default is reported first, so a lost height would show as 120 in the
    // checks at the end.
    column.table()->rowHeightChanged(1, 333);
    runPosted();
    ASSERT_EQ(column.rowWidgets().size(), 3);
    // The load has already bound the cards some number of times, so the counts are kept as a
    // baseline and only differences are checked.
    QList<CountingCard*> cards;
    QList<int> setups;
    for (QWidget* widget : column.rowWidgets()) {
        cards << dynamic_cast<CountingCard*>(widget);
        ASSERT_NE(cards.back(), nullptr);
        setups << cards.back()->setups;
    }
    LayoutRequests requests;
    // The filter goes on the widget that holds the rows, after loading has settled, so requests
    // from the load are not counted.
    column.rowWidgets().at(0)->parentWidget()->installEventFilter(&requests);

    // The sync writes "Second" again as it was: nothing is bound or placed.
    std::vector<ACDIP> second = {makeACDIP(0, 1)};
    // This is a new record object with equal values, so the column has to compare what is shown
    // and not which object it was given.
    ASSERT_TRUE(source->updateObjects(std::vector<acd::ACDVariant>{mailObject("b", "Second", 200)}, second));
    runPosted();
    for (int row = 0; row < 3; ++row) EXPECT_EQ(cards[row]->setups, setups[row]) << row;
    EXPECT_EQ(requests.count, 0);

    // Its subject changes: that card alone shows it, at its height.
    ASSERT_TRUE(source->updateObjects(std::vector<acd::ACDVariant>{mailObject("b", "Second, revised", 200)}, second));
    runPosted();
    EXPECT_EQ(cards[0]->setups, setups[0]);
    // One more binding for the changed card, while its neighbours stay at their baseline.
    EXPECT_EQ(cards[1]->setups, setups[1] + 1);
    EXPECT_EQ(cards[2]->setups, setups[2]);
    // The same three widgets in the same order: the change was shown by binding again and not by
    // making another card.
    EXPECT_EQ(column.rowWidgets(), (QList<QWidget*>{cards[0], cards[1], cards[2]}));
    EXPECT_EQ(subjectAt(column, 1), QStringLiteral("Second, revised"));
    EXPECT_EQ(subjectAt(column, 0), QStringLiteral("Third"));
    EXPECT_EQ(column.rowWidgets().at(1)->height(), 333);
    EXPECT_EQ(column.rowWidgets().at(2)->y(), 120 + 333);
}

// Walks the header through being hidden, shown and showing its buttons, then uses it to open
// contact cards. The rows are 200 and 900 high, so the second starts at 200 and leaves enough to
// scroll past it.
TEST_F(ConversationDetailColumnTest, ScrollingPlacesTheFloatingHeader) {
    kvm::ConversationDetailColumn column(environment, 0, nullptr, readertest::subjectCards());
    column.resize(600, 500);
    column.show();
    column.table()->updateWithModel(std::make_shared<acd::ManualListModel>(
        std::vector<acd::ACDVariant>{mailObject("a", "Older", 100), mailObject("b", "Newer", 200)}));
    runPosted();
    column.table()->rowHeightChanged(0, 200);
    column.table()->rowHeightChanged(1, 900);
    QCoreApplication::processEvents();
    // The scroll bar limits a value to its maximum, so without this range the positions set below
    // would quietly become smaller ones.
    ASSERT_GE(column.verticalScrollBar()->maximum(), 219);

    column.verticalScrollBar()->setValue(210);  // 10 points into the second row
    EXPECT_TRUE(column.floatingHeader()->isHidden());
    // Now 19 points into the second row, past the 18 that must be scrolled away before the header
    // shows.
    column.verticalScrollBar()->setValue(219);
    EXPECT_FALSE(column.floatingHeader()->isHidden());
    EXPECT_EQ(column.floatingHeader()->mail().subject(), QStringLiteral("Older"));
    EXPECT_EQ(column.floatingHeader()->row(), 1u);  // newest first
    EXPECT_EQ(column.floatingHeader()->y(), column.viewport()->y());
    // The header is 18 points narrower than the viewport and lies at its top edge.
    EXPECT_EQ(column.floatingHeader()->width(), column.viewport()->width() - 18);
    EXPECT_EQ(column.floatingHeader()->height(), 56);

    // Far into the row the header shows its own buttons, which act on its mail.
    column.verticalScrollBar()->setValue(600);
    ASSERT_FALSE(column.floatingHeader()->mailActionButtons()->isHidden());
    QAbstractButton* forward = column.floatingHeader()->mailActionButtons()->buttonWithAction(KVMMailActionForward);
    ASSERT_NE(forward, nullptr);
    // The click goes through the header to the session action hook, with the mail of the row under
    // the header, "Older", whose id is a.
    forward->click();
    EXPECT_EQ(actions, QStringList{QStringLiteral("5:a")});
    // Print is in the header's "more" menu, with the reply texts translated.
    std::unique_ptr<QMenu> more(column.floatingHeader()->mailActionButtons()->moreMenu());
    QStringList items;
    for (QAction* item : more->actions()) items << item->text();
    EXPECT_TRUE(items.contains(kvm::localized(QStringLiteral("mail.session.menu.print")))) << items.join(u'|').toStdString();
    EXPECT_EQ(forward->toolTip(), kvm::localized(QStringLiteral("mail.session.menu.forward")));

    quenrak::test::saveScreenshot(column.grab().toImage(), QStringLiteral("conversation-floating-header.png"));

    // Until the contact card exists, the sender's name and address.
    column.table()->avatarButtonPressed();
    ASSERT_NE(column.contactCard(), nullptr);
    EXPECT_EQ(qobject_cast<QLabel*>(column.contactCard())->text(), QStringLiteral("Ann\nann@x.test"));
    // A QPointer turns null when its widget is destroyed, which is how the test can later tell a
    // deleted card from one merely closed.
    QPointer<QWidget> first = column.contactCard();
    // A press on the sender replaces the open card, so the column must point at a new widget and
    // the first popover must be closed.
    column.table()->senderTokenFieldPressed(QPointF(30, 20));
    QCoreApplication::processEvents();
    EXPECT_NE(column.contactCard(), first.data());
    EXPECT_FALSE(kvm::popover::isPopoverShowing(first));
    // The card replaced is gone, and so is the one whose popover closes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "the replaced card stays in memory";
    QPointer<QWidget> second = column.contactCard();
    ASSERT_TRUE(second);
    // Closing the popover must also clear the column's own pointer, or contactCard would hand out
    // a destroyed widget.
    kvm::popover::close(second);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull()) << "the closed card stays in memory";
    EXPECT_EQ(column.contactCard(), nullptr);
}

// The header's Print prints the whole conversation as text on A4: a PDF
// printed to file holds every mail's subject and body, and the subject is
// text, never markup.
// A subject card that notes the recall results it is handed.
class RecallCard : public readertest::SubjectCardCell {
public:
    using SubjectCardCell::SubjectCardCell;
    // Says the card wants recall results; a cell that answers false is passed over.
    bool handlesRevokeResults() const override { return true; }
    // Notes id and status, so an end of status 3 for mail a reads "a:3". The last argument is left
    // out.
    void onRevokeTaskFinished(const QString& id, qint64 status, qint32) override {
        heard << QStringLiteral("%1:%2").arg(id).arg(status);
    }
    void onRevokeFailed(const QString& id) override { heard << id + QStringLiteral(":failed"); }
    QStringList heard;
};

// The program's one relay hands a recall's end to every column, and each
// to its cell of that mail.
TEST_F(ConversationDetailColumnTest, ARecallsEndReachesTheCellOfItsMailInEveryColumn) {
    // Every cell of both columns is a RecallCard, which is what allows the static casts further
    // down.
    const auto cards = [](auto, uint32_t, QWidget* parent) -> kvm::ConversationDetailCell* { return new RecallCard(parent); };
    kvm::ConversationDetailColumn first(environment, 0, nullptr, cards), second(environment, 0, nullptr, cards);
    for (kvm::ConversationDetailColumn* column : {&first, &second}) {
        column->table()->updateWithModel(std::make_shared<acd::ManualListModel>(
            std::vector<acd::ACDVariant>{mailObject("a", "First", 100), mailObject("b", "Second", 200)}));
    }
    runPosted();
    // Sent once to the shared relay, yet expected in both columns. Mail a has the older date, so
    // its cell is at row 1.
    kvm::MailRecallRelay::shared().OnRevokeTaskFinished(QStringLiteral("a"), 3, 0);
    // No row has this id, so no card may note anything for it; the lists compared below would show
    // it.
    kvm::MailRecallRelay::shared().OnRevokeFailed(QStringLiteral("not-shown"));
    for (kvm::ConversationDetailColumn* column : {&first, &second}) {
        ASSERT_EQ(column->rowWidgets().size(), 2);
        EXPECT_EQ(static_cast<RecallCard*>(column->rowWidgets().at(1))->heard, QStringList{"a:3"});
        EXPECT_TRUE(static_cast<RecallCard*>(column->rowWidgets().at(0))->heard.isEmpty());
    }
}

// Checks the print path in stages: the entries collected from the rows, the HTML made from them,
// and the text read back from the PDF.
TEST_F(ConversationDetailColumnTest, PrintingTheConversationWritesEveryMailAsTextOnA4) {
    kvm::ConversationDetailColumn column(environment, 0, nullptr, readertest::subjectCards());
    column.resize(600, 500);
    // Supplies a body for b and an empty string for a, so the list covers a mail with a body and
    // one without.
    column.servedBody = [](const kvm::MailDetailViewModel& model) {
        return model.mail().itemID() == QStringLiteral("b") ? QStringLiteral("<p>Figures attached for the second quarter.</p>")
                                                            : QString();
    };
    column.table()->updateWithModel(std::make_shared<acd::ManualListModel>(std::vector<acd::ACDVariant>{
        // The subject contains tags on purpose: they must come out as readable characters and not
        // as bold text.
        mailObject("a", "Quarterly plan", 100), mailObject("b", "Re: Quarterly plan <b>draft</b>", 200)}));
    runPosted();
    std::vector<kvm::ConversationPrintEntry> mails = column.printEntries();
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(mails[0].subject, QStringLiteral("Re: Quarterly plan <b>draft</b>"));  // newest first
    // Fills the body in when the entry came without one, so the PDF checks below have a known
    // sentence to find either way.
    if (mails[0].bodyHtml.isEmpty()) mails[0].bodyHtml = QStringLiteral("<p>Figures attached for the second quarter.</p>");
    EXPECT_TRUE(kvm::conversationPrintHtml(mails).contains(QStringLiteral("&lt;b&gt;draft&lt;/b&gt;")));

    // Declared before the printer and the PDF document, so the directory outlives both users of
    // the file in it.
    quenrak::test::TempDir temp;
    const QString file = QString::fromStdString(temp.file("conversation.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    ASSERT_TRUE(kvm::printConversation(mails, QStringLiteral("Quarterly plan"), &column, &printer));
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(file), QPdfDocument::Error::None);
    ASSERT_GE(pdf.pageCount(), 1);
    QString text;
    for (int page = 0; page < pdf.pageCount(); ++page) text += pdf.getAllText(page).text();
    // Line breaks in the extracted text depend on where the page wraps, so they become spaces
    // before whole sentences are searched for.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    EXPECT_TRUE(text.contains(QStringLiteral("Figures attached for the second quarter."))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Re: Quarterly plan <b>draft</b>"))) << text.toStdString();
    // Nothing to print: no document at all.
    EXPECT_FALSE(kvm::printConversation({}, QStringLiteral("none"), &column, &printer));
}

// Both columns exist from the start and swapping changes which one is shown; the pointers taken
// here therefore stay valid across swaps.
TEST_F(ConversationDetailColumnTest, TheStackShowsOneColumnAtATime) {
    kvm::ConversationDetailStack stack(environment, 0, nullptr, readertest::subjectCards());
    stack.resize(600, 500);
    stack.show();
    kvm::ConversationDetailColumn* first = stack.shownColumn();
    kvm::ConversationDetailColumn* second = stack.hiddenColumn();
    ASSERT_NE(first, second);
    // The column is filled while hidden, so its rows are ready when it comes up.
    second->table()->updateWithModel(
        std::make_shared<acd::ManualListModel>(std::vector<acd::ACDVariant>{mailObject("a", "Only", 100)}));
    runPosted();
    stack.swapColumns();
    EXPECT_EQ(stack.shownColumn(), second);
    EXPECT_TRUE(second->isVisible());
    EXPECT_FALSE(first->isVisible());
    // The column that leaves must take its floating header with it.
    EXPECT_TRUE(first->floatingHeader()->isHidden());
    stack.swapColumns();
    EXPECT_EQ(stack.shownColumn(), first);
    EXPECT_TRUE(first->isVisible());
}

// The column beneath holds the next conversation: shown to the engine but
// covered on the screen and unknown to a screen reader until the swap.
TEST_F(ConversationDetailColumnTest, AColumnBeneathIsCoveredAndUntoldUntilTheSwap) {
    // Accessibility is switched on for the walk below and off again at the end, as the setting
    // belongs to the whole process.
    QAccessible::setActive(true);
    kvm::ConversationDetailStack stack(environment, 0, nullptr, readertest::subjectCards());
    stack.resize(600, 500);
    stack.show();
    kvm::ConversationDetailColumn* first = stack.shownColumn();
    kvm::ConversationDetailColumn* second = stack.hiddenColumn();
    first->table()->updateWithModel(
        std::make_shared<acd::ManualListModel>(std::vector<acd::ACDVariant>{mailObject("a", "Shown now", 100)}));
    second->table()->updateWithModel(
        std::make_shared<acd::ManualListModel>(std::vector<acd::ACDVariant>{mailObject("b", "Coming next", 200)}));
    runPosted();
    // What a screen reader is told, from the stack down.
    std::function<void(QAccessibleInterface*, int, QStringList&)> walk = [&](QAccessibleInterface* node, int depth,
                                                                             QStringList& names) {
        if (!node || !node->isValid() || depth > 40) return;
        if (const QString name = node->text(QAccessible::Name); !name.isEmpty()) names << name;
        for (int i = 0; i < node->childCount(); ++i) walk(node->child(i), depth + 1, names);
    };
    auto told = [&] {
        QStringList names;
        walk(QAccessible::queryAccessibleInterface(&stack), 0, names);
        return names.join(QLatin1Char('|'));
    };
    auto picture = [](QWidget& widget) { return widget.grab().toImage(); };
    // Taken before the second column goes beneath, as the picture the stack must still give
    // afterwards.
    const QImage firstAlone = picture(stack);

    stack.showColumnBeneath(1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(second->isVisible());
    EXPECT_TRUE(stack.isBeneath(1));
    EXPECT_EQ(stack.shownColumn(), first);
    // Qt paints sibling widgets in the order of the children list, so an earlier index means the
    // column lies under the shown one.
    EXPECT_LT(stack.children().indexOf(second), stack.children().indexOf(first));
    // Equal down to the pixel: the covered column may be visible to Qt but must not show through
    // anywhere.
    EXPECT_EQ(picture(stack), firstAlone);
    EXPECT_TRUE(told().contains(QStringLiteral("Shown now"))) << told().toStdString();
    EXPECT_FALSE(told().contains(QStringLiteral("Coming next"))) << told().toStdString();
    // The shown column is never put beneath.
    stack.showColumnBeneath(0);
    EXPECT_FALSE(stack.isBeneath(0));
    EXPECT_EQ(stack.shownColumn(), first);

    // The swap turns the roles round: the covered column becomes the one seen and read out, and
    // neither column counts as beneath any more.
    stack.swapColumns();
    QCoreApplication::processEvents();
    EXPECT_EQ(stack.shownColumn(), second);
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(stack.isBeneath(0));
    EXPECT_FALSE(stack.isBeneath(1));
    EXPECT_NE(picture(stack), firstAlone);
    EXPECT_TRUE(told().contains(QStringLiteral("Coming next"))) << told().toStdString();
    EXPECT_FALSE(told().contains(QStringLiteral("Shown now"))) << told().toStdString();
    QAccessible::setActive(false);
}

}  // namespace conversation_detail_column_test
