// The invitation card of the reading pane, offscreen over fake core
// answers: the answer controls of one's own invitation, the optional row,
// a mail without a sender, the on-behalf-of sender, the collapsed attendee
// line, the token menu, print, the attachment list and a body whose fetch
// failed.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "Infrastructure/Category/ui_env.h"
#include "UI/Calendar/Invitation/kvm_calendar_mail_detail_cell_view.h"
#include "UI/Calendar/Shared/calendar_event_kind.h"
#include "UI/Components/Common/wan_ui_util.h"
#include <QWebEngineView>

#include "UI/Components/Zorvel/Attachment/attachment_preview_dialog.h"
#include "UI/Components/Zorvel/Attachment/wan_attachment_view_model.h"
#include "UI/Components/Zorvel/Attachment/wan_attachments_list_view.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/conversation_detail_column.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_action_buttons.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_reader_view.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_link_dispatch.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_scheme_handler.h"
#include "acd/manual_list_model.h"
#include "attendee.h"
#include "bridge/calendar/wan_calendar_rows.h"
#include "bridge/mail/mail_class_map.h"
#include "mail.h"
#include "tests/UI/Calendar/Invitation/invitation_fakes.h"
#include "tests/UI/Components/Zorvel/MailBiz/reader_fixtures.h"
#include "tests/UI/Components/Zorvel/web_test_app.h"
#include "tests/UI/ui_test_app.h"

namespace calendar_mail_detail_cell_ui_test {

using invitation_fakes::at;
using kvm::calendar::KVMCalendarMailDetailCellView;

// Role 1 makes the attendee required and 2 optional, as setAttendees uses them.
WANCalendarAttendee attendee(const QString& email, const QString& name, int role) {
    WANMutableCalendarAttendee a;
    a.setEmail(email);
    a.setName(name);
    a.setRole(role);
    return a;
}

std::shared_ptr<wan::MutableAttendee> person(const char* email, const char* name) {
    auto who = std::make_shared<wan::MutableAttendee>();
    who->setEmail(email);
    who->setName(name);
    return who;
}

// Tests change fake first, then make a cell and bind a mail to it. WebAppFirst is a base and not a
// member, so it is constructed before the members and the constructor's body. scoped_ is declared
// before fake and is therefore destroyed after it.
class CalendarMailDetailCell : public ::testing::Test, public quenrak::test::WebAppFirst {
protected:
    CalendarMailDetailCell() {
        bridge::mail::loadMailClassMap();
        scoped_ = invitation_fakes::pinnedUiEnv();
        // Hands the placeholder back, so the names the tests see are those set on the mail and the
        // attendees. The lookup is not tied to the fixture's life, so the destructor has to take
        // it out again. hasAccount may be null.
        kvm::setDisplayNameLookup([](const QString&, const QString& placeholder, bool* hasAccount) {
            if (hasAccount) *hasAccount = true;
            return placeholder;
        });
        fake.event.setStartTime(at(2017, 3, 5, 9, 0));
        fake.event.setEndTime(at(2017, 3, 5, 10, 30));
        // By default somebody else is the organizer, so the answer pop-up is there for the tests
        // that use it.
        fake.event.setOrganizerEmail(QStringLiteral("bob@quenrak.test"));
        setAttendees(2, 0);
    }
    ~CalendarMailDetailCell() override { kvm::setDisplayNameLookup(nullptr); }

    void setAttendees(int required, int optional) {
        QList<WANCalendarAttendee> people;
        for (int i = 0; i < required; ++i)
            people << attendee(QStringLiteral("r%1@x.test").arg(i), QStringLiteral("Required %1").arg(i), 1);
        for (int i = 0; i < optional; ++i)
            people << attendee(QStringLiteral("o%1@x.test").arg(i), QStringLiteral("Optional %1").arg(i), 2);
        bridge::calendar::setAttendeeList(fake.event, people);
    }

