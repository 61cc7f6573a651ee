// The mail cell's widgets in a window: the collapsed recipient line and its
// show-more count, the token menu's copy, and the buttons, avatar and recall
// button reaching the cell's delegate (or nothing without one).
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/conversation_detail_cell.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Mail/Session/session_mail_rules.h"
#include "account.h"
#include "attendee.h"
#include "bridge/mail/mail_class_map.h"
#include "mail.h"
#include "tests/UI/Components/Zorvel/MailBiz/reader_fixtures.h"
#include "tests/UI/Components/Zorvel/web_test_app.h"
#include "UI/Components/Common/MTTokenField/mt_token_field.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_floating_detail_header_view.h"

namespace mail_cell_recipients_ui_test {

// The tests' own user. The fixture returns this address as the first account, and its
// includesUserEmail compares with it, so a mail is the user's own only when its sender is exactly
// this string.
const QString kAccount = QStringLiteral("me@quenrak.test");
// Works as folder type and folder id at once, because the fixture's folderRid returns the type it
// is given. If that fake ever maps types to other ids, mails built with this constant are no
// longer in the folder meant here.
constexpr qint64 kSent = 4;

std::shared_ptr<wan::MutableAttendee> person(const std::string& name, const std::string& email) {
    auto a = std::make_shared<wan::MutableAttendee>();
    a->setName(name);
    a->setEmail(email);
    return a;
}

WANMail mailOf(const std::string& itemId, int recipients, const std::string& sender = "ann@x.test",
               qint64 folder = 1) {
    auto row = std::make_shared<wan::MutableMail>();
    row->setItemID(itemId);
    row->setSubject("Quarterly plan");
    row->setSender(person("Ann", sender));
    row->setFolderRID(static_cast<uint64_t>(folder));
    std::vector<std::shared_ptr<wan::Attendee>> to;
    for (int i = 0; i < recipients; ++i) {
        to.push_back(person("Recipient number " + std::to_string(i), "r" + std::to_string(i) + "@x.test"));
    }
    row->setToRecipients(to);
    return WANMail(row);
}

// Keeps one string per callback in the order they come, so a single comparison of the list proves
// which callbacks ran, in what order, and that no other recorded one did. Where the target
// matters, the string carries the mail's id or the attendee's address.
class Recorder final : public kvm::MailCellDelegate {
public:
    // Counted apart from calls: a height can be reported by a load or a layout change as well as
    // by a click, and an entry for it would upset the exact comparisons of the list.
    void cellBodyDidLoad(kvm::ConversationDetailCell&, uint32_t, double) override { ++heights; }
    void cellReplyMail(kvm::ConversationDetailCell&, const WANMail& m) override { calls << "reply:" + m.itemID(); }
    void cellReplyAllMail(kvm::ConversationDetailCell&, const WANMail&, bool) override { calls << "replyAll"; }
    void cellForwardMail(kvm::ConversationDetailCell&, const WANMail&) override { calls << "forward"; }
    void cellDeleteMail(kvm::ConversationDetailCell&, const WANMail&) override { calls << "delete"; }
    void cellMoveMail(kvm::ConversationDetailCell&, const WANMail&) override { calls << "move"; }
    void cellSaveMail(kvm::ConversationDetailCell&, const WANMail&) override { calls << "save"; }
    void cellAttendeeSelected(kvm::ConversationDetailCell&, const WANAttendee& a) override {
        calls << "card:" + a.email();
    }
    void cellAttendeeSelectedAt(kvm::ConversationDetailCell&, const WANAttendee& a, const QPointF&) override {
        calls << "cardAt:" + a.email();
    }
    void cellChangeReadStatus(kvm::ConversationDetailCell&, const WANMail&) override { calls << "readStatus"; }
    void cellEditMail(kvm::ConversationDetailCell&, const WANMail&) override { calls << "edit"; }
    void cellRevokeMail(kvm::ConversationDetailCell&, const WANMail& m) override { calls << "revoke:" + m.itemID(); }

