// A user database with the five calendar tables (and the mail-common ones
// their rows point to) set up by their table steps, a monitor that counts
// row-cache look-ups, and small builders of calendar rows.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calendar.h"
#include "calendar_attendee.h"
#include "calendar_event.h"
#include "calendar_recurrence.h"
#include "gem/context.h"
#include "gem/database_monitor.h"
#include "local_time.h"
#include "src/mail_common/root/common_biz_persistent_service.h"
#include "tests/support/database_jobs.h"
#include "tests/support/temp_dir.h"

namespace calendartest {

using quenrak::test::hex;

class LookupMonitor : public gem::IDatabaseMonitor {
public:
    void commitCost(const std::string&, const std::string&, double) override {}
    void beginCost(const std::string&, const std::string&) override {}
    void endCost(const std::string&, const std::string&) override {}
    void alarmFail(const std::string&, const std::string&, const std::string&, const std::string&) override {}
    void alarmSlowRead(const std::string&, const std::string&, double) override {}
    void alarmSlowWrite(const std::string&, const std::string&, double) override {}
    void count(const std::string& module, const std::string& point, double value) override {
        if (module != "DB" || point != "LRUHitRate") return;
        std::lock_guard<std::mutex> lock(mutex_);
        values_.push_back(value);
    }
    std::vector<double> seen() {
        std::lock_guard<std::mutex> lock(mutex_);
        return values_;
    }

private:
    std::mutex mutex_;
    std::vector<double> values_;
};

// Registers the calendar classes with a context, then (inside a set-up or
// write job) runs their table steps in the calendar kit's order.
inline void registerCalendarTables(const std::shared_ptr<gem::Context>& context) {
    wan::Calendar::registerClass(context);
    wan::CalendarEvent::registerClass(context);
    wan::CalendarRecurrence::registerClass(context);
    wan::CalendarAttendee::registerClass(context);
    wan::LocalTime::registerClass(context);
}

inline bool setupCalendarTables(const std::shared_ptr<gem::Context>& context,
                                const std::shared_ptr<gem::ReadWriteConnection>& c) {
    return wan::Calendar::setupTable(context, c) && wan::CalendarEvent::setupTable(context, c) &&
           wan::CalendarRecurrence::setupTable(context, c) && wan::CalendarAttendee::setupTable(context, c) &&
           wan::LocalTime::setupTable(context, c);
}

struct CalendarDatabase : quenrak::test::DatabaseJobs<CalendarDatabase> {
    quenrak::test::TempDir dir;
    std::string path;
    std::shared_ptr<gem::Context> context;
    std::shared_ptr<LookupMonitor> monitor = std::make_shared<LookupMonitor>();
    wan::CommonBizPersistentService common;

    // `before` runs on the fresh file before the table steps (an older
    // schema whose rows the steps keep).
    explicit CalendarDatabase(const std::string& before = "") : path(dir.file("user.sqlite")) { open(before); }

    // A new context over the same file, as the next start makes.
    void reopen() {
        context.reset();
        open("");
    }

    void open(const std::string& before) {
        static std::atomic<int> counter{0};
        context = std::make_shared<gem::Context>();
        context->setName("cal" + std::to_string(counter.fetch_add(1)) + "@example.com");
        context->setDBPath(path, nullptr);
        context->setMonitor(monitor);
        if (!before.empty()) exec("PRAGMA user_version = 1;" + before);
        common.RegisterTables(context);
        registerCalendarTables(context);
        context->setLatestVersion(1);
        context->setMinimumVersion(1);
        auto result = context->setupWithTableMigrationCB([this](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            ASSERT_TRUE(wan::CommonBizPersistentService::SetupAllTables(context, c));
            ASSERT_TRUE(setupCalendarTables(context, c));
        });
        EXPECT_TRUE(result.committed()) << result.message;
    }
};

inline std::shared_ptr<wan::MutableCalendarAttendee> attendee(const std::string& email, int32_t status = 0,
                                                              int32_t type = 0, const std::string& name = "") {
    auto a = std::make_shared<wan::MutableCalendarAttendee>();
    a->setEmail(email);
    a->setName(name.empty() ? email : name);
    a->setStatus(status);
    a->setType(type);
    return a;
}

inline std::shared_ptr<wan::MutableLocalTime> localTime(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    auto t = std::make_shared<wan::MutableLocalTime>();
    t->setYear(y);
    t->setMonth(mo);
    t->setDay(d);
    t->setHour(h);
    t->setMinute(mi);
    t->setSecond(s);
    return t;
}

}  // namespace calendartest