    // A null sender leaves out both sender and from. A sender without a from puts the same person
    // in both fields, which the card reads as a mail sent in one's own name. Tests that need two
    // different mails vary itemId.
    std::shared_ptr<wan::MutableMail> mailRow(const char* sender = "ann@x.test", const char* from = nullptr,
                                              const char* itemId = "invitation-1") {
        auto row = std::make_shared<wan::MutableMail>();
        row->setItemID(itemId);
        row->setSubject("Design review");
        row->setBizType(1);
        row->setBizExtension("{}");
        if (sender) {
            row->setSender(person(sender, "Ann"));
            row->setFrom(from ? person(from, "Bob") : person(sender, "Ann"));
        }
        return row;
    }
    std::shared_ptr<kvm::MailDetailViewModel> mail(const char* sender = "ann@x.test", const char* from = nullptr) {
        return kvm::MailDetailViewModel::viewModelWithMail(WANMail(mailRow(sender, from)));
    }

    // The fake's services replace whatever env brings, so a test passes env for its other hooks
    // only. The cell comes back neither shown nor bound to a mail. It must not outlive the
    // fixture, whose fake answers it.
    std::unique_ptr<KVMCalendarMailDetailCellView> cell(int width = 600,
                                                        kvm::calendar::InvitationCellEnvironment env = {}) {
        env.services = fake.services();
        auto made = std::make_unique<KVMCalendarMailDetailCellView>(env);
        made->resize(width, 400);
        return made;
    }