    QStringList calls;
    int heights = 0;
};

// Base classes are constructed before members and before the constructor's body, so WebAppFirst is
// done before the scheme handler is touched below.
class MailCellRecipientsTest : public ::testing::Test, public quenrak::test::WebAppFirst {
protected:
    MailCellRecipientsTest() {
        bridge::mail::loadMailClassMap();
        kvm::MailDetailSources s;
        s.firstAccount = [] { return readertest::accountWithEmail(kAccount); };
        // Drops the work it is handed, so nothing left to the background runs or answers during a
        // test.
        s.runInBackground = [](std::function<void()>) {};
        s.folderRid = [](qint32 type) -> qint64 { return type; };
        s.includesUserEmail = [](const QString& email) { return email == kAccount; };
        // Every mail starts with status 0, which leaves the recall button with its plain title. A
        // result reaches the cell only when a test hands it one.
        s.revokeStatus = [](const QString&) -> qint64 { return 0; };
        s.revokeFailCount = [](const QString&) { return 0; };
        kvm::setMailDetailSources(s);
        source = std::make_shared<readertest::FakeMailSource>();
        zorvel::readerSchemeHandler().setMailSource(source);
    }
    // The scheme handler and the detail sources are shared by the whole process and outlive the
    // fixture. Left in place, they would serve this test's mails and answers to the next one.
    ~MailCellRecipientsTest() override {
        zorvel::readerSchemeHandler().setMailSource(nullptr);
        kvm::setMailDetailSources({});
    }

    // The body is stored before the cell is set up, since setting up asks for it at once. The cell
    // is sized and shown first, because isVisible is false for any child of a hidden window and
    // the recipient line is laid out for the cell's width.
    void bind(kvm::KVMMailComplexCellView& cell, const WANMail& mail, int width = 640) {
        source->put(mail.itemID(), {.bodyHtml = QStringLiteral("<p>Plan</p>"),
                                    .inlineSources = {},
                                    .forwardedBody = {},
                                    .forwardHeader = {}});
        cell.resize(width, 300);
        cell.show();
        cell.setupWithViewModel(kvm::MailDetailViewModel::viewModelWithMail(mail), 0, width, 1);
        // Handles the events already waiting and returns; it does not wait for the page. Tests
        // that use this must not count on a loaded body.
        QCoreApplication::processEvents();
    }

