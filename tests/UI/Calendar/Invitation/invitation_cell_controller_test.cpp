// The invitation cell's decisions over a recording view and fake core
// answers: what it binds, its height, when the body loads again, what an
// answer and its refusal do, "show in calendar", token presses and the
// action bar.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "Infrastructure/Category/ui_env.h"
#include "UI/Calendar/Invitation/invitation_cell_controller.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/conversation_detail_table.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_action_buttons.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_cell_delegate.h"
#include "attendee.h"
#include "bridge/calendar/wan_calendar_rows.h"
#include "bridge/mail/mail_class_map.h"
#include "mail.h"
#include "tests/UI/Calendar/Invitation/invitation_fakes.h"
#include "tests/UI/Components/Zorvel/MailBiz/quiet_detail_cell.h"

namespace invitation_cell_controller_test {

using invitation_fakes::at;
using kvm::calendar::InvitationCellContent;
using kvm::calendar::InvitationCellController;

// Stands in for the cell's widgets. The setters record what the controller asked for, and the
// height getters return plain fields that a test may change before it asks for the cell's height.
// The default fields add up to 36 + 20 + 0 + 22 + 18 = 96.
struct RecordingView : kvm::calendar::InvitationCellView {
    InvitationCellContent content;
    int binds = 0;
    QList<int> statuses;
    bool expanded = false;
    int loads = 0;
    bool loaded = false;
    double sender = 36, required = 20, optional = 0, time = 22, location = 18;
    // No value means that no list is shown, which differs from a list of height 0: the controller
    // adds the 12 px gap only when there is a value.
    std::optional<double> attachments;
    int prints = 0;
    QStringList toasts;