    std::unique_ptr<kvm::ScopedUiEnv> scoped_;
    invitation_fakes::FakeInvitation fake;
};

TEST_F(CalendarMailDetailCell, OnesOwnInvitationHidesThePopUpAndMovesShowInCalendar) {
    for (const bool own : {false, true}) {
        fake.event.setOrganizerEmail(own ? QStringLiteral("demo@quenrak.test") : QStringLiteral("bob@quenrak.test"));
        auto c = cell();
        c->setupWithViewModel(mail(), 0, 600, 1);
        // The cell is never shown here, so isVisible would be false for all its children. isHidden
        // tells what the card itself has hidden.
        EXPECT_EQ(c->statusPopupButton()->isHidden(), own);
        EXPECT_EQ(c->showCalendarButtonLeftMargin(), own ? 64 : 0);
        EXPECT_EQ(c->responseStatusButtonWidth(), 0);
        EXPECT_FALSE(c->viewCalendarButton()->isHidden());
    }
}

// The date is in the grey of text style 7; without attachments the loading
// text stands 45 px and the body 12 px below the separator line.
TEST_F(CalendarMailDetailCell, TheDateIsGreyAndTheBodyKeepsItsDistanceFromTheLine) {
    auto c = cell();
    c->setupWithViewModel(mail(), 0, 600, 1);
    EXPECT_EQ(c->findChild<QLabel*>(QStringLiteral("sendDateLabel"))->palette().color(QPalette::WindowText),
              QColor(142, 142, 147));
    c->resize(600, 900);
    c->show();
    // Places the children now. Otherwise that waits for the event loop, and the positions read
    // below would be old ones. It is needed again after setBodyLoaded, which puts the reader in
    // place of the loading text.
    c->layout()->activate();
    // QRect's bottom() is top + height - 1, so the + 1 gives the first row below the line. The top
    // margins are added further down because the distance is measured to the content and not to
    // the widget's edge.
    const int line = c->separatorLine()->geometry().bottom() + 1;
    QLabel* loading = c->loadingLabel();
    ASSERT_TRUE(loading->isVisibleTo(c.get()));
    EXPECT_EQ(loading->y() + loading->contentsMargins().top() - line, 45);
    c->setBodyLoaded(true);
    c->layout()->activate();
    EXPECT_EQ(c->readerView()->y() + c->readerView()->contentsMargins().top() - line, 12);
    // The cell ends with its own light line along its whole bottom edge.
    QWidget* bottom = c->cellSeparatorView();
    ASSERT_TRUE(bottom->isVisibleTo(c.get()));
    EXPECT_EQ(bottom->geometry(), QRect(0, c->height() - 1, c->width(), 1));
    // Reads the painted colour and not a palette entry. Image and widget coordinates agree at a
    // device pixel ratio of 1.
    EXPECT_EQ(c->grab().toImage().pixelColor(c->width() / 2, c->height() - 1), QColor(238, 238, 238));
}

TEST_F(CalendarMailDetailCell, TheOptionalRowShowsOnlyWithOptionalAttendees) {
    for (const int optional : {0, 2}) {
        setAttendees(2, optional);
        auto c = cell();
        c->setupWithViewModel(mail(), 0, 600, 1);
        EXPECT_EQ(c->optionalHeaderLabel()->isHidden(), optional == 0);
        EXPECT_EQ(c->optionalTokenField()->isHidden(), optional == 0);
        EXPECT_EQ(c->optionalRowHeight(), optional == 0 ? 0 : 18);
        // Both sides are booleans: with optional attendees any height but 0 will do, without them
        // it has to be 0.
        EXPECT_EQ(c->optionalFieldHeight() == 0, optional == 0) << "a hidden row adds nothing to the height";
    }
}

TEST_F(CalendarMailDetailCell, WithoutAnEventTheCardShowsNoTimePlaceOrAnswer) {
    // The mail is still an invitation, but the fake has no event for it. The fields are hidden
    // rather than left empty, and the time field's height drops to 0 so that it takes no room.
    fake.hasEvent = false;
    auto c = cell();
    c->setupWithViewModel(mail(), 0, 600, 1);
    c->show();
    QCoreApplication::processEvents();
    quenrak::test::saveScreenshot(c->grab().toImage(), QStringLiteral("reader-invitation-no-event.png"));
    EXPECT_TRUE(c->timeTextField()->isHidden());
    EXPECT_TRUE(c->locationTextField()->isHidden());
    EXPECT_TRUE(c->statusPopupButton()->isHidden());
    EXPECT_EQ(c->timeFieldHeight(), 0);
}

TEST_F(CalendarMailDetailCell, AMailWithoutASenderShowsAWhiteAvatarAndNoSenderToken) {
    auto c = cell();
    c->setupWithViewModel(mail(nullptr), 0, 600, 1);
    EXPECT_TRUE(c->senderNameLabel()->tokenArray().isEmpty());
    const QImage avatar = c->senderAvatarButton()->icon().pixmap(c->senderAvatarButton()->size()).toImage();
    // A null image has no pixels to compare, so it is ruled out before the size and the centre are
    // read.
    ASSERT_FALSE(avatar.isNull());
    EXPECT_EQ(avatar.size(), c->senderAvatarButton()->size());
    EXPECT_EQ(avatar.pixelColor(avatar.width() / 2, avatar.height() / 2), QColor(Qt::white));
}

TEST_F(CalendarMailDetailCell, ASenderForSomeoneElseReadsOnBehalfOfThem) {
    struct Case {
        const char* from;
        const char* text;
    };
    // Without a from, mailRow names Ann in both fields and her name stands alone. Bob as a
    // different from adds the second name to the text, while the value stays Ann's address.
    const Case cases[] = {{nullptr, "Ann"}, {"bob@x.test", "Ann on behalf of Bob"}};
    for (const Case& c : cases) {
        auto made = cell();
        made->setupWithViewModel(mail("ann@x.test", c.from), 0, 600, 1);
        auto& tokens = made->senderNameLabel()->tokens();
        const QVariant token = made->senderNameLabel()->tokenArray().value(0);
        // The delegate may give no answer. value_or turns that into an empty string, which then
        // fails the comparison.
        EXPECT_EQ(made->displayStringForRepresentedObject(tokens, token).value_or(QString()), QString::fromLatin1(c.text));
        EXPECT_EQ(made->valueStringForRepresentedObject(tokens, token).value_or(QString()), "ann@x.test")
            << "the value is the sender's own address";
        EXPECT_EQ(made->senderNameLabel()->accessibleName(), QString::fromLatin1(c.text));
    }
}

TEST_F(CalendarMailDetailCell, TheUsableWidthLeavesRoomForTheButtonAndTheLabel) {
    auto c = cell();
    // Sizes set by hand make the result independent of fonts, and no mail has to be bound for it.
    // The 142 px taken off 600 are the 50 px button, the label and the space around them.
    c->showAllButton()->setFixedWidth(50);
    c->requiredHeaderLabel()->setGeometry(20, 0, 40, 16);
    EXPECT_EQ(c->maxWidthForTokenFieldBasedOnWidth(600), 458);
}

TEST_F(CalendarMailDetailCell, TheCollapsedLineCountsTheAttendeesItLeavesOut) {
    setAttendees(12, 0);
    auto crowded = cell(600);
    crowded->setupWithViewModel(mail(), 0, 600, 1);
    MTTokenField* field = crowded->requiredTokenField();
    const int shown = field->visibleTokens();
    // How many tokens fit depends on the fonts, so the expected remainder is worked out from the
    // number shown. The two assertions make sure that the line really is collapsed: with none or
    // all 12 shown, the button's count would prove little.
    ASSERT_GT(shown, 0);
    ASSERT_LT(shown, 12);
    EXPECT_EQ(crowded->showAllButton()->text(), WANUIUtil::showMoreTitleWithRemainCount(12 - shown).text);

    setAttendees(2, 0);
    auto roomy = cell(1200);
    roomy->setupWithViewModel(mail(), 0, 1200, 1);
    EXPECT_EQ(roomy->requiredTokenField()->visibleTokens(), 2);
    EXPECT_FALSE(roomy->showAllButton()->isHidden()) << "the button shows when all fit";
    EXPECT_EQ(roomy->showAllButton()->text(), WANUIUtil::showMoreTitleWithRemainCount(0).text) << "the glyph alone";

    // Expanding shows everybody and hides the button, in the tokens' style 2.
    crowded->showAllButton()->click();
    EXPECT_TRUE(crowded->showAllButton()->isHidden());
    EXPECT_EQ(field->tokenArray().size(), 12);
    EXPECT_EQ(field->tokenStyle(), 2u);
}

TEST_F(CalendarMailDetailCell, TheSendersMenuCopiesTheSendersAddress) {
    auto c = cell();
    c->setupWithViewModel(mail(), 0, 600, 1);
    const QVariant token = c->senderNameLabel()->tokenArray().value(0);
    // The test owns the menu it gets back. A missing menu becomes a null pointer, which the
    // assertion catches.
    std::unique_ptr<QMenu> menu(c->menuForToken(c->senderNameLabel()->tokens(), token, 0).value_or(nullptr));
    ASSERT_TRUE(menu);
    QStringList titles;
    for (QAction* a : menu->actions()) titles << a->text();
    EXPECT_EQ(titles, (QStringList{"ann@x.test", QString(), "Copy Address", "Write Mail", QString(), "Add to Contacts"}));
    // Separators count as actions and have an empty text, so Copy Address is number 2, after the
    // address and the first separator.
    menu->actions()[2]->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->text(), "ann@x.test");
}

