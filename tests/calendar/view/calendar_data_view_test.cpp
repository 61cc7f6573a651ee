// The data view over a real user database and a fake source (an in-memory
// occurrence list on a work thread, system occurrences answered or held by
// the test): a week's order and day index, system occurrences first on
// ties, one change notice per change, a late rebuild never shown over a
// newer one, and ResetRange refused off "main".
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/date_time.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "acd/manual_list_model.h"
#include "account.h"
#include "calendar/view/calendar_data_view.h"
#include "folder.h"
#include "src/mail_common/folder/folder_cache.h"
#include "platform/linux/main_loop.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/user/user.h"
#include "tests/calendar/calendar_core_test_support.h"

namespace {

using WriteConn = std::shared_ptr<gem::ReadWriteConnection>;

// Stands in for the source the view reads from. The requested range and filter are ignored: the
// whole system list is handed over each time, so leaving out what does not belong is up to the
// view.
struct FakeSource final : wan::CalendarDataViewSource {
    std::shared_ptr<acd::ManualListModel> model = std::make_shared<acd::ManualListModel>();
    std::shared_ptr<wan::MutableFolder> folder = std::make_shared<wan::MutableFolder>();
    std::mutex mutex;
    wan::SystemEventInstances system;
    bool hold = false;
    // Callbacks kept while hold is set, in the order they were asked for, so index 0 belongs to
    // the oldest request.
    std::vector<std::function<void(const wan::SystemEventInstances&)>> held;

    void GetSystemInstanceInRange(int64_t, int64_t, const std::set<int64_t>&,
                                  std::function<void(const wan::SystemEventInstances&)> callback) override {
        std::unique_lock lock(mutex);
        if (hold) {
            held.push_back(std::move(callback));
            return;
        }
        // The answer is copied and the lock released before the callback runs. std::mutex is not
        // recursive, so a callback that came back into this source would otherwise deadlock.
        auto answer = system;
        lock.unlock();
        callback(answer);
    }
    std::shared_ptr<acd::Model> GetInstanceModel() override { return model; }
    std::shared_ptr<wan::Folder> GetFolderForSystemCalendar(const std::string& id) override {
        // Only "sys" has a folder; any other calendar id gets null, which is how the first test
        // makes an occurrence without a folder.
        return id == "sys" ? folder : nullptr;
    }
    void UpdateFilteredFolder(const std::set<std::string>&) override {}
    size_t heldCount() {
        std::lock_guard lock(mutex);
        return held.size();
    }
};

struct CountingListener final : zorvel_gen::BaseCallback {
    // Atomic, so the test can read the count whatever thread call() runs on.
    std::atomic<int> calls{0};
    void call() override { ++calls; }
};

struct ViewTest : ::testing::Test {
    // Declared first, so it is built before the other members and destroyed after them. The
    // expected day lists are Berlin days and must not depend on the machine's zone.
    calendarcore::ScopedSystemZone pinned{"Europe/Berlin"};
    calendarcore::CoreDatabase db;
    std::shared_ptr<wan::MutableAccount> account = std::make_shared<wan::MutableAccount>();
    std::shared_ptr<wan::User> user;
    // A serial queue, so an empty DispatchSync returns only once the tasks queued before it are
    // done. The tests use that as a barrier.
    std::shared_ptr<zorvel_gen::PlatformThread> work =
        zorvel::GlobalNativeImpHolder::sharedInstance()->thread_factory.load()->CreateThread(
            "CalendarServiceBG", zorvel_gen::ThreadType::SERIAL);
    std::shared_ptr<FakeSource> source = std::make_shared<FakeSource>();
    std::shared_ptr<CountingListener> listener = std::make_shared<CountingListener>();
    uint64_t calendarRID = 0;

    // Monday 2025-03-03 in Berlin.
    static int64_t Mon(int dayOffset, int hour) {
        // Day offsets run on within March: Mon(2, 10) is Wednesday the 5th at 10:00 and Mon(9, 10)
        // is the 12th. The clock change at the end of the month is not reached, so each day used
        // here has 24 hours.
        return zorvel::DateTime(2025, 3, 3 + dayOffset, hour, 0, 0, "Europe/Berlin").secSince1970();
    }

    ViewTest() {
        account->setEmail("view@example.com");
        // The data context is registered under the account's email before the user is built from
        // that account and the shared context.
        wan::SDKContext::sharedInstance()->SetDataContext("view@example.com", db.context);
        user = std::make_shared<wan::User>(account, wan::SDKContext::sharedInstance(), std::weak_ptr<wan::SDKRoot>());
        db.write([&](const WriteConn& c) {
            auto calendar = std::make_shared<wan::MutableCalendar>(c->getContext());
            calendar->insertObject(c);
            calendarRID = calendar->rid();
        });
    }
    ~ViewTest() override {
        // Members outlive the destructor's body, but the data context is removed inside it.
        // Waiting for the queue first keeps work that is already queued from running after the
        // removal.
        work->DispatchSync([] {});
        wan::SDKContext::sharedInstance()->RemoveDataContext("view@example.com");
    }

