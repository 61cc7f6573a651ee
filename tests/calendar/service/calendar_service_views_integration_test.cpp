// The calendar service's data views and reminder ids: the months a range
// expands, change notices reaching the live views once and dropping the
// dead ones, reminder ids written to the occurrences of own items only
// (ids missing for the last items leave those items alone), and the look-up
// of an occurrence by its reminder id.
#include <algorithm>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/date_time.h"
#include "calendar/item/calendar_instance_item.h"
#include "driver/preferences/preferences.h"
#include "calendar_instance.h"
#include "tests/calendar/calendar_core_test_support.h"
#include "tests/calendar/service/calendar_service_world.h"

namespace {

using namespace calservicetest;

int64_t ViewsAt(int y, int m, int d, int h = 0, const std::string& zone = "Asia/Shanghai") {
    return zorvel::DateTime(y, m, d, h, 0, 0, zone).secSince1970();
}

TEST(CalendarServiceViews, ARangeExpandsItsMonthsAndTheMonthAfter) {
    calendarcore::ScopedSystemZone zone("Asia/Shanghai");
    struct Case {
        const char* name;
        int64_t start, end;
        std::set<int64_t> months;
    };
    const Case cases[] = {
        {"inside one month", ViewsAt(2016, 5, 10), ViewsAt(2016, 5, 20), {ViewsAt(2016, 5, 1), ViewsAt(2016, 6, 1)}},
        {"ending on a month's first second", ViewsAt(2016, 5, 31), ViewsAt(2016, 6, 1),
         {ViewsAt(2016, 5, 1), ViewsAt(2016, 6, 1), ViewsAt(2016, 7, 1)}},
        {"over three months", ViewsAt(2016, 1, 20, 10), ViewsAt(2016, 3, 5, 18),
         {ViewsAt(2016, 1, 1), ViewsAt(2016, 2, 1), ViewsAt(2016, 3, 1), ViewsAt(2016, 4, 1)}},
        {"an end before the start", ViewsAt(2016, 5, 10), ViewsAt(2016, 2, 1), {ViewsAt(2016, 5, 1), ViewsAt(2016, 6, 1)}},
        {"across a year", ViewsAt(2016, 12, 30), ViewsAt(2017, 1, 2), {ViewsAt(2016, 12, 1), ViewsAt(2017, 1, 1), ViewsAt(2017, 2, 1)}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wan::CalendarService::MonthStartsForRange(c.start, c.end), c.months) << c.name;
    }
}

TEST(CalendarServiceViews, NoticesReachTheLiveViewsAndDropTheDeadOnes) {
    CalendarWorld w;
    auto a = w.service->CreateDataView(0, 86400);
    auto b = w.service->CreateDataView(0, 86400);
    auto c = w.service->CreateDataView(0, 86400);
    drainMain();
    EXPECT_EQ(w.service->instanceListenerCount(), 3u);
    // A rebuild still reading on another thread holds the view for a moment
    // after the last caller lets it go; the notice is sent once it is gone.
    std::weak_ptr<wan::CalendarDataView> gone = b;
    b.reset();
    ASSERT_TRUE(runMainUntil([&] { return gone.expired(); }));
    w.service->NotifyInstancesChange();
    // The notice walks the listeners on the work thread.
    w.service->background()->DispatchSync([] {});
    EXPECT_EQ(w.service->instanceListenerCount(), 2u);
    EXPECT_EQ(w.service->GetInstanceModel(), w.service->GetInstanceModel()) << "one live list for every view";
    drainMain();
}

// The occurrence list every view shares tells its delegates of its changes
// on the work thread, so a new view joins them only there: a view made on
// "main" while the work thread is busy leaves the list's delegates alone.
TEST(CalendarServiceViews, ANewViewJoinsTheSharedOccurrenceListOnTheWorkThread) {
    CalendarWorld w;
    auto list = w.service->GetInstanceModel();
    ASSERT_TRUE(list);
    w.service->background()->DispatchSync([] {});
    const size_t before = list->delegateEntryCount();
    std::promise<void> parked, release;
    w.service->background()->DispatchAsync([&] {
        parked.set_value();
        release.get_future().wait();
    });
    parked.get_future().wait();
    auto view = w.service->CreateDataView(0, 86400);
    EXPECT_EQ(list->delegateEntryCount(), before);
    release.set_value();
    w.service->background()->DispatchSync([] {});
    EXPECT_EQ(list->delegateEntryCount(), before + 1);
    drainMain();
}

TEST(CalendarServiceViews, TheSavedFolderFilterIsKeptInThePreferences) {
    CalendarWorld w;
    EXPECT_TRUE(w.service->GetSavedFilteredFolderIds().empty());
    w.service->UpdateFilteredFolder({"12", "7"});
    EXPECT_EQ(w.service->GetSavedFilteredFolderIds(), (std::set<std::string>{"12", "7"}));
    auto stored = w.world.root()->preferences()->GetStringList(std::string(kEmail) + "-FILTERED_FOLDER_KEY");
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, (std::vector<std::string>{"12", "7"}));
    // A service made later reads it back.
    wan::CalendarService later(w.user, w.service->background());
    later.LoadSavedFilteredFolderIds();
    EXPECT_EQ(later.GetSavedFilteredFolderIds(), (std::set<std::string>{"12", "7"}));
}