// Write Mail on an attendee's token starts a mail to that attendee by name
// and address, a name with a comma or quotes included; an attendee without
// a name gets the bare address.
TEST_F(CalendarMailDetailCell, WriteMailOnAnAttendeeNamesTheRecipient) {
    QStringList asked;
    kvm::MailLinkHooks hooks;
    // The bar between recipients would show a name split at its comma: "Lee, Ann" has to arrive as
    // one recipient, not two.
    hooks.compose = [&](const kvm::MailComposeRequest& request) { asked << request.to.join(QLatin1Char('|')); };
    kvm::setMailLinkHooks(hooks);
    // The expected strings are escaped for C++ on top of the mail's own quoting. The address
    // itself carries one backslash before each quote inside the name, and the whole name stands in
    // double quotes.
    const struct {
        const char* name;
        const char* to;
    } cases[] = {{"Ann Lee", "\"Ann Lee\" <ann@x.test>"},
                 {"Lee, Ann \"A\"", "\"Lee, Ann \\\"A\\\"\" <ann@x.test>"},
                 {"", "ann@x.test"}};
    for (const auto& c : cases) {
        WANMutableCalendarAttendee attendee;
        attendee.setEmail(QStringLiteral("ann@x.test"));
        attendee.setName(QString::fromUtf8(c.name));
        QWidget parent;
        QMenu* menu = kvm::calendar::attendeeTokenMenu(attendee, &parent);
        QAction* write = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == QLatin1String("Write Mail")) write = a;
        ASSERT_TRUE(write);
        // Emptied right before the trigger, so the comparison covers this one request.
        asked.clear();
        write->trigger();
        EXPECT_EQ(asked, QStringList{QString::fromUtf8(c.to)}) << c.name;
    }
    // The hook holds a reference to asked, so it has to be taken out before that list goes out of
    // scope.
    kvm::setMailLinkHooks({});
}

