// The event view: who may reply and what the reply is, expiry, the item
// type, the attendee lists, the reminder change handed to the update
// handler, and the attachment collections made through the seam.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/date_time.h"
#include "account.h"
#include "attachment.h"
#include "folder.h"
#include "src/calendar_min/item/calendar_event_item.h"
#include "src/mail_common/attachment/attachments.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/user/user.h"
#include "tests/src/calendar_min/calendar_test_support.h"

namespace {

using calendartest::attendee;

constexpr const char* kMe = "me@example.com";
constexpr const char* kBoss = "boss@example.com";

// Builds a user around an account that exists only in memory, with an empty root. That is enough
// for what depends on the address, but such a user has no folders.
std::shared_ptr<wan::User> userFor(const std::string& email) {
    auto account = std::make_shared<wan::MutableAccount>();
    account->setEmail(email);
    return std::make_shared<wan::User>(account, wan::SDKContext::sharedInstance(), std::weak_ptr<wan::SDKRoot>());
}

// The defaults describe an event that can be answered: someone else organizes it, it ends in an
// hour and it doesn't repeat. Each case names only what differs.
struct EventSpec {
    std::string organizer = kBoss;
    std::vector<std::shared_ptr<wan::CalendarAttendee>> attendees;
    int32_t eventStatus = 0;
    // Negative values put the end in the past: -1 is an event that ended a second ago.
    long long endsIn = 3600;  // seconds from now
    // -5 is only this helper's mark for "no rule". eventOf then leaves the rule unset instead of
    // storing a rule with this number.
    int32_t freq = -5;        // no rule
    int64_t until = 0;
};

// Places the event relative to the current time, so the cases don't age. It lasts half an hour:
// with endsIn 3600 it starts in 1800 seconds, and with -1 it started 1801 seconds ago.
std::shared_ptr<wan::MutableCalendarEvent> eventOf(const EventSpec& shape) {
    const long long now = zorvel::DateTime::nowSecSince1970();
    auto event = std::make_shared<wan::MutableCalendarEvent>();
    event->setOrganizerEmail(shape.organizer);
    event->setAttendeeList(shape.attendees);
    event->setEventStatus(shape.eventStatus);
    event->setStartTime(now + shape.endsIn - 1800);
    event->setEndTime(now + shape.endsIn);
    if (shape.freq != -5) {
        auto rule = std::make_shared<wan::MutableCalendarRecurrence>();
        rule->setFreq(shape.freq);
        rule->setUntil(shape.until);
        event->setRecurrenceRule(rule);
    }
    return event;
}

// Runs a table of events past one user. A response is the attendee's status plus one: 0 gives 1, 1
// gives 2, and so on up to 4, which gives 5. A response of 0 means that the address has no reply
// to show.
TEST(CalendarEventItem, WhoMayReplyAndWhatTheReplyIs) {
    struct Case {
        const char* what;
        EventSpec shape;
        // Uses the attendee scale, so a preset of 1 is read back as 2. It affects currentResponse
        // only; responseForEmail still goes by the list.
        int32_t preset;  // -2: none
        bool canRespond;
        bool expired;
        int32_t current;
        int32_t forMe;
    };
    // The organizer gets 0 although the list holds an entry with status 1. An unlisted user has a
    // current response of 1 but 0 by address. A cancelled event counts as expired even though it
    // ends in an hour. A repeating event is judged by its rule's until and not by its own end: 0
    // means that it has no end, and 1000 is long past.
    const std::vector<Case> cases = {
        {"organizer", {.organizer = kMe, .attendees = {attendee(kMe, 1)}}, -2, false, false, 0, 0},
        {"invitee who accepted", {.attendees = {attendee("x@example.com"), attendee(kMe, 1)}}, -2, true, false, 2, 2},
        {"unlisted user", {.attendees = {attendee("x@example.com", 2)}}, -2, true, false, 1, 0},
        {"listed in another case", {.attendees = {attendee("Me@example.com", 2)}}, -2, true, false, 3, 3},
        {"delegated", {.attendees = {attendee(kMe, 4)}}, -2, false, false, 5, 5},
        {"cancelled", {.attendees = {attendee(kMe, 1)}, .eventStatus = 2}, -2, false, true, 2, 2},
        {"single event ended a second ago", {.attendees = {attendee(kMe, 1)}, .endsIn = -1}, -2, false, true, 2, 2},
        {"weekly with until 0", {.attendees = {attendee(kMe, 0)}, .endsIn = -86400, .freq = 1, .until = 0}, -2, true,
         false, 1, 1},
        {"weekly that ended", {.attendees = {attendee(kMe, 0)}, .endsIn = -86400, .freq = 1, .until = 1000}, -2,
         false, true, 1, 1},
        {"preset from a mail", {.attendees = {attendee("x@example.com")}}, 1, true, false, 2, 0},
        {"a null entry is skipped", {.attendees = {nullptr, attendee(kMe, 3)}}, -2, true, false, 4, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto item = std::make_shared<wan::CalendarEventItem>(userFor(kMe), eventOf(c.shape),
                                                             std::make_shared<wan::MutableCalendar>(),
                                                             std::vector<std::shared_ptr<wan::Attachment>>{});
        // Called only when a case asks for it, because the other cases must show the response
        // derived from the attendee list.
        if (c.preset != -2) item->setResponse(c.preset);
        EXPECT_EQ(item->canRespond(), c.canRespond);
        EXPECT_EQ(item->isExpired(), c.expired);
        EXPECT_EQ(item->currentResponse(), c.current);
        EXPECT_EQ(item->responseForEmail(kMe), c.forMe);
        // The organizer's address never gives a response here, neither when it is missing from the
        // list nor, as in the first case, when it is listed with a status.
        EXPECT_EQ(item->responseForEmail(c.shape.organizer), 0);
    }
}

TEST(CalendarEventItem, TypeAllDayBodyAndTheAttendeeLists) {
    // Pairs of calendar type and expected item type. From -1 to 3 the result is one higher; values
    // outside that range, here 7 and -3, fall back to 2, the same as type 1.
    const std::vector<std::pair<int32_t, int32_t>> types = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {-1, 0}, {7, 2}, {-3, 2}};
    for (const auto& [calendarType, itemType] : types) {
        auto calendar = std::make_shared<wan::MutableCalendar>();
        calendar->setType(calendarType);
        wan::CalendarEventItem item(userFor(kMe), eventOf({}), calendar, {});
        EXPECT_EQ(item.type(), itemType) << calendarType;
    }
    // The last argument decides the list: 0 is required, 1 is optional, and 2 appears in neither.
    // The null entry must be skipped by both lists.
    auto event = eventOf({.attendees = {attendee("a@example.com", 0, 0), attendee("b@example.com", 0, 1),
                                        nullptr, attendee("c@example.com", 0, 2), attendee("d@example.com", 1, 0)}});
    event->setIsAllDayEvent(true);
    event->setBody("abc");
    wan::CalendarEventItem item(userFor(kMe), event, std::make_shared<wan::MutableCalendar>(), {});
    EXPECT_TRUE(item.isAllDay());
    EXPECT_EQ(item.body()->body(), "abc");
    EXPECT_TRUE(item.body()->is_html());
    EXPECT_EQ(item.body()->quoted(), "");
    // Asking twice must give the same object, so callers may keep or compare the pointer. The
    // required list below is held to the same rule.
    EXPECT_EQ(item.body(), item.body());
    auto required = item.requiredAttendees();
    // Checked fatally, since the next lines index into the list. The two entries keep the order of
    // the event, with the skipped ones left out between them.
    ASSERT_EQ(required->count(), 2);
    EXPECT_EQ(required->item(0)->email(), "a@example.com");
    EXPECT_EQ(required->item(1)->email(), "d@example.com");
    ASSERT_EQ(item.optionalAttendess()->count(), 1);
    EXPECT_EQ(item.optionalAttendess()->item(0)->email(), "b@example.com");
    EXPECT_EQ(item.requiredAttendees(), required);
    EXPECT_EQ(item.organizer()->email(), kBoss);
    EXPECT_FALSE(item.recurrenceRule());
    EXPECT_FALSE(item.folder()) << "a user without a folder cache has no folder";

    // With the end equal to the start, the event isn't shown as all-day even though its flag is
    // still set. The new item also shows that a null calendar is accepted.
    event->setEndTime(event->startTime());
    EXPECT_FALSE(wan::CalendarEventItem(userFor(kMe), event, nullptr, {}).isAllDay());
}

// Keeps the arguments of the latest call and counts the calls, so a test can tell "not called"
// from "called with the same values".
struct RecordingHandler : wan::CalendarUpdateHandler {
    void OnCalendarUpdate(const std::shared_ptr<wan::MutableCalendar>& c, const std::shared_ptr<wan::MutableCalendarEvent>& e,
                          const std::shared_ptr<wan::Folder>& f,
                          const std::vector<std::shared_ptr<wan::MutableAttachment>>& a,
                          const std::shared_ptr<wan::Account>& account) override {
        calendar = c;
        event = e;
        folder = f;
        attachments = a;
        // A missing account is recorded as an empty address, so the handler doesn't fail on null
        // and the comparison in the test does.
        email = account ? account->email() : "";
        ++calls;
    }
    std::shared_ptr<wan::MutableCalendar> calendar;
    std::shared_ptr<wan::MutableCalendarEvent> event;
    std::shared_ptr<wan::Folder> folder;
    std::vector<std::shared_ptr<wan::MutableAttachment>> attachments;
    std::string email;
    int calls = 0;
};

TEST(CalendarEventItem, ChangingTheReminderHandsMutableCopiesToTheHandlerAndAnswersAtOnce) {
    auto calendar = std::make_shared<wan::MutableCalendar>();
    calendar->setItemID("cal-1");
    auto attachment = std::make_shared<wan::MutableAttachment>();
    attachment->setFileNameInServer("a.pdf");
    auto stored = eventOf({});
    auto item = std::make_shared<wan::CalendarEventItem>(userFor(kMe), stored, calendar,
                                                         std::vector<std::shared_ptr<wan::Attachment>>{attachment});
    auto handler = std::make_shared<RecordingHandler>();
    item->setUpdateHandler(handler);

    // An event without a reminder reads as -1, while the event itself holds an empty optional.
    EXPECT_EQ(item->alarm(), -1);
    item->setAlarm(-1);
    EXPECT_EQ(handler->calls, 0) << "the reminder it already has";
    // The new value is readable at once, before anything has been saved. The change travels only
    // in the copies given to the handler.
    item->setAlarm(600);
    EXPECT_EQ(item->alarm(), 600);
    ASSERT_EQ(handler->calls, 1);
    // Compares pointers: the handler must get objects of its own, so that changing them can't
    // alter what the item was built from. The values are then checked to show that the copies are
    // complete.
    EXPECT_NE(handler->calendar, calendar);
    EXPECT_EQ(handler->calendar->itemID(), "cal-1");
    EXPECT_NE(handler->event, stored);
    EXPECT_EQ(handler->event->alarm(), std::optional<int64_t>(600));
    EXPECT_FALSE(stored->alarm()) << "the given event is not changed";
    ASSERT_EQ(handler->attachments.size(), 1u);
    EXPECT_NE(handler->attachments[0], attachment);
    EXPECT_EQ(handler->attachments[0]->fileNameInServer(), "a.pdf");
    EXPECT_EQ(handler->email, kMe);
    EXPECT_FALSE(handler->folder);

    // Any negative value tested here means no reminder: -5 reads back as -1 and reaches the
    // handler as an empty optional. It counts as a change because the reminder was 600.
    item->setAlarm(-5);
    EXPECT_EQ(item->alarm(), -1);
    EXPECT_EQ(handler->calls, 2);
    EXPECT_FALSE(handler->event->alarm());
}

// Stands in for a real collection. Its only purpose is to keep the request it was made from, so
// that the test can read which rows and owner the item passed on; the other methods do nothing.
struct FakeAttachments : zorvel_gen::Attachments {
    explicit FakeAttachments(wan::CalendarAttachmentsRequest r) : request(std::move(r)) {}
    std::shared_ptr<zorvel_gen::AttachmentItem> item(int32_t) override { return nullptr; }
    int32_t count() override { return 0; }
    std::shared_ptr<zorvel_gen::AttachmentItem> lastItem() override { return nullptr; }
    int32_t AddFile(const std::string&, bool) override { return 0; }
    int32_t AddAsset(const std::shared_ptr<zorvel_gen::Asset>&) override { return 0; }
    void Remove(int32_t) override {}
    void Clear() override {}
    wan::CalendarAttachmentsRequest request;
};

TEST(CalendarEventItem, AttachmentsAndResourcesSplitTheRowsByInline) {
    // The maker is shared by all items in the process, so it is set back to null further down. The
    // second half of this test depends on that.
    wan::SetCalendarAttachmentsMaker([](const wan::CalendarAttachmentsRequest& request) {
        return std::make_shared<FakeAttachments>(request);
    });
    auto file = std::make_shared<wan::MutableAttachment>();
    file->setFileNameInServer("file");
    auto image = std::make_shared<wan::MutableAttachment>();
    image->setFileNameInServer("image");
    image->setIsInline(true);
    auto calendar = std::make_shared<wan::MutableCalendar>();
    calendar->setItemID("cal-7");
    wan::CalendarEventItem item(userFor(kMe), eventOf({}), calendar, {file, image});
    // The static cast is valid only while the maker above is set, because that maker creates
    // nothing but FakeAttachments.
    auto attachments = std::static_pointer_cast<FakeAttachments>(item.attachments());
    auto resources = std::static_pointer_cast<FakeAttachments>(item.resources());
    ASSERT_TRUE(attachments && resources);
    // The collection is made once and then kept, so a second request returns the same object.
    EXPECT_EQ(item.attachments(), attachments);
    ASSERT_EQ(attachments->request.rows.size(), 1u);
    EXPECT_EQ(attachments->request.rows[0]->fileNameInServer(), "file");
    ASSERT_EQ(resources->request.rows.size(), 1u);
    EXPECT_EQ(resources->request.rows[0]->fileNameInServer(), "image");
    // The files are filed under the calendar's item id and the kind "calendar"; the event itself
    // has no say in it.
    EXPECT_EQ(attachments->request.ownerId, "cal-7");
    EXPECT_EQ(attachments->request.ownerKind, "calendar");
    EXPECT_EQ(attachments->request.ownerEmail, "");
    EXPECT_EQ(attachments->request.account->email(), kMe);
    wan::SetCalendarAttachmentsMaker(nullptr);

    // Without a maker set (as in the application), the attachment kit's
    // collections, split the same way.
    wan::CalendarEventItem plain(userFor(kMe), eventOf({}), calendar, {file, image});
    // The dynamic cast gives null for any other class, so the check after it also proves which
    // implementation the item chose.
    auto files = std::dynamic_pointer_cast<wan::Attachments>(plain.attachments());
    auto images = std::dynamic_pointer_cast<wan::Attachments>(plain.resources());
    ASSERT_TRUE(files && images);
    EXPECT_EQ(plain.attachments(), files);
    ASSERT_EQ(files->count(), 1);
    EXPECT_EQ(files->item(0)->fileName(), "file");
    EXPECT_EQ(files->item(0)->itemId(), "cal-7");
    ASSERT_EQ(images->count(), 1);
    EXPECT_EQ(images->item(0)->fileName(), "image");
    // A received event's files are not edited.
    EXPECT_EQ(files->AddFile("/tmp/x", false), wan::Attachments::kNotEditable);
}

}  // namespace
