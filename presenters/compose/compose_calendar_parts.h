// The calendar kit's part of the compose window's calendar mode, reached
// through a seam because the kit is a later layer: the account's calendar
// folders, and the hand-over of an invitation to the calendar module. Where
// the kit set none, the calendar mode offers no folder and refuses to send.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "driver/error/error.h"

namespace wan {

class Account;
class Attachment;
class Folder;
class MutableCalendar;
class MutableCalendarEvent;

struct ComposeCalendarParts {
    // The account's calendar folders, in the calendar service's order.
    using Folders = std::function<std::vector<std::shared_ptr<Folder>>(const std::shared_ptr<Account>& account)>;
    // Stores the invitation in `folder` and sends it; exactly one of the two
    // functions is called, on "main".
    using Send = std::function<void(const std::shared_ptr<MutableCalendar>& calendar,
                                    const std::shared_ptr<MutableCalendarEvent>& event,
                                    const std::vector<std::shared_ptr<Attachment>>& attachments,
                                    const std::shared_ptr<Folder>& folder, const std::shared_ptr<Account>& account,
                                    std::function<void()> success, std::function<void(const ErrorPtr&)> failure)>;

    Folders folders;
    Send send;

    static ComposeCalendarParts Get();
    static void Set(ComposeCalendarParts parts);
};

}  // namespace wan