class ReminderWorld : public CalendarWorld {
public:
    ReminderWorld() {
        exec("INSERT INTO Calendar (rid, folderRID, itemID) VALUES (700, 1, 'cal')");
        exec("INSERT INTO CalendarEvent (rid, calendarRID, folderRID, subject) VALUES (710, 700, 1, 'Review')");
        for (int i = 0; i < 3; ++i) {
            const std::string rid = std::to_string(720 + i);
            exec("INSERT INTO CalendarInstance (rid, calendarRID, eventRID, startTime, endTime) VALUES (" + rid +
                 ", 700, 710, " + std::to_string(1000 * i) + ", " + std::to_string(1000 * i + 500) + ")");
        }
    }
    std::shared_ptr<wan::CalendarInstanceItem> item(int64_t rid) {
        std::shared_ptr<wan::CalendarInstanceItem> out;
        database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            out = std::make_shared<wan::CalendarInstanceItem>(user, wan::CalendarInstance::objectWithRID(rid, c),
                                                              wan::CalendarEvent::objectWithRID(710, c),
                                                              wan::Calendar::objectWithRID(700, c),
                                                              std::vector<std::shared_ptr<wan::Attachment>>{});
        });
        return out;
    }
    std::string storedId(int64_t rid) {
        std::string out = "<none>";
        flushWrites(database);
        database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            if (auto row = wan::CalendarInstance::objectWithRID(rid, c)) out = row->notificationId();
        });
        return out;
    }
};

class Done final : public zorvel_gen::BaseCallback {
public:
    void call() override { ++calls; }
    int calls = 0;
};

class Found final : public zorvel_gen::CalendarInstanceItemCallback {
public:
    void call(const std::shared_ptr<zorvel_gen::CalendarInstanceItem>& found) override {
        item = found;
        ++calls;
    }
    std::shared_ptr<zorvel_gen::CalendarInstanceItem> item;
    int calls = 0;
};

TEST(CalendarServiceReminders, IdsGoToOwnItemsByPositionAndMissingIdsLeaveItemsAlone) {
    ReminderWorld w;
    auto system = std::make_shared<wan::SystemCalendarInstance>(wan::SystemEventInstance{"sys", "e", 0, 1, false, nullptr},
                                                                nullptr);
    auto own = w.item(720);
    auto second = w.item(721);
    auto third = w.item(722);
    auto done = std::make_shared<Done>();
    // Three own items and a system one, but only three ids: the last item
    // has none and is passed over.
    w.service->SetIntancesReminders({system, own, second, third}, {"r1", "r2", "r3"}, done);
    EXPECT_EQ(own->reminder_id(), "r2") << "the item shows its id before the write ends";
    ASSERT_TRUE(runMainUntil([&] { return done->calls == 1; }));
    EXPECT_EQ(w.storedId(720), "r2");
    EXPECT_EQ(w.storedId(721), "r3");
    EXPECT_EQ(w.storedId(722), "");
    EXPECT_EQ(system->reminder_id(), "");

    auto found = std::make_shared<Found>();
    w.service->QueryInstanceWithReminderId("r3", found);
    ASSERT_TRUE(runMainUntil([&] { return found->calls == 1; }));
    ASSERT_TRUE(found->item);
    EXPECT_EQ(found->item->entry_id(), "721");
    EXPECT_EQ(found->item->start_time(), 1000);

    auto missing = std::make_shared<Found>();
    w.service->QueryInstanceWithReminderId("nobody", missing);
    ASSERT_TRUE(runMainUntil([&] { return missing->calls == 1; }));
    EXPECT_FALSE(missing->item);

    // No own item: an empty write, still answered.
    auto empty = std::make_shared<Done>();
    w.service->SetIntancesReminders({system}, {"x"}, empty);
    EXPECT_TRUE(runMainUntil([&] { return empty->calls == 1; }));
}

}  // namespace
