/*
 * Fills the test service's stores with calendar items and invitation mails whose dates all hang on
 * one clock value, nowMs. Each seeding function turns nowMs into a Monday through weekStartMs,
 * adds whole days and hours to it, and builds its events as JSON with the event helper. A calendar
 * item goes to two stores under one item id: the change log in data.items and data.calendars.
 * seedDemoCalendar has to run first, because it registers the folder the others file into, and
 * seedDemoInvitationMail reads two of its items back to build mails from them.
 */
#include "tests/service/demo_calendar.h"

#include "tests/service/demo_eml_mail.h"
#include "tests/service/mailbox_seed.h"
#include "tests/service/remote_hosts.h"

#include <cctype>
#include <ctime>
#include <vector>

namespace quenrak::testservice {

namespace {

using nlohmann::json;

// The int64_t operand keeps sums with these constants in 64 bits: 25 days in ms, 2,160,000,000, is
// already more than a 32-bit int holds.
constexpr int64_t kHourMs = int64_t{3600} * 1000;
constexpr int64_t kDayMs = 24 * kHourMs;
// The mailbox seed's Sent folder.
constexpr const char* kSentFolderId = "4";

// A time of the wire's local-time shape, in UTC.
json utcTime(int64_t ms) {
    // The wire shape ends at seconds, so the milliseconds are dropped: 32,400,500 ms becomes
    // 32,400 s, which reads as 09:00:00 on the first day of the epoch.
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm t{};
    // Fills the caller's own tm, where gmtime would hand back a buffer shared by the whole
    // process.
    gmtime_r(&seconds, &t);
    // tm counts years from 1900 and months from 0, so 126 and 11 become 2026 and 12.
    return {{"year", t.tm_year + 1900}, {"month", t.tm_mon + 1}, {"day", t.tm_mday}, {"hour", t.tm_hour},
            {"minute", t.tm_min},       {"second", t.tm_sec},    {"tzId", "UTC"},    {"isUTC", true}};
}

// Builds the fields common to the events here; callers add location, attendees, rules and the like
// to the result. Each time is written twice, as raw milliseconds and as broken-down UTC fields,
// both from the same argument so that the two forms cannot disagree. To move an event, change the
// arguments rather than one of the fields afterwards.
json event(const std::string& subject, int64_t startMs, int64_t endMs, bool allDay = false) {
    return {{"subject", subject}, {"allDayEvent", allDay},        {"startTime", startMs},
            {"endTime", endMs},   {"dtStart", utcTime(startMs)}, {"dtEnd", utcTime(endMs)}};
}

}  // namespace

// Counts whole days since the epoch, steps back to the Sunday on or before that day, then goes one
// day forward. Day 0, a Thursday, gives sinceSunday 4 and so day -3, Monday 1969-12-29. Day 3, a
// Sunday, gives 0 and so day 4, the Monday after it.
int64_t DemoCalendar::weekStartMs(int64_t nowMs) {
    // Division truncates towards zero, so times before the epoch are shifted first to round down:
    // -1 ms becomes -86,400,000 / 86,400,000 = day -1, where a plain division would give day 0.
    const int64_t days = (nowMs >= 0 ? nowMs : nowMs - kDayMs + 1) / kDayMs;
    // The client's weeks start on Sunday: the demo's Monday is the day after
    // the Sunday that starts the shown week, so that on a Sunday the seeded
    // days are the coming ones, in the week the calendar opens on.
    // 1970-01-01 was a Thursday: four days after a Sunday.
    const int64_t sinceSunday = ((days + 4) % 7 + 7) % 7;
    return (days - sinceSunday + 1) * kDayMs;
}

// Registers the calendar folder for the account, builds the items, then files them. Bob gets a
// calendar too, holding his copy of the one item he organises. The other seeds that file into this
// folder do not register it again.
int seedDemoCalendar(StateData& data, const std::string& account, int64_t nowMs) {
    data.folders.put(account, {{"folderId", DemoCalendar::kFolderId},
                               {"type", DemoCalendar::kServiceType},
                               {"name", "Calendar"},
                               {"level", 0},
                               {"order", 20}});
    // The folder has to be known to the folder list, the change log and the calendar changes
    // alike; the same three steps are repeated for bob further down.
    data.items.addFolder(account, DemoCalendar::kFolderId);
    data.calendarChanges.setCalendarFolder(account, DemoCalendar::kFolderId);

    const int64_t monday = DemoCalendar::weekStartMs(nowMs);
    const json organiser = {{"address", account}, {"alias", "Demo"}, {"role", "CHAIR"}, {"status", "ACCEPTED"}};

    // Monday 09:00 to 09:30. This is the first occurrence, from which the rule below counts on.
    json standUp = event("Team stand-up", monday + 9 * kHourMs, monday + 9 * kHourMs + kHourMs / 2);
    standUp["location"] = "Room 2";
    // The count includes the first occurrence, so the series covers this Monday and the three
    // after it.
    standUp["recurRuleList"] = json::array({{{"freq", "WEEKLY"},
                                             {"interval", 1},
                                             {"count", 4},
                                             {"weekStart", "MO"},
                                             {"byDayListOfWeek", json::array({{{"weekday", "MO"}}})}}});
    // Next week's stand-up moves to 11:00.
    const int64_t nextMonday = monday + 7 * kDayMs;
    // The exception is an event of its own and repeats no rule. It belongs to the series because
    // it sits in the same eventList, under the stand-up's item id.
    json moved = event("Team stand-up (moved)", nextMonday + 11 * kHourMs, nextMonday + 11 * kHourMs + kHourMs / 2);
    moved["location"] = "Room 2";
    // Names the occurrence being replaced by its original start, 09:00, not by the new 11:00. It
    // must equal a start the rule produces, so a change to the stand-up's hour has to be made here
    // too.
    moved["recurId"] = {{"dateTime", nextMonday + 9 * kHourMs}};

    // All-day: midnight UTC of its date to the next midnight.
    const int64_t friday = monday + 4 * kDayMs;
    // The end is exclusive: Friday 00:00 to Saturday 00:00 covers Friday alone.
    json holiday = event("Office closed", friday, friday + kDayMs, true);

    const int64_t nextWednesday = nextMonday + 2 * kDayMs;
    // Monday plus 7 plus 2 days, 14:00 to 15:00. seedDemoInvitationMail later reads this item back
    // for the mail in Sent.
    json review = event("Quarterly review", nextWednesday + 14 * kHourMs, nextWednesday + 15 * kHourMs);
    review["location"] = "Board room";
    review["organizerName"] = "Demo";
    review["organizerEmail"] = account;
    // The organiser is listed as an attendee as well, as the chair who has accepted. The two
    // guests cover different states: one required and unanswered, one optional and tentative.
    review["attendeeList"] = json::array(
        {organiser,
         {{"address", DemoCalendar::kAttendee},
          {"alias", "Bob"},
          {"role", "REQ-PARTICIPANT"},
          {"status", "NEEDS-ACTION"},
          {"rsvp", true}},
         {{"address", "grace@partner.example"},
          {"alias", "Grace"},
          {"role", "OPT-PARTICIPANT"},
          {"status", "TENTATIVE"},
          {"rsvp", true}}});

    // Bob's invitation, filed in demo's calendar as the service files the
    // invitations it delivers: demo has not answered.
    const int64_t nextThursday = nextMonday + 3 * kDayMs;
    // Organised by bob, so the account appears among the attendees with NEEDS-ACTION and rsvp set,
    // the state an answer starts from.
    json design = event("Design review", nextThursday + 10 * kHourMs, nextThursday + 11 * kHourMs);
    design["location"] = "Studio";
    design["organizerName"] = "Bob";
    design["organizerEmail"] = DemoCalendar::kAttendee;
    design["body"] =
        "<p>Walk through the <b>new screens</b>, one by one:</p><ul><li>the week</li><li>the event window</li></ul>";
    design["attendeeList"] = json::array(
        {{{"address", DemoCalendar::kAttendee}, {"alias", "Bob"}, {"role", "CHAIR"}, {"status", "ACCEPTED"}},
         {{"address", account}, {"alias", "Demo"}, {"role", "REQ-PARTICIPANT"}, {"status", "NEEDS-ACTION"},
          {"rsvp", true}},
         {{"address", "lin.wei@partner.example"},
          {"alias", "Lin Wei"},
          {"role", "REQ-PARTICIPANT"},
          {"status", "NEEDS-ACTION"},
          {"rsvp", true}}});
    // The method is kept beside the event list and marks the item as a received request; the
    // account's own items have none.
    const json invitation = {{"itemId", DemoCalendar::kDesignReviewId}, {"method", "REQUEST"},
                             {"eventList", json::array({design})}};
    // Bob's own calendar, so that what demo sends him reaches his copy.
    const std::string bob = DemoCalendar::kAttendee;
    // Bob's folder has the same id as the account's. The stores take the account as well as the
    // folder id, so the two folders stay apart.
    data.folders.put(bob, {{"folderId", DemoCalendar::kFolderId},
                           {"type", DemoCalendar::kServiceType},
                           {"name", "Calendar"},
                           {"level", 0},
                           {"order", 20}});
    data.items.addFolder(bob, DemoCalendar::kFolderId);
    data.calendarChanges.setCalendarFolder(bob, DemoCalendar::kFolderId);
    // The same JSON under the same item id as the account's copy, which is what lets an answer on
    // one side be matched to the other.
    data.items.put(bob, DemoCalendar::kFolderId, DemoCalendar::kDesignReviewId, invitation);
    data.calendars.put(bob, invitation);
    // Bob organised it: demo's answers reach his copy and his inbox.
    data.calendarChanges.setOrganiser(DemoCalendar::kDesignReviewId, bob, DemoCalendar::kFolderId);

    // The invitation comes last, as the account's own copy of what bob's calendar already holds.
    const json items[] = {
        {{"itemId", DemoCalendar::kStandUpId}, {"eventList", json::array({standUp, moved})}},
        {{"itemId", DemoCalendar::kHolidayId}, {"eventList", json::array({holiday})}},
        {{"itemId", DemoCalendar::kReviewId}, {"eventList", json::array({review})}},
        invitation,
    };
    int filed = 0;
    for (const auto& item : items) {
        // item is const, and nlohmann's const operator[] requires the key to exist, so each entry
        // above must carry an itemId.
        const std::string id = item["itemId"];
        data.items.put(account, DemoCalendar::kFolderId, id, item);
        data.calendars.put(account, item);
        ++filed;
    }
    // Four for the account; bob's copy is not counted.
    return filed;
}

// Adds seven items to the account's calendar and three to a second, shared folder, ten in all. It
// files into the folder registered by seedDemoCalendar, so that one goes first.
int seedDemoCalendarViews(StateData& data, const std::string& account, int64_t nowMs) {
    const int64_t monday = DemoCalendar::weekStartMs(nowMs);
    const int64_t nextMonday = monday + 7 * kDayMs;
    // The week and month views' cases: a late event over midnight this week,
    // a three-day event next Thursday to Saturday, and a crowded next Tuesday
    // (more than a month row shows).
    const int64_t tuesday = monday + kDayMs;
    // Tuesday 22:00 plus four hours. The end is counted from Tuesday's midnight as one day and two
    // hours, which is Wednesday 02:00.
    json lateShift = event("Night deploy", tuesday + 22 * kHourMs, tuesday + kDayMs + 2 * kHourMs);
    const int64_t nextThursday = nextMonday + 3 * kDayMs;
    // The end is two days and 17.5 hours after Thursday's midnight: Saturday 17:30.
    json offsite = event("Team offsite", nextThursday + 9 * kHourMs, nextThursday + 2 * kDayMs + 17 * kHourMs + kHourMs / 2);
    offsite["location"] = "Lakeside";
    std::vector<json> items = {
        {{"itemId", "demo-night-deploy"}, {"eventList", json::array({lateShift})}},
        {{"itemId", "demo-offsite"}, {"eventList", json::array({offsite})}},
    };
    const int64_t nextTuesday = nextMonday + kDayMs;
    const char* busy[] = {"Design sync", "Budget call", "Hiring panel", "Vendor demo", "Retro"};
    // Starts are two hours apart and each event lasts one, so none overlap: i = 0 gives 09:00 to
    // 10:00 and i = 4 gives 17:00 to 18:00. The bound has to follow the length of busy. Ids count
    // from 1, demo-busy-1 to demo-busy-5.
    for (int i = 0; i < 5; ++i) {
        json one = event(busy[i], nextTuesday + (9 + 2 * i) * kHourMs, nextTuesday + (10 + 2 * i) * kHourMs);
        items.push_back({{"itemId", "demo-busy-" + std::to_string(i + 1)}, {"eventList", json::array({one})}});
    }
    int filed = 0;
    for (const auto& item : items) {
        const std::string id = item["itemId"];
        data.items.put(account, DemoCalendar::kFolderId, id, item);
        data.calendars.put(account, item);
        ++filed;
    }

    // Bob's calendar, shared with the account read-only.
    data.folders.put(account, {{"folderId", DemoCalendar::kSharedFolderId},
                               {"type", DemoCalendar::kSharedServiceType},
                               {"name", "Bob's calendar"},
                               {"ownerEmail", DemoCalendar::kAttendee},
                               {"level", 0},
                               {"order", 21}});
    data.items.addFolder(account, DemoCalendar::kSharedFolderId);
    // Only the read-only mark is set. setCalendarFolder is not called for this folder, so the
    // account's calendar stays the one seedDemoCalendar chose.
    data.calendarChanges.setReadOnly(account, DemoCalendar::kSharedFolderId);
    const int64_t wednesday = monday + 2 * kDayMs;
    // Bob's planning, which he asks the account to and which the account
    // can only look at: a read-only occurrence with a description and an
    // answer not yet given.
    const int64_t thursday = monday + 3 * kDayMs;
    // Thursday 14:00 to 15:00. It gets its own variable because it carries an organiser, a body
    // and attendees, which the two plain events below do without.
    json planning = event("Bob: planning", thursday + 14 * kHourMs, thursday + 15 * kHourMs);
    planning["organizerName"] = "Bob";
    planning["organizerEmail"] = DemoCalendar::kAttendee;
    planning["body"] = "<p>Next quarter's <b>milestones</b>, team by team.</p>";
    planning["attendeeList"] = json::array(
        {{{"address", DemoCalendar::kAttendee}, {"alias", "Bob"}, {"role", "CHAIR"}, {"status", "ACCEPTED"}},
         {{"address", account}, {"alias", "Demo"}, {"role", "REQ-PARTICIPANT"}, {"status", "NEEDS-ACTION"},
          {"rsvp", true}}});
    const json shared[] = {
        {{"itemId", "bob-dentist"}, {"eventList", json::array({event("Bob: dentist", wednesday + 8 * kHourMs, wednesday + 9 * kHourMs)})}},
        {{"itemId", "bob-planning"}, {"eventList", json::array({planning})}},
        {{"itemId", "bob-training"},
         {"eventList", json::array({event("Bob: training", tuesday + 13 * kHourMs, tuesday + 16 * kHourMs)})}},
    };
    for (const auto& item : shared) {
        data.items.put(account, DemoCalendar::kSharedFolderId, item["itemId"], item);
        // The calendar store is given no folder, and items are read back from it by account and id
        // alone. Ids must therefore differ across the account's own folder and the shared one.
        data.calendars.put(account, item);
        ++filed;
    }
    return filed;
}

// Files a single item that exercises what the editor has to keep or display: a complex rule, an
// alarm, attachments and an inline picture. It needs the folder from seedDemoCalendar.
int seedDemoCalendarEditorCases(StateData& data, const std::string& account, int64_t nowMs) {
    const int64_t monday = DemoCalendar::weekStartMs(nowMs);
    json series = event("Roadmap sync", monday + 15 * kHourMs, monday + 15 * kHourMs + kHourMs / 2);
    series["location"] = "Online";
    series["organizerName"] = "Demo";
    series["organizerEmail"] = account;
    // A rule the client's repeat pop-ups cannot show: every two weeks, on
    // three days.
    series["recurRuleList"] = json::array({{{"freq", "WEEKLY"},
                                            {"interval", 2},
                                            {"count", 6},
                                            {"weekStart", "MO"},
                                            {"byDayListOfWeek", json::array({{{"weekday", "MO"}},
                                                                             {{"weekday", "WE"}},
                                                                             {{"weekday", "FR"}}})}}});
    // The alarm is given in seconds: 20 * 60 = 1200, twenty minutes.
    series["alarmList"] = json::array({{{"second", 20 * 60}}});
    // The cid in the img tag must equal the contentId of the resource listed below, or the
    // description has no picture to show.
    series["body"] = "<p>Where the roadmap stands.</p><p><img src=\"cid:roadmap-chart\"></p>";
    series["attachList"] = json::array({{{"id", "web-att-1"}, {"name", "roadmap.pdf"}, {"size", 48213}},
                                        {{"id", "web-att-2"}, {"name", "notes.txt"}, {"size", 1204}}});
    // The inline chart's bytes are served as the web stored them, so that
    // the description shows its picture.
    const std::string chart = RemoteHosts::evilPng();
    // Two links meet here: contentId answers the cid in the body, and the id is the key under
    // which the bytes are stored below. The size is taken from those bytes, so another picture
    // needs no edit here.
    series["resourceList"] = json::array(
        {{{"id", "web-res-1"}, {"name", "chart.png"}, {"size", chart.size()}, {"contentId", "roadmap-chart"}}});
    const json item = {{"itemId", DemoCalendar::kWebSeriesId}, {"eventList", json::array({series})}};
    data.items.put(account, DemoCalendar::kFolderId, DemoCalendar::kWebSeriesId, item);
    // Resource bytes are keyed by account, item id and resource id; for the mails further down the
    // mail id takes the item's place.
    data.attachmentFiles.put(account, DemoCalendar::kWebSeriesId, "web-res-1", chart);
    data.calendars.put(account, item);
    return 1;
}

// Files five mails, four in the inbox and one in Sent, dated from one to four hours back except
// for last week's. Each is made by invitationMail from a calendar item and then given its own body
// and summary. Only the budget and workshop items are newly added to the calendar.
std::string seedDemoInvitationMail(StateData& data, const std::string& account, int64_t nowMs) {
    const auto item = data.calendars.item(account, DemoCalendar::kDesignReviewId);
    // Without the Design review item nothing at all is seeded, not even the mails that do not
    // depend on it.
    if (!item) return std::string();
    // The mail the service would have filed when bob sent it, an hour ago.
    json mail = CalendarChanges::invitationMail(*item, "REQUEST", DemoCalendar::kAttendee, nowMs - kHourMs);
    mail["bodyHTML"] = "<p>Hello,</p><p>Let's walk through the new screens together.</p><p>Bob</p>";
    mail["summary"] = "Let's walk through the new screens together.";
    // Filed under a fixed id so that it can be named from elsewhere. This id is kept to the end as
    // the function's result.
    const std::string id = data.mailbox.file(data.items, account, MailboxSeed::kInboxId, std::move(mail),
                                             DemoCalendar::kDesignReviewMailId);

    const int64_t monday = DemoCalendar::weekStartMs(nowMs);
    // Shared by the three attendee lists below, each of which has bob in the chair.
    const json bobChair = {{"address", DemoCalendar::kAttendee}, {"alias", "Bob"}, {"role", "CHAIR"}, {"status", "ACCEPTED"}};
    // "Budget review", next Friday, sent for bob by his assistant, with
    // twelve required attendees; filed in demo's calendar, so that it can be
    // answered.
    const int64_t nextFriday = monday + 11 * kDayMs;
    // Monday plus 11 days is next week's Friday (7 + 4), here 15:00 to 16:00.
    json budget = event("Budget review", nextFriday + 15 * kHourMs, nextFriday + 16 * kHourMs);
    budget["location"] = "Board room";
    budget["organizerName"] = "Bob";
    budget["organizerEmail"] = DemoCalendar::kAttendee;
    // Starts with bob and the account; the loop adds eleven names. That makes thirteen entries,
    // twelve of them required, since bob's role is CHAIR.
    json crowd = json::array({bobChair, {{"address", account}, {"alias", "Demo"}, {"role", "REQ-PARTICIPANT"},
                                         {"status", "NEEDS-ACTION"}, {"rsvp", true}}});
    const char* names[] = {"Ann Lee", "Ben Ortiz", "Chen Jing", "Dana Cole", "Eli Park", "Fay Moss",
                           "Gus Hale", "Hana Sato", "Ivo Brandt", "Jo Reyes", "Kim Vu"};
    for (const char* name : names) {
        std::string address(name);
        // Derives the address from the name: "Ann Lee" becomes "ann.lee" before the domain is
        // added. The cast to unsigned char is needed because tolower is undefined for negative
        // char values.
        for (auto& c : address) c = c == ' ' ? '.' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        crowd.push_back({{"address", address + "@partner.example"}, {"alias", name}, {"role", "REQ-PARTICIPANT"},
                         {"status", "NEEDS-ACTION"}, {"rsvp", true}});
    }
    budget["attendeeList"] = crowd;
    const json budgetItem = {{"itemId", DemoCalendar::kBudgetReviewId}, {"method", "REQUEST"},
                             {"eventList", json::array({budget})}};
    // Filed in the calendar under the same id that the mail's item carries, so that an answer
    // finds an event to change.
    data.items.put(account, DemoCalendar::kFolderId, DemoCalendar::kBudgetReviewId, budgetItem);
    data.calendars.put(account, budgetItem);
    json onBehalf = CalendarChanges::invitationMail(budgetItem, "REQUEST", DemoCalendar::kAttendee, nowMs - 2 * kHourMs);
    // Makes the sender someone other than the organiser, which is what turns this into a mail sent
    // on behalf of bob.
    onBehalf["sender"] = json::array({{{"address", "assistant@quenrak.test"}, {"alias", "Assistant"}}});
    onBehalf["bodyHTML"] = "<p>On behalf of Bob: the budget for next year.</p>";
    onBehalf["summary"] = "On behalf of Bob: the budget for next year.";
    data.mailbox.file(data.items, account, MailboxSeed::kInboxId, std::move(onBehalf));

    // Last week's "Retrospective": over, so it can no longer be answered.
    const int64_t lastWednesday = monday - 5 * kDayMs;
    // Monday minus 5 days is last week's Wednesday, 16:00 to 17:00. The shown week begins on the
    // Sunday, one day before that Monday, so even then the meeting ended 3 days and 7 hours ago.
    json retro = event("Retrospective", lastWednesday + 16 * kHourMs, lastWednesday + 17 * kHourMs);
    retro["location"] = "Room 2";
    retro["organizerName"] = "Bob";
    retro["organizerEmail"] = DemoCalendar::kAttendee;
    retro["attendeeList"] = json::array({bobChair, {{"address", account}, {"alias", "Demo"}, {"role", "REQ-PARTICIPANT"},
                                                    {"status", "NEEDS-ACTION"}, {"rsvp", true}}});
    // Serves only as the source of the mail; unlike the budget and workshop items it is not filed
    // in the calendar.
    const json retroItem = {{"itemId", DemoCalendar::kRetrospectiveId}, {"method", "REQUEST"},
                            {"eventList", json::array({retro})}};
    // Dated to the midnight that begins the day before the meeting, so the invitation precedes the
    // event.
    json past = CalendarChanges::invitationMail(retroItem, "REQUEST", DemoCalendar::kAttendee, lastWednesday - kDayMs);
    past["read"] = true;
    past["bodyHTML"] = "<p>What went well, what did not.</p>";
    past["summary"] = "What went well, what did not.";
    data.mailbox.file(data.items, account, MailboxSeed::kInboxId, std::move(past));

    // Demo's own invitation to bob (the review it organises), in Sent: the
    // reader shows it without an answer.
    if (const auto review = data.calendars.item(account, DemoCalendar::kReviewId)) {
        // Reached only if the review item is in the store. The account itself is passed as the
        // sender here, where the other mails name bob.
        json own = CalendarChanges::invitationMail(*review, "REQUEST", account, nowMs - 3 * kHourMs);
        own["read"] = true;
        own["bodyHTML"] = "<p>Bob, please review the plan with us.</p>";
        own["summary"] = "Bob, please review the plan with us.";
        data.mailbox.file(data.items, account, kSentFolderId, std::move(own), DemoCalendar::kOwnInvitationMailId);
    }

    // Bob's "Workshop" with the last meeting's minutes attached twice: as
    // a mail ("Minutes.EML", which the reader opens itself) and as text.
    json workshop = event("Workshop", nextFriday + 10 * kHourMs, nextFriday + 12 * kHourMs);
    workshop["location"] = "Lab";
    workshop["organizerName"] = "Bob";
    workshop["organizerEmail"] = DemoCalendar::kAttendee;
    workshop["attendeeList"] = json::array({bobChair, {{"address", account}, {"alias", "Demo"},
                                                       {"role", "REQ-PARTICIPANT"}, {"status", "NEEDS-ACTION"},
                                                       {"rsvp", true}}});
    const json workshopItem = {{"itemId", DemoCalendar::kWorkshopId}, {"method", "REQUEST"},
                               {"eventList", json::array({workshop})}};
    // Friday 10:00 to 12:00, hours before the budget review on the same day, so the two do not
    // clash.
    data.items.put(account, DemoCalendar::kFolderId, DemoCalendar::kWorkshopId, workshopItem);
    data.calendars.put(account, workshopItem);
    // Both attachments are built once and used for the declared sizes and for the stored bytes, so
    // the two cannot drift apart.
    const std::string eml = demoEmlBytes(account);
    const std::string text = "Minutes of Monday: the plan is agreed; Ben sends the numbers on Friday.\n";
    json withMinutes = CalendarChanges::invitationMail(workshopItem, "REQUEST", DemoCalendar::kAttendee,
                                                       nowMs - 4 * kHourMs);
    withMinutes["bodyHTML"] = "<p>The minutes of last time are attached.</p>";
    withMinutes["summary"] = "The minutes of last time are attached.";
    // The ids "1" and "2" are the keys under which the bytes are stored after filing; change them
    // in both places.
    withMinutes["attachList"] =
        json::array({{{"id", "1"}, {"name", DemoCalendar::kWorkshopEmlName}, {"size", eml.size()}},
                     {{"id", "2"}, {"name", DemoCalendar::kWorkshopTextName}, {"size", text.size()}}});
    // Filing comes before storing the attachments, because they are keyed by the id it returns.
    const std::string workshopMail = data.mailbox.file(data.items, account, MailboxSeed::kInboxId,
                                                       std::move(withMinutes), DemoCalendar::kWorkshopMailId);
    // The attached mail goes to both stores, as a mail and as a plain file; the text goes to the
    // file store alone.
    data.eml.attach(account, workshopMail, "1", eml);
    data.attachmentFiles.put(account, workshopMail, "1", eml);
    data.attachmentFiles.put(account, workshopMail, "2", text);
    // The Design review mail's id, not that of the mail filed last.
    return id;
}

}  // namespace quenrak::testservice
