// The generated interface of the event being written in the event editor,
// in slot order: the event's fields, its organiser, attendees, attachments,
// inline resources and rule, and `Send` for a new event or `Update` for an
// edited one. `Send` and `Update` answer their callback once. Used on the
// caller's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "driver/zorvel_gen/callbacks.h"

namespace zorvel_gen {

class AddressEntry;
class Attachments;
class Body;
class FolderItem;
class Recipients;
class RecurrenceRule;

class CalendarEventDraft {
public:
    virtual ~CalendarEventDraft() = default;

    virtual std::shared_ptr<FolderItem> folder() = 0;
    virtual void set_folder(const std::shared_ptr<FolderItem>& folder) = 0;
    virtual int64_t start_time() = 0;
    virtual void set_start_time(int64_t time) = 0;
    virtual int64_t end_time() = 0;
    virtual void set_end_time(int64_t time) = 0;
    // 1 published, 2 an invitation.
    virtual int32_t type() = 0;
    virtual void set_type(int32_t type) = 0;
    // -1: no alarm.
    virtual int64_t alarm() = 0;
    virtual void set_alarm(int64_t alarm) = 0;
    virtual bool is_all_day() = 0;
    virtual void set_is_all_day(bool allDay) = 0;
    virtual std::shared_ptr<Body> body() = 0;
    virtual std::string location() = 0;
    virtual void set_location(const std::string& location) = 0;
    virtual std::string subject() = 0;
    virtual void set_subject(const std::string& subject) = 0;
    virtual std::shared_ptr<AddressEntry> organizer() = 0;
    virtual void set_organizer(const std::shared_ptr<AddressEntry>& organizer) = 0;
    virtual std::shared_ptr<Recipients> required_attendees() = 0;
    virtual std::shared_ptr<Recipients> optional_attendess() = 0;
    virtual std::shared_ptr<Attachments> attachments() = 0;
    virtual std::shared_ptr<Attachments> resources() = 0;
    virtual std::shared_ptr<RecurrenceRule> recurrence_rule() = 0;
    // 0 a single event, 2 a series, 3 an exception of one.
    virtual int32_t recurrence_state() = 0;
    virtual bool is_dirty() = 0;
    virtual void Send(const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual void Update(bool wholeSeries, const std::shared_ptr<BaseErrorCallback>& callback) = 0;
};

}  // namespace zorvel_gen
