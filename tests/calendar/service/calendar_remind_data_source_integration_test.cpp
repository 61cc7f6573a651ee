// The account's reminder data source over stored occurrences, with the wall
// clock held: the window the reset takes (seven days by default, any time
// ahead with a limit of 0, never an occurrence that has ended), which
// occurrences it reports as new (an alarm above 0; every one at the first
// change after a reset unless the mode is set, later only inserted ones),
// the ids of those that leave it, with the user, in one call; a change in
// place reporting nothing; a window that stays where the reset put it; a
// new limit that rebuilds nothing; and the log lines written without a
// listener.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/date_clock.h"
#include "acd/model.h"
#include "calendar/reminder/calendar_remind_data_source.h"
#include "calendar/zorvel_gen/calendar_instance_item.h"
#include "calendar_instance.h"
#include "tests/calendar/service/calendar_service_world.h"
#include "tests/support/capture_logger.h"

namespace {

using namespace calservicetest;

constexpr int64_t kRdsReset = 1746518400;  // 2025-05-06 08:00Z
constexpr int64_t kRdsHour = 3600;
constexpr int64_t kRdsDay = 86400;

// The wall clock at a moment of the test's choosing.
class RdsHeldClock {
public:
    explicit RdsHeldClock(int64_t seconds) { set(seconds); }
    ~RdsHeldClock() { zorvel::date::set_wall_clock(nullptr); }
    void set(int64_t seconds) {
        zorvel::date::set_wall_clock([seconds] { return seconds * 1000; });
    }
};

class RdsHeard final : public zorvel_gen::CalendarRemindDataListener {
public:
    void OnNewRemindForInstannces(const Items& items) override {
        EXPECT_FALSE(items.empty()) << "never an empty list";
        for (const auto& item : items) arrived.push_back(item->reminder_id());
    }
    void OnUpdateRemindForInstances(const Items&) override { ++updates; }
    void OnDeleteRemindForInstances(const std::vector<std::string>& ids, const std::shared_ptr<wan::User>& user) override {
        left.push_back(ids);
        users.push_back(user);
    }
    std::vector<std::string> arrived;
    std::vector<std::vector<std::string>> left;
    std::vector<std::shared_ptr<wan::User>> users;
    int updates = 0;
};

struct RdsWorld : CalendarWorld {
    RdsWorld() { folderRid = addCalendarFolder("cal")->rid(); }

    // One event with its occurrences (start, end), each with the reminder
    // id "n-<name>" (and a number after the first); answers the event's rid.
    int64_t add(const std::string& name, const std::vector<std::pair<int64_t, int64_t>>& occurrences,
                std::optional<int64_t> alarm) {
        const int64_t rid = ++lastRid;
        const std::string r = std::to_string(rid);
        exec("INSERT INTO Calendar (rid, folderRID, itemID) VALUES (" + r + ", " + std::to_string(folderRid) + ", '" +
             name + "')");
        exec("INSERT INTO CalendarEvent (rid, calendarRID, folderRID, subject, alarm) VALUES (" + r + ", " + r + ", " +
             std::to_string(folderRid) + ", '" + name + "', " + (alarm ? std::to_string(*alarm) : "NULL") + ")");
        for (size_t i = 0; i < occurrences.size(); ++i) {
            const std::string id = "n-" + name + (i == 0 ? "" : std::to_string(i + 1));
            exec("INSERT INTO CalendarInstance (rid, calendarRID, eventRID, startTime, endTime, notificationId) "
                 "VALUES (" + std::to_string(rid * 100 + static_cast<int64_t>(i)) + ", " + r + ", " + r + ", " +
                 std::to_string(occurrences[i].first) + ", " + std::to_string(occurrences[i].second) + ", '" + id +
                 "')");
        }
        return rid;
    }
    // An occurrence of an hour `after` the reset moment, with a 10-minute alarm.
    int64_t soon(const std::string& name, int64_t after, std::optional<int64_t> alarm = 600) {
        return add(name, {{kRdsReset + after, kRdsReset + after + kRdsHour}}, alarm);
    }