    void bindContent(const InvitationCellContent& c) override {
        content = c;
        ++binds;
    }
    void setResponseStatus(int status) override { statuses << status; }
    void setAttendeesExpanded(bool on) override { expanded = on; }
    void loadBody(const std::shared_ptr<kvm::MailDetailViewModel>&) override { ++loads; }
    void setBodyLoaded(bool on) override { loaded = on; }
    double senderFieldHeight() const override { return sender; }
    double requiredFieldHeight() const override { return required; }
    double optionalFieldHeight() const override { return optional; }
    double timeFieldHeight() const override { return time; }
    double locationFieldHeight() const override { return location; }
    std::optional<double> attachmentListHeight() const override { return attachments; }
    QStringList shownAttachments;
    bool failed = false;
    // The list counts as 40 px high however many rows it gets, so a test can expect 40 + 12 more
    // without measuring anything.
    void showAttachments(const WANMail&, const QList<WANAttachment>& rows) override {
        shownAttachments.clear();
        for (const WANAttachment& row : rows) shownAttachments << row.fileNameInServer();
        attachments = 40;
    }
    void hideAttachments() override {
        shownAttachments.clear();
        attachments.reset();
    }
    // The returned 30 is the height of the failure text. The controller uses it in place of a body
    // height, so the cell grows by exactly this much after a failure.
    double showBodyFailed() override {
        failed = true;
        loaded = false;
        return 30;
    }
    void printCell() override { ++prints; }
    void showToast(const QString& key) override { toasts << key; }
};

// Writes each callback as a short word into one list, so a test can check both what was called
// last and that nothing was called. The two attendee callbacks also keep their attendee, and the
// card callback keeps its position.
struct RecordingDelegate : kvm::MailCellDelegate {
    QStringList calls;
    QPointF at;
    WANAttendee attendee;
    // The row and the height go into one string, for example "height 3 558", so a height reported
    // for the wrong row fails the comparison too.
    void cellBodyDidLoad(kvm::ConversationDetailCell&, uint32_t row, double h) override {
        calls << QStringLiteral("height %1 %2").arg(row).arg(h);
    }
    void cellReplyMail(kvm::ConversationDetailCell&, const WANMail&) override { calls << "reply"; }
    void cellReplyAllMail(kvm::ConversationDetailCell&, const WANMail&, bool with) override {
        calls << (with ? "reply all with attachments" : "reply all");
    }
    void cellForwardMail(kvm::ConversationDetailCell&, const WANMail&) override { calls << "forward"; }
    void cellDeleteMail(kvm::ConversationDetailCell&, const WANMail&) override { calls << "delete"; }
    void cellMoveMail(kvm::ConversationDetailCell&, const WANMail&) override { calls << "move"; }
    void cellSaveMail(kvm::ConversationDetailCell&, const WANMail&) override { calls << "save"; }
    void cellAttendeeSelected(kvm::ConversationDetailCell&, const WANAttendee& a) override {
        calls << "sender";
        attendee = a;
    }
    void cellAttendeeSelectedAt(kvm::ConversationDetailCell&, const WANAttendee& a, const QPointF& p) override {
        calls << "card";
        attendee = a;
        at = p;
    }
    void cellChangeReadStatus(kvm::ConversationDetailCell&, const WANMail&) override { calls << "read"; }
    void cellEditMail(kvm::ConversationDetailCell&, const WANMail&) override { calls << "edit"; }
    void cellRevokeMail(kvm::ConversationDetailCell&, const WANMail&) override { calls << "revoke"; }
};

// Only passed through to the delegate.
using AnyCell = readertest::QuietDetailCell;

// The tests use role 1 for a required attendee and role 2 for an optional one.
WANCalendarAttendee attendee(const char* email, const char* name, int role) {
    WANMutableCalendarAttendee a;
    a.setEmail(QString::fromLatin1(email));
    a.setName(QString::fromLatin1(name));
    a.setRole(role);
    return a;
}

// Builds a new model on every call, so two calls with the same item id give two objects for one
// mail. The tests of repeated binding rely on this: the controller must recognise the mail itself
// and not the pointer. A null sender leaves both the sender and the from field unset.
std::shared_ptr<kvm::MailDetailViewModel> mailModel(const char* itemId, const char* sender = "bob@quenrak.test") {
    auto row = std::make_shared<wan::MutableMail>();
    row->setItemID(itemId);
    row->setSubject("Design review");
    row->setBizType(1);
    row->setBizExtension("{}");
    if (sender) {
        auto who = std::make_shared<wan::MutableAttendee>();
        who->setEmail(sender);
        who->setName("Bob");
        row->setSender(who);
        row->setFrom(who);
    }
    return kvm::MailDetailViewModel::viewModelWithMail(WANMail(row));
}

class InvitationCellControllerTest : public ::testing::Test {
protected:
    // The default invitation runs from 9:00 to 10:30 on 5 March 2017, Shanghai time, and is
    // organised by bob. The fake counts only demo's address as the user's own, so by default the
    // user is a guest who may answer.
    InvitationCellControllerTest() {
        bridge::mail::loadMailClassMap();
        scoped_ = invitation_fakes::pinnedUiEnv();
        fake.event.setStartTime(at(2017, 3, 5, 9, 0));
        fake.event.setEndTime(at(2017, 3, 5, 10, 30));
        fake.event.setLocation(QStringLiteral("Studio"));
        fake.event.setOrganizerEmail(QStringLiteral("bob@quenrak.test"));
        bridge::calendar::setAttendeeList(
            fake.event, {attendee("demo@quenrak.test", "Demo", 1), attendee("lin@x.test", "Lin Wei", 1)});
        fake.calendar.setItemID(QStringLiteral("item-1"));
        fake.status = 0;
    }
    // The delegate is attached before the controller is handed out, so the heights reported during
    // the first setup are recorded as well. No attachment loader is set here; tests that need one
    // build their own environment.
    std::unique_ptr<InvitationCellController> make(std::function<void(const WANCalendarEvent&)> show = {}) {
        kvm::calendar::InvitationCellEnvironment env;
        // The services keep a pointer to the fake and read its fields when called, so a test may
        // change the event, the status or the stored events after the controller exists.
        env.services = fake.services();
        env.showEvent = std::move(show);
        auto controller = std::make_unique<InvitationCellController>(view, std::move(env));
        controller->setDelegate(&delegate, &cell);
        return controller;
    }

