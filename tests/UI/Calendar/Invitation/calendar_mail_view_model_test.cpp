// The invitation's view model over fake core answers: its texts, roles,
// who may answer, the answer read from the stored information, expiry, the
// item id read once, and the reply call.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include "Infrastructure/Category/ui_env.h"
#include "UI/Calendar/Invitation/calendar_response_status.h"
#include "UI/Calendar/Invitation/kvm_calendar_mail_view_model.h"
#include "bridge/calendar/wan_calendar_rows.h"
#include "tests/UI/Calendar/Invitation/invitation_fakes.h"

namespace calendar_mail_view_model_test {

using invitation_fakes::at;
using Fixture = invitation_fakes::FakeInvitation;

using kvm::calendar::KVMCalendarMailViewModel;

// The environment is pinned so the expected texts hold on any machine: a start built with at(2017,
// 3, 5, 9, 0) must print as 9:00, which needs the Shanghai zone, and "No location" needs English.
class CalendarMailViewModel : public ::testing::Test {
protected:
    // Starts from a copy of the current environment and replaces three fields, so whatever else it
    // holds stays as it was.
    void SetUp() override {
        kvm::UiEnv env = kvm::uiEnv();
        env.zone = "Asia/Shanghai";
        env.languages = {QStringLiteral("en")};
        // Reads now_ through this on each call instead of copying it, so a test can move the clock
        // after its model has been made.
        env.now = [this] { return now_; };
        env_ = std::make_unique<kvm::ScopedUiEnv>(env);
    }
    QDateTime now_ = QDateTime::fromSecsSinceEpoch(at(2017, 3, 1, 8, 0));
    // Declared after now_ on purpose: members are destroyed in reverse order, so the environment
    // object goes before the time that its clock lambda reads.
    std::unique_ptr<kvm::ScopedUiEnv> env_;
};

TEST_F(CalendarMailViewModel, TimeAndPlaceTexts) {
    struct Case {
        qint64 start, end;
        QString location;
        const char* time;
        const char* place;
    };
    // The end's date is printed only when it differs from the start's. An event from 23:00 to
    // midnight ends at 0:00 of the 6th, so it takes the two-date form although it lasts one hour.
    // Hours carry no leading zero, and two spaces part date from time.
    const Case cases[] = {
        {at(2017, 3, 5, 9, 0), at(2017, 3, 5, 10, 30), "", "2017-3-5  9:00 ~ 10:30", "No location"},
        {at(2017, 3, 5, 9, 0), at(2017, 3, 6, 10, 30), "Room 5", "2017-3-5  9:00 ~ 2017-3-6  10:30", "Room 5"},
        {at(2017, 3, 5, 23, 0), at(2017, 3, 6, 0, 0), " ", "2017-3-5  23:00 ~ 2017-3-6  0:00", " "},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.event.setStartTime(c.start);
        f.event.setEndTime(c.end);
        f.event.setLocation(c.location);
        const auto model = f.make();
        EXPECT_EQ(model.time(), QString::fromUtf8(c.time));
        EXPECT_EQ(model.location(), QString::fromUtf8(c.place)) << "a blank place is kept as it is";
        EXPECT_EQ(model.subject(), "Design review (mail)") << "the mail's subject, not the event's";
    }
}

TEST_F(CalendarMailViewModel, RecipientsByRoleAndWhoMayAnswer) {
    Fixture f;
    QList<WANCalendarAttendee> attendees;
    // Roles 1 and 2 land in the required and the optional list. The second role 1 stands after a
    // role 2, so the test also shows that the required list keeps the order of the attendees.
    const std::pair<const char*, int> people[] = {{"a@x.test", 1}, {"b@x.test", 2}, {"c@x.test", 1}, {"d@x.test", 3}};
    for (const auto& [email, role] : people) {
        WANMutableCalendarAttendee attendee;
        attendee.setEmail(QString::fromLatin1(email));
        attendee.setRole(role);
        attendees.append(attendee);
    }
    bridge::calendar::setAttendeeList(f.event, attendees);
    struct Case {
        const char* organizer;
        bool canResponse;
    };
    const Case cases[] = {{"demo@quenrak.test", false}, {"Demo@quenrak.test", true}, {"bob@quenrak.test", true}};
    for (const Case& c : cases) {
        f.event.setOrganizerEmail(QString::fromLatin1(c.organizer));
        f.event.setOrganizerName(QStringLiteral("Organiser"));
        const auto model = f.make();
        EXPECT_EQ(model.canResponse(), c.canResponse) << c.organizer;
        EXPECT_EQ(model.organizer().email(), QString::fromLatin1(c.organizer));
        // ASSERT rather than EXPECT, because the indexing below would run past the end of a
        // shorter list.
        ASSERT_EQ(model.requiredRecipients().size(), 2);
        EXPECT_EQ(model.requiredRecipients()[0].email(), "a@x.test");
        EXPECT_EQ(model.requiredRecipients()[1].email(), "c@x.test");
        ASSERT_EQ(model.optionalRecipients().size(), 1) << "role 3 is in neither list";
        EXPECT_EQ(model.optionalRecipients()[0].email(), "b@x.test");
    }
}

TEST_F(CalendarMailViewModel, TheStoredAnswerReadsAsOneOfFourStatuses) {
    // Only 1, 2 and 3 pass through. The rest covers both sides of that range, 4 directly above it
    // and -1 below zero, and each must read as 0, the same as no answer.
    const std::pair<qint64, int> cases[] = {{1, 1}, {2, 2}, {3, 3}, {0, 0}, {7, 0}, {4, 0}, {-1, 0}};
    for (const auto& [stored, shown] : cases) {
        Fixture f;
        f.status = stored;
        EXPECT_EQ(f.make().responseStatus(), shown) << stored;
    }
}

TEST_F(CalendarMailViewModel, AnEventIsExpiredOnlyOnceNowIsPastItsEnd) {
    Fixture f;
    // The end equals now_ to the second, which puts the first check exactly on the boundary.
    f.event.setEndTime(at(2017, 3, 1, 8, 0));
    const auto model = f.make();
    EXPECT_FALSE(model.isExpired()) << "an event ending exactly now";
    // The same model is asked again, so expiry has to be worked out on each call from the current
    // clock. One millisecond is enough to flip it, so the comparison must not round to whole
    // seconds.
    now_ = now_.addMSecs(1);
    EXPECT_TRUE(model.isExpired()) << "a millisecond later";
}

TEST_F(CalendarMailViewModel, TheItemIdIsParsedUntilOneIsFoundThenKept) {
    Fixture f;
    auto model = f.make();
    // Taken as a baseline because making the model may parse too; the counts below are relative to
    // it.
    const int afterCreation = f.calendarParses;
    EXPECT_EQ(model.calendarItemId(), QString());
    EXPECT_EQ(model.calendarItemId(), QString());
    EXPECT_EQ(f.calendarParses, afterCreation + 2) << "no id yet: every read parses";
    // Changes the fake behind a model that already exists. The next read parses and finds the id,
    // the one after takes the kept value: two empty reads plus one successful read make 3.
    f.calendar.setItemID(QStringLiteral("item-7"));
    EXPECT_EQ(model.calendarItemId(), "item-7");
    EXPECT_EQ(model.calendarItemId(), "item-7");
    EXPECT_EQ(f.calendarParses, afterCreation + 3) << "once found it is kept";
}

// Marking the mail read passes on what the mail module answers: nothing on
// success, its error on failure, and a failure without a mail module.
TEST_F(CalendarMailViewModel, MarkingReadPassesOnTheMailModulesAnswer) {
    Fixture f;
    auto services = f.services();
    std::optional<WANError> answer;
    // Captures answer by reference, so assigning it later changes what the same service reports.
    // It calls done at once, so each outcome is in heard before markAsRead returns.
    services.markRead = [&](const WANMail&, QObject*, kvm::calendar::InvitationServices::ReadDone done) { done(answer); };
    std::vector<std::optional<WANError>> heard;
    const auto record = [&](const std::optional<WANError>& error) { heard.push_back(error); };
    KVMCalendarMailViewModel(WANMail(), services).markAsRead(nullptr, record);
    answer = WANError(7, QStringLiteral("refused"), {});
    KVMCalendarMailViewModel(WANMail(), services).markAsRead(nullptr, record);
    // An empty std::function stands for the absent mail module. Calling it unchecked would throw,
    // so the model has to test it first and report an error of its own.
    services.markRead = nullptr;
    KVMCalendarMailViewModel(WANMail(), services).markAsRead(nullptr, record);
    // Three entries for three calls: each call reports exactly once, and the indexes below follow
    // the order of the calls.
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_FALSE(heard[0].has_value());
    ASSERT_TRUE(heard[1].has_value());
    EXPECT_EQ(heard[1]->code(), 7);
    EXPECT_TRUE(heard[2].has_value()) << "nothing marked is no success";
}

TEST_F(CalendarMailViewModel, AnAnswerGoesToTheCalendarsFolderWithTheFreshCalendar) {
    Fixture f;
    f.calendar.setItemID(QStringLiteral("old"));
    f.calendar.setFolderRID(12);
    auto model = f.make();
    // Changed after the model was made. A reply built from the calendar parsed at creation would
    // carry "old".
    f.calendar.setItemID(QStringLiteral("fresh"));
    int done = 0;
    model.responseCalendarEvent(3, nullptr, [&] { ++done; }, nullptr);
    ASSERT_EQ(f.replies.size(), 1);
    EXPECT_EQ(f.replies[0].status, 3);
    // The fakes give a folder found by row id the plain number, and one found from a calendar the
    // prefix "own-", so the expected text also tells which lookup was used.
    EXPECT_EQ(f.replies[0].folderId, "12") << "looked up by the calendar's folder row id";
    EXPECT_EQ(f.replies[0].itemId, "fresh") << "the calendar is parsed again for the answer";
    EXPECT_EQ(done, 1);
}

TEST_F(CalendarMailViewModel, AnAnswerWhoseInformationNamesNoFolderGoesThroughTheStoredInvitationsFolder) {
    // A mailed invitation carries the organiser's item, not a folder of
    // this account: without the stored item's folder no answer could go.
    Fixture f;
    f.calendar.setItemID(QStringLiteral("item-9"));
    auto services = f.services();
    // Finds no folder for any row id, which forces the model on to the stored invitation.
    services.folderWithRid = [](qint64) { return WANFolder(); };
    QStringList asked;
    // Records each id asked for, so the test can check that the lookup uses the item id from the
    // mail's information and happens exactly once.
    services.calendarForItemId = [&](const QString& itemId) {
        asked << itemId;
        WANMutableCalendar stored;
        stored.setItemID(itemId);
        stored.setFolderRID(40);
        return WANCalendar(stored);
    };
    WANMutableMail mail;
    mail.setBizExtension(QStringLiteral("{}"));
    KVMCalendarMailViewModel model(mail, services);
    // All three optional arguments are null: an answer must go out even when nobody listens for
    // its outcome.
    model.responseCalendarEvent(1, nullptr, nullptr, nullptr);
    ASSERT_EQ(f.replies.size(), 1);
    EXPECT_EQ(f.replies[0].folderId, "own-40");
    EXPECT_EQ(asked, QStringList{QStringLiteral("item-9")});
}

TEST_F(CalendarMailViewModel, AnInvitationWithoutAnEventShowsEmptyValuesAndCannotBeAnswered) {
    Fixture f;
    f.hasEvent = false;
    auto model = f.make();
    EXPECT_FALSE(model.calendarEvent().has_value());
    EXPECT_TRUE(model.requiredRecipients().isEmpty());
    EXPECT_EQ(model.location(), "No location");
    // With no event there is no end to have passed, so a missing event must not count as expired.
    EXPECT_FALSE(model.isExpired());
    int failed = 0;
    // The refusal has to reach the failure callback, once, and before anything is sent: the fake
    // must have recorded no reply.
    model.responseCalendarEvent(1, nullptr, nullptr, [&](const WANError&) { ++failed; });
    EXPECT_EQ(failed, 1);
    EXPECT_TRUE(f.replies.isEmpty());
}

}  // namespace calendar_mail_view_model_test