TEST_F(CalendarMailDetailCell, PrintHidesTheActionBarAndLeavesItAsItWas) {
    auto c = cell();
    c->setupWithViewModel(mail(), 0, 600, 1);
    QList<bool> hiddenWhilePrinting;
    // Takes the place of the real print and notes the bar's state at that very moment. The two
    // entries expected at the end also show that each print calls it once and before performAction
    // returns.
    c->printer = [&](QWidget*) { hiddenWhilePrinting << c->actionButtons()->isHidden(); };
    // Both starting states are tried, because a print that simply showed the bar afterwards would
    // be right for a visible bar and wrong for a hidden one.
    for (const bool shown : {false, true}) {
        c->actionButtons()->setVisible(shown);
        c->controller().performAction(KVMMailActionPrint);
        EXPECT_EQ(c->actionButtons()->isHidden(), !shown);
    }
    EXPECT_EQ(hiddenWhilePrinting, (QList<bool>{true, true}));
}

TEST_F(CalendarMailDetailCell, AnAnswerFromThePopUpRebuildsItAndADeclineDisablesIt) {
    auto c = cell();
    c->setupWithViewModel(mail(), 0, 600, 1);
    c->show();
    QCoreApplication::processEvents();
    quenrak::test::saveScreenshot(c->grab().toImage(), QStringLiteral("reader-invitation.png"));
    auto* popup = c->statusPopupButton();
    EXPECT_EQ(popup->text(), "Accept");
    // An answer rebuilds the choices, so each action is looked up when it is used and no pointer
    // is kept from one answer to the next.
    popup->choices()->actions()[0]->trigger();
    ASSERT_EQ(fake.replies.size(), 1);
    EXPECT_EQ(fake.replies[0].status, 1);
    EXPECT_EQ(popup->text(), "Accepted");
    EXPECT_EQ(popup->responseStatus(), 1);
    // Accepted: tentative, then decline.
    popup->choices()->actions()[2]->trigger();
    EXPECT_EQ(fake.replies.last().status, 2);
    EXPECT_FALSE(popup->isEnabled());
    // After the decline one choice is left and the button is off, so the answer cannot be changed
    // from this pop-up any more.
    EXPECT_EQ(popup->choices()->actions().size(), 1);
}

WANAttachment stored(const char* name, const char* id) {
    WANMutableAttachment a;
    a.setFileNameInServer(QString::fromLatin1(name));
    a.setAttachmentID(QString::fromLatin1(id));
    a.setByteLength(2048);
    return a;
}

