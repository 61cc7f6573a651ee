// The server work of the calendar module's changes, as tasks the module
// makes and queues on "calendar_task_queue" but does not implement: the
// calendar service kit installs the makers (CalendarTasks::Set) and the
// queue. Without them every change still answers, once, with 300.
//
// A task answers through its continuations exactly once: `Succeed` or
// `Fail`, whichever comes first; later calls are ignored.
//
// Threads: the makers and the queue are set once at start-up and read under
// a lock; a task's continuations run where the task completes.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "driver/error/error.h"
#include "driver/zorvel_gen/i_cancel.h"

namespace wan {

class Account;
class Calendar;
class CalendarEvent;
class Folder;
class MutableAttachment;
class MutableCalendar;
class MutableCalendarEvent;
class SDKContext;

class CalendarTask : public zorvel_gen::ICancel {
public:
    using Success = std::function<void()>;
    using Failure = std::function<void(const ErrorPtr&)>;

    virtual ~CalendarTask() = default;

    void SetContinuations(Success success, Failure failure);
    void Succeed();
    void Fail(const ErrorPtr& error);
    void cancel() override { cancelled_ = true; }
    bool isCancel() override { return cancelled_.load(); }

    // What the service answered: the folder right of a rights query, the
    // item id of an ICS upload.
    std::atomic<bool> canModify{false};
    std::string resultText;

private:
    std::mutex mutex_;
    bool answered_ = false;
    Success success_;
    Failure failure_;
    std::atomic<bool> cancelled_{false};
};

using CalendarTaskPtr = std::shared_ptr<CalendarTask>;
using CalendarAttachments = std::vector<std::shared_ptr<MutableAttachment>>;

struct CalendarTasks {
    static constexpr const char* kQueueId = "calendar_task_queue";

    std::function<CalendarTaskPtr(const std::shared_ptr<Folder>& folder, const std::shared_ptr<MutableCalendar>& calendar,
                                  const std::shared_ptr<MutableCalendarEvent>& event,
                                  const CalendarAttachments& attachments, const std::shared_ptr<SDKContext>& context,
                                  const std::shared_ptr<Account>& account, bool online)>
        sendCalendar;
    std::function<CalendarTaskPtr(const std::string& folderId, const std::shared_ptr<MutableCalendar>& calendar,
                                  const std::vector<std::shared_ptr<MutableCalendarEvent>>& events,
                                  const CalendarAttachments& attachments, const std::shared_ptr<SDKContext>& context,
                                  const std::shared_ptr<Account>& account)>
        modifyCalendar;
    std::function<CalendarTaskPtr(const std::string& folderId, const std::shared_ptr<Calendar>& calendar,
                                  const std::shared_ptr<CalendarEvent>& event, const std::shared_ptr<SDKContext>& context,
                                  const std::shared_ptr<Account>& account)>
        deleteCalendar;
    std::function<CalendarTaskPtr(const std::string& folderId, const std::shared_ptr<SDKContext>& context,
                                  const std::shared_ptr<Account>& account)>
        queryFolderCanModify;
    std::function<CalendarTaskPtr(const std::string& itemId, const std::string& localPath, const std::string& folderId,
                                  const std::shared_ptr<SDKContext>& context, const std::shared_ptr<Account>& account)>
        loadCalendarICS;
    std::function<CalendarTaskPtr(const std::string& ics, const std::string& folderId,
                                  const std::shared_ptr<SDKContext>& context, const std::shared_ptr<Account>& account)>
        updateCalendarICS;
    // Adds a task to the task centre under the queue id.
    std::function<void(const CalendarTaskPtr& task, const std::string& queueId)> enqueue;

    static CalendarTasks Get();
    static void Set(CalendarTasks tasks);
};

// The answer of a change whose task kind is not installed.
ErrorPtr MissingCalendarTasksError();

}  // namespace wan
