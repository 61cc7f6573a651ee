// A user database with the five calendar tables (and the mail-common ones
// their rows point to) set up by their table steps, a monitor that counts
// row-cache look-ups, and small builders of calendar rows.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calendar.h"
#include "calendar_attendee.h"
#include "calendar_event.h"
#include "calendar_recurrence.h"
#include "gem/context.h"
#include "local_time.h"
#include "tests/src/mail_common/mail_common_test_support.h"

namespace calendartest {

using quenrak::test::hex;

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

struct CalendarTables {
    static constexpr const char* kName = "cal";
    static void Register(const std::shared_ptr<gem::Context>& context) { registerCalendarTables(context); }
    static bool Setup(const std::shared_ptr<gem::Context>& context, const std::shared_ptr<gem::ReadWriteConnection>& c) {
        return setupCalendarTables(context, c);
    }
};
using CalendarDatabase = mailcommontest::KitDatabase<CalendarTables>;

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