    static bool RunMain(const std::function<bool()>& done) {
        // The ten seconds only bound a failing run. Callers wrap this in ASSERT_TRUE, so a
        // condition that does not come true ends the test there.
        return zorvel::platform::MainLoop::instance()->runUntil(done, std::chrono::seconds(10));
    }

    // An occurrence row with its own event, stored.
    std::shared_ptr<wan::CalendarInstance> occurrence(int64_t start, int64_t end, bool allDay, const std::string& subject) {
        std::shared_ptr<wan::MutableCalendarInstance> row;
        db.write([&](const WriteConn& c) {
            auto event = std::make_shared<wan::MutableCalendarEvent>(c->getContext());
            event->setCalendarRID(calendarRID);
            event->setSubject(subject);
            event->setIsAllDayEvent(allDay);
            event->setStartTime(start);
            event->setEndTime(end);
            // The event goes in first because the occurrence row below refers to it by its rid.
            event->insertObject(c);
            row = std::make_shared<wan::MutableCalendarInstance>(c->getContext());
            row->setStartTime(start);
            row->setEndTime(end);
            row->setEventRID(event->rid());
            row->setCalendarRID(calendarRID);
            row->insertObject(c);
        });
        return row;
    }

    void append(const std::vector<std::shared_ptr<wan::CalendarInstance>>& rows) {
        // The list is changed on the work thread. The call is synchronous, so the captured
        // reference to rows stays valid and the rows are in the model when append returns.
        work->DispatchSync([&] {
            std::vector<acd::ACDVariant> objects;
            for (const auto& row : rows) objects.emplace_back(std::static_pointer_cast<acd::IACDKV>(row));
            source->model->appendObjects(objects);
        });
    }

    std::shared_ptr<wan::CalendarDataView> makeView(int64_t start, int64_t end) {
        auto view = std::make_shared<wan::CalendarDataView>(user, start, end, work);
        // The listener is set before the source, so the first notice that follows from attaching
        // the source is counted.
        view->SetDataChangeListener(listener);
        view->set_source(source);
        return view;
    }

