// The account's reminders with the clock stepped: a daily series across the
// change to summer time in Berlin and back to winter time in New York, an
// alarm of 0 at its start, a restart that repeats nothing, a deleted
// occurrence that never reminds and a moved one that reminds for its new
// time; a reminder that comes due before anyone listens waits for the
// listener, also across a restart; the listener hears the occurrences that
// come into the schedule with an alarm and the reminder ids of those that
// leave it, and with the mode set only those that arrive after a start.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/date_clock.h"
#include "ZorvelSDK-Depends/common/util/date_time.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "calendar/reminder/calendar_reminders.h"
#include "calendar/zorvel_gen/calendar_instance_item.h"
#include "platform/linux/main_loop.h"
#include "tests/calendar/calendar_core_test_support.h"
#include "tests/calendar/service/calendar_service_world.h"
#include "tests/support/capture_logger.h"

namespace {

using namespace calservicetest;
using zorvel::platform::MainLoop;

int64_t RmUtc(int y, int mo, int d, int h, int mi) { return zorvel::DateTime(y, mo, d, h, mi, 0, "UTC").secSince1970(); }

// The main loop's timers and the wall clock on one manual clock.
class RmSteppedClock {
public:
    explicit RmSteppedClock(int64_t startSeconds) : baseMs_(startSeconds * 1000) {
        t0_ = clock_->now();
        MainLoop::instance()->setTimeSource(clock_);
        auto clock = clock_;
        const auto t0 = t0_;
        const int64_t base = baseMs_;
        zorvel::date::set_wall_clock([clock, t0, base] {
            return base + std::chrono::duration_cast<std::chrono::milliseconds>(clock->now() - t0).count();
        });
    }
    ~RmSteppedClock() {
        zorvel::date::set_wall_clock(nullptr);
        MainLoop::instance()->setTimeSource(nullptr);
    }
    // Moves the clock on, firing the timers due on the way.
    void step(std::chrono::minutes by) {
        for (int i = 0; i < by.count(); i += 30) MainLoop::instance()->runFor(std::chrono::minutes(std::min<int64_t>(30, by.count() - i)));
    }

private:
    const std::shared_ptr<zorvel::platform::ManualClock> clock_ = std::make_shared<zorvel::platform::ManualClock>();
    zorvel::platform::Clock::time_point t0_;
    const int64_t baseMs_;
};

class RmHeard final : public wan::CalendarReminderListener {
public:
    void OnReminder(const wan::CalendarReminder& reminder) override {
        fired.push_back({zorvel::date::now_time_interval(), reminder.start});
    }
    std::vector<std::pair<int64_t, int64_t>> fired;  // (when, start)
    std::vector<int64_t> when() const {
        std::vector<int64_t> out;
        for (const auto& f : fired) out.push_back(f.first);
        return out;
    }
};

json RmLocalTime(int y, int mo, int d, int h, int mi, const std::string& zone) {
    return {{"year", y}, {"month", mo}, {"day", d}, {"hour", h}, {"minute", mi}, {"second", 0}, {"tzId", zone}};
}

// A daily series at 09:00 in the zone from the given day, or one event.
json RmItem(const std::string& id, const std::string& zone, int y, int mo, int d, int h, int mi, int64_t alarm,
          bool daily) {
    const int64_t start = zorvel::DateTime(y, mo, d, h, mi, 0, zone).secSince1970();
    json event = {{"subject", id},
                  {"startTime", start * 1000},
                  {"endTime", (start + 1800) * 1000},
                  {"dtStart", RmLocalTime(y, mo, d, h, mi, zone)},
                  {"dtEnd", RmLocalTime(y, mo, d, h, mi + 30, zone)},
                  {"alarmList", json::array({{{"second", alarm}}})}};
    if (daily) event["recurRuleList"] = json::array({{{"freq", "DAILY"}, {"interval", 1}}});
    return {{"itemId", id}, {"eventList", json::array({event})}};
}

struct RmWorld : CalendarWorld {
    // Syncs the items into a calendar folder and expands the months.
    void load(const std::vector<json>& items, int64_t from, int64_t to) {
        auto folder = addCalendarFolder("cal");
        for (const auto& item : items) putItem("cal", item);
        EXPECT_EQ(sync({folder})->code, 0);
        service->ExpandInstancesInRange(from, to);
        flushWrites(database);
        drainMain();
    }
    // "soon" (a reminder 15 minutes ahead) and "atStart" (at its start) on
    // 6 May, "later" on 20 May, each occurrence with a reminder id; answers
    // the id of "soon".
    std::string loadMay6() {
        load({RmItem("soon", "Europe/Berlin", 2025, 5, 6, 10, 0, 900, false),
              RmItem("atStart", "Europe/Berlin", 2025, 5, 6, 11, 0, 0, false),
              RmItem("later", "Europe/Berlin", 2025, 5, 20, 10, 0, 600, false)},
             RmUtc(2025, 5, 1, 0, 0), RmUtc(2025, 5, 31, 0, 0));
        exec("UPDATE CalendarInstance SET notificationId = 'n-' || rid");
        return "n-" + std::to_string(count("SELECT rid FROM CalendarInstance WHERE startTime = " +
                                           std::to_string(RmUtc(2025, 5, 6, 8, 0))));
    }
    // Hands the listener over and waits for the schedule.
    std::shared_ptr<wan::CalendarReminders> listen(const std::shared_ptr<RmHeard>& heard, size_t expected) {
        auto reminders = service->GetRemindDataSource();
        service->setRemindDataListener(heard);
        service->ResetRemindDataSource();
        EXPECT_TRUE(runMainUntil([&] { return reminders->scheduled().size() >= expected; }, std::chrono::seconds(30)))
            << reminders->scheduled().size();
        return reminders;
    }
};

TEST(CalendarReminders, BerlinAcrossSummerTimeWithARestartADeleteAndAMove) {
    calendarcore::ScopedSystemZone zone("Europe/Berlin");
    RmWorld w;
    w.load({RmItem("daily", "Europe/Berlin", 2025, 3, 27, 9, 0, 900, true),
            RmItem("night", "Europe/Berlin", 2025, 3, 30, 3, 30, 0, false),
            RmItem("moved", "Europe/Berlin", 2025, 3, 31, 10, 0, 900, false)},
           RmUtc(2025, 3, 1, 0, 0), RmUtc(2025, 4, 15, 0, 0));
    // The service checks request times against its own clock: the clock is
    // stepped only once the items are here.
    RmSteppedClock clock(RmUtc(2025, 3, 27, 12, 0));
    auto heard = std::make_shared<RmHeard>();
    auto reminders = w.listen(heard, 8);

    clock.step(std::chrono::hours(20));  // to 03-28 08:00Z
    EXPECT_EQ(heard->when(), (std::vector<int64_t>{RmUtc(2025, 3, 28, 7, 45)}));

    // A restart while the occurrence runs: its reminder is not repeated.
    auto again = std::make_shared<wan::CalendarReminders>(w.user, w.service->background());
    auto restarted = std::make_shared<RmHeard>();
    again->SetListener(restarted);
    again->Start();
    ASSERT_TRUE(runMainUntil([&] { return again->scheduled().size() >= 7; }, std::chrono::seconds(30)));
    for (const auto& r : again->scheduled()) EXPECT_NE(r.start, RmUtc(2025, 3, 28, 8, 0));
    again.reset();

    // One occurrence deleted, and the single event moved from 10:00 to 11:00.
    w.exec("DELETE FROM CalendarInstance WHERE startTime = " + std::to_string(RmUtc(2025, 4, 1, 7, 0)));
    w.exec("UPDATE CalendarInstance SET startTime = startTime + 3600, endTime = endTime + 3600 WHERE startTime = " +
           std::to_string(RmUtc(2025, 3, 31, 8, 0)));
    ASSERT_TRUE(runMainUntil([&] {
        for (const auto& r : reminders->scheduled()) {
            if (r.start == RmUtc(2025, 3, 31, 9, 0)) return true;
        }
        return false;
    }, std::chrono::seconds(30)));

    clock.step(std::chrono::hours(24 * 4 + 4));  // to 04-01 12:00Z
    EXPECT_EQ(heard->when(), (std::vector<int64_t>{RmUtc(2025, 3, 28, 7, 45), RmUtc(2025, 3, 29, 7, 45),
                                                   RmUtc(2025, 3, 30, 1, 30), RmUtc(2025, 3, 30, 6, 45),
                                                   RmUtc(2025, 3, 31, 6, 45), RmUtc(2025, 3, 31, 8, 45)}));
    EXPECT_TRUE(restarted->fired.empty());
}

TEST(CalendarReminders, NewYorkBackToWinterTime) {
    calendarcore::ScopedSystemZone zone("America/New_York");
    RmWorld w;
    w.load({RmItem("daily", "America/New_York", 2025, 10, 31, 9, 0, 900, true)}, RmUtc(2025, 10, 1, 12, 0),
           RmUtc(2025, 11, 15, 12, 0));
    RmSteppedClock clock(RmUtc(2025, 10, 31, 14, 0));
    auto heard = std::make_shared<RmHeard>();
    w.listen(heard, 2);
    clock.step(std::chrono::hours(48));
    EXPECT_EQ(heard->when(), (std::vector<int64_t>{RmUtc(2025, 11, 1, 12, 45), RmUtc(2025, 11, 2, 13, 45)}));
}

TEST(CalendarReminders, ADueReminderWaitsForAListenerAlsoAcrossARestart) {
    calendarcore::ScopedSystemZone zone("Europe/Berlin");
    RmWorld w;
    w.load({RmItem("early", "Europe/Berlin", 2025, 5, 6, 10, 0, 900, false),
            RmItem("late", "Europe/Berlin", 2025, 5, 6, 14, 0, 900, false)},
           RmUtc(2025, 5, 1, 0, 0), RmUtc(2025, 5, 31, 0, 0));
    RmSteppedClock clock(RmUtc(2025, 5, 6, 6, 0));
    // The account's own schedule, which nobody listens to yet.
    auto reminders = w.service->GetRemindDataSource();
    w.service->ResetRemindDataSource();
    ASSERT_TRUE(runMainUntil([&] { return reminders->scheduled().size() >= 2; }, std::chrono::seconds(30)));

    // 10:00 Berlin is 08:00Z: its reminder comes due at 07:45Z and waits.
    clock.step(std::chrono::minutes(120));
    auto heard = std::make_shared<RmHeard>();
    w.service->setRemindDataListener(heard);
    drainMain();
    ASSERT_EQ(heard->fired.size(), 1u);
    EXPECT_EQ(heard->fired[0], (std::pair<int64_t, int64_t>{RmUtc(2025, 5, 6, 8, 0), RmUtc(2025, 5, 6, 8, 0)}));

    // A restart before anyone listens: the second reminder (11:45Z) comes
    // due in a schedule with no listener, which is then dropped.
    auto restarted = std::make_shared<wan::CalendarReminders>(w.user, w.service->background());
    restarted->Start();
    ASSERT_TRUE(runMainUntil([&] { return restarted->scheduled().size() >= 1; }, std::chrono::seconds(30)));
    w.service->setRemindDataListener(nullptr);
    drainMain();
    clock.step(std::chrono::minutes(240));  // to 12:00Z
    EXPECT_EQ(heard->fired.size(), 1u);
    restarted.reset();

    // The next schedule of the account finds it still due and hands it to
    // the first listener, once; the delivered one is not repeated.
    auto again = std::make_shared<wan::CalendarReminders>(w.user, w.service->background());
    again->Start();
    ASSERT_TRUE(runMainUntil([&] { return again->scheduled().size() >= 1; }, std::chrono::seconds(30)));
    auto late = std::make_shared<RmHeard>();
    again->SetListener(late);
    clock.step(std::chrono::minutes(1));
    ASSERT_EQ(late->fired.size(), 1u);
    EXPECT_EQ(late->fired[0].second, RmUtc(2025, 5, 6, 12, 0));
    clock.step(std::chrono::minutes(60));
    EXPECT_EQ(late->fired.size(), 1u);
    EXPECT_EQ(heard->fired.size(), 1u);
}

// Hears the schedule change: the starts of the occurrences that arrived,
// the reminder ids that left and the user named with them.
class RmChanges final : public wan::CalendarReminderListener {
public:
    void OnNewRemindForInstannces(const Items& items) override {
        EXPECT_FALSE(items.empty()) << "never an empty list";
        for (const auto& item : items) arrived.push_back(item->start_time());
    }
    void OnDeleteRemindForInstances(const std::vector<std::string>& ids, const std::shared_ptr<wan::User>& user) override {
        left.insert(left.end(), ids.begin(), ids.end());
        users.push_back(user);
    }
    std::vector<int64_t> arrived;
    std::vector<std::string> left;
    std::vector<std::shared_ptr<wan::User>> users;
};

TEST(CalendarReminders, TheListenerHearsArrivalsWithAnAlarmAndTheIdsThatLeaveAndTheModeSkipsTheFirstPass) {
    calendarcore::ScopedSystemZone zone("Europe/Berlin");
    RmWorld w;
    const std::string soonId = w.loadMay6();
    RmSteppedClock clock(RmUtc(2025, 5, 6, 6, 0));

    const auto open = [&](bool mode, const std::shared_ptr<RmChanges>& heard) {
        auto reminders = std::make_shared<wan::CalendarReminders>(w.user, w.service->background());
        reminders->SetMode(mode);
        reminders->SetListener(heard);
        drainMain();
        reminders->Start();
        EXPECT_TRUE(runMainUntil([&] { return reminders->scheduled().size() >= 2; }, std::chrono::seconds(30)));
        drainMain();
        return reminders;
    };

    // The first pass tells of every occurrence with an alarm ahead; one at
    // its start (alarm 0) reminds but is not told of.
    auto heard = std::make_shared<RmChanges>();
    auto reminders = open(false, heard);
    EXPECT_TRUE(runMainUntil([&] { return !heard->arrived.empty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(heard->arrived, (std::vector<int64_t>{RmUtc(2025, 5, 6, 8, 0)}));

    // With the mode, the first pass tells of nothing; an occurrence that
    // moves into the week later is told of, to both.
    auto quiet = std::make_shared<RmChanges>();
    auto moded = open(true, quiet);
    EXPECT_TRUE(quiet->arrived.empty());
    heard->arrived.clear();
    w.exec("UPDATE CalendarInstance SET startTime = startTime - 10 * 86400, endTime = endTime - 10 * 86400 "
           "WHERE startTime = " + std::to_string(RmUtc(2025, 5, 20, 8, 0)));
    EXPECT_TRUE(runMainUntil([&] { return !quiet->arrived.empty() && !heard->arrived.empty(); },
                             std::chrono::seconds(30)));
    EXPECT_EQ(quiet->arrived, (std::vector<int64_t>{RmUtc(2025, 5, 10, 8, 0)}));
    EXPECT_EQ(heard->arrived, (std::vector<int64_t>{RmUtc(2025, 5, 10, 8, 0)}));
    EXPECT_TRUE(heard->left.empty()) << "a move within the schedule withdraws nothing";

    // A deleted occurrence leaves by its reminder id, with the user.
    w.exec("DELETE FROM CalendarInstance WHERE startTime = " + std::to_string(RmUtc(2025, 5, 6, 8, 0)));
    EXPECT_TRUE(runMainUntil([&] { return !heard->left.empty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(heard->left, std::vector<std::string>{soonId});
    ASSERT_EQ(heard->users.size(), 1u);
    EXPECT_EQ(heard->users[0], w.user);
    moded.reset();
    reminders.reset();
}

TEST(CalendarReminders, WithoutAListenerTheScheduleChangesAreStillLogged) {
    calendarcore::ScopedSystemZone zone("Europe/Berlin");
    RmWorld w;
    const std::string soonId = w.loadMay6();
    RmSteppedClock clock(RmUtc(2025, 5, 6, 6, 0));
    quenrak::test::ScopedCaptureLogger log;
    const auto count = [&](const std::string& text) {
        int n = 0;
        for (const auto& line : log->lines()) n += line.message.find(text) != std::string::npos ? 1 : 0;
        return n;
    };

    auto reminders = std::make_shared<wan::CalendarReminders>(w.user, w.service->background());
    reminders->Start();
    EXPECT_TRUE(runMainUntil([&] { return count("on new remind instances size = 1") == 1; }, std::chrono::seconds(30)));
    EXPECT_EQ(count("should remind"), 1) << "the occurrence with an alarm ahead of its start";

    // A change that brings nothing new logs the build of none; one that
    // removes an occurrence logs its reminder id.
    w.exec("DELETE FROM CalendarInstance WHERE startTime = " + std::to_string(RmUtc(2025, 5, 6, 8, 0)));
    EXPECT_TRUE(runMainUntil([&] { return count("instance(notification id = " + soonId + ") on delete") == 1; },
                             std::chrono::seconds(30)));
    EXPECT_TRUE(runMainUntil([&] { return count("on new remind instances size = 0") >= 1; }, std::chrono::seconds(30)));
    reminders.reset();
    drainMain();
}

}  // namespace
