/*
 * Drives the reader window that stands on its own through both of its ways in: an attached mail
 * file that has to be imported first, and a stored mail that is handed over ready. For the import
 * the fixture supplies an environment that only keeps the two callbacks, so a test decides when
 * the import succeeds or fails and can read which mails were deleted. Windows are held in a
 * QPointer, closed, and then destroyed by flushing the deferred deletes, because closing only
 * posts the deletion. The windows kept by key are counted for the whole process, so a window left
 * open by one test would show in the count of a later one.
 */
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/detached_reader_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeySequence>
#include <QPointer>
#include <QSet>
#include <QTest>

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/ui_env.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_action_buttons.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reading_pane_controller.h"
#include "bridge/mail/mail_class_map.h"
#include "mail.h"
#include "tests/UI/ui_test_app.h"

namespace detached_reader_window_test {

// A new fixture is built for each test, so the callbacks and the list of deleted ids start out
// empty.
class DetachedReaderWindowTest : public ::testing::Test {
protected:
    // Members are built before this body runs, so app already exists when the class map is loaded.
    DetachedReaderWindowTest() { bridge::mail::loadMailClassMap(); }

    // Builds an import that never ends by itself: start stores both callbacks and returns, and the
    // test calls done or failed when it wants the answer to arrive. Both lambdas hold this, so a
    // window must not use its environment after the fixture is gone.
    kvm::MailEmlImportEnvironment import() {
        kvm::MailEmlImportEnvironment e;
        e.start = [this](std::function<void(const WANMail&)> d, std::function<void()> f) {
            done = std::move(d);
            failed = std::move(f);
        };
        // Notes the id in place of a real deletion, so a test can see which mail was disposed of
        // and how many times.
        e.deleteLocalMail = [this](const WANMail& mail) { deleted << mail.itemID(); };
        return e;
    }
    // The window destroys itself after closing. A QPointer turns null at that moment, where a
    // plain pointer would dangle.
    QPointer<kvm::DetachedReaderWindow> open() {
        kvm::MailEmlSource source;
        source.mailId = QStringLiteral("carrier");
        source.attachmentId = QStringLiteral("1");
        // The attachment's name serves as the window title until an imported mail brings its
        // subject.
        source.attachmentName = QStringLiteral("minutes.eml");
        return kvm::DetachedReaderWindow::openEml(source, import(), kvm::ConversationDetailEnvironment{});
    }

