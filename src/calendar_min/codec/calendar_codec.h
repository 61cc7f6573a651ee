// The calendar JSON codec: calendar items, events, attendees, recurrence
// rules, wall-clock times and attachments as the service sends and expects
// them, read into the rows of the calendar tables and written back from them.
//
// Tokens are the iCalendar words (methods, classes, statuses, roles,
// participation statuses, frequencies, weekdays). Times are milliseconds on
// the wire and seconds in rows. Readers change only the rows they are given,
// through their setters, and create the attendee, local-time and rule rows
// they need as plain values (rid 0, no context); nothing is written to a
// database here. Bad input never throws: missing keys, JSON nulls and values
// of the wrong kind read as the defaults of their table.
//
// Stateless; every function runs on the caller's thread, and a row passed in
// must not be touched by another thread during the call.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "ZorvelSDK-Depends/json11/json11.h"

namespace wan {

class Attachment;
class Calendar;
class CalendarAttendee;
class CalendarEvent;
class CalendarRecurrence;
class LocalTime;
class MutableCalendar;
class MutableCalendarAttendee;
class MutableCalendarEvent;
class MutableCalendarRecurrence;
class MutableLocalTime;

// A non-owning handle to the JSON value a reader was given, so that the
// caller goes on reading keys of the same object ("eventList",
// "attachList"...). Valid only while that value lives.
class JsonHolder final {
public:
    explicit JsonHolder(const json11::Json* json) : json_(json) {}

    const json11::Json& json() const { return json_ ? *json_ : null(); }
    const json11::Json& operator[](const std::string& key) const { return json()[key]; }

private:
    static const json11::Json& null();
    const json11::Json* json_;
};

// The event types of GetEventRecurrenceType.
inline constexpr int32_t kEventSingle = 0;
inline constexpr int32_t kEventRecurring = 1;
inline constexpr int32_t kEventException = 2;

// Items and events.
std::shared_ptr<JsonHolder> CalendarFromJson(const json11::Json& item, const std::shared_ptr<MutableCalendar>& calendar);
json11::Json::object CalendarToJson(const std::shared_ptr<Calendar>& calendar);
std::shared_ptr<JsonHolder> CalendarEventFromJson(const json11::Json& event,
                                                  std::shared_ptr<MutableCalendarEvent>& row);
json11::Json::object CalendarEventToJson(const std::shared_ptr<CalendarEvent>& event);
json11::Json::object CalendarAttachmentToJson(const std::shared_ptr<Attachment>& attachment);
// 0 a single event (no rule, or a rule that does not repeat), 1 a recurring
// event, 2 an exception that replaces one occurrence of a series.
int32_t GetEventRecurrenceType(const std::shared_ptr<CalendarEvent>& event);

// Building blocks.
void LocalTimeWithZoneFromJson(const json11::Json& json, const std::shared_ptr<MutableLocalTime>& time,
                               std::string& zone);
json11::Json::object LocalTimeWithZoneToJson(const std::shared_ptr<LocalTime>& time, const std::string& zone);
void CalendarAttendeeFromJson(const json11::Json& json, const std::shared_ptr<MutableCalendarAttendee>& attendee);
json11::Json::object CalendarAttendeeToJson(const std::shared_ptr<CalendarAttendee>& attendee);
void CalendarRecurrenceFromJson(const json11::Json& json, const std::shared_ptr<MutableCalendarRecurrence>& rule);
json11::Json::object CalendarRecurrenceToJson(const std::shared_ptr<CalendarRecurrence>& rule);

// Token readers (case-insensitive, whole string) and writers.
int32_t EventClassFromJson(const json11::Json& json);
int32_t EventStatusFromJson(const json11::Json& json);
int32_t AttendeeRoleFromJson(const json11::Json& json);
int32_t AttendeeStatusFromJson(const json11::Json& json);
int32_t RecurrenceFreqFromJson(const json11::Json& json);
int32_t WeekdayFromJson(const json11::Json& json);
// Method tokens compare exactly; anything else is a request (1).
int32_t CalendarMethodFromJson(const json11::Json& json);
json11::Json EventStatusToJson(int32_t status);
json11::Json AttendeeRoleToJson(int32_t role);
json11::Json AttendeeStatusToJson(int32_t status);
json11::Json RecurrenceFreqToJson(int32_t freq);
json11::Json WeekdayToJson(int32_t day);

// Lists.
std::set<int32_t> IntSetFromJson(const json11::Json& json);
json11::Json IntSetToJson(const std::set<int32_t>& values);
// The days of a rule's "byDayListOfWeek": each object's "weekday" with its
// "number" (the ordinal of "2TU" or "-1FR"; a decimal text or a number, in
// -53..53), as day codes (see WeekdayCode).
std::set<int32_t> WeekdaySetFromJson(const json11::Json& json);
json11::Json WeekdaySetToJson(const std::set<int32_t>& values);

// A day code of `byDayListOfWeek`: the weekday (0 Sunday to 6 Saturday) plus
// eight times its ordinal within the month or year (0 for every such day),
// so that codes without an ordinal are the plain weekdays stored before.
int32_t WeekdayCode(int32_t weekday, int32_t ordinal);
int32_t WeekdayOfCode(int32_t code);
int32_t OrdinalOfCode(int32_t code);

// JSON null (with the parser's error) when the text does not parse.
json11::Json ParseJsonText(const std::string& text, std::string& error);

}  // namespace wan
