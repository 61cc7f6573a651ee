// The calendar mode of the compose presenter over a stand-in of the calendar
// kit: the account's own calendar folders are offered first, the invitation
// carries the composition's fields, and the window is closed (composition
// discarded, backup removed) only once the kit reports the invitation sent;
// a failed send is reported and leaves everything for another try, and a
// save sends nothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "calendar.h"
#include "calendar_attendee.h"
#include "calendar_event.h"
#include "calendar_recurrence.h"
#include "folder.h"
#include "presenters/attachment/attendee_token_imp.h"
#include "presenters/compose/compose_calendar_parts.h"
#include "src/calendar_min/item/recurrence_rule.h"
#include "tests/presenters/compose/compose_world.h"

namespace compose_calendar_mode_test {

using composeworld::ComposeWorld;
using composeworld::RecordingScreen;

constexpr int64_t kStart = 1741600800;  // 2025-03-10 10:00Z

std::shared_ptr<wan::Folder> calendarFolder(const std::string& id, int32_t type) {
    auto row = std::make_shared<wan::MutableFolder>();
    row->setFolderID(id);
    row->setType(type);
    return row;
}

// The kit's part, recording each invitation; the test ends each send.
struct StandInKit {
    // The rows are shared with the presenter and not copied, so the checks read the very objects
    // that were handed over for sending.
    struct Sent {
        std::shared_ptr<wan::MutableCalendar> calendar;
        std::shared_ptr<wan::MutableCalendarEvent> event;
        std::shared_ptr<wan::Folder> folder;
        std::function<void()> success;
        std::function<void(const wan::ErrorPtr&)> failure;
    };
    // The parts in place are saved before they are replaced. Both functions capture this, so the
    // destructor has to put the old parts back before the kit is gone.
    StandInKit() {
        saved = wan::ComposeCalendarParts::Get();
        wan::ComposeCalendarParts parts;
        parts.folders = [this](const std::shared_ptr<wan::Account>&) { return folders; };
        parts.send = [this](const std::shared_ptr<wan::MutableCalendar>& calendar,
                            const std::shared_ptr<wan::MutableCalendarEvent>& event,
                            const std::vector<std::shared_ptr<wan::Attachment>>&,
                            const std::shared_ptr<wan::Folder>& folder, const std::shared_ptr<wan::Account>&,
                            std::function<void()> success, std::function<void(const wan::ErrorPtr&)> failure) {
            // Records the invitation and calls neither callback, so the send stays open until the
            // test runs success or failure.
            sent.push_back({calendar, event, folder, std::move(success), std::move(failure)});
        };
        wan::ComposeCalendarParts::Set(std::move(parts));
    }
    ~StandInKit() { wan::ComposeCalendarParts::Set(saved); }

    // Read anew at each call of the folders function, so a test can change the list after the
    // presenter was made.
    std::vector<std::shared_ptr<wan::Folder>> folders;
    std::vector<Sent> sent;
    wan::ComposeCalendarParts saved;
};

class ComposeCalendarMode : public ::testing::Test {
protected:
    ComposeCalendarMode() {
        // Given out of order on purpose: the two folders of type 200 are in second and last place,
        // so a list passed on unsorted would fail the order test.
        kit.folders = {calendarFolder("shared", 203), calendarFolder("work", 200), calendarFolder("system", 204),
                       calendarFolder("home", 200)};
        p = c.presenter(zorvel_gen::MailComposer::CreateInstance(c.w.world.account));
        screen = std::make_shared<RecordingScreen>();
        p->AddInterface(screen);
    }
    // Fills every field that the send test later compares. Bob is added with kind 0 and Ann with
    // kind 1, and the event lasts 5400 seconds, which is 90 minutes.
    void compose() {
        p->SetAsCalendar(true);
        p->AddAttendeeTokensAsRecipients({std::make_shared<wan::AttendeeTokenImp>("bob@quenrak.test", "Bob", true)}, 0);
        p->AddAttendeeTokensAsRecipients({std::make_shared<wan::AttendeeTokenImp>("ann@quenrak.test", "Ann", true)}, 1);
        p->SetSubject("Team review");
        p->SetLocation("Room 4");
        p->SetEventTime(kStart, kStart + 5400);
        p->SetAlarm(900);
        // The rule is edited in place and not handed back; the send test still expects frequency 1
        // and count 4 in the event, so this must be the presenter's own object.
        auto rule = p->GetEditableRecurrenceRule();
        rule->setFreqType(zorvel_gen::FreqTypeWeekly);
        rule->setRepeatCount(4);
        const auto folders = p->CandidateCalendarFolders();
        ASSERT_FALSE(folders.empty());
        // The first candidate is "home", the folder that the send test expects to find in the
        // invitation.
        p->SetCalendarFolder(folders.front());
        c.settle();
    }

