#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/conversation_detail_column.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <deque>

#include "UI/Components/Common/kvm_popover.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/conversation_detail_cell.h"
#include "acd/manual_list_model.h"
#include "attendee.h"
#include "bridge/mail/mail_class_map.h"
#include "mail.h"
#include "tests/UI/ui_test_app.h"

namespace conversation_detail_column_test {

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

class ConversationDetailColumnTest : public ::testing::Test {
protected:
    ConversationDetailColumnTest() {
        bridge::mail::loadMailClassMap();
        kvm::MailDetailSources sources;
        sources.firstAccount = [] { return std::nullopt; };
        sources.includesUserEmail = [](const QString&) { return false; };
        sources.runInBackground = [](std::function<void()>) {};
        kvm::setMailDetailSources(sources);
        environment.post = [this](std::function<void()> work) { posted.push_back(std::move(work)); };
        environment.performSessionAction = [this](qint32 type, const WANMail& mail) {
            actions << QStringLiteral("%1:%2").arg(type).arg(mail.itemID());
        };
    }
    ~ConversationDetailColumnTest() override { kvm::setMailDetailSources({}); }

    void runPosted() {
        while (!posted.empty()) {
            auto work = std::move(posted.front());
            posted.pop_front();
            work();
        }
        QCoreApplication::processEvents();
    }
    QString subjectAt(kvm::ConversationDetailColumn& column, int row) {
        auto* cell = qobject_cast<kvm::ConversationDetailStandInCell*>(column.rowWidgets().at(row));
        return cell ? cell->subjectLabel()->text() : QStringLiteral("<not a cell>");
    }

    quenrak::test::UiAppFirst app;
    kvm::ConversationDetailEnvironment environment;
    std::deque<std::function<void()>> posted;
    QStringList actions;
};

TEST_F(ConversationDetailColumnTest, ShowsOneCellPerRowAtTheReportedHeights) {
    kvm::ConversationDetailColumn column(environment, 0);
    column.resize(600, 500);
    column.show();
    auto source = std::make_shared<acd::ManualListModel>(std::vector<acd::ACDVariant>{
        mailObject("a", "First", 100), mailObject("b", "Second", 200), mailObject("c", "Third", 300)});
    column.table()->updateWithModel(source);
    runPosted();
    ASSERT_EQ(column.rowWidgets().size(), 3);
    EXPECT_EQ(subjectAt(column, 0), QStringLiteral("Third"));
    EXPECT_EQ(subjectAt(column, 2), QStringLiteral("First"));
    EXPECT_EQ(column.rowWidgets().at(1)->height(), 120);
    column.table()->rowHeightChanged(1, 333);
    QCoreApplication::processEvents();
    EXPECT_EQ(column.rowWidgets().at(1)->height(), 333);
    EXPECT_EQ(column.rowWidgets().at(2)->y(), 120 + 333);

    // A newer mail above: the cells stay with their rows and show again.
    QWidget* firstCell = column.rowWidgets().at(0);
    ASSERT_TRUE(source->appendObjects({mailObject("d", "Fourth", 400)}));
    runPosted();
    ASSERT_EQ(column.rowWidgets().size(), 4);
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

TEST_F(ConversationDetailColumnTest, ScrollingPlacesTheFloatingHeader) {
    kvm::ConversationDetailColumn column(environment, 0);
    column.resize(600, 500);
    column.show();
    column.table()->updateWithModel(std::make_shared<acd::ManualListModel>(
        std::vector<acd::ACDVariant>{mailObject("a", "Older", 100), mailObject("b", "Newer", 200)}));
    runPosted();
    column.table()->rowHeightChanged(0, 200);
    column.table()->rowHeightChanged(1, 900);
    QCoreApplication::processEvents();
    ASSERT_GE(column.verticalScrollBar()->maximum(), 219);

    column.verticalScrollBar()->setValue(210);  // 10 points into the second row
    EXPECT_TRUE(column.floatingHeader()->isHidden());
    column.verticalScrollBar()->setValue(219);
    EXPECT_FALSE(column.floatingHeader()->isHidden());
    EXPECT_EQ(column.floatingHeader()->titleLabel()->text(), QStringLiteral("Older"));
    EXPECT_EQ(column.floatingHeader()->y(), column.viewport()->y());
    EXPECT_EQ(column.floatingHeader()->width(), column.viewport()->width() - 18);

    // Far into the row the header shows its own buttons, which act on its mail.
    column.verticalScrollBar()->setValue(600);
    ASSERT_FALSE(column.floatingHeader()->actionButtons()->isHidden());
    column.floatingHeader()->findChild<QToolButton*>(QStringLiteral("forward"))->click();
    EXPECT_EQ(actions, QStringList{QStringLiteral("5:a")});

    quenrak::test::saveScreenshot(column.grab().toImage(), QStringLiteral("conversation-floating-header.png"));

    // Until the contact card exists, the sender's name and address.
    column.table()->avatarButtonPressed();
    ASSERT_NE(column.contactCard(), nullptr);
    EXPECT_EQ(qobject_cast<QLabel*>(column.contactCard())->text(), QStringLiteral("Ann\nann@x.test"));
    QPointer<QWidget> first = column.contactCard();
    column.table()->senderTokenFieldPressed(QPointF(30, 20));
    QCoreApplication::processEvents();
    EXPECT_NE(column.contactCard(), first.data());
    EXPECT_FALSE(kvm::popover::isPopoverShowing(first));
}

TEST_F(ConversationDetailColumnTest, TheStackShowsOneColumnAtATime) {
    kvm::ConversationDetailStack stack(environment, 0);
    stack.resize(600, 500);
    stack.show();
    kvm::ConversationDetailColumn* first = stack.shownColumn();
    kvm::ConversationDetailColumn* second = stack.hiddenColumn();
    ASSERT_NE(first, second);
    second->table()->updateWithModel(
        std::make_shared<acd::ManualListModel>(std::vector<acd::ACDVariant>{mailObject("a", "Only", 100)}));
    runPosted();
    stack.swapColumns();
    EXPECT_EQ(stack.shownColumn(), second);
    EXPECT_TRUE(second->isVisible());
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(first->floatingHeader()->isHidden());
    stack.swapColumns();
    EXPECT_EQ(stack.shownColumn(), first);
    EXPECT_TRUE(first->isVisible());
}

}  // namespace conversation_detail_column_test