TEST_F(CalendarMailDetailCell, TheAttachmentListOpensAnAttachedMailButNotAText) {
    QStringList opened;
    kvm::calendar::InvitationCellEnvironment env;
    // Answers within the call, so the list is already filled when setupWithViewModel returns and
    // the test need not wait.
    env.loadAttachments = [](const std::shared_ptr<kvm::MailDetailViewModel>& model, QObject*, auto done) {
        // The upper-case ending checks that an attached mail is recognized whatever the case of
        // its name.
        done(model->mail(), {stored("Minutes.EML", "1"), stored("minutes.txt", "2")});
    };
    env.openEml = [&](const QString& item, const QString& id, const QString& name) {
        opened << QStringLiteral("%1 %2 %3").arg(item, id, name);
    };
    auto c = cell(600, env);
    c->show();
    c->setupWithViewModel(mail(), 0, 600, 1);
    ASSERT_TRUE(c->attachmentBgView()->isVisibleTo(c.get()));
    auto& list = c->attachmentView()->controller();
    ASSERT_EQ(list.count(), 2);
    ASSERT_TRUE(c->attachmentListHeight().has_value());
    EXPECT_GT(*c->attachmentListHeight(), 0);

    // What the list asks its delegate when a row is opened.
    struct Case {
        int row;
        bool handled;
    };
    // Only the attached mail is opened through the card. openEml then gets the mail's item ID, the
    // attachment's ID and the file name, which makes the single entry "invitation-1 1
    // Minutes.EML".
    for (const Case k : {Case{0, true}, Case{1, false}}) {
        const auto model = list.at(k.row);
        ASSERT_TRUE(model);
        EXPECT_EQ(c->canHandleAttachment(model), k.handled) << model->fileName().toStdString();
        if (k.handled) c->openAttachment(model);
    }
    EXPECT_EQ(opened, QStringList{QStringLiteral("invitation-1 1 Minutes.EML")});

    // Without attachments the list and its room go.
    kvm::calendar::InvitationCellEnvironment none;
    none.loadAttachments = [](const std::shared_ptr<kvm::MailDetailViewModel>& model, QObject*, auto done) {
        done(model->mail(), {});
    };
    auto plain = cell(600, none);
    plain->show();
    plain->setupWithViewModel(mail(), 0, 600, 1);
    EXPECT_FALSE(plain->attachmentBgView()->isVisibleTo(plain.get()));
    // No attachments means a height without a value, not a height of 0.
    EXPECT_FALSE(plain->attachmentListHeight().has_value());
}

// Answers no page, as the reader's source does when the mail's detail could
// not be fetched from the service.
class FailingMailSource final : public zorvel::ReaderMailSource {
public:
    // The zero timer answers from the event loop, after load has returned, as a real fetch would.
    // The receiver is the timer's context, so the answer is dropped if the receiver is destroyed
    // first. done is captured by value because the parameter is gone by then.
    void load(const zorvel::ReaderMailAddress&, QObject* receiver, Done done) override {
        ++asked;
        QTimer::singleShot(0, receiver, [done] { done(std::nullopt); });
    }
    int asked = 0;
};

