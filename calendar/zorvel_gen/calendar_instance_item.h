// The generated interface of one occurrence as the screens see it, in slot
// order. Occurrences of the user's calendars and of the system calendar
// share it. `Copy` and `ForwardAsMail` are operations of the account's own
// occurrences only (wan::CalendarInstanceItem): a system calendar's
// occurrence has no draft to copy and no mail to forward, so the interface
// both share leaves them out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "driver/zorvel_gen/callbacks.h"
#include "src/calendar_min/zorvel_gen/calendar_event_item.h"

namespace zorvel_gen {

class User;

// The access level of an occurrence: 2 may change it, 1 may not, 0 may not
// (a shared calendar without the read-only mark).
class CalendarAccessCallback {
public:
    virtual ~CalendarAccessCallback() = default;
    virtual void call(int32_t level) = 0;
};

class CalendarInstanceItem {
public:
    virtual ~CalendarInstanceItem() = default;

    virtual std::shared_ptr<User> user() = 0;
    virtual int64_t start_time() = 0;
    virtual int64_t end_time() = 0;
    virtual bool is_system() = 0;
    virtual bool is_expired() = 0;
    virtual std::string entry_id() = 0;
    virtual std::string reminder_id() = 0;
    virtual void set_reminder_id(const std::string& id) = 0;
    virtual std::shared_ptr<CalendarEventItem> event() = 0;
    virtual int32_t recurrence_state() = 0;
    virtual void RefreshAccessAuthority(const std::shared_ptr<CalendarAccessCallback>& callback) = 0;
    virtual void Delete(bool wholeSeries, const std::shared_ptr<BaseErrorCallback>& callback) = 0;
};

}  // namespace zorvel_gen