    std::shared_ptr<readertest::FakeMailSource> source;
};

TEST_F(MailCellRecipientsTest, TheCollapsedLineCountsTheRecipientsItLeavesOut) {
    kvm::KVMMailComplexCellView cell;
    bind(cell, mailOf("six", 6));
    MTTokenField* field = cell.recipientTokenField();
    // The field keeps all six tokens here however few are drawn; visibleTokens below tells how
    // many fit.
    ASSERT_EQ(field->originalTokens().size(), 6);
    // Narrow the cell until two tokens fit: the button says four more.
    bool sawTwo = false;
    // The width at which two tokens fit depends on the fonts, so it is searched for in steps of
    // 10. The text is checked at each width on the way: with all 6 shown, 0 are hidden and the
    // text is empty; with 2 shown it counts 4.
    for (int width = 1400; width >= 200 && !sawTwo; width -= 10) {
        cell.resize(width, 300);
        QCoreApplication::processEvents();
        const int shown = field->visibleTokens();
        ASSERT_GE(shown, 0);
        const int hidden = 6 - shown;
        EXPECT_EQ(cell.showMoreRecipientButton()->text(),
                  hidden > 0 ? kvm::localized(QStringLiteral("mail.detail.recipientCountFormat")).arg(hidden) : QString())
            << width;
        sawTwo = shown == 2;
    }
    // Stops here if no width gave exactly two tokens, since the count of 4 below holds only for 6
    // - 2.
    ASSERT_TRUE(sawTwo);
    EXPECT_EQ(cell.showMoreRecipientButton()->text(),
              kvm::localized(QStringLiteral("mail.detail.recipientCountFormat")).arg(4));
    EXPECT_TRUE(cell.showMoreRecipientButton()->isVisible());

    // Expanded: every token, no button; collapsed again: the count is back.
    cell.showMoreRecipientButton()->click();
    EXPECT_TRUE(cell.controller().recipientsExpanded());
    EXPECT_FALSE(cell.showMoreRecipientButton()->isVisible());
    EXPECT_EQ(field->objectValue().size(), 6);
    // The button is hidden while expanded, so the controller's toggle collapses the line. The
    // width has not changed, so the same four are left out again.
    cell.controller().toggleRecipients();
    EXPECT_TRUE(cell.showMoreRecipientButton()->isVisible());
    EXPECT_EQ(cell.showMoreRecipientButton()->text(),
              kvm::localized(QStringLiteral("mail.detail.recipientCountFormat")).arg(4));
}

TEST_F(MailCellRecipientsTest, AMailWithoutRecipientsHidesTheWholeLine) {
    kvm::KVMMailComplexCellView cell;
    bind(cell, mailOf("none", 0));
    EXPECT_FALSE(cell.recipientTitleLabel()->isVisible());
    EXPECT_FALSE(cell.recipientTokenField()->isVisible());
    EXPECT_FALSE(cell.showMoreRecipientButton()->isVisible());
}

// A recipient's token reads as the display-name rules name the person.
TEST_F(MailCellRecipientsTest, ATokenShowsThePersonsDisplayName) {
    // The fake name is built from the address and not from "Ann", so the expected text can come
    // only from this rule.
    kvm::MailRulesEnvironment names;
    names.displayName = [](const WANAttendee& a) { return QStringLiteral("Known as ") + a.email(); };
    kvm::setMailRulesEnvironment(names);
    kvm::KVMMailComplexCellView cell;
    bind(cell, mailOf("names", 1));
    const WANAttendee ann(person("Ann", "ann@x.test"));
    EXPECT_EQ(cell.displayStringForRepresentedObject(cell.recipientTokenField()->tokens(), QVariant::fromValue(ann)),
              QStringLiteral("Known as ann@x.test"));
    // A value that holds no attendee gives an empty string; its own text "x" is not shown.
    EXPECT_EQ(cell.displayStringForRepresentedObject(cell.recipientTokenField()->tokens(), QVariant(QStringLiteral("x"))),
              QString());
    // The fixture's destructor does not reset this environment, so it is done here. The checks
    // above are EXPECTs, which go on after a failure, so this line is still reached.
    kvm::setMailRulesEnvironment({});
}

TEST_F(MailCellRecipientsTest, TheTokenMenuCopiesNameAndBracketedAddress) {
    kvm::KVMMailComplexCellView cell;
    bind(cell, mailOf("menu", 1));
    const WANAttendee ann(person("Ann", "ann@x.test"));
    // The test owns this menu. Declared after the cell, it is deleted before it.
    std::unique_ptr<QMenu> menu(cell.recipientMenu(QVariant::fromValue(ann)));
    const QList<QAction*> items = menu->actions();
    // Separators count as actions: the address is at 0, the separators are at 1 and 4, and the
    // copy entry is at 2. A new entry shifts the indexes used below.
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(items[0]->text(), QStringLiteral("ann@x.test"));
    EXPECT_TRUE(items[0]->isChecked());
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_TRUE(items[4]->isSeparator());
    EXPECT_EQ(cell.attendeeOnMenu().email(), QStringLiteral("ann@x.test"));
    // Runs the entry without opening the menu. Name, bracketed address and semicolon are joined
    // without spaces.
    items[2]->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Ann<ann@x.test>;"));

    // A token that is no attendee keeps the last attendee and shows no address.
    std::unique_ptr<QMenu> other(cell.recipientMenu(QVariant(QStringLiteral("text"))));
    EXPECT_EQ(other->actions()[0]->text(), QString());
    // The cell remembers the attendee between menus, and only a value that holds an attendee
    // replaces it.
    EXPECT_EQ(cell.attendeeOnMenu().email(), QStringLiteral("ann@x.test"));
}

// Each right click on a recipient makes a menu; once it has closed, it is
// gone, with its actions.
TEST_F(MailCellRecipientsTest, ATokensMenuGoesOnceItHasClosed) {
    kvm::KVMMailComplexCellView cell;
    cell.resize(640, 400);
    cell.show();
    bind(cell, mailOf("menus", 1));
    MTTokenField* field = cell.recipientTokenField();
    ASSERT_TRUE(field->isVisible());
    // A negative x means no token found yet; it ends the scan below at the first hit and makes the
    // assertion after it fail if there is none.
    QPoint onToken(-1, -1);
    for (int x = 0; x < field->width() && onToken.x() < 0; ++x) {
        if (field->hittedAttachment(QPointF(x, field->height() / 2.0), nullptr)) onToken = QPoint(x, field->height() / 2);
    }
    ASSERT_GE(onToken.x(), 0) << "no token on the recipient line";
    // allWidgets also lists hidden widgets, so a menu that is closed but not deleted still counts.
    const auto menusMade = [] {
        int n = 0;
        for (QWidget* top : QApplication::allWidgets()) {
            n += qobject_cast<QMenu*>(top) && top->objectName() == QLatin1String("recipientMenu");
        }
        return n;
    };
    for (int click = 0; click < 3; ++click) {
        bool shown = false;
        // Queued before the click is sent, because the menu runs its own event loop inside
        // sendEvent. The timer fires in that loop and closes the popup; without it the call would
        // not return.
        QTimer::singleShot(0, [&shown] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                shown = popup->objectName() == QLatin1String("recipientMenu");
                popup->close();
            }
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, onToken, field->mapToGlobal(onToken));
        QApplication::sendEvent(field, &event);
        EXPECT_TRUE(shown) << click;
        // Widgets given to deleteLater go only when their DeferredDelete events are delivered,
        // which is forced here so that the count does not depend on a later event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(menusMade(), 0) << click;
    }
    // A choice made in the menu still runs as it closes.
    QGuiApplication::clipboard()->clear();
    QTimer::singleShot(0, [] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            QTest::keyClick(popup, Qt::Key_Down);
            QTest::keyClick(popup, Qt::Key_Return);
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, onToken, field->mapToGlobal(onToken));
    QApplication::sendEvent(field, &event);
    // The clipboard was emptied first, so this text can come only from the entry the two keys
    // chose.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Recipient number 0<r0@x.test>;"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(menusMade(), 0);
}

