// The demo account's calendar that the program quenrak-testservice serves: a
// calendar folder (service type 8) with three items around the clock's
// week, in UTC (the week the client's calendar opens on, Sunday to
// Saturday; its Monday is `DemoCalendar::weekStartMs`):
//   - a weekly stand-up, Mondays 09:00-09:30 from this week's Monday, four
//     times; next week's is moved to 11:00 (an exception of the series);
//   - an all-day event on this week's Friday;
//   - a review on next week's Wednesday, 14:00-15:00, organised by the
//     account, with two attendees (bob@quenrak.test and a colleague).
// The views' seed (`seedDemoCalendarViews`) adds
//   - "Night deploy" from this Tuesday 22:00 to Wednesday 02:00, "Team
//     offsite" from next Thursday 09:00 to Saturday 17:30, and five
//     one-hour events on next Tuesday from 09:00 every two hours;
// and bob's calendar shared with the account read-only (service type 13,
// owned by bob) with two events this week: Tuesday 13:00-16:00 and
// Wednesday 08:00-09:00.
// The event editor's seed (`seedDemoCalendarEditorCases`) adds a series made
// on the web: every two weeks on Monday, Wednesday and Friday 15:00-15:30
// from this week, six times, with a 20-minute alarm, two attachments and an
// inline picture in its description.
// The items are filed in the folder's change log (what the client's sync
// reads) and in the calendar store (what updates and replies change), and
// the folder is where invitations to the account are filed.
//
// Only the dates follow the clock (`nowMs`); two runs of the same week
// serve the same items.
#pragma once

#include <cstdint>
#include <string>

#include "tests/service/service_state.h"

namespace quenrak::testservice {

struct DemoCalendar {
    static constexpr const char* kFolderId = "40";
    static constexpr int kServiceType = 8;
    static constexpr const char* kStandUpId = "demo-standup";
    static constexpr const char* kHolidayId = "demo-holiday";
    static constexpr const char* kReviewId = "demo-review";
    static constexpr const char* kAttendee = "bob@quenrak.test";
    // Bob's invitation to demo, next Thursday 10:00 to 11:00 UTC.
    static constexpr const char* kDesignReviewId = "demo-design-review";
    // Its invitation mail in the account's inbox.
    static constexpr const char* kDesignReviewMailId = "demo-design-review-mail";
    // Bob's "Budget review" next Friday (sent by his assistant, twelve
    // required attendees) and last week's "Retrospective".
    static constexpr const char* kBudgetReviewId = "demo-budget-review";
    static constexpr const char* kRetrospectiveId = "demo-retrospective";
    // Demo's own invitation to bob (the review), in Sent.
    static constexpr const char* kOwnInvitationMailId = "demo-review-invitation-mail";
    // Bob's "Workshop" next Friday, its mail carrying the minutes as a mail
    // and as text.
    static constexpr const char* kWorkshopId = "demo-workshop";
    static constexpr const char* kWorkshopMailId = "demo-workshop-mail";
    static constexpr const char* kWorkshopEmlName = "Minutes.EML";
    static constexpr const char* kWorkshopTextName = "minutes.txt";
    static constexpr const char* kSharedFolderId = "41";
    static constexpr int kSharedServiceType = 13;
    static constexpr const char* kWebSeriesId = "demo-web-series";

    // 00:00 UTC of the Monday of the week the client's calendar shows on
    // `nowMs`'s day, in ms: its weeks run Sunday to Saturday, so on a
    // Sunday this is the next day.
    static int64_t weekStartMs(int64_t nowMs);
};

// Seeds `account`'s calendar folder and items; answers the number of items.
int seedDemoCalendar(StateData& data, const std::string& account, int64_t nowMs);
// The views' additions, after `seedDemoCalendar`; answers the number of items.
int seedDemoCalendarViews(StateData& data, const std::string& account, int64_t nowMs);
// The event editor's additions, after `seedDemoCalendar`; answers the number
// of items.
int seedDemoCalendarEditorCases(StateData& data, const std::string& account, int64_t nowMs);
// Bob's invitation mails in the account's inbox, after `seedDemoCalendar`
// and the mailbox's folders: "Design review", "Budget review", the
// expired "Retrospective" and "Workshop" with two attachments; and demo's
// own invitation to bob in Sent; answers the Design review mail's id (empty
// without its item).
std::string seedDemoInvitationMail(StateData& data, const std::string& account, int64_t nowMs);

}  // namespace quenrak::testservice
