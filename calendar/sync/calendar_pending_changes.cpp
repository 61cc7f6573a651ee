/*
 * Counts the holds on each account's calendar rows, so that IsHeld tells whether a change is still
 * under way.
 */
#include "calendar/sync/calendar_pending_changes.h"

namespace wan {

CalendarPendingChanges& CalendarPendingChanges::Instance() {
    // Never deleted, so it stays usable while other statics are torn down at exit.
    static auto* instance = new CalendarPendingChanges();
    return *instance;
}

void CalendarPendingChanges::Hold(const std::string& email, int64_t calendarRid) {
    if (calendarRid == 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    ++held_[{email, calendarRid}];
}

void CalendarPendingChanges::Release(const std::string& email, int64_t calendarRid) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = held_.find({email, calendarRid});
    if (it == held_.end()) return;
    // Two holds take two releases: the count goes 2, 1, and at 0 the entry goes, since IsHeld
    // tests only that one exists.
    if (--it->second <= 0) held_.erase(it);
}

bool CalendarPendingChanges::IsHeld(const std::string& email, int64_t calendarRid) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_.count({email, calendarRid}) != 0;
}

void CalendarPendingChanges::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    held_.clear();
}

}  // namespace wan
