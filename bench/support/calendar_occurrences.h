#pragma once
// The calendar benchmarks' user databases: single events, each with its
// occurrence row as a sync would have written it; most of the benchmarks
// share one spread over two years from a first day, about 27 a day between
// 07:00 and 19:00 (in half hours, 30 to 90 minutes long), the two years'
// months recorded as expanded.
#include <QDate>
#include <QDateTime>
#include <chrono>
#include <cstdio>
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

// The first sync (of the folders still empty) ends before anything is
// stored, so that no view waits for it and nothing it does removes the
// events. `wait(done, timeout)` runs the loop the world answers on.
template <typename Wait>
inline void syncEmptyCalendars(calservicetest::CalendarWorld& world, Wait wait) {
    bool synced = false;
    world.service->SyncCalendarsIfNeeded([&](const wan::ErrorPtr&) { synced = true; });
    // A wait on a loop that does not run the answer's turn sits out its
    // whole minute: said, since what follows then runs beside the sync.
    if (!wait([&] { return synced; }, std::chrono::seconds(60))) {
        std::fprintf(stderr, "the first calendar sync did not end within a minute\n");
    }
}

// `count` months from the month of `firstDay`, as expansion records them.
inline wan::MonthSet monthsFrom(const QDate& firstDay, int count) {
    wan::MonthSet months;
    months.zone = zorvel::DateTime::localTimeZoneName();
    for (int m = 0; m < count; ++m) {
        const QDate d = firstDay.addMonths(m);
        months.starts.insert(zorvel::DateTime(d.year(), d.month(), 1, 0, 0, 0, months.zone).secSince1970());
    }
    return months;
}

// `count` single events in `folder`, in one write: `place(i, event)` gives
// the i-th its times and texts; each gets its occurrence row as a sync
// would have written it, `months` recorded as expanded.
template <typename Place>
inline void storeSingleEvents(calservicetest::CalendarWorld& world, const std::shared_ptr<wan::Folder>& folder,
                              const wan::MonthSet& months, int count, Place place) {
    world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        for (int i = 0; i < count; ++i) {
            auto calendar = std::make_shared<wan::MutableCalendar>(world.database);
            calendar->setFolderRID(folder->rid());
            calendar->setItemID("item-" + std::to_string(i));
            calendar->insertObject(c);
            auto event = std::make_shared<wan::MutableCalendarEvent>(world.database);
            event->setCalendarRID(calendar->rid());
            event->setFolderRID(folder->rid());
            place(i, *event);
            event->insertObject(c);
            wan::CalendarInstanceBuilder::expandCalendar(c, calendar, months);
        }
    });
}

inline void storeSpreadOccurrences(calservicetest::CalendarWorld& world, const std::shared_ptr<wan::Folder>& folder,
                                   const QDate& firstDay, int count = kCalendarOccurrences) {
    constexpr int64_t kDay = 86400;
    const int64_t first = QDateTime(firstDay, QTime(0, 0)).toSecsSinceEpoch();
    storeSingleEvents(world, folder, monthsFrom(firstDay, 25), count, [&](int i, wan::MutableCalendarEvent& event) {
        event.setStartTime(first + int64_t(i % kCalendarDays) * kDay + 7 * 3600 +
                           int64_t((i / kCalendarDays) % 24) * 1800);
        event.setEndTime(event.startTime() + 1800 + (i % 3) * 1800);
        event.setSubject("Event " + std::to_string(i));
        event.setLocation("Room " + std::to_string(i % 9));
    });
}

}  // namespace quenrak::bench