    // Waits until the source has handled `n` changes in all, from the
    // lines it logs at the end of each.
    void handled(size_t n) {
        EXPECT_TRUE(runMainUntil(
            [&] {
                quenrak::test::CaptureLogger::flush();
                return linesWith("on new remind instances size = ") >= n;
            },
            std::chrono::seconds(30)))
            << linesWith("on new remind instances size = ");
        drainMain();
    }
    size_t linesWith(const std::string& text) {
        quenrak::test::CaptureLogger::flush();
        size_t n = 0;
        for (const auto& line : log->lines()) n += line.message.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    std::vector<int64_t> listed() {
        std::vector<int64_t> starts;
        auto model = service->GetRemindDataSource()->model();
        if (!model) return starts;
        for (uint32_t row = 0; row < model->numberOfRowsInSection(0); ++row) {
            auto instance =
                std::dynamic_pointer_cast<wan::CalendarInstance>(model->objectAtACDIP(makeACDIP(0, row)).objectValue());
            if (instance) starts.push_back(instance->startTime() - kRdsReset);
        }
        return starts;
    }

    uint64_t folderRid = 0;
    int64_t lastRid = 9000;
    quenrak::test::ScopedCaptureLogger log;
};

// The first setting of a new service makes the source and resets it: a
// listener set so hears the first pass, with every occurrence of the window
// whose event has an alarm above 0, in the list's order.
TEST(CalendarRemindDataSource, TheWindowFromTheResetAndTheOccurrencesWithAnAlarmAboveZero) {
    const struct {
        const char* what;
        std::optional<int64_t> limit;
        std::vector<std::string> arrived;
        std::vector<int64_t> listed;
    } cases[] = {
        {"seven days", std::nullopt, {"n-sixDays"}, {kRdsDay, kRdsDay, 6 * kRdsDay}},
        {"no limit", 0, {"n-sixDays", "n-eightDays", "n-month"}, {kRdsDay, kRdsDay, 6 * kRdsDay, 8 * kRdsDay, 30 * kRdsDay}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RdsWorld w;
        RdsHeldClock clock(kRdsReset);
        w.add("ended", {{kRdsReset - kRdsHour, kRdsReset - 60}}, 600);
        w.soon("sixDays", 6 * kRdsDay);
        w.soon("eightDays", 8 * kRdsDay);
        w.soon("month", 30 * kRdsDay);
        w.soon("atStart", kRdsDay, 0);
        w.soon("noAlarm", kRdsDay, std::nullopt);
        flushWrites(w.database);

        // With a limit the first reset (the one the setting makes) lists
        // nothing: its window ends at its start.
        auto heard = std::make_shared<RdsHeard>();
        if (c.limit) {
            w.service->setRemindFutureLimit(*c.limit);
            w.service->ResetRemindDataSource();
        }
        w.service->setRemindDataListener(heard);
        ASSERT_TRUE(runMainUntil([&] { return heard->arrived.size() >= c.arrived.size(); }, std::chrono::seconds(30)));
        w.handled(1);
        EXPECT_EQ(heard->arrived, c.arrived);
        EXPECT_EQ(w.listed(), c.listed);
        EXPECT_TRUE(heard->left.empty());
        EXPECT_EQ(w.service->GetRemindDataSource()->futureLimit(), c.limit.value_or(604800));
    }
}

// After the first pass only what a change inserted is considered; with the
// mode set the first pass considers only that too. A change in place
// reports nothing; an event deleted leaves by all its ids in one call.
TEST(CalendarRemindDataSource, LaterChangesReportInsertedAndLeavingOccurrencesOnly) {
    for (const bool mode : {false, true}) {
        SCOPED_TRACE(mode ? "mode" : "no mode");
        RdsWorld w;
        RdsHeldClock clock(kRdsReset);
        w.soon("first", kRdsDay);
        const int64_t series = w.add("series", {{kRdsReset + 2 * kRdsDay, kRdsReset + 2 * kRdsDay + kRdsHour},
                                                {kRdsReset + 3 * kRdsDay, kRdsReset + 3 * kRdsDay + kRdsHour}},
                                     600);
        flushWrites(w.database);

        // The setting makes the source and resets it; the reset after it,
        // with the listener set, is the one heard.
        auto heard = std::make_shared<RdsHeard>();
        w.service->setRemindDataSourceMode(mode);
        w.handled(1);
        w.service->setRemindDataListener(heard);
        w.service->ResetRemindDataSource();
        w.handled(2);
        const std::vector<std::string> firstPass =
            mode ? std::vector<std::string>{} : std::vector<std::string>{"n-first", "n-series", "n-series2"};
        EXPECT_EQ(heard->arrived, firstPass);
        heard->arrived.clear();

        w.soon("added", 4 * kRdsDay);
        w.handled(3);
        EXPECT_EQ(heard->arrived, std::vector<std::string>{"n-added"});

        w.exec("UPDATE CalendarInstance SET folderRID = " + std::to_string(w.folderRid) +
               " WHERE notificationId = 'n-first'");
        w.handled(4);
        EXPECT_EQ(heard->arrived, std::vector<std::string>{"n-added"});
        EXPECT_TRUE(heard->left.empty());

        w.exec("DELETE FROM CalendarInstance WHERE eventRID = " + std::to_string(series));
        w.handled(5);
        ASSERT_EQ(heard->left.size(), 1u);
        EXPECT_EQ(heard->left[0], (std::vector<std::string>{"n-series", "n-series2"}));
        EXPECT_EQ(heard->users, (std::vector<std::shared_ptr<wan::User>>{w.user}));
        EXPECT_EQ(heard->updates, 0);
    }
}

// The window does not follow the clock, and a new limit waits for the
// next query: neither brings a new first pass nor drops an occurrence.
TEST(CalendarRemindDataSource, TheWindowStaysWhereTheResetPutItAndANewLimitRebuildsNothing) {
    RdsWorld w;
    RdsHeldClock clock(kRdsReset);
    w.soon("today", kRdsHour);
    w.soon("tomorrow", kRdsDay);
    flushWrites(w.database);
    auto heard = std::make_shared<RdsHeard>();
    w.service->setRemindDataListener(heard);
    w.handled(1);
    EXPECT_EQ(heard->arrived, (std::vector<std::string>{"n-today", "n-tomorrow"}));
    heard->arrived.clear();

    // Two days on, "today" has ended; it stays in the list all the same.
    clock.set(kRdsReset + 2 * kRdsDay);
    w.service->setRemindFutureLimit(kRdsDay);
    w.soon("later", 3 * kRdsHour);
    w.handled(2);
    EXPECT_EQ(heard->arrived, std::vector<std::string>{"n-later"});
    EXPECT_TRUE(heard->left.empty());
    EXPECT_EQ(w.listed(), (std::vector<int64_t>{kRdsHour, 3 * kRdsHour, kRdsDay}));
}

TEST(CalendarRemindDataSource, WithoutAListenerTheChangesAreStillLogged) {
    RdsWorld w;
    RdsHeldClock clock(kRdsReset);
    w.soon("Board meeting", kRdsHour);
    w.soon("atStart", 2 * kRdsHour, 0);
    flushWrites(w.database);
    w.service->ResetRemindDataSource();
    w.handled(1);
    EXPECT_EQ(w.linesWith("on new remind instances size = 1"), 1u);
    EXPECT_EQ(w.linesWith("should remind"), 1u) << "the occurrence whose alarm is above 0";
    EXPECT_EQ(w.linesWith("Board meeting"), 0u) << "subjects are masked";

    w.exec("DELETE FROM CalendarInstance WHERE notificationId = 'n-atStart'");
    w.handled(2);
    EXPECT_EQ(w.linesWith("instance(notification id = n-atStart) on delete"), 1u);
    EXPECT_EQ(w.linesWith("on new remind instances size = 0"), 1u);
}

}  // namespace
