// `wan::CalendarInstanceItem`: one occurrence of a user's calendar event as
// the day, week and month views and the reminders hold it: the occurrence
// row with its event, calendar and attachment rows, and the way to open,
// delete, and check the rights on it, and to keep its reminder id.
//
// Threads: no lock; used on its caller's thread. `set_reminder_id` blocks
// for a database write; `MakeFromInstance` runs on the read queue that owns
// its connection and caches. The continuations of `Delete` and of the
// access query run where the module answers and touch the item only
// through a weak reference.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "acd/values/iacd_kv.h"
#include "calendar/zorvel_gen/calendar_instance_item.h"

namespace gem {
class Connection;
}

namespace zorvel_gen {
class MailDraft;
}

namespace wan {

class Attachment;
class Calendar;
class CalendarEvent;
class CalendarEventDraft;
class CalendarEventItem;
class CalendarInstance;
class CalendarUpdateHandler;
class User;

class CalendarInstanceItem final : public zorvel_gen::CalendarInstanceItem,
                                   public acd::IACDKV,
                                   public std::enable_shared_from_this<CalendarInstanceItem> {
public:
    using EventCache = std::unordered_map<uint64_t, std::shared_ptr<CalendarEvent>>;
    using CalendarCache = std::unordered_map<uint64_t, std::shared_ptr<Calendar>>;
    using AttachmentCache = std::unordered_map<uint64_t, std::vector<std::shared_ptr<Attachment>>>;

    CalendarInstanceItem(std::shared_ptr<User> user, std::shared_ptr<CalendarInstance> instance,
                         std::shared_ptr<CalendarEvent> event, std::shared_ptr<Calendar> calendar,
                         std::vector<std::shared_ptr<Attachment>> attachments);

    // The item of an occurrence, reading each event, calendar and
    // attachment list once per batch through the caller's caches; null when
    // the event or calendar cannot be read, or the calendar is a
    // cancellation (type 3).
    static std::shared_ptr<CalendarInstanceItem> MakeFromInstance(const std::shared_ptr<User>& user,
                                                                  const std::shared_ptr<CalendarInstance>& instance,
                                                                  const std::shared_ptr<gem::Connection>& connection,
                                                                  EventCache& events, CalendarCache& calendars,
                                                                  AttachmentCache& attachments);

    // The items of a batch of occurrences, one entry per occurrence in its
    // order (null where `MakeFromInstance` gives none), each handed
    // `handler`. The events and calendars are read with one statement per
    // table for the whole batch instead of one lookup per occurrence, and
    // the attachment lists of those events that have any; the occurrences
    // of one event share its rows. Rows that are gone give no item.
    static std::vector<std::shared_ptr<CalendarInstanceItem>> MakeForInstances(
        const std::shared_ptr<User>& user, const std::vector<std::shared_ptr<CalendarInstance>>& instances,
        const std::shared_ptr<gem::Connection>& connection, const std::shared_ptr<CalendarUpdateHandler>& handler);

    void SetCalendarUpdateHandler(const std::shared_ptr<CalendarUpdateHandler>& handler) { handler_ = handler; }

    std::shared_ptr<zorvel_gen::User> user() override;
    int64_t start_time() override;
    int64_t end_time() override;
    bool is_system() override { return false; }
    // Ended before now (the wall clock of zorvel::date).
    bool is_expired() override;
    std::string entry_id() override;
    std::string reminder_id() override;
    // Keeps the first id an occurrence is given, written through at once.
    void set_reminder_id(const std::string& id) override;
    std::shared_ptr<zorvel_gen::CalendarEventItem> event() override;
    // 3 an exception, 2 a series, 0 a single event.
    int32_t recurrence_state() override;
    // Answers the level once. A shared calendar asks the service (then
    // remembers the answer); a failed question answers the local level and
    // asks again next time.
    void RefreshAccessAuthority(const std::shared_ptr<zorvel_gen::CalendarAccessCallback>& callback) override;
    // deleteEvent for an exception, deleteCalendar for a single event or a
    // whole series, deleteInstance for one occurrence of a series.
    void Delete(bool wholeSeries, const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;

    // An editable draft of the event (Init with "new" cleared).
    std::shared_ptr<CalendarEventDraft> Copy();
    // A mail of the user forwarding the event.
    std::shared_ptr<zorvel_gen::MailDraft> ForwardAsMail();

    // acd::IACDKV: the occurrence row's own keys.
    acd::ACDVariant valueForKey(const std::string& key) const override;
    std::string className() const override { return "CalendarInstanceItem"; }

    const std::shared_ptr<CalendarInstance>& instance() const { return instance_; }
    // Holds a changed copy of the occurrence row from now on (its reminder
    // id set while the write is still on its way).
    void holdInstance(std::shared_ptr<CalendarInstance> instance) { instance_ = std::move(instance); }
    const std::shared_ptr<CalendarEvent>& eventRow() const { return event_; }
    const std::shared_ptr<Calendar>& calendarRow() const { return calendar_; }

private:
    std::shared_ptr<CalendarEventItem> eventItem();

    std::shared_ptr<CalendarInstance> instance_;
    const std::shared_ptr<User> user_;
    const std::shared_ptr<CalendarEvent> event_;
    const std::shared_ptr<Calendar> calendar_;
    const std::vector<std::shared_ptr<Attachment>> attachments_;
    std::shared_ptr<CalendarEventItem> eventItem_;
    std::shared_ptr<CalendarUpdateHandler> handler_;
    bool mayModify_ = false;
    bool accessKnown_ = false;
};

}  // namespace wan