TEST_F(CalendarMailDetailCell, ABodyWhoseFetchFailedSaysSoAndTheAnswerStillWorks) {
    kvm::MailDetailSources sources;
    sources.firstAccount = [] { return readertest::accountWithEmail(QStringLiteral("demo@quenrak.test")); };
    sources.includesUserEmail = [](const QString&) { return false; };
    // Work handed over here is never run, so nothing in the background can change the outcome.
    sources.runInBackground = [](std::function<void()>) {};
    kvm::setMailDetailSources(sources);
    auto failing = std::make_shared<FailingMailSource>();
    zorvel::readerSchemeHandler().setMailSource(failing);
    // Both settings above outlast the test unless they are put back. A destructor does it even
    // when an ASSERT leaves early, and since the cell is declared later, it is gone before the
    // sources change.
    struct Restore {
        ~Restore() {
            zorvel::readerSchemeHandler().setMailSource(nullptr);
            kvm::setMailDetailSources({});
        }
    } restore;

    QList<double> heights;
    auto c = cell();
    // Set before the mail is bound so that no report is missed. The last report has to match the
    // height the card ends with, once the failure text has replaced the loading text. heights is
    // declared before the cell, which holds a reference to it.
    c->setHeightReport([&](uint32_t, double h) { heights << h; });
    c->show();
    c->setupWithViewModel(mail(), 0, 600, 1);
    // The failure arrives through the event loop, so the test keeps it running for at most 15 s.
    // The number of pages asked, printed on a timeout, tells a source that was never asked from a
    // failure that was not shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return c->bodyFailureLabel()->isVisibleTo(c.get()); }, 15000))
        << "pages asked: " << failing->asked;
    EXPECT_FALSE(c->loadingLabel()->isVisibleTo(c.get())) << "not left loading";
    EXPECT_FALSE(c->readerView()->webView().isVisibleTo(c.get()));
    EXPECT_EQ(c->bodyFailureLabel()->text(), "The content of this mail could not be loaded.");
    ASSERT_FALSE(heights.isEmpty()) << "the table is told the cell's height";
    EXPECT_EQ(heights.last(), c->frameHeight());

    // The header and the answer stay usable.
    EXPECT_TRUE(c->senderNameLabel()->isVisibleTo(c.get()));
    EXPECT_TRUE(c->timeTextField()->isVisibleTo(c.get()));
    auto* popup = c->statusPopupButton();
    ASSERT_TRUE(popup->isVisibleTo(c.get()));
    ASSERT_TRUE(popup->isEnabled());
    popup->choices()->actions()[0]->trigger();
    ASSERT_EQ(fake.replies.size(), 1);
    EXPECT_EQ(popup->responseStatus(), 1);
}

TEST_F(CalendarMailDetailCell, TheReadingPaneShowsTheNextInvitationInTheCellOfTheLast) {
    // The maker is set on the class and not on one column, and it captures this fixture, so
    // restore clears it before the fixture goes. The column is declared after restore and is
    // destroyed before that.
    kvm::ConversationDetailColumn::setCalendarCellMaker(
        [this](kvm::ConversationDetailView::CellKind, uint32_t, QWidget* parent) -> kvm::ConversationDetailCell* {
            kvm::calendar::InvitationCellEnvironment env;
            env.services = fake.services();
            // Never calls back, so the attachments stay pending. The test looks at the bound mail
            // alone.
            env.loadAttachments = [](auto&&...) {};
            return new KVMCalendarMailDetailCellView(env, parent);
        });
    struct Restore {
        ~Restore() { kvm::ConversationDetailColumn::setCalendarCellMaker({}); }
    } restore;
    // A conversation with one invitation, in a new model each time, so the table gets a full
    // change of model in every round.
    const auto conversation = [this](const char* itemId) {
        auto model = std::make_shared<acd::ManualListModel>(std::vector<acd::ACDVariant>{});
        model->appendObjects({acd::ACDVariant(std::shared_ptr<acd::IACDKV>(mailRow("ann@x.test", nullptr, itemId)))});
        return model;
    };
    // The column's work runs at once, as a reset asked while a row binds
    // would: the reused cell must not still claim the last mail.
    kvm::ConversationDetailColumn column({}, 0, nullptr, kvm::ConversationDetailColumn::mailCellFactory());
    column.resize(700, 800);
    column.show();
    // Each round expects another ID than the one before, so a cell that keeps its last mail fails.
    // The third goes back to the first mail, which by then is no longer the one shown.
    for (const char* itemId : {"invitation-a", "invitation-b", "invitation-a"}) {
        column.table()->updateWithModel(conversation(itemId));
        QCoreApplication::processEvents();
        const auto rows = column.rowWidgets();
        ASSERT_FALSE(rows.isEmpty()) << itemId;
        // The cast gives null when the row holds some other kind of cell, so this also checks that
        // the maker above was used.
        auto* shown = qobject_cast<KVMCalendarMailDetailCellView*>(rows.first());
        ASSERT_TRUE(shown) << itemId;
        ASSERT_TRUE(shown->viewModel()) << itemId;
        EXPECT_EQ(shown->viewModel()->mail().itemID(), QString::fromLatin1(itemId));
    }
}

