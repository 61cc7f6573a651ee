// An invitation conversation's view model: the event taken from the
// information or else from the stored events of its item (tried again while
// none is found), the start's day, month and weekday, the sender's fallbacks
// and the answer through the calendar's own folder.
#include <gtest/gtest.h>

#include "Infrastructure/Category/ui_env.h"
#include "UI/Calendar/Invitation/kvm_calendar_session_view_model.h"
#include "tests/UI/Calendar/Invitation/invitation_fakes.h"

namespace calendar_session_view_model_test {

using invitation_fakes::at;
using kvm::calendar::KVMCalendarSessionViewModel;

class CalendarSessionViewModel : public ::testing::Test {
protected:
    void SetUp() override {
        kvm::UiEnv env = kvm::uiEnv();
        env.zone = "Asia/Shanghai";
        env.languages = {QStringLiteral("en")};
        // A fixed time before both the stored event's start and its end; no test here moves the
        // clock, so nothing is captured.
        env.now = [] { return QDateTime::fromSecsSinceEpoch(at(2026, 2, 1, 8, 0)); };
        env_ = std::make_unique<kvm::ScopedUiEnv>(env);
    }
    // The model's services read from f on later calls, which is how a test can change f afterwards
    // and see the effect, so f has to outlive the returned model. The session gets a key for the
    // stored lookup but no sender, which leaves the fallback to the organiser to be tested.
    KVMCalendarSessionViewModel make(invitation_fakes::FakeInvitation& f) {
        WANMutableSession session;
        session.setSubject(QStringLiteral("Budget review"));
        session.setBizType(1);
        session.setBizKey(QStringLiteral("item-1"));
        session.setBizExtension(QStringLiteral("{\"calendar\":{}}"));
        return KVMCalendarSessionViewModel(session, f.services());
    }
    std::unique_ptr<kvm::ScopedUiEnv> env_;
};

TEST_F(CalendarSessionViewModel, TheEventComesFromTheInformationOrElseFromTheStoredItem) {
    invitation_fakes::FakeInvitation f;
    // Leaves the information without an event, so the stored events of the item are the only
    // source.
    f.hasEvent = false;
    auto model = make(f);
    EXPECT_FALSE(model.calendarEvent().has_value());
    EXPECT_FALSE(model.calendarEvent().has_value());
    EXPECT_EQ(f.storedLookups, 2) << "while none is found, each read looks again";

    WANMutableCalendarEvent stored;
    stored.setStartTime(at(2026, 2, 17, 10, 0));  // a Tuesday
    stored.setEndTime(at(2026, 2, 17, 11, 0));
    stored.setOrganizerName(QStringLiteral("Bob"));
    stored.setOrganizerEmail(QStringLiteral("bob@quenrak.test"));
    // The model is not rebuilt: it must pick this up on its next read, because finding nothing
    // earlier was not kept as a result.
    f.storedEvents = {stored};
    ASSERT_TRUE(model.calendarEvent().has_value());
    EXPECT_EQ(model.time(), "2026-2-17  10:00 ~ 11:00");
    model.calendarEvent();
    // Two reads that found nothing plus the one that found the event. Neither time() nor the extra
    // read above may look again.
    EXPECT_EQ(f.storedLookups, 3) << "once found it is kept";

    // Day, month and weekday come from the event's start in the pinned zone and language.
    EXPECT_EQ(model.dayOfMonth(), 17);
    EXPECT_EQ(model.monthOfYear(), "February");
    EXPECT_EQ(model.weekDay(), "Tue");
    EXPECT_EQ(model.subject(), "Budget review");
    EXPECT_EQ(model.bizKey(), "item-1");
    EXPECT_EQ(model.from().email(), "bob@quenrak.test") << "no sender of its own: the organiser";
    EXPECT_EQ(model.sender().email(), "bob@quenrak.test");
    EXPECT_TRUE(model.canResponse());
}

TEST_F(CalendarSessionViewModel, AnAnswerGoesThroughTheCalendarsOwnFolder) {
    invitation_fakes::FakeInvitation f;
    f.calendar.setItemID(QStringLiteral("item-1"));
    f.calendar.setFolderRID(5);
    // Lies outside the known answers 1 to 3.
    f.status = 9;
    auto model = make(f);
    EXPECT_EQ(model.responseStatus(), 0) << "an unknown stored answer reads as none";
    EXPECT_EQ(model.calendarItemId(), "item-1");
    int failed = 0;
    model.responseCalendarEvent(1, nullptr, nullptr, [&](const WANError&) { ++failed; });
    ASSERT_EQ(f.replies.size(), 1);
    EXPECT_EQ(f.replies[0].status, 1);
    // The prefix shows that the folder was found from the calendar, here by its folder row id 5,
    // and not by a lookup of the bare number.
    EXPECT_EQ(f.replies[0].folderId, "own-5");
    EXPECT_EQ(failed, 0);

    f.event.setOrganizerEmail(QStringLiteral("demo@quenrak.test"));
    // A second model is made so that the changed organiser is read afresh and not from an event
    // the first one may have kept.
    auto own = make(f);
    EXPECT_FALSE(own.canResponse()) << "the organiser cannot answer";
}

TEST_F(CalendarSessionViewModel, AnAnswerWhoseInformationNamesNoFolderGoesThroughTheStoredInvitationsFolder) {
    invitation_fakes::FakeInvitation f;
    // The folder row id is left unset, so the calendar from the information leads to no folder.
    f.calendar.setItemID(QStringLiteral("item-1"));
    auto services = f.services();
    // Gives an empty folder for row id 0 and a named one otherwise. The first try with the
    // information's calendar therefore finds nothing, and only the stored calendar with row id 40
    // leads to "own-40".
    services.folderOfCalendar = [](const WANCalendar& c) {
        WANMutableFolder folder;
        if (c.folderRID() != 0) folder.setFolderID(QStringLiteral("own-") + QString::number(c.folderRID()));
        return c.folderRID() != 0 ? WANFolder(folder) : WANFolder();
    };
    services.calendarForItemId = [](const QString& itemId) {
        WANMutableCalendar stored;
        stored.setItemID(itemId);
        stored.setFolderRID(40);
        return WANCalendar(stored);
    };
    WANMutableSession session;
    session.setBizType(1);
    session.setBizKey(QStringLiteral("item-1"));
    session.setBizExtension(QStringLiteral("{}"));
    KVMCalendarSessionViewModel model(session, services);
    // Goes from the information's calendar to the stored one by item id, then to that one's
    // folder, and sends exactly one reply; the null callbacks must be tolerated.
    model.responseCalendarEvent(1, nullptr, nullptr, nullptr);
    ASSERT_EQ(f.replies.size(), 1);
    EXPECT_EQ(f.replies[0].folderId, "own-40");
}

}  // namespace calendar_session_view_model_test
