// The calendar items of each account whose local change is on its way to
// the service (a send, modify, delete or answer task queued and not yet
// answered). The item sync leaves such a calendar alone: a change or a
// removal from the service, or a full resync, would otherwise overwrite or
// drop the edit before it has been uploaded. The task's answer, success or
// failure, releases the item; the next sync then brings the service's copy.
//
// Keyed by the name of the account's database (its e-mail address) and the
// Calendar row id; a row is held once per queued task, so two tasks on one
// item keep it until both have answered.
//
// Threads: any; one lock.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace wan {

class CalendarPendingChanges final {
public:
    static CalendarPendingChanges& Instance();

    void Hold(const std::string& email, int64_t calendarRid);
    void Release(const std::string& email, int64_t calendarRid);
    bool IsHeld(const std::string& email, int64_t calendarRid) const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, int64_t>, int32_t> held_;
};

}  // namespace wan