    quenrak::test::UiAppFirst app;
    // Empty until the window has called start, and calling an empty std::function throws. Tests
    // that call it right after open() rely on the import being started inside openEml().
    std::function<void(const WANMail&)> done;
    std::function<void()> failed;
    QStringList deleted;
};

// Until the import answers, the cover is shown and the failure label is hidden. failed() swaps the
// two within the call, as no event is run before the checks that follow it.
TEST_F(DetachedReaderWindowTest, AFailedImportTakesTheCoverAwayAndSaysSo) {
    QPointer<kvm::DetachedReaderWindow> window = open();
    ASSERT_TRUE(window);
    // A child's isVisible() is true only when its ancestors are shown too, so the window has to be
    // on screen before cover and label are looked at.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("minutes.eml"));
    EXPECT_TRUE(window->cover()->isVisible());
    EXPECT_FALSE(window->failureLabel()->isVisible());
    failed();
    EXPECT_FALSE(window->cover()->isVisible());
    EXPECT_TRUE(window->failureLabel()->isVisible());
    EXPECT_EQ(window->failureLabel()->text(), kvm::MailEmlImport::failureText());
    quenrak::test::saveScreenshot(window->grab().toImage(), QStringLiteral("reader-eml-failed.png"));
    window->close();
    // Runs the posted deletion now. Without this line the QPointer would still be set at the next
    // check, as no event loop is running to do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
    // No mail was imported, so closing has no temporary mail to remove.
    EXPECT_TRUE(deleted.isEmpty());
}

// Follows an import that succeeds: the mail replaces the attachment's name as title, and deleting
// it must clean up both the window and the temporary row.
TEST_F(DetachedReaderWindowTest, TheImportedMailShowsAndItsDeleteClosesTheWindowAndTheTemporaryMail) {
    QPointer<kvm::DetachedReaderWindow> window = open();
    ASSERT_TRUE(window);
    auto row = std::make_shared<wan::MutableMail>();
    row->setItemID("tmp-eml");
    row->setSubject("Minutes of Monday");
    // Takes effect within the call: the title goes from "minutes.eml" to "Minutes of Monday" with
    // no event run in between.
    done(WANMail(row));
    EXPECT_FALSE(window->cover()->isVisible());
    EXPECT_FALSE(window->failureLabel()->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Minutes of Monday"));
    // Stops the test here when no mail is set, since the next line dereferences it.
    ASSERT_TRUE(window->pane()->controller().curMail());
    EXPECT_EQ(window->pane()->controller().curMail()->itemID(), QStringLiteral("tmp-eml"));
    EXPECT_EQ(window->pane()->controller().title(), QStringLiteral("Minutes of Monday"));
    // The false stands for a mail that is not flagged; the row was given no tags.
    EXPECT_EQ(window->pane()->actionButtons()->visibleActions, kvm::ReadingPaneController::standardActions(false));

    // A detached pane ignores the mail list's selection.
    window->pane()->controller().handleNotification(QStringLiteral("kMailNotificationSessionListEmpty"), {});
    EXPECT_EQ(window->pane()->controller().title(), QStringLiteral("Minutes of Monday"));

    // There is no close() in this test: the Delete action has to close the window itself, besides
    // passing the mail to deleteLocalMail.
    window->pane()->actions().performAction(kvm::ReadingPaneActions::Delete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
    // Comparing the whole list also catches a double deletion, such as one by the action and
    // another by the closing window.
    EXPECT_EQ(deleted, QStringList{"tmp-eml"});
}

// Each key gets a window of its own, because the first key press already destroys the one it is
// sent to.
TEST_F(DetachedReaderWindowTest, EscapeOrControlWClosesTheWindow) {
    // Escape carries no modifier, so keyboardModifiers() is empty for it and holds Control for W.
    // On macOS Qt treats ControlModifier as the Command key by default.
    for (const QKeyCombination keys : {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::ControlModifier, Qt::Key_W)}) {
        SCOPED_TRACE(QKeySequence(keys).toString().toStdString());
        QPointer<kvm::DetachedReaderWindow> window = open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
        // Qt matches a window's shortcuts only while that window is active, so being exposed is
        // not enough for the key press.
        window->activateWindow();
        QTest::keyClick(window.data(), keys.key(), keys.keyboardModifiers());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(window);
    }
}

// A single mail's window offers what its flag calls for.
TEST_F(DetachedReaderWindowTest, AStoredMailsWindowOffersToFlagOrUnflagItAsItIs) {
    // Pairs the tags stored with a mail and the flag state the window must read from them. Of
    // these cases only the tag "1" counts as flagged; no tags and the tag "5" do not.
    struct Case {
        std::set<std::string> tags;
        bool flagged;
    };
    // Gives each row its own id, and with it its own window key: f-0, f-1, f-2. It is raised while
    // the id is built, so the n printed on a failure is one higher than the number in the id.
    int n = 0;
    for (const Case& c : {Case{{}, false}, Case{{"1"}, true}, Case{{"5"}, false}}) {
        auto row = std::make_shared<wan::MutableMail>();
        row->setItemID("f-" + std::to_string(n++));
        row->setTags(c.tags);
        QPointer<kvm::DetachedReaderWindow> window = kvm::DetachedReaderWindow::openMail(
            QString::fromStdString(row->itemID()), WANMail(row), kvm::ConversationDetailEnvironment{});
        ASSERT_TRUE(window);
        EXPECT_EQ(window->pane()->actionButtons()->visibleActions, kvm::ReadingPaneController::standardActions(c.flagged))
            << n;
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A mail without subject opened in a window of its own is titled in the
// interface's language, in the window's header and its title bar; the
// header keeps 16 from the window's top.
TEST_F(DetachedReaderWindowTest, AMailWithoutSubjectIsTitledInTheInterfacesLanguage) {
    // Copies the current environment and changes the languages alone, so the other settings stay
    // as they were.
    kvm::UiEnv env = kvm::uiEnv();
    env.languages = {QStringLiteral("zh-Hans")};
    // Has to be in force before the window opens, because both titles are checked straight after
    // opening, with no event run that could update them.
    kvm::ScopedUiEnv chinese(env);
    auto row = std::make_shared<wan::MutableMail>();
    row->setItemID("untitled");
    QPointer<kvm::DetachedReaderWindow> window = kvm::DetachedReaderWindow::openMail(
        QStringLiteral("reader:untitled"), WANMail(row), kvm::ConversationDetailEnvironment{});
    ASSERT_TRUE(window);
    // The parentheses are full-width characters and belong to the expected text.
    EXPECT_EQ(window->pane()->controller().title(), QString::fromUtf8("（无主题）"));
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("（无主题）"));
    // Positions are settled by the layout once the window is shown and its events are handled; the
    // header's place means nothing before that.
    window->show();
    QCoreApplication::processEvents();
    // mapTo() gives the header's top left corner in the window's own coordinates, which begin
    // below the system's title bar, so the frame is not part of the 16.
    EXPECT_EQ(window->pane()->headerView()->mapTo(window, QPoint(0, 0)).y(), 16);
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A contact's mail opens read-only: its window offers no actions.
TEST_F(DetachedReaderWindowTest, AReadOnlyWindowOffersNoActions) {
    auto row = std::make_shared<wan::MutableMail>();
    row->setItemID("read-only");
    row->setSubject("Agenda");
    // A view mode of 1 empties the list of actions, while the subject still becomes the window
    // title.
    QPointer<kvm::DetachedReaderWindow> window = kvm::DetachedReaderWindow::openMail(
        QStringLiteral("reader:read-only"), WANMail(row), kvm::ConversationDetailEnvironment{}, /*viewMode=*/1);
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->pane()->actionButtons()->visibleActions.isEmpty());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Agenda"));
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// This call is given no environment, so the fixture's hand-operated import plays no part, and the
// window has to be looked up among the application's top-level widgets.
TEST_F(DetachedReaderWindowTest, AnAttachedMailWithNoCoreToImportItSaysSoAtOnce) {
    // No signed-in account: the core's import cannot start.
    kvm::DetachedReaderWindow::openEmlAttachment(QStringLiteral("carrier"), QStringLiteral("2"),
                                                 QStringLiteral("notes.eml"));
    QPointer<kvm::DetachedReaderWindow> window;
    // A closed window can stay in this list until its deferred delete has run, hence the test for
    // visibility. With several visible reader windows the last one found would be taken.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<kvm::DetachedReaderWindow*>(top); found && found->isVisible()) window = found;
    }
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("notes.eml"));
    // No event has run since the opening call, so the import must have failed, and the window must
    // have shown it, before that call returned.
    EXPECT_TRUE(window->import()->failed());
    EXPECT_FALSE(window->cover()->isVisible());
    EXPECT_TRUE(window->failureLabel()->isVisible());
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
}

// The key in the first argument decides which window is used, not the id of the mail: the same
// mail opened as "reader:m-7" and "reader:m-8" gives two windows.
TEST_F(DetachedReaderWindowTest, AStoredMailOpensOneWindowPerKeyAndAClosedOneOpensAgain) {
    auto row = std::make_shared<wan::MutableMail>();
    row->setItemID("m-7");
    row->setSubject("Budget");
    const WANMail mail(row);
    QPointer<kvm::DetachedReaderWindow> first =
        kvm::DetachedReaderWindow::openMail(QStringLiteral("reader:m-7"), mail, kvm::ConversationDetailEnvironment{});
    ASSERT_TRUE(first);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first.data()));
    // A stored mail needs no import, so nothing covers the pane, unlike the windows opened from an
    // attachment.
    EXPECT_FALSE(first->cover()->isVisible());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Budget"));
    ASSERT_TRUE(first->pane()->controller().curMail());
    EXPECT_EQ(first->pane()->controller().curMail()->itemID(), QStringLiteral("m-7"));