    static std::vector<std::string> Names(const wan::InstanceItems& items) {
        std::vector<std::string> out;
        for (const auto& item : items) {
            // A system occurrence is shown by a fixed word, and its event is not asked for.
            if (item->is_system()) {
                out.push_back("system");
            } else {
                out.push_back(item->event()->subject());
            }
        }
        return out;
    }
};

TEST_F(ViewTest, AWeekIsOrderedAndIndexedByLocalDayWithTheSystemOccurrenceFirstOnATie) {
    // "all day" and "late" both end at Tuesday 00:00, yet only "late" is expected under Tuesday as
    // well. "later" lies on the 12th, past the end of the week shown.
    append({occurrence(Mon(0, 0), Mon(1, 0), true, "all day"), occurrence(Mon(0, 23), Mon(1, 0), false, "late"),
            occurrence(Mon(2, 10), Mon(2, 11), false, "wednesday"), occurrence(Mon(9, 10), Mon(9, 11), false, "later")});
    // "s1" has exactly the times of "wednesday", which sets up the tie. "s2" is within the week,
    // but its calendar has no folder, so it is expected to be absent.
    source->system = {{"sys", "s1", Mon(2, 10), Mon(2, 11), false, nullptr}, {"unknown", "s2", Mon(3, 10), Mon(3, 11), false, nullptr}};
    auto view = makeView(Mon(0, 0), Mon(7, 0));
    ASSERT_TRUE(RunMain([&] { return listener->calls >= 1; }));
    // Read through the generated interface, as the bridge reads it.
    std::shared_ptr<zorvel_gen::CalendarDataView> api = view;
    EXPECT_EQ(Names(api->instances()), (std::vector<std::string>{"all day", "late", "system", "wednesday"}));
    // Days are asked for by noon, so an instant in the middle of a day has to find that day's
    // list.
    EXPECT_EQ(Names(api->instances_for_day(Mon(0, 12))), (std::vector<std::string>{"all day", "late"}));
    EXPECT_EQ(Names(api->instances_for_day(Mon(1, 12))), (std::vector<std::string>{"late"}));
    EXPECT_TRUE(api->instances_for_day(Mon(5, 12)).empty());
}

TEST_F(ViewTest, AFilteredFolderHidesItsOccurrencesAndTheSameFilterTwiceReloadsNothing) {
    std::shared_ptr<wan::MutableFolder> hidden;
    db.write([&](const WriteConn& c) {
        hidden = std::make_shared<wan::MutableFolder>(c->getContext());
        hidden->setFolderID("team");
        hidden->setType(200);
        ASSERT_TRUE(hidden->insertObject(c));
    });
    auto cache = std::make_shared<wan::FolderCache>(user);
    user->pool()->Set(cache);
    cache->Setup();
    // The view is made only after the cache can find the folder, so the filter is not tested
    // against a cache that is still loading.
    ASSERT_TRUE(RunMain([&] { return cache->folderWithRid(static_cast<int64_t>(hidden->rid())) != nullptr; }));
    auto team = occurrence(Mon(0, 9), Mon(0, 10), false, "team");
    // The folder is written straight to the table, so the row object in memory does not have it.
    // The row is read back below, and that copy is what goes into the model.
    db.exec("UPDATE CalendarInstance SET folderRID = " + std::to_string(hidden->rid()) + " WHERE rid = " +
            std::to_string(team->rid()));
    std::shared_ptr<wan::CalendarInstance> teamRow;
    db.read([&](const std::shared_ptr<gem::ReadConnection>& c) {
        teamRow = wan::CalendarInstance::objectWithRID(team->rid(), c);
    });
    append({teamRow, occurrence(Mon(0, 11), Mon(0, 12), false, "mine")});
    auto view = makeView(Mon(0, 0), Mon(7, 0));
    ASSERT_TRUE(RunMain([&] { return listener->calls == 1; }));
    EXPECT_EQ(Names(view->instances()), (std::vector<std::string>{"team", "mine"}));

    // Entries that are not a usable rid must do no harm: "mine" was given no folder and has to
    // stay visible despite "0". The getter is expected to return the set just as it was passed,
    // odd entries included.
    const std::set<std::string> filter{std::to_string(hidden->rid()), "not a number", "0"};
    view->SetFilteredFolderId(filter);
    ASSERT_TRUE(RunMain([&] { return listener->calls == 2; }));
    EXPECT_EQ(Names(view->instances()), (std::vector<std::string>{"mine"}));
    EXPECT_EQ(view->GetFilteredFolderId(), filter);
    view->SetFilteredFolderId(filter);
    // The work queue is drained first and the main loop second, so a notice passed from one to the
    // other would be counted before the check.
    work->DispatchSync([] {});
    zorvel::platform::MainLoop::instance()->runUntilIdle();
    EXPECT_EQ(listener->calls, 2);
}

TEST_F(ViewTest, EachChangeIsAnnouncedOnceAndALateRebuildNeverReplacesANewerOne) {
    append({occurrence(Mon(0, 9), Mon(0, 10), false, "first")});
    auto view = makeView(Mon(0, 0), Mon(7, 0));
    ASSERT_TRUE(RunMain([&] { return listener->calls == 1; }));

    append({occurrence(Mon(1, 9), Mon(1, 10), false, "second")});
    ASSERT_TRUE(RunMain([&] { return listener->calls == 2; }));
    work->DispatchSync([] {});
    zorvel::platform::MainLoop::instance()->runUntilIdle();
    EXPECT_EQ(listener->calls, 2);
    EXPECT_EQ(Names(view->instances()), (std::vector<std::string>{"first", "second"}));

    // Two rebuilds in flight: the older one's system answer comes last.
    {
        // The lock is held only for this block, because the source takes the same mutex when it is
        // asked for system occurrences.
        std::lock_guard lock(source->mutex);
        source->hold = true;
    }
    // This range covers Monday only. If its result were shown in the end, "second" on Tuesday
    // would be missing, which is what the last name check would reveal.
    view->ResetRange(Mon(0, 0), Mon(1, 0));
    // Waiting for each request before making the next fixes the order in held: 0 is the Monday
    // range, 1 the full week.
    ASSERT_TRUE(RunMain([&] { return source->heldCount() == 1; }));
    view->ResetRange(Mon(0, 0), Mon(7, 0));
    ASSERT_TRUE(RunMain([&] { return source->heldCount() == 2; }));
    source->held[1]({});
    ASSERT_TRUE(RunMain([&] { return listener->calls == 3; }));
    // The older request is answered with nothing left to wait for, so both queues are drained
    // before checking that the count is still 3.
    source->held[0]({});
    work->DispatchSync([] {});
    zorvel::platform::MainLoop::instance()->runUntilIdle();
    EXPECT_EQ(listener->calls, 3);
    EXPECT_EQ(Names(view->instances()), (std::vector<std::string>{"first", "second"}));

    // Off "main" the range does not change.
    std::thread([&] { view->ResetRange(0, 1); }).join();
    EXPECT_EQ(view->GetStartTime(), Mon(0, 0));
    EXPECT_EQ(view->GetEndTime(), Mon(7, 0));
    view->SetDataChangeListener(nullptr);
}

}  // namespace
