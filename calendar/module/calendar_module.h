// `wan::CalendarModule`: the process's one calendar object (slot 12 of the
// process pool). It reads occurrences, events and calendar items of an
// account's database, asks for months to be expanded, searches events by
// subject, writes whole calendar items with their occurrences rebuilt, and
// takes part in push-driven sync of the calendar folders (push type 800).
//
// Every operation that takes an account finds the account's database
// through its e-mail; without one, queries answer nothing, writes write
// nothing and `search` fails with 300 ("no database").
//
// Threads: no lock and no thread of its own. The synchronous queries block
// their caller on a read connection and must not be called on a database
// queue; `expandInstancesForMonths` runs on the write queue; `search`
// answers on "main", exactly once.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "acd/filter_sort_sql_model.h"
#include "driver/error/error.h"
#include "driver/queue/cancel_items.h"
#include "ZorvelSDK-Depends/json11/json11.h"
#include "src/calendar_min/invitation/invitation_response_center.h"
#include "src/calendar_min/item/calendar_event_item.h"
#include "src/mail_common/push/auto_syncer.h"
#include "src/skeleton/pool/object_pool.h"
#include "calendar/zorvel_gen/calendar_module.h"

namespace gem {
class ReadWriteConnection;
}

namespace wan {

class Account;
class Attachment;
class Calendar;
class Folder;
class CalendarEvent;
class CalendarInstance;
class CalendarTimeZoneInfoProvider;
class MutableAttachment;
class MutableCalendar;
class MutableCalendarEvent;
class MutableLocalTime;
class SDKContext;

// What an edit of an event changed (calculateChanges).
enum CalendarChangeFlags : int32_t {
    CalendarChangeAttendeesAdded = 0x01,
    CalendarChangeAttendeesRemoved = 0x02,
    CalendarChangeSubject = 0x04,
    CalendarChangeLocation = 0x08,
    CalendarChangeBody = 0x10,
    CalendarChangeAlarm = 0x20,
    CalendarChangeRecurrence = 0x40,
    CalendarChangeTimeOrStatus = 0x80,
};

// How `localModifyCalendars` writes events: 0 replaces every event of the
// items, 2 updates the given ones, any other value appends them.
enum CalendarUpdateMode : int32_t {
    CalendarUpdateModeResetSequence = 0,
    CalendarUpdateModeAppendEvent = 1,
    CalendarUpdateModeUpdateEvent = 2,
};

using InstanceRows = std::vector<std::shared_ptr<CalendarInstance>>;
using EventRows = std::vector<std::shared_ptr<CalendarEvent>>;
using SearchCalendarSuccess = std::function<void(const std::string& keyword, const EventRows& events)>;
using CalendarFailure = std::function<void(const ErrorPtr& error)>;

class CalendarModule final : public zorvel_gen::CalendarModule,
                             public IAutoSyncBiz,
                             public BaseObject,
                             public ResponseUpdateTrigger,
                             public CalendarUpdateHandler,
                             public std::enable_shared_from_this<CalendarModule> {
public:
    static constexpr const char* kBizName = "calendar";
    static constexpr int32_t kPushType = 800;
    static constexpr int32_t kCancelledCode = 213;
    static constexpr int32_t kNoDatabaseCode = 300;
    // A refresh the service answered with a folder error but no code.
    static constexpr int32_t kRefreshFailedCode = 300;

    explicit CalendarModule(std::shared_ptr<SDKContext> context);
    // The module in slot 12 of the process pool, or null.
    static std::shared_ptr<CalendarModule> GetInstance();
    // The process's provider (CalendarZoneProvider), which outlives any
    // module: see there why the module does not own one.
    CalendarTimeZoneInfoProvider& timeZoneInfoProvider();

    // ---- folders and live lists
    // A server sync of the calendar folder(s) (filter 7 for one folder, the
    // caller's for several, window 20); answers once, when the sync ends.
    // A failure always carries a non-zero code (300 when the sync gave 0).
    void refreshCalendarsWithFolder(const std::shared_ptr<Folder>& folder, const std::shared_ptr<Account>& account,
                                    std::function<void()> success, CalendarFailure failure) override;
    void refreshCalendarsWithFolders(const std::vector<std::shared_ptr<Folder>>& folders, int32_t filter,
                                     const std::shared_ptr<Account>& account, std::function<void()> success,
                                     CalendarFailure failure);
    // Live lists of every calendar item, event (by start) and occurrence
    // (by start), delivering on "main"; null without a database.
    std::shared_ptr<acd::FilterSortSQLModel<Calendar, Calendar>> allCalendarModel(
        const std::shared_ptr<Account>& account) override;
    std::shared_ptr<acd::FilterSortSQLModel<CalendarEvent, CalendarEvent>> allCalendarEventModel(
        const std::shared_ptr<Account>& account) override;
    std::shared_ptr<acd::FilterSortSQLModel<CalendarInstance, CalendarInstance>> allCalendarInstanceModel(
        const std::shared_ptr<Account>& account) override;

    // ---- queries (blocking)
    // Occurrences overlapping (start, end) or starting at `start`, by start.
    // `filtered` changes nothing.
    InstanceRows calendarInstancesInRange(int64_t start, int64_t end, bool filtered,
                                          const std::shared_ptr<Account>& account) override;
    // The occurrences of the range that run from a local midnight to a later
    // local midnight (in the system zone), by start.
    InstanceRows allDayCalendarInstancesInRange(int64_t start, int64_t end, bool filtered,
                                                const std::shared_ptr<Account>& account) override;
    // Each occurrence's event once, by event rid.
    std::map<int64_t, std::shared_ptr<CalendarEvent>> eventCacheForInstances(
        const InstanceRows& instances, const std::shared_ptr<Account>& account) override;
    std::shared_ptr<CalendarInstance> getInstanceFromEvent(const std::shared_ptr<CalendarEvent>& event,
                                                           const std::shared_ptr<Account>& account) override;
    EventRows eventsForCalendarRID(int64_t calendarRID, const std::shared_ptr<Account>& account) override;
    EventRows eventsForCalendarItemID(const std::string& itemID, const std::shared_ptr<Account>& account) override;
    int64_t unsentChangeCount(const std::shared_ptr<Account>& account) override;
    std::shared_ptr<Calendar> calendarForItemID(const std::string& itemID,
                                                const std::shared_ptr<Account>& account) override;

    // ---- asynchronous
    // Expands the recurring items for the months not expanded yet and
    // records them in the account's `cachedMonths`; reports nothing.
    void expandInstancesForMonths(const std::set<int64_t>& months, const std::shared_ptr<Account>& account) override;
    // Events whose subject contains `keyword` as it is written ("%" and "_"
    // are plain characters), latest start first, at most `limit` (negative:
    // all). Cancelled before its answer, it fails with 213.
    std::shared_ptr<Cancelable> search(const std::string& keyword, const std::shared_ptr<Account>& account,
                                       int32_t limit, SearchCalendarSuccess success, CalendarFailure failure) override;

    // ---- local change application (inside the caller's write). False
    // when a statement failed: the caller rolls back.
    static bool localModifyCalendars(const std::vector<std::shared_ptr<MutableCalendar>>& calendars,
                                     const std::vector<std::shared_ptr<MutableCalendarEvent>>& events,
                                     const std::vector<std::shared_ptr<MutableAttachment>>& attachments,
                                     int32_t mode, const std::shared_ptr<gem::ReadWriteConnection>& connection);
    static bool localDeleteCalendars(const std::vector<std::shared_ptr<Calendar>>& calendars,
                                     const std::shared_ptr<gem::ReadWriteConnection>& connection);

    // ---- changes. Each answers exactly once (an unset function is
    // skipped); the server work is a task on "calendar_task_queue"
    // (calendar_tasks.h), which the service is always told of: `online` is
    // not read. Without the task kind installed they answer 300.
    // A new item: zones and local times filled in, rows bound; posts
    // "calendarSendSuccess"/"calendarSendFailure" before the answer.
    void sendCalendar(const std::shared_ptr<MutableCalendar>& calendar, const std::shared_ptr<MutableCalendarEvent>& event,
                      const std::vector<std::shared_ptr<MutableAttachment>>& attachments,
                      const std::shared_ptr<Folder>& folder, const std::shared_ptr<Account>& account, bool online,
                      std::function<void()> success, CalendarFailure failure) override;
    // Writes the change locally (localModifyCalendars with `mode`), then
    // queues the task. AppendEvent stores the event as a new row of the
    // item (one occurrence changed: its rule carries recurIDForException).
    void updateCalendar(const std::shared_ptr<MutableCalendar>& calendar, const std::shared_ptr<MutableCalendarEvent>& event,
                        const std::vector<std::shared_ptr<MutableAttachment>>& attachments,
                        const std::shared_ptr<Folder>& folder, const std::shared_ptr<Account>& account, bool online,
                        int32_t mode, std::function<void()> success, CalendarFailure failure) override;
    // An occurrence's alarm change: updateCalendar with mode 2, no answers.
    void OnCalendarUpdate(const std::shared_ptr<MutableCalendar>& calendar,
                          const std::shared_ptr<MutableCalendarEvent>& event, const std::shared_ptr<Folder>& folder,
                          const std::vector<std::shared_ptr<MutableAttachment>>& attachments,
                          const std::shared_ptr<Account>& account) override;
    // The whole item, locally first; an item never sent is told to nobody.
    void deleteCalendar(const std::shared_ptr<Calendar>& calendar, const std::shared_ptr<Folder>& folder,
                        const std::shared_ptr<Account>& account, bool online, std::function<void()> success,
                        CalendarFailure failure) override;
    // One exception event: kept cancelled, its start added to the series'
    // exception dates.
    void deleteEvent(const std::shared_ptr<Calendar>& calendar, const std::shared_ptr<CalendarEvent>& event,
                     const std::shared_ptr<Folder>& folder, const std::shared_ptr<Account>& account, bool online,
                     std::function<void()> success, CalendarFailure failure) override;
    // One occurrence of a series: a new exception date of the series.
    void deleteInstance(const std::shared_ptr<Calendar>& calendar, const std::shared_ptr<CalendarEvent>& event,
                        const std::shared_ptr<CalendarInstance>& instance, const std::shared_ptr<Folder>& folder,
                        const std::shared_ptr<Account>& account, bool online, std::function<void()> success,
                        CalendarFailure failure) override;
    void responseCalendar(const std::shared_ptr<MutableCalendar>& calendar,
                          const std::shared_ptr<MutableCalendarEvent>& event, int32_t status,
                          const std::shared_ptr<Folder>& folder, const std::shared_ptr<Account>& account, bool online,
                          std::function<void()> success, CalendarFailure failure) override;
    // -1 for the organiser, else the first matching attendee's status, 0
    // for none; addresses compare as InvitationResponseCenter::SameAddress
    // does (see there why without regard to letter case).
    int32_t attendeeStatusForCalendarEvent(const std::shared_ptr<CalendarEvent>& event,
                                           const std::shared_ptr<Account>& account) override;
    bool isEqual(const std::shared_ptr<CalendarEvent>& event,
                 const std::shared_ptr<CalendarEvent>& originalEvent) override;
    // CalendarChangeFlags of an edited occurrence against its event.
    int32_t calculateChanges(const std::shared_ptr<CalendarEvent>& event,
                             const std::shared_ptr<CalendarInstance>& instance,
                             const std::shared_ptr<CalendarEvent>& originalEvent) override;
    void queryFolderCanModify(const std::shared_ptr<Folder>& folder, const std::shared_ptr<Account>& account,
                              std::function<void(bool)> success, CalendarFailure failure) override;
    std::shared_ptr<CancelItems> downloadICSForItemID(const std::string& itemID, const std::string& localPath,
                                                      const std::shared_ptr<Folder>& folder,
                                                      const std::shared_ptr<Account>& account,
                                                      std::function<void()> success, CalendarFailure failure) override;
    // An empty or unreadable file, like empty text, fails with 1312 before
    // the call returns.
    std::shared_ptr<CancelItems> uploadICSForLocalPath(const std::string& localPath,
                                                       const std::shared_ptr<Folder>& folder,
                                                       const std::shared_ptr<Account>& account,
                                                       std::function<void(const std::string&)> complete,
                                                       CalendarFailure failure) override;
    std::shared_ptr<CancelItems> uploadICS(const std::string& ics, const std::shared_ptr<Folder>& folder,
                                           const std::shared_ptr<Account>& account,
                                           std::function<void(const std::string&)> complete,
                                           CalendarFailure failure) override;

    // ---- pool and push
    int32_t GetObjectID() override { return kRootSlotCalendarModule; }
    const std::string& BizName() override;
    std::vector<std::shared_ptr<ISerializable>> GetShouldPushFolders(const std::string& email) override;
    SyncParentList GetSyncParentsOnReceivedChanges(const std::vector<json11::Json>& changes,
                                                   const std::string& email) override;
    SyncParentList GetPushableParents(const std::string&) override { return {}; }
    void OnPushSyncComplete(const SyncEntityList&, const std::string&, bool) override {}
    std::shared_ptr<PushPayloadHandler> GetPushPayloadHandler() override { return nullptr; }
    std::vector<int32_t> GetPushTypes() override { return {kPushType}; }
    void HandleOtherPushType(int32_t, const std::shared_ptr<User>&) override {}

    // ---- invitation answers: the first occurrence row is rewritten, so
    // that live lists read the new answer.
    void OnResponseUpdate(const std::shared_ptr<MutableCalendar>& calendar,
                          const std::shared_ptr<MutableCalendarEvent>& event, int32_t status,
                          const std::shared_ptr<gem::ReadWriteConnection>& connection) override;

private:
    std::shared_ptr<gem::Context> database(const std::shared_ptr<Account>& account) const;

    const std::shared_ptr<SDKContext> context_;
};

// "(12,15)": the rids of rows for an IN condition.
template <class Rows>
std::string RidListText(const Rows& rows);

}  // namespace wan