TEST_F(MailCellRecipientsTest, ButtonsAndTheAvatarReachTheDelegateOnlyWhenThereIsOne) {
    Recorder recorder;
    kvm::KVMMailComplexCellView cell;
    bind(cell, mailOf("m1", 2));
    KVMMailActionButtons* bar = cell.headerView()->mailActionButtons();
    ASSERT_NE(bar->buttonWithAction(0), nullptr);
    // Without a delegate a click does nothing.
    bar->buttonWithAction(0)->click();
    cell.headerView()->avatarButton()->click();
    EXPECT_TRUE(recorder.calls.isEmpty());

    // Set after the mail was bound, so the clicks below also show that the delegate is looked up
    // when a button is pressed.
    cell.setCellDelegate(&recorder);
    bar->buttonWithAction(0)->click();
    bar->buttonWithAction(4)->click();
    cell.headerView()->avatarButton()->click();
    EXPECT_EQ(recorder.calls, (QStringList{"reply:m1", "forward", "card:ann@x.test"}));
    // Expanding the recipients tells the pane the row's new height.
    const int before = recorder.heights;
    cell.showMoreRecipientButton()->click();
    // No events are handled between the two readings, so a late report from the page cannot be
    // mistaken for the one the click causes.
    EXPECT_EQ(recorder.heights, before + 1);
}

TEST_F(MailCellRecipientsTest, TheRecallButtonOfAnOwnSentMailAsksAndShowsTheResult) {
    Recorder recorder;
    kvm::KVMMailComplexCellView cell;
    cell.setCellDelegate(&recorder);
    // The recall button needs an own mail in the sent folder, so both the sender and the folder
    // differ from mailOf's defaults.
    bind(cell, mailOf("sent1", 1, kAccount.toStdString(), kSent));
    QPushButton* recall = cell.revokeButton();
    ASSERT_TRUE(recall->isVisible());
    EXPECT_EQ(recall->text(), kvm::localized(QStringLiteral("mail.revoke.title")));
    recall->click();
    EXPECT_EQ(recorder.calls, QStringList{"revoke:sent1"});
    ASSERT_TRUE(cell.handlesRevokeResults());
    // The result is handed in directly, under the id of the mail the cell is bound to; the click
    // above only asked the delegate.
    cell.onRevokeTaskFinished(QStringLiteral("sent1"), 3, 0);
    EXPECT_EQ(recall->text(), kvm::localized(QStringLiteral("mail.revoke.success")));

    // Someone else's mail has no button.
    kvm::KVMMailComplexCellView theirs;
    bind(theirs, mailOf("in1", 1));
    EXPECT_FALSE(theirs.revokeButton()->isVisible());
}

}  // namespace mail_cell_recipients_ui_test
