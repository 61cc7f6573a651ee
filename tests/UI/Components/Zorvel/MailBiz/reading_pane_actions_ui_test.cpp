/*
 * Runs the same actions through the real pane widget, where menus, contact cards, window closing
 * and accessibility nodes exist for real. Each test builds a pane with makePane, shows it, waits
 * until the window is exposed and then clicks a button or calls the pane's actions directly.
 * Effects are read from the recorded actions and from the widgets' visibility and lifetime.
 * Deferred deletions are delivered by hand before a test checks that a widget is gone.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QTimer>
#include <QTest>

#include "UI/Components/Common/kvm_popover.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/conversation_detail_cell.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_action_buttons.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reading_pane_view.h"
#include "UI/Mail/Session/session_list_actions.h"
#include "attendee.h"
#include "bridge/mail/mail_class_map.h"
#include "folder.h"
#include "mail.h"
#include "tests/UI/Components/Zorvel/MailBiz/subject_card_cell.h"
#include "tests/UI/ui_test_app.h"

namespace reading_pane_actions_ui_test {

WANFolder paneFolder(qint32 type, const std::string& id, const std::string& name) {
    auto row = std::make_shared<wan::MutableFolder>();
    row->setType(type);
    row->setFolderID(id);
    row->setName(name);
    return WANFolder(row);
}

WANAttendee paneAttendee(const std::string& name, const std::string& email) {
    auto row = std::make_shared<wan::MutableAttendee>();
    row->setName(name);
    row->setEmail(email);
    return WANAttendee(row);
}

class ReadingPaneActionsUiTest : public ::testing::Test {
protected:
    ReadingPaneActionsUiTest() { bridge::mail::loadMailClassMap(); }

    // Delayed work runs at once because `after` ignores its delay, so tests need not wait for it.
    // The callbacks capture the fixture, so a pane must be destroyed before the fixture is.
    std::unique_ptr<kvm::KVMMailTableViewController> makePane(bool detached) {
        kvm::ReadingPaneEnvironment pane;
        pane.after = [](int, std::function<void()> work) { work(); };
        kvm::ReadingPaneActionsEnvironment actions;
        actions.perform = [this](const std::shared_ptr<kvm::WANSessionAction>& a) {
            // Records the action type and target folder id, as in "10 work". An action without a
            // target leaves the id empty, and the entry then ends in a space.
            performed << QStringLiteral("%1 %2").arg(a->action()).arg(a->targetFolder().folderID());
        };
        actions.mailFolders = [] {
            return QList<WANFolder>{paneFolder(1, "inbox", "Inbox"), paneFolder(6, "work", "Work")};
        };
        return std::make_unique<kvm::KVMMailTableViewController>(nullptr, kvm::ConversationDetailEnvironment{},
                                                                 std::move(pane), std::move(actions), detached);
    }

    // Qt widgets need an application object that outlives them. The panes are locals of the test
    // bodies, so they are gone before this member is destroyed.
    quenrak::test::UiAppFirst app;
    QStringList performed;
};

// A screen reader walks the pane's tree every 10 ms while the shown mail,
// and with it the pane's commands, changes 50 times: every node it reaches
// is a live widget's (ASan reports one of a gone widget).
TEST_F(ReadingPaneActionsUiTest, WalkingThePaneForAScreenReaderWhileMailsSwitchReachesOnlyLiveNodes) {
    QAccessible::setActive(true);
    auto pane = makePane(false);
    pane->resize(700, 500);
    pane->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
    int nodes = 0;
    // Held in a std::function so that the lambda can call itself by name. It asks each node for
    // the properties a screen reader would read, which touches the widget behind it.
    std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* node, int depth) {
        // Children may be null or no longer valid, so this check comes before any other call on
        // the node. The depth limit of 40 ends the walk even if the tree loops back on itself.
        if (!node || !node->isValid() || depth > 40) return;
        ++nodes;
        (void)node->text(QAccessible::Name);
        (void)node->role();
        (void)node->state();
        (void)node->rect();
        // Follows the link upward as well, since a parent could be stale even where the way down
        // is intact.
        if (QAccessibleInterface* parent = node->parent()) (void)parent->indexOfChild(node);
        const int count = node->childCount();
        for (int i = 0; i < count; ++i) walk(node->child(i), depth + 1);
    };
    QTimer reader;
    // The timer runs on this thread, so walks take place while qWait below processes events. The
    // interface is queried afresh for each walk and not kept between them.
    QObject::connect(&reader, &QTimer::timeout, [&] { walk(QAccessible::queryAccessibleInterface(pane.get()), 0); });
    reader.start(10);
    for (int round = 0; round < 50; ++round) {
        auto mail = std::make_shared<wan::MutableMail>();
        mail->setItemID("w" + std::to_string(round));
        pane->controller().setCurMail(WANMail(mail));
        // Even and odd rounds ask for different standard actions, so the buttons change along with
        // the mail.
        pane->setActions(kvm::ReadingPaneController::standardActions(round % 2 == 0), {});
        pane->stack()->swapColumns();
        // Waits 10, 17 and 24 ms in turn, so the 10 ms walks do not fall at the same moment of
        // every round.
        QTest::qWait(10 + (round % 3) * 7);
    }
    reader.stop();
    QAccessible::setActive(false);
    // Without this the test would also pass if no walk had ever reached a node.
    EXPECT_GT(nodes, 0);
}

TEST_F(ReadingPaneActionsUiTest, TheMoveButtonPopsTheFolderMenuUnderItAndAChoiceMoves) {
    auto pane = makePane(false);
    auto mail = std::make_shared<wan::MutableMail>();
    mail->setItemID("m1");
    pane->controller().setCurMail(WANMail(mail));
    pane->setActions(kvm::ReadingPaneController::standardActions(false), {});
    pane->resize(700, 500);
    pane->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));

    QAbstractButton* move = pane->actionButtons()->buttonWithAction(kvm::ReadingPaneActions::Move);
    ASSERT_NE(move, nullptr);
    move->click();
    QMenu* menu = pane->folderMenu();
    ASSERT_NE(menu, nullptr);
    // The menu need not be visible as soon as click() returns, so this allows it up to two
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
    // The menu's top should meet the button's lower edge in screen coordinates, give or take 2
    // pixels.
    EXPECT_NEAR(menu->pos().y(), move->mapToGlobal(QPoint(0, move->height())).y(), 2);
    // The inbox takes no moves; the other folder is the menu's one entry.
    ASSERT_EQ(menu->actions().size(), 1);
    menu->actions().first()->trigger();
    EXPECT_EQ(performed, QStringList{QStringLiteral("10 work")});
}

// The same Delete runs in an attached and a detached pane. Both must perform it, and only the
// detached one may end up hidden.
TEST_F(ReadingPaneActionsUiTest, DeleteClosesADetachedPanesWindowOnly) {
    for (bool detached : {false, true}) {
        SCOPED_TRACE(detached);
        performed.clear();
        auto pane = makePane(detached);
        auto mail = std::make_shared<wan::MutableMail>();
        mail->setItemID("m2");
        pane->controller().setCurMail(WANMail(mail));
        pane->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
        pane->actions().performAction(kvm::ReadingPaneActions::Delete);
        // The space after the 9 belongs to the expected text, because Delete has no target folder.
        EXPECT_EQ(performed, QStringList{QStringLiteral("9 ")});
        EXPECT_EQ(pane->isVisible(), !detached);
    }
}

TEST_F(ReadingPaneActionsUiTest, ASecondAttendeeReplacesTheCellsCard) {
    auto pane = makePane(false);
    pane->resize(700, 500);
    pane->show();
    // Being a child of column 0's widget makes this a cell of table 0 and ties its life to the
    // pane, so the pointer must not be used after pane.reset().
    auto* cell = new readertest::SubjectCardCell(pane->stack()->column(0)->widget());
    cell->resize(600, 120);
    cell->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));

    pane->actions().cellAttendeeSelectedAt(*cell, paneAttendee("Ann", "ann@x.test"), QPointF(40, 20));
    // A QPointer turns null when its widget is deleted, which lets the checks below see the
    // deletion without touching a dead card.
    QPointer<QLabel> first = qobject_cast<QLabel*>(pane->contactCardOf(cell));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text(), QStringLiteral("Ann\nann@x.test"));
    pane->actions().cellAttendeeSelected(*cell, paneAttendee("Bob", "bob@x.test"));
    QPointer<QLabel> second = qobject_cast<QLabel*>(pane->contactCardOf(cell));
    ASSERT_TRUE(second);
    EXPECT_NE(first.data(), second.data());
    EXPECT_EQ(second->text(), QStringLiteral("Bob\nbob@x.test"));
    // At this point the old card may be deleted already or only hidden; either will do until
    // deferred deletions are delivered.
    EXPECT_TRUE(!first || !first->isVisible());
    // The card replaced is gone; the card still open goes with the pane.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "the replaced card stays in memory";
    // A cell outside the pane's columns does not size rows or mark reads.
    readertest::SubjectCardCell stray;
    EXPECT_EQ(pane->tableIndexOfCell(stray), -1);
    EXPECT_EQ(pane->tableIndexOfCell(*cell), 0);
    pane.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // `second` was still open when the pane was destroyed, so its removal has to come from the
    // pane's own end and not from a newer card replacing it.
    EXPECT_TRUE(second.isNull()) << "the pane's open card outlives it";
}

}  // namespace reading_pane_actions_ui_test
