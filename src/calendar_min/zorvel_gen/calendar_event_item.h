// The generated interface of one calendar event as the user interface shows
// it (in the calendar, and as the invitation a mail carries). Slot order is
// the order below.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "driver/zorvel_gen/callbacks.h"
#include "src/calendar_min/zorvel_gen/attachments.h"
#include "src/calendar_min/zorvel_gen/body.h"
#include "src/calendar_min/zorvel_gen/recurrence_rule.h"
#include "src/mail_common/zorvel_gen/address_entry.h"
#include "src/mail_common/zorvel_gen/folder_item.h"
#include "src/mail_common/zorvel_gen/recipients.h"

namespace zorvel_gen {

// The user's reply: the attendee participation status plus one (0 none,
// 1 needs action, 2 accepted, 3 declined, 4 tentative, 5 delegated).
enum CalendarResponseStatus : int32_t {
    CalendarResponseNone = 0,
    CalendarResponseNeedsAction = 1,
    CalendarResponseAccepted = 2,
    CalendarResponseDeclined = 3,
    CalendarResponseTentative = 4,
    CalendarResponseDelegated = 5,
};

class CalendarEventItem {
public:
    virtual ~CalendarEventItem() = default;

    virtual std::shared_ptr<FolderItem> folder() = 0;
    virtual int64_t startTime() = 0;
    virtual int64_t endTime() = 0;
    virtual int32_t type() = 0;
    virtual int64_t alarm() = 0;
    virtual void setAlarm(int64_t alarm) = 0;
    virtual bool isAllDay() = 0;
    virtual std::shared_ptr<Body> body() = 0;
    virtual std::string location() = 0;
    virtual std::string subject() = 0;
    virtual std::shared_ptr<AddressEntry> organizer() = 0;
    virtual std::shared_ptr<Recipients> requiredAttendees() = 0;
    virtual std::shared_ptr<Recipients> optionalAttendess() = 0;
    virtual std::shared_ptr<Attachments> attachments() = 0;
    virtual std::shared_ptr<Attachments> resources() = 0;
    virtual std::shared_ptr<RecurrenceRule> recurrenceRule() = 0;
    virtual bool canRespond() = 0;
    virtual bool isExpired() = 0;
    virtual CalendarResponseStatus currentResponse() = 0;
    virtual CalendarResponseStatus responseForEmail(const std::string& email) = 0;
    virtual void Respond(CalendarResponseStatus response, const std::shared_ptr<BaseErrorCallback>& callback) = 0;
};

}  // namespace zorvel_gen