TEST_F(CalendarMailDetailCell, PaintingAsksForNoNames) {
    setAttendees(12, 2);
    auto c = cell();
    c->show();
    c->setupWithViewModel(mail(), 0, 600, 1);
    // Binding asks once for everybody on the card, 12 + 2 + 1 = 15 addresses. What follows has to
    // do without a new request, even the expansion, which shows attendees the collapsed line had
    // left out.
    ASSERT_EQ(fake.nameRequests.size(), 1);
    EXPECT_EQ(fake.nameRequests[0].size(), 15) << "twelve required, two optional and the sender";
    for (int i = 0; i < 3; ++i) c->grab();
    c->controller().toggleShowAll();
    c->grab();
    EXPECT_EQ(fake.nameRequests.size(), 1) << "the token texts are made from the cache";
}

TEST_F(CalendarMailDetailCell, NamesLearnedAfterTheCardWasFilledReplaceTheOnesItShows) {
    // The cache knows nothing until the module has its last answer.
    bool learned = false;
    kvm::setDisplayNameLookup([&](const QString& email, const QString& placeholder, bool* hasAccount) {
        if (hasAccount) *hasAccount = true;
        if (!learned) return placeholder;
        return email == QLatin1String("ann@x.test") ? QStringLiteral("Ann From The Directory") : placeholder;
    });
    for (const bool sameMail : {true, false}) {
        SCOPED_TRACE(sameMail ? "the card still shows the mail" : "the card shows another mail");
        learned = false;
        // The fake lives through both rounds, so its records are emptied to count this round
        // alone.
        fake.nameRequests.clear();
        fake.namesLearned.clear();
        auto c = cell();
        c->show();
        c->setupWithViewModel(mail(), 0, 600, 1);
        EXPECT_EQ(c->senderNameLabel()->accessibleName(), QStringLiteral("Ann"));
        ASSERT_EQ(fake.namesLearned.size(), 1);
        // Taken before any second binding, because it has to be the first mail's answer that comes
        // late.
        auto lastAnswer = fake.namesLearned.first();
        if (!sameMail) {
            // The second mail has the same sender on purpose: a card that took the late answer
            // would show the directory's name here too, so a label that still reads Ann shows that
            // the answer was ignored.
            c->setupWithViewModel(
                kvm::MailDetailViewModel::viewModelWithMail(WANMail(mailRow("ann@x.test", nullptr, "invitation-2"))),
                0, 600, 1);
        }
        // Has to come before the answer is delivered, since the card reads the names again at that
        // point.
        learned = true;
        ASSERT_TRUE(lastAnswer);
        lastAnswer();
        QCoreApplication::processEvents();
        // Another mail's answer leaves the card as its own binding made it.
        EXPECT_EQ(c->senderNameLabel()->accessibleName(),
                  sameMail ? QStringLiteral("Ann From The Directory") : QStringLiteral("Ann"));
        // One request for each binding, so 1 or 2. The answer itself adds none.
        EXPECT_EQ(fake.nameRequests.size(), sameMail ? 1 : 2) << "the texts are made again without asking";
    }
}

}  // namespace calendar_mail_detail_cell_ui_test
