// The generated interface of a live date-range view of one account's
// occurrences, in slot order: the account's own and the system calendar's
// merged into one list by start, with the items of one local day on
// request. Used on "main".
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "calendar/zorvel_gen/calendar_instance_item.h"
#include "driver/zorvel_gen/callbacks.h"

namespace zorvel_gen {

class CalendarDataView {
public:
    using Items = std::vector<std::shared_ptr<CalendarInstanceItem>>;

    virtual ~CalendarDataView() = default;

    virtual Items instances() = 0;
    // The items that touch the local day of `time` (all-day ones first).
    virtual Items instances_for_day(int64_t time) = 0;
    // Decimal Folder row ids of the folders whose occurrences are hidden.
    virtual std::set<std::string> GetFilteredFolderId() = 0;
    virtual void SetFilteredFolderId(const std::set<std::string>& folderIds) = 0;
    // Adds a listener of content changes; null removes every listener.
    virtual void SetDataChangeListener(const std::shared_ptr<BaseCallback>& listener) = 0;
    virtual void ResetRange(int64_t start, int64_t end) = 0;
};

}  // namespace zorvel_gen
