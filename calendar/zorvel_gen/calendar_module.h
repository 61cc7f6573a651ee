// The generated interface of the process-wide calendar API, in slot order.
// Every operation that works on an account's data names the account; the
// rows are the core's own.
//
// The change operations (send, update, the three deletes, the invitation
// answer) and the folder right and ICS requests return at once and answer
// through the functions they were given; the queries block the caller until
// the read has run. Answers are plain functions, single-call callback
// objects included (the folder right's bool, the ICS upload's text): a
// function holds all such an object would, and the bridge turns its
// callback objects into functions at the border.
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

namespace wan {
class Account;
class Calendar;
class CalendarEvent;
class CalendarInstance;
class Folder;
class MutableAttachment;
class MutableCalendar;
class MutableCalendarEvent;
}  // namespace wan

namespace zorvel_gen {

class CalendarModule {
public:
    using AccountPtr = std::shared_ptr<wan::Account>;
    using FolderPtr = std::shared_ptr<wan::Folder>;
    using InstanceRows = std::vector<std::shared_ptr<wan::CalendarInstance>>;
    using EventRows = std::vector<std::shared_ptr<wan::CalendarEvent>>;
    using AttachmentRows = std::vector<std::shared_ptr<wan::MutableAttachment>>;
    using Success = std::function<void()>;
    using Failure = std::function<void(const wan::ErrorPtr& error)>;
    using SearchSuccess = std::function<void(const std::string& keyword, const EventRows& events)>;
    using CalendarModel = acd::FilterSortSQLModel<wan::Calendar, wan::Calendar>;
    using EventModel = acd::FilterSortSQLModel<wan::CalendarEvent, wan::CalendarEvent>;
    using InstanceModel = acd::FilterSortSQLModel<wan::CalendarInstance, wan::CalendarInstance>;

    virtual ~CalendarModule() = default;

    virtual void refreshCalendarsWithFolder(const FolderPtr& folder, const AccountPtr& account, Success success,
                                            Failure failure) = 0;
    virtual std::shared_ptr<CalendarModel> allCalendarModel(const AccountPtr& account) = 0;
    virtual std::shared_ptr<EventModel> allCalendarEventModel(const AccountPtr& account) = 0;
    virtual std::shared_ptr<InstanceModel> allCalendarInstanceModel(const AccountPtr& account) = 0;
    virtual InstanceRows calendarInstancesInRange(int64_t start, int64_t end, bool filtered,
                                                  const AccountPtr& account) = 0;
    virtual InstanceRows allDayCalendarInstancesInRange(int64_t start, int64_t end, bool filtered,
                                                        const AccountPtr& account) = 0;
    virtual std::map<int64_t, std::shared_ptr<wan::CalendarEvent>> eventCacheForInstances(
        const InstanceRows& instances, const AccountPtr& account) = 0;
    virtual void sendCalendar(const std::shared_ptr<wan::MutableCalendar>& calendar,
                              const std::shared_ptr<wan::MutableCalendarEvent>& event,
                              const AttachmentRows& attachments, const FolderPtr& folder, const AccountPtr& account,
                              bool online, Success success, Failure failure) = 0;
    virtual void updateCalendar(const std::shared_ptr<wan::MutableCalendar>& calendar,
                                const std::shared_ptr<wan::MutableCalendarEvent>& event,
                                const AttachmentRows& attachments, const FolderPtr& folder, const AccountPtr& account,
                                bool online, int32_t mode, Success success, Failure failure) = 0;
    virtual void deleteCalendar(const std::shared_ptr<wan::Calendar>& calendar, const FolderPtr& folder,
                                const AccountPtr& account, bool online, Success success, Failure failure) = 0;
    virtual void deleteEvent(const std::shared_ptr<wan::Calendar>& calendar,
                             const std::shared_ptr<wan::CalendarEvent>& event, const FolderPtr& folder,
                             const AccountPtr& account, bool online, Success success, Failure failure) = 0;
    virtual void deleteInstance(const std::shared_ptr<wan::Calendar>& calendar,
                                const std::shared_ptr<wan::CalendarEvent>& event,
                                const std::shared_ptr<wan::CalendarInstance>& instance, const FolderPtr& folder,
                                const AccountPtr& account, bool online, Success success, Failure failure) = 0;
    virtual void expandInstancesForMonths(const std::set<int64_t>& months, const AccountPtr& account) = 0;
    virtual void responseCalendar(const std::shared_ptr<wan::MutableCalendar>& calendar,
                                  const std::shared_ptr<wan::MutableCalendarEvent>& event, int32_t status,
                                  const FolderPtr& folder, const AccountPtr& account, bool online, Success success,
                                  Failure failure) = 0;
    virtual int32_t attendeeStatusForCalendarEvent(const std::shared_ptr<wan::CalendarEvent>& event,
                                                   const AccountPtr& account) = 0;
    // The comparisons take only the rows they read; the bridge keeps the
    // callers' fuller shape (with calendars and folders) and drops the rest.
    virtual bool isEqual(const std::shared_ptr<wan::CalendarEvent>& event,
                         const std::shared_ptr<wan::CalendarEvent>& originalEvent) = 0;
    virtual int32_t calculateChanges(const std::shared_ptr<wan::CalendarEvent>& event,
                                     const std::shared_ptr<wan::CalendarInstance>& instance,
                                     const std::shared_ptr<wan::CalendarEvent>& originalEvent) = 0;
    virtual std::shared_ptr<wan::Cancelable> search(const std::string& keyword, const AccountPtr& account,
                                                    int32_t limit, SearchSuccess success, Failure failure) = 0;
    virtual std::shared_ptr<wan::CalendarInstance> getInstanceFromEvent(
        const std::shared_ptr<wan::CalendarEvent>& event, const AccountPtr& account) = 0;
    virtual EventRows eventsForCalendarRID(int64_t calendarRID, const AccountPtr& account) = 0;
    virtual EventRows eventsForCalendarItemID(const std::string& itemID, const AccountPtr& account) = 0;
    virtual void queryFolderCanModify(const FolderPtr& folder, const AccountPtr& account,
                                      std::function<void(bool)> success, Failure failure) = 0;
    virtual std::shared_ptr<wan::Calendar> calendarForItemID(const std::string& itemID,
                                                             const AccountPtr& account) = 0;
    virtual std::shared_ptr<wan::CancelItems> downloadICSForItemID(const std::string& itemID,
                                                                   const std::string& localPath,
                                                                   const FolderPtr& folder, const AccountPtr& account,
                                                                   Success success, Failure failure) = 0;
    virtual std::shared_ptr<wan::CancelItems> uploadICSForLocalPath(const std::string& localPath,
                                                                    const FolderPtr& folder,
                                                                    const AccountPtr& account,
                                                                    std::function<void(const std::string&)> complete,
                                                                    Failure failure) = 0;
    virtual std::shared_ptr<wan::CancelItems> uploadICS(const std::string& ics, const FolderPtr& folder,
                                                        const AccountPtr& account,
                                                        std::function<void(const std::string&)> complete,
                                                        Failure failure) = 0;
    // Added after the interface's own slots, so that theirs keep their
    // numbers: how many event changes of the account wait here for the
    // service (its stored offline tasks: sends, updates, answers,
    // deletions); they go if the account's data does.
    virtual int64_t unsentChangeCount(const AccountPtr& account) = 0;
};

}  // namespace zorvel_gen
