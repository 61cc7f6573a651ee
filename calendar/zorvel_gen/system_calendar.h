// The generated interfaces through which the calendar core reads calendars
// kept outside the service (the system calendars): the store, one calendar,
// one event occurrence, a participant and a recurrence rule, and the two
// callbacks the core hands to the store. Operations in slot order.
//
// Times are whole seconds since 1970-01-01 00:00 UTC. Codes: event status
// 0 none, 2 confirmed, 3 cancelled, 4 tentative; event type 1 without an
// organizer, 2 with one; participant status 0 unknown, 1 pending, 2
// accepted, 3 declined, 4 tentative, 5 delegated, 6 completed; participant
// role 0 unknown, 1 required, 2 optional, 3 chair, 4 non-participant; rule
// frequency 4 daily, 5 weekly, 6 monthly, 7 yearly; first day of the week
// 0 not set, 1 Sunday to 7 Saturday.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zorvel_gen {

class SystemCalendar {
public:
    virtual ~SystemCalendar() = default;
    virtual std::string identifier() = 0;
    virtual std::string title() = 0;
    virtual std::string sourceTitle() = 0;
};

class SystemEventParticipant {
public:
    virtual ~SystemEventParticipant() = default;
    virtual std::string name() = 0;
    virtual std::string email() = 0;
    virtual int32_t status() = 0;
    virtual int32_t role() = 0;
};

class SystemRecurrenceRule {
public:
    virtual ~SystemRecurrenceRule() = default;
    virtual int32_t frequency() = 0;
    virtual int32_t interval() = 0;
    virtual int32_t firstDayOfTheWeek() = 0;
    virtual std::vector<int32_t> daysOfTheMonth() = 0;
    virtual std::vector<int32_t> daysOfTheYear() = 0;
    virtual std::vector<int32_t> weeksOfTheYear() = 0;
    virtual std::vector<int32_t> monthsOfTheYear() = 0;
};

class SystemEventInstance {
public:
    virtual ~SystemEventInstance() = default;
    virtual int64_t startTime() = 0;
    virtual int64_t endTime() = 0;
    virtual bool isAllDayEvent() = 0;
    virtual std::string body() = 0;
    virtual int32_t status() = 0;
    virtual std::string location() = 0;
    virtual std::string subject() = 0;
    virtual bool isDetached() = 0;
    virtual int32_t type() = 0;
    virtual std::string calendarId() = 0;
    virtual std::shared_ptr<SystemEventParticipant> organizer() = 0;
    virtual std::vector<std::shared_ptr<SystemEventParticipant>> attendees() = 0;
    virtual std::vector<std::shared_ptr<SystemRecurrenceRule>> recurrences() = 0;
};

class SystemCalendarsCallback {
public:
    virtual ~SystemCalendarsCallback() = default;
    virtual void call(const std::vector<std::shared_ptr<SystemCalendar>>& calendars) = 0;
};

class SystemEventInstancesCallback {
public:
    virtual ~SystemEventInstancesCallback() = default;
    virtual void call(const std::vector<std::shared_ptr<SystemEventInstance>>& instances) = 0;
};

class SystemCalendarSource {
public:
    virtual ~SystemCalendarSource() = default;
    virtual void RefreshCalendarSource(const std::shared_ptr<SystemCalendarsCallback>& callback) = 0;
    virtual void QueryInstanceAtRange(int64_t start, int64_t end,
                                      const std::vector<std::shared_ptr<SystemCalendar>>& calendars,
                                      const std::shared_ptr<SystemEventInstancesCallback>& callback) = 0;
};

}  // namespace zorvel_gen