    // Declared first and therefore destroyed last: the pinned zone, language and clock stay in
    // force until the view and the fakes are gone.
    std::unique_ptr<kvm::ScopedUiEnv> scoped_;
    invitation_fakes::FakeInvitation fake;
    RecordingView view;
    RecordingDelegate delegate;
    AnyCell cell;
};

// The answer button needs two things: an event, and an organizer who is not the user. With the
// button the calendar button has a left margin of 0, without it 64.
TEST_F(InvitationCellControllerTest, BindsWhoMayAnswerAndWhatTheInvitationHolds) {
    struct Case {
        const char* name;
        const char* organizer;
        bool hasEvent;
        bool withOptional;
        bool showsResponse;
        int margin;
    };
    const Case cases[] = {
        {"bob's invitation", "bob@quenrak.test", true, false, true, 0},
        {"demo's own", "demo@quenrak.test", true, true, false, 64},
        {"no event", "bob@quenrak.test", false, false, false, 64},
    };
    for (const Case& c : cases) {
        fake.event.setOrganizerEmail(QString::fromLatin1(c.organizer));
        fake.hasEvent = c.hasEvent;
        QList<WANCalendarAttendee> people{attendee("demo@quenrak.test", "Demo", 1)};
        if (c.withOptional) people << attendee("opt@x.test", "Opt", 2);
        bridge::calendar::setAttendeeList(fake.event, people);
        // A fresh view per case sets the load count and the recorded statuses back to zero, so the
        // checks below see one setup only.
        view = RecordingView();
        auto controller = make();
        controller->setup(mailModel("m1"), 0, 600);
        EXPECT_EQ(view.content.showsResponse, c.showsResponse) << c.name;
        EXPECT_EQ(view.content.calendarButtonLeftMargin, c.margin) << c.name;
        EXPECT_EQ(view.content.responseButtonWidth, 0) << c.name;
        EXPECT_EQ(view.content.hasEvent, c.hasEvent) << c.name;
        EXPECT_EQ(view.content.showsOptional, c.withOptional) << c.name;
        EXPECT_EQ(view.content.time.isEmpty(), !c.hasEvent) << c.name << ": no time without an event";
        EXPECT_EQ(view.statuses.isEmpty(), !c.hasEvent) << c.name;
        EXPECT_EQ(view.loads, 1) << c.name << ": the body shows with or without an event";
    }
}

// The same controller is filled twice, first without and then with a sender, so a sender must be
// worked out anew for each binding.
TEST_F(InvitationCellControllerTest, AMailWithoutASenderBindsNone) {
    auto controller = make();
    controller->setup(mailModel("m1", nullptr), 0, 600);
    EXPECT_FALSE(view.content.sender.has_value());
    controller->setup(mailModel("m2"), 0, 600);
    ASSERT_TRUE(view.content.sender.has_value());
    EXPECT_EQ(view.content.sender->email(), "bob@quenrak.test");
}

TEST_F(InvitationCellControllerTest, TheHeightAddsTheFieldsTheBodyAndTheAttachments) {
    auto controller = make();
    controller->setup(mailModel("m1"), 3, 600);
    // The view's fields add up to 96, so the height before the body is 96 + 110 = 206.
    const double fields = view.sender + view.required + view.time + view.location + view.optional;
    EXPECT_EQ(controller->cellHeight(), fields + 110) << "before the body: no body, no attachments";
    // Set before the body is reported loaded, because the height the delegate is told is taken at
    // that moment and has to include the list.
    view.attachments = 40;
    controller->bodyLoaded(300);
    // 96 for the fields, 300 for the body, 40 for the list, 12 for its gap and 110 fixed make 558,
    // so the delegate hears "height 3 558".
    EXPECT_EQ(controller->cellHeight(), fields + 300 + 40 + 12 + 110);
    EXPECT_TRUE(view.loaded);
    ASSERT_FALSE(delegate.calls.isEmpty());
    EXPECT_EQ(delegate.calls.last(), QStringLiteral("height 3 %1").arg(fields + 462)) << "told with its row";
}

// The two setups with m1 pass different model objects for one mail, so the body may stay. Reuse
// has to forget that mail, otherwise the third setup would show a cell without its body.
TEST_F(InvitationCellControllerTest, TheBodyLoadsOncePerBindingAndAgainAfterReuse) {
    auto controller = make();
    controller->setup(mailModel("m1"), 0, 600);
    controller->setup(mailModel("m1"), 0, 600);
    EXPECT_EQ(view.loads, 1) << "filled again for the same mail: the body stays";
    EXPECT_EQ(view.binds, 2) << "the header is bound each time";
    controller->prepareForReuse();
    controller->setup(mailModel("m1"), 0, 600);
    EXPECT_EQ(view.loads, 2) << "after reuse it loads again";
    controller->setup(mailModel("m2"), 0, 600);
    EXPECT_EQ(view.loads, 3) << "another mail in the cell loads its own";
}

TEST_F(InvitationCellControllerTest, AnAnswerShowsOnceTheCoreHasItAndARefusalToasts) {
    // The core answers later, as it does.
    QList<std::function<void()>> pending;
    bool refuse = false;
    kvm::calendar::InvitationCellEnvironment env;
    env.services = fake.services();
    // The fake's own reply calls done at once, which leaves no moment in which the answer is still
    // on its way. This one queues the outcome, so the test can look at the view before it delivers
    // it.
    env.services.respond = [&](const WANMutableCalendar&, const WANMutableCalendarEvent&, int status, const WANFolder&,
                               QObject*, auto done, auto fail) {
        fake.replies.append({status, QString(), QString()});
        // The refusal flag is captured by reference and read when the queued call runs, so it must
        // be set before takeFirst()() and not necessarily before answer().
        pending << [&refuse, done, fail] {
            if (refuse) fail(WANError(1201, QStringLiteral("refused"), QStringLiteral("calendar")));
            else done();
        };
    };
    auto controller = std::make_unique<InvitationCellController>(view, env);
    controller->setup(mailModel("m1"), 0, 600);
    // Filling the cell has already recorded the event's stored status 0. It is cleared so that the
    // list holds answers only.
    view.statuses.clear();

    controller->answer(1);
    EXPECT_TRUE(view.statuses.isEmpty()) << "nothing changes while the answer is on its way";
    pending.takeFirst()();
    EXPECT_EQ(view.statuses, QList<int>{1});

    refuse = true;
    controller->answer(2);
    pending.takeFirst()();
    EXPECT_EQ(view.statuses, QList<int>{1}) << "a refused answer leaves the pop-up as it was";
    EXPECT_EQ(view.toasts, QStringList{QStringLiteral("calendar.response.failed")});
    ASSERT_EQ(fake.replies.size(), 2);
    EXPECT_EQ(fake.replies[0].status, 1);
    EXPECT_EQ(fake.replies[1].status, 2);

    // An answer arriving after the cell went reaches nothing.
    refuse = false;
    controller->answer(3);
    // The third answer is still queued when the controller is destroyed. Its callback runs
    // afterwards and must notice that its receiver is gone instead of reaching into it.
    controller.reset();
    pending.takeFirst()();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.statuses, QList<int>{1});
}

