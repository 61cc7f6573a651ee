// Occurrence rows in no database, and a zone pinned for a test's life.
#pragma once

#include <QDateTime>
#include <QTimeZone>
#include <cstdlib>
#include <ctime>
#include <string>

#include "acd/manual_list_model.h"
#include "bridge/records/wan_calendar_instance.h"
#include "calendar_instance.h"

namespace calendartest {

// The defaults let a test name only what it is about; rows made without an event number all share
// event 1.
inline WANMutableCalendarInstance occurrence(qint64 start, qint64 end, quint64 folder = 1, quint64 event = 1) {
    WANMutableCalendarInstance instance;
    instance.setStartTime(start);
    instance.setEndTime(end);
    instance.setFolderRID(folder);
    instance.setEventRID(event);
    return instance;
}

inline acd::ACDVariant variant(const WANCalendarInstance& instance) {
    return acd::ACDVariant(std::static_pointer_cast<acd::IACDKV>(instance.toCore()));
}

// Sets TZ for the whole process, not just one thread, and puts it back on leaving the scope.
// Nested pins must end in reverse order.
class PinnedZone {
public:
    explicit PinnedZone(const char* zone) {
        // The old value is copied before setenv can invalidate the pointer. The flag tells an
        // unset variable from an empty one.
        if (const char* old = std::getenv("TZ")) old_ = old, had_ = true;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~PinnedZone() {
        if (had_) setenv("TZ", old_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::string old_;
    bool had_ = false;
};

// Local wall-clock time in the pinned zone.
inline QDateTime at(int y, int m, int d, int h = 0, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min)); }
// Depends on the pinned zone: midnight on 31 March 2026 in Berlin is 22:00 UTC on 30 March.
inline qint64 secs(int y, int m, int d, int h = 0, int min = 0) { return at(y, m, d, h, min).toSecsSinceEpoch(); }

}  // namespace calendartest