    // A key that is already open gives back the very same window, compared here by address.
    EXPECT_EQ(kvm::DetachedReaderWindow::openMail(QStringLiteral("reader:m-7"), mail,
                                                  kvm::ConversationDetailEnvironment{}),
              first.data());
    QPointer<kvm::DetachedReaderWindow> other =
        kvm::DetachedReaderWindow::openMail(QStringLiteral("reader:m-8"), mail, kvm::ConversationDetailEnvironment{});
    EXPECT_NE(other.data(), first.data());

    first->close();
    other->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    // Closed windows are forgotten.
    EXPECT_EQ(kvm::DetachedReaderWindow::keptWindowCount(), 0u);
    // The key of a window destroyed just before must be free again and lead to a new window.
    QPointer<kvm::DetachedReaderWindow> again =
        kvm::DetachedReaderWindow::openMail(QStringLiteral("reader:m-7"), mail, kvm::ConversationDetailEnvironment{});
    ASSERT_TRUE(again);
    // Exactly one also means that the entry of "reader:m-8" went away together with its window.
    EXPECT_EQ(kvm::DetachedReaderWindow::keptWindowCount(), 1u);
    again->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(kvm::DetachedReaderWindow::keptWindowCount(), 0u);
}

// Tab goes through the window's commands, each named; every stop on the way
// has a name.
TEST_F(DetachedReaderWindowTest, TabReachesEveryCommandOfAStoredMailsWindowAndEachStopIsNamed) {
    auto row = std::make_shared<wan::MutableMail>();
    row->setItemID("t-1");
    row->setSubject("Tabs");
    QPointer<kvm::DetachedReaderWindow> window =
        kvm::DetachedReaderWindow::openMail(QStringLiteral("reader:t-1"), WANMail(row), kvm::ConversationDetailEnvironment{});
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    window->activateWindow();
    // A set, because Tab wraps round and may stop at the same button more than once.
    QSet<qlonglong> reached;
    QStringList unnamed;
    // Twelve presses are the upper bound for going round. The number has to cover the commands and
    // the other stops between them, so a window with more stops needs more presses.
    for (int i = 0; i < 12; ++i) {
        // Sends Tab to whatever has the focus now, as a real keyboard would; the window itself
        // takes the key while nothing is focused.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.data(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        // Focus that is nowhere or outside this window is passed over, though the step still uses
        // up one of the twelve.
        if (!focused || !window->isAncestorOf(focused)) continue;
        if (focused->accessibleName().isEmpty()) unnamed << QString::fromLatin1(focused->metaObject()->className());
        // A command is recognised as a direct child of the button bar, and its number is read from
        // its "action" property.
        if (focused->parentWidget() == window->pane()->actionButtons()) reached << focused->property("action").toLongLong();
    }
    const QList<int64_t> commands = kvm::ReadingPaneController::standardActions(false);
    for (int64_t action : commands) EXPECT_TRUE(reached.contains(action)) << action;
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u',').toStdString();
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace detached_reader_window_test