TEST_F(InvitationCellControllerTest, ShowInCalendarShowsTheStoredEventOfTheItem) {
    QList<WANCalendarEvent> shown;
    auto controller = make([&](const WANCalendarEvent& e) { shown << e; });
    WANMutableCalendarEvent stored;
    stored.setSubject(QStringLiteral("stored"));
    struct Case {
        const char* name;
        const char* itemId;
        bool hasStored;
        int shown;
    };
    const Case cases[] = {{"no item id", "", true, 0}, {"no stored event", "item-1", false, 0}, {"found", "item-1", true, 1}};
    for (const Case& c : cases) {
        shown.clear();
        // The stored event is looked up by the item id of the parsed calendar record, not by the
        // mail's id, so the empty case is made here.
        fake.calendar.setItemID(QString::fromLatin1(c.itemId));
        // Two events are stored and only the first has a subject, so the check below can tell
        // which of them was shown.
        fake.storedEvents = c.hasStored ? QList<WANCalendarEvent>{stored, WANMutableCalendarEvent()} : QList<WANCalendarEvent>{};
        // The case's name serves as the mail's item id. Every case is thus a new mail for the one
        // controller, and nothing carries over from the case before.
        controller->setup(mailModel(c.name), 0, 600);
        controller->showInCalendar();
        ASSERT_EQ(shown.size(), c.shown) << c.name;
        if (c.shown) EXPECT_EQ(shown[0].subject(), "stored") << "the first stored event";
    }
}

