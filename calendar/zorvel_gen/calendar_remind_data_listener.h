// The generated interface through which the screens hear which of an
// account's calendar occurrences need a reminder (wan::CalendarRemindDataSource),
// in slot order. Called on "main".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "calendar/zorvel_gen/calendar_instance_item.h"

namespace wan {
class User;
}

namespace zorvel_gen {

class CalendarRemindDataListener {
public:
    using Items = std::vector<std::shared_ptr<CalendarInstanceItem>>;
    virtual ~CalendarRemindDataListener() = default;
    // The items of occurrences to remind; never empty.
    virtual void OnNewRemindForInstannces(const Items& items) = 0;
    // Never called by the source.
    virtual void OnUpdateRemindForInstances(const Items& items) = 0;
    // The notification ids of occurrences that left the list, and the user.
    virtual void OnDeleteRemindForInstances(const std::vector<std::string>& reminderIds,
                                            const std::shared_ptr<wan::User>& user) = 0;
};

}  // namespace zorvel_gen