    StandInKit kit;
    ComposeWorld c;
    std::shared_ptr<wan::MailComposePresenter> p;
    std::shared_ptr<RecordingScreen> screen;
};

// The type 200 folders lead, followed by 203 and 204. "home" comes before "work" although the kit
// lists it last, so the given order is not kept within a type either.
TEST_F(ComposeCalendarMode, TheAccountsOwnFoldersComeFirst) {
    ASSERT_TRUE(p);
    std::vector<std::string> ids;
    for (const auto& folder : p->CandidateCalendarFolders()) ids.push_back(folder->folderID());
    EXPECT_EQ(ids, (std::vector<std::string>{"home", "work", "shared", "system"}));
    // With the kit now empty, a second query to it would give no folders; four entries mean that
    // the first answer was kept.
    kit.folders.clear();
    EXPECT_EQ(p->CandidateCalendarFolders().size(), 4u) << "the list is made once";
}

TEST_F(ComposeCalendarMode, SendClosesTheWindowOnlyAfterTheInvitationWasSent) {
    ASSERT_TRUE(p);
    compose();
    // Nothing has ended this send yet, so the presenter must still be sending, with its backup on
    // disk and no complete event.
    p->Send(0);
    ASSERT_EQ(kit.sent.size(), 1u);
    EXPECT_TRUE(p->isSending());
    EXPECT_EQ(screen->count("onComposeComplete"), 0u) << "nothing is sent yet";
    EXPECT_EQ(c.backups().size(), 1u);

    // Refers to an element of a vector that moves its elements when it grows, so use it just until
    // another send is recorded.
    const auto& sent = kit.sent.front();
    EXPECT_EQ(sent.folder->folderID(), "home");
    EXPECT_EQ(sent.calendar->type(), 1);
    const auto& event = *sent.event;
    EXPECT_EQ(event.subject(), "Team review");
    EXPECT_EQ(event.location(), "Room 4");
    EXPECT_EQ(event.startTime(), kStart);
    EXPECT_EQ(event.endTime(), kStart + 5400);
    EXPECT_EQ(event.alarm(), 900);
    EXPECT_EQ(event.organizerEmail(), c.w.world.account->email());
    // Each tuple is email, type and role: kind 0 arrives as type 0 with role 1, and kind 1 as type
    // 1 with role 2. The organizer is not among the attendees.
    std::vector<std::tuple<std::string, int32_t, int32_t>> people;
    for (const auto& a : event.attendeeList()) people.emplace_back(a->email(), a->type(), a->role());
    EXPECT_EQ(people, (std::vector<std::tuple<std::string, int32_t, int32_t>>{{"bob@quenrak.test", 0, 1},
                                                                              {"ann@quenrak.test", 1, 2}}));
    ASSERT_TRUE(event.recurrenceRule());
    EXPECT_EQ(event.recurrenceRule()->freq(), 1);
    EXPECT_EQ(event.recurrenceRule()->count(), 4);

    // The first send is still open here, so this call must be ignored and not queued; the single
    // complete event further down confirms it.
    p->Send(0);
    EXPECT_EQ(kit.sent.size(), 1u) << "a send under way takes no second one";
    kit.sent.front().success();
    c.settle();
    EXPECT_EQ(screen->count("onComposeComplete"), 1u);
    EXPECT_TRUE(c.backups().empty());
    EXPECT_EQ(c.lists.front()->discards, 1);
}

TEST_F(ComposeCalendarMode, AFailedSendKeepsTheInvitationForAnotherTry) {
    ASSERT_TRUE(p);
    compose();
    p->Send(0);
    ASSERT_EQ(kit.sent.size(), 1u);
    // Code and message come back joined in the screen's line, "onComposeFailure 232 refused",
    // which also shows that neither was replaced on the way.
    kit.sent.back().failure(std::make_shared<wan::Error>(232, "refused", false));
    c.settle();
    EXPECT_EQ(screen->count("onComposeFailure 232 refused"), 1u);
    EXPECT_EQ(screen->count("onComposeComplete"), 0u);
    EXPECT_FALSE(p->isSending());
    EXPECT_FALSE(p->isSaving());
    EXPECT_EQ(c.backups().size(), 1u) << "the backup stays";
    EXPECT_EQ(c.lists.front()->discards, 0);
    // Another try sends new rows with the same content.
    p->Send(0);
    ASSERT_EQ(kit.sent.size(), 2u);
    // Compares pointers: the retry must build a new event, since the kit still holds the one from
    // the failed try.
    EXPECT_NE(kit.sent[1].event, kit.sent[0].event);
    EXPECT_EQ(kit.sent[1].event->subject(), "Team review");
    kit.sent[1].success();
    c.settle();
    EXPECT_EQ(screen->count("onComposeComplete"), 1u);
    EXPECT_TRUE(c.backups().empty());
}

// An invitation has no draft: a Save neither mails the attendees nor drops
// what the user wrote. It is refused, its backup kept, and Send still sends.
TEST_F(ComposeCalendarMode, SavingAnInvitationSendsNothingAndKeepsIt) {
    ASSERT_TRUE(p);
    compose();
    // Both rounds use the same presenter, so the second also shows that a refused save leaves it
    // ready for further calls, even when asked to close afterwards.
    for (const bool closeAfterSave : {false, true}) {
        std::vector<int64_t> failures;
        int done = 0;
        // The first two callbacks share one counter, so done staying 0 shows that neither ran. A
        // null error would be stored as -1 and not dereferenced, and the comparison with a list of
        // one also checks that the error callback ran exactly once.
        p->Save(closeAfterSave, [&] { ++done; }, [&] { ++done; },
                [&](const std::shared_ptr<zorvel_gen::Error>& e) { failures.push_back(e ? e->error_code() : -1); },
                nullptr);
        c.settle();
        EXPECT_TRUE(kit.sent.empty()) << "a save sends nothing";
        EXPECT_EQ(failures, std::vector<int64_t>{wan::MailComposePresenter::kInvitationNotSavedCode});
        EXPECT_EQ(done, 0);
        EXPECT_EQ(screen->count("onComposeComplete"), 0u);
        EXPECT_FALSE(p->isSaving());
        EXPECT_FALSE(p->isSending());
        EXPECT_EQ(c.lists.front()->discards, 0) << "the invitation is kept";
        EXPECT_EQ(c.backups().size(), 1u);
    }
    // After two refused saves the send must still go out once, with the subject unchanged.
    p->Send(0);
    ASSERT_EQ(kit.sent.size(), 1u);
    EXPECT_EQ(kit.sent[0].event->subject(), "Team review");
}

}  // namespace compose_calendar_mode_test