TEST_F(InvitationCellControllerTest, ACollapsedListExpandsOnAPressAndAnExpandedOneOpensTheCard) {
    auto controller = make();
    controller->setup(mailModel("m1"), 2, 600);
    // The token carries a calendar attendee, while the delegate receives a mail attendee. Email
    // and name must survive that conversion.
    const QVariant lin = QVariant::fromValue(attendee("lin@x.test", "Lin Wei", 1));
    // The same token is pressed twice. The first press passes true and only expands the list,
    // whatever its position; the second passes false and opens the card at the position given.
    controller->tokenPressed(lin, true, QPointF(10, 10));
    EXPECT_TRUE(controller->isShowingAll());
    EXPECT_TRUE(view.expanded);
    EXPECT_FALSE(delegate.calls.contains("card")) << "the first press only expands";
    EXPECT_TRUE(delegate.calls.last().startsWith("height 2")) << "the new height is told";
    controller->tokenPressed(lin, false, QPointF(120, 64));
    ASSERT_EQ(delegate.calls.last(), "card");
    EXPECT_EQ(delegate.attendee.email(), "lin@x.test");
    EXPECT_EQ(delegate.attendee.name(), "Lin Wei");
    EXPECT_EQ(delegate.at, QPointF(120, 64));
    controller->prepareForReuse();
    EXPECT_FALSE(controller->isShowingAll()) << "reuse collapses";
}

TEST_F(InvitationCellControllerTest, TheActionBarsActionsReachTheDelegate) {
    auto controller = make();
    controller->setup(mailModel("m1"), 0, 600);
    const std::pair<int64_t, const char*> cases[] = {
        {KVMMailActionReply, "reply"},     {KVMMailActionReplyAll, "reply all"},
        {KVMMailActionReplyAllWithAttachments, "reply all with attachments"},
        {KVMMailActionForward, "forward"}, {KVMMailActionMove, "move"},
        {KVMMailActionDelete, "delete"},   {KVMMailActionSave, "save"},
    };
    for (const auto& [action, call] : cases) {
        controller->performAction(action);
        EXPECT_EQ(delegate.calls.last(), QString::fromLatin1(call)) << action;
    }
    // The count is taken before the two actions that must not reach the delegate. Print goes to
    // the view, and the flag action has no effect in this cell.
    const qsizetype before = delegate.calls.size();
    controller->performAction(KVMMailActionPrint);
    controller->performAction(KVMMailActionFlag);
    EXPECT_EQ(view.prints, 1);
    EXPECT_EQ(delegate.calls.size(), before) << "print is the cell's own; other actions do nothing";
    controller->senderAvatarPressed();
    EXPECT_EQ(delegate.calls.last(), "sender");
    EXPECT_EQ(delegate.attendee.email(), "bob@quenrak.test");
}

WANAttachment attachmentNamed(const QString& name, const QString& id) {
    WANMutableAttachment a;
    a.setFileNameInServer(name);
    a.setAttachmentID(id);
    return a;
}

