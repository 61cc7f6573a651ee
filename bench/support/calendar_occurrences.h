#pragma once
// The calendar benchmarks' user database: single events spread over two
// years from a first day, about 27 a day between 07:00 and 19:00 (in half
// hours, 30 to 90 minutes long), each with its occurrence row as a sync
// would have written it, the two years' months recorded as expanded.
#include <QDate>
#include <QDateTime>
#include <memory>
#include <string>

#include "ZorvelSDK-Depends/common/util/date_time.h"
#include "calendar.h"
#include "calendar/instance/calendar_instance_builder.h"
#include "calendar_event.h"
#include "tests/calendar/service/calendar_service_world.h"

namespace quenrak::bench {

constexpr int kCalendarOccurrences = 20000;
constexpr int kCalendarDays = 730;

inline void storeSpreadOccurrences(calservicetest::CalendarWorld& world, const std::shared_ptr<wan::Folder>& folder,
                                   const QDate& firstDay, int count = kCalendarOccurrences) {
    constexpr int64_t kDay = 86400;
    const int64_t first = QDateTime(firstDay, QTime(0, 0)).toSecsSinceEpoch();
    wan::MonthSet months;
    months.zone = zorvel::DateTime::localTimeZoneName();
    for (int m = 0; m <= 24; ++m) {
        const QDate d = firstDay.addMonths(m);
        months.starts.insert(zorvel::DateTime(d.year(), d.month(), 1, 0, 0, 0, months.zone).secSince1970());
    }
    world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        for (int i = 0; i < count; ++i) {
            auto calendar = std::make_shared<wan::MutableCalendar>(world.database);
            calendar->setFolderRID(folder->rid());
            calendar->setItemID("item-" + std::to_string(i));
            calendar->insertObject(c);
            auto event = std::make_shared<wan::MutableCalendarEvent>(world.database);
            event->setCalendarRID(calendar->rid());
            event->setFolderRID(folder->rid());
            event->setStartTime(first + int64_t(i % kCalendarDays) * kDay + 7 * 3600 +
                                int64_t((i / kCalendarDays) % 24) * 1800);
            event->setEndTime(event->startTime() + 1800 + (i % 3) * 1800);
            event->setSubject("Event " + std::to_string(i));
            event->setLocation("Room " + std::to_string(i % 9));
            event->insertObject(c);
            wan::CalendarInstanceBuilder::expandCalendar(c, calendar, months);
        }
    });
}

}  // namespace quenrak::bench
