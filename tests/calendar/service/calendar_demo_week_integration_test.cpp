// The demo account's calendar as the local test service seeds it, synced
// and viewed through the calendar service over the current and the next
// week: the stand-up series with next week's occurrence moved, the all-day
// event on its one local day, and the review with its organiser and
// attendees.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/date_time.h"
#include "calendar/item/calendar_instance_item.h"
#include "calendar_attendee.h"
#include "tests/calendar/calendar_core_test_support.h"
#include "tests/calendar/service/calendar_service_world.h"
#include "tests/service/demo_calendar.h"

namespace {

using namespace calservicetest;

int64_t Utc(int y, int m, int d, int h = 0, int min = 0) {
    return zorvel::DateTime(y, m, d, h, min, 0, "UTC").secSince1970();
}

TEST(CalendarDemoWeek, TheSeededWeeksSyncIntoAViewOfTheStandUpsTheHolidayAndTheReview) {
    calendarcore::ScopedSystemZone zone("Europe/Berlin");
    using testservice::DemoCalendar;
    // A Wednesday: the seed's weeks start on Monday 2025-06-02.
    const int64_t now = Utc(2025, 6, 4, 12);
    ASSERT_EQ(DemoCalendar::weekStartMs(now * 1000), Utc(2025, 6, 2) * 1000);
    ASSERT_EQ(DemoCalendar::weekStartMs(Utc(2025, 6, 2) * 1000), Utc(2025, 6, 2) * 1000) << "a Monday starts its week";
    ASSERT_EQ(DemoCalendar::weekStartMs(Utc(2025, 6, 7, 23, 59) * 1000), Utc(2025, 6, 2) * 1000) << "Saturday ends it";
    ASSERT_EQ(DemoCalendar::weekStartMs(Utc(2025, 6, 8) * 1000), Utc(2025, 6, 9) * 1000)
        << "a Sunday starts the client's week: its Monday is the next day";

    CalendarWorld w;
    int seeded = 0;
    w.world.service.state().with([&](testservice::StateData& d) {
        seeded = testservice::seedDemoCalendar(d, kEmail, now * 1000);
        return 0;
    });
    ASSERT_EQ(seeded, 4);
    // The folder list brings the folder here as a calendar folder (200).
    std::shared_ptr<wan::Folder> folder;
    w.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto row = std::make_shared<wan::MutableFolder>(w.database);
        row->setType(200);
        row->setFolderID(DemoCalendar::kFolderId);
        row->setName("Calendar");
        EXPECT_TRUE(row->insertObject(c));
        folder = row;
    });
    EXPECT_EQ(w.sync({folder})->code, 0);
    EXPECT_EQ(w.storedCalendars(folder->rid()),
              (std::map<std::string, std::string>{{DemoCalendar::kDesignReviewId, "Design review"},
                                                  {DemoCalendar::kHolidayId, "Office closed"},
                                                  {DemoCalendar::kReviewId, "Quarterly review"},
                                                  {DemoCalendar::kStandUpId, "Team stand-up,Team stand-up (moved)"}}));

    auto view = w.service->CreateDataView(Utc(2025, 6, 2), Utc(2025, 6, 16));
    struct Seen {
        std::string subject;
        int64_t start;
        int64_t end;
    };
    std::vector<Seen> seen;
    ASSERT_TRUE(runMainUntil(
        [&] {
            seen.clear();
            for (const auto& item : view->instances()) {
                auto own = std::dynamic_pointer_cast<wan::CalendarInstanceItem>(item);
                if (own) seen.push_back({own->eventRow()->subject(), item->start_time(), item->end_time()});
            }
            return seen.size() == 5;
        },
        std::chrono::seconds(60)))
        << seen.size() << " occurrences";
    const std::vector<Seen> expected = {
        {"Team stand-up", Utc(2025, 6, 2, 9), Utc(2025, 6, 2, 9, 30)},
        // All-day: midnight of its date in the event's zone (UTC).
        {"Office closed", Utc(2025, 6, 6), Utc(2025, 6, 7)},
        // Next week's stand-up moved from 09:00 to 11:00.
        {"Team stand-up (moved)", Utc(2025, 6, 9, 11), Utc(2025, 6, 9, 11, 30)},
        {"Quarterly review", Utc(2025, 6, 11, 14), Utc(2025, 6, 11, 15)},
        // Bob's invitation to the account.
        {"Design review", Utc(2025, 6, 12, 10), Utc(2025, 6, 12, 11)},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(seen[i].subject, expected[i].subject) << i;
        EXPECT_EQ(seen[i].start, expected[i].start) << expected[i].subject;
        EXPECT_EQ(seen[i].end, expected[i].end) << expected[i].subject;
    }

    // The all-day event is indexed on its one day only.
    const auto friday = view->instances_for_day(Utc(2025, 6, 6, 12));
    ASSERT_EQ(friday.size(), 1u);
    EXPECT_TRUE(friday[0]->event()->isAllDay());
    EXPECT_TRUE(view->instances_for_day(Utc(2025, 6, 7, 12)).empty());

    // The review: organised by the account, bob asked and not yet answered.
    auto review = std::dynamic_pointer_cast<wan::CalendarInstanceItem>(view->instances()[3]);
    ASSERT_TRUE(review);
    EXPECT_EQ(review->eventRow()->organizerEmail(), kEmail);
    std::vector<std::pair<std::string, int32_t>> attendees;
    for (const auto& a : review->eventRow()->attendeeList()) attendees.emplace_back(a->email(), a->status());
    EXPECT_EQ(attendees, (std::vector<std::pair<std::string, int32_t>>{
                             {kEmail, 1}, {DemoCalendar::kAttendee, 0}, {"grace@partner.example", 3}}));
    drainMain();
}

}  // namespace