TEST_F(InvitationCellControllerTest, AttachmentsShowOnlyForTheMailTheCellStillShows) {
    // The reader's read answers when the test says.
    QList<std::pair<WANMail, std::function<void(const WANMail&, const QList<WANAttachment>&)>>> asked;
    kvm::calendar::InvitationCellEnvironment env;
    env.services = fake.services();
    env.loadAttachments = [&](const std::shared_ptr<kvm::MailDetailViewModel>& model, QObject*, auto done) {
        asked.append({model->mail(), done});
    };
    auto controller = std::make_unique<InvitationCellController>(view, env);
    controller->setDelegate(&delegate, &cell);
    const QList<WANAttachment> minutes{attachmentNamed("Minutes.EML", "1"), attachmentNamed("minutes.txt", "2")};

    controller->setup(mailModel("m1"), 0, 600);
    ASSERT_EQ(asked.size(), 1);
    // Taken while the attachment list is still absent, so the difference after the answer is just
    // 40 for the list and 12 for its gap.
    const double before = controller->cellHeight();
    asked[0].second(asked[0].first, minutes);
    EXPECT_EQ(view.shownAttachments, (QStringList{"Minutes.EML", "minutes.txt"}));
    EXPECT_EQ(controller->cellHeight(), before + 40 + 12) << "the list and its gap";
    EXPECT_TRUE(delegate.calls.last().startsWith("height 0")) << "the new height is told";

    controller->setup(mailModel("m1"), 0, 600);
    EXPECT_EQ(asked.size(), 1) << "filled again for the same mail: the list stays";
    EXPECT_EQ(view.shownAttachments.size(), 2);

    // Another mail in the cell: the first mail's late answer is dropped.
    controller->setup(mailModel("m2"), 0, 600);
    EXPECT_TRUE(view.shownAttachments.isEmpty()) << "the old list goes with its mail";
    // The first mail's callback is called a second time, now with m2 in the cell. The answer names
    // m1, and showing it would put one mail's files under another.
    asked[0].second(asked[0].first, minutes);
    EXPECT_TRUE(view.shownAttachments.isEmpty());
    ASSERT_EQ(asked.size(), 2);
    asked[1].second(asked[1].first, {});
    EXPECT_FALSE(view.attachments.has_value()) << "none stored: no list, no gap";
}

TEST_F(InvitationCellControllerTest, OnlyAttachedMailsOpenInAReadingWindowOfTheirOwn) {
    struct Opened {
        QString itemId, attachmentId, name;
    };
    QList<Opened> opened;
    kvm::calendar::InvitationCellEnvironment env;
    env.services = fake.services();
    // Takes any arguments and never answers, so opening is tested without an attachment list
    // having been shown.
    env.loadAttachments = [](auto&&...) {};
    env.openEml = [&](const QString& item, const QString& id, const QString& name) {
        opened.append({item, id, name});
    };
    InvitationCellController controller(view, env);
    controller.setup(mailModel("m7"), 0, 600);
    const std::pair<const char*, bool> cases[] = {
        {"Minutes.EML", true}, {"minutes.eml", true}, {"minutes.txt", false},
        {"minutes.eml.txt", false}, {"eml", false}, {"", false},
    };
    for (const auto& [name, opens] : cases) {
        opened.clear();
        // The name must end in ".eml" in any letter case: "minutes.eml.txt" ends differently, and
        // a bare "eml" has no dot.
        EXPECT_EQ(InvitationCellController::canOpenAttachment(QString::fromLatin1(name)), opens) << name;
        controller.openAttachment(QStringLiteral("1"), QString::fromLatin1(name));
        ASSERT_EQ(opened.size(), opens ? 1 : 0) << name;
        if (opens) {
            EXPECT_EQ(opened[0].itemId, "m7") << "the invitation's own mail";
            EXPECT_EQ(opened[0].attachmentId, "1");
            EXPECT_EQ(opened[0].name, QString::fromLatin1(name));
        }
    }
}

TEST_F(InvitationCellControllerTest, AFailedBodySaysSoAndLeavesTheHeaderAndTheAnswer) {
    auto controller = make();
    controller->setup(mailModel("m1"), 1, 600);
    // This is the whole height without a body, 96 + 110 = 206, not just the fields. The failure
    // text brings it to 236.
    const double fields = controller->cellHeight();
    controller->bodyFailed();
    EXPECT_TRUE(view.failed);
    EXPECT_TRUE(controller->bodyHasFailed());
    EXPECT_EQ(controller->cellHeight(), fields + 30) << "the failure text takes the body's room";
    EXPECT_TRUE(delegate.calls.last().startsWith("height 1")) << "and the table is told, not left loading";
    EXPECT_TRUE(view.content.showsResponse);
    controller->answer(1);
    ASSERT_EQ(fake.replies.size(), 1) << "the answer still works";
    EXPECT_EQ(view.statuses.last(), 1);

    // A body that loaded is kept when a later load of the page fails.
    view = RecordingView();
    controller->setup(mailModel("m2"), 1, 600);
    // The order matters here: once a body has loaded, a later failure must neither replace it nor
    // change its height of 200.
    controller->bodyLoaded(200);
    controller->bodyFailed();
    EXPECT_FALSE(view.failed);
    EXPECT_EQ(controller->bodyHeight(), 200);
    // The same mail bound again after a failure does not load it again;
    // after reuse it does, and a body then replaces the failure.
    view = RecordingView();
    // Forgets the mail shown before, so that the failure and the later body belong to m3 alone.
    controller->prepareForReuse();
    controller->setup(mailModel("m3"), 1, 600);
    controller->bodyFailed();
    controller->prepareForReuse();
    controller->setup(mailModel("m3"), 1, 600);
    // One load for the first binding and one after the reuse. The reuse also clears the failed
    // state, and without that the cell would stay on the failure text.
    EXPECT_EQ(view.loads, 2);
    EXPECT_FALSE(controller->bodyHasFailed());
    controller->bodyLoaded(120);
    EXPECT_TRUE(view.loaded);
    EXPECT_EQ(controller->bodyHeight(), 120);
}

// The names go out as one request holding the required attendees, then the optional ones, then the
// sender. With nobody to show there must be no request at all, not an empty one.
TEST_F(InvitationCellControllerTest, TheNamesOfEverybodyShownAreAskedForWhenTheCellIsFilled) {
    struct Case {
        const char* name;
        bool withOptional;
        const char* sender;
        bool withAttendees;
        QStringList asked;
    };
    const Case cases[] = {
        {"required, optional, then the sender", true, "bob@quenrak.test", true,
         {"demo@quenrak.test", "lin@x.test", "opt@x.test", "bob@quenrak.test"}},
        {"no sender", false, nullptr, true, {"demo@quenrak.test", "lin@x.test"}},
        {"only the sender", false, "bob@quenrak.test", false, {"bob@quenrak.test"}},
        {"nobody: nothing asked", false, nullptr, false, {}},
    };
    for (const Case& c : cases) {
        QList<WANCalendarAttendee> people;
        if (c.withAttendees) people << attendee("demo@quenrak.test", "Demo", 1) << attendee("lin@x.test", "Lin Wei", 1);
        if (c.withOptional) people << attendee("opt@x.test", "Opt", 2);
        bridge::calendar::setAttendeeList(fake.event, people);
        fake.nameRequests.clear();
        view = RecordingView();
        auto controller = make();
        controller->setup(mailModel(c.name, c.sender), 0, 600);
        // The expected record is a list of requests: one entry with all the addresses, or no entry
        // when there is nobody to ask about.
        const QList<QStringList> once = c.asked.isEmpty() ? QList<QStringList>{} : QList<QStringList>{c.asked};
        EXPECT_EQ(fake.nameRequests, once) << c.name;
        // Loading, expanding and measuring ask nothing more.
        controller->bodyLoaded(120);
        controller->toggleShowAll();
        controller->cellHeight();
        EXPECT_EQ(fake.nameRequests.size(), once.size()) << c.name;
    }
}

}  // namespace invitation_cell_controller_test
