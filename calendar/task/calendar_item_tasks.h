// The server work of the calendar module's changes: sending a new item,
// sending a changed one (with its series' exceptions), deleting an item or
// one exception, and asking for a folder's write right. Each is one request
// by name ("sendCalendar", "modifyCalendar", "deleteCalendar" on POST
// "v1/items/update", "queryFolderCanModify" on GET
// "v1/calendar/foldercanmodify"), whose body travels as the JSON text of
// "data".
//
// The item changes run as offline tasks on "calendar_task_queue": the
// change is stored with the task until the service has answered it, a
// network failure parks the task instead of ending it, and a restart runs
// it again. While one is queued its calendar is held from the item sync
// (calendar_pending_changes.h), so that the edit is not overwritten before
// it reaches the service. A send carries a "clientId" drawn once when the
// task is made and stored with it: a send whose answer was lost and that
// runs again is recognised by the service and makes no second item.
//
// A send or change first uploads, one at a time and in order, each of its
// attachments that the service holds neither by id nor by an earlier
// upload, and then names them in the request: a send lists its event's
// attachments in "attachList" and its inline ones in "resourceList", a
// change lists each event's attachments in that event's "attachList". An
// attachment whose file is gone fails the task before anything is sent;
// an upload's temporary location is kept, so a run after a failure (or a
// restart) uploads only what is still missing. A stored send keeps its
// attachments as rows of its event.
//
// The service's per-item answer is checked for sends, changes and deletes
// alike: resultCode 200 is success, 1201 fails with 226, 1202 with 227 plus
// "errorCode", any other code with that code. A refused delete also makes
// the folder's next sync a full one, so that the item comes back. A failed
// request reports the answer's code (a lost network stays a network error,
// which is retried) rather than a code that is never retried.
//
// Threads: `process` runs on the task queue's thread ("main"); the answers
// are handled on "main" and the send's rows written on the account's write
// queue; every closure holds the task weakly.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "calendar/module/calendar_tasks.h"
#include "driver/rpc/api_definition.h"
#include "src/skeleton/biz/biz_base_task.h"
#include "src/skeleton/offline/abs_task_creator.h"

namespace wan {

class Calendar;
class CalendarEvent;
class Folder;
class MutableAttachment;
class MutableCalendar;
class MutableCalendarEvent;

// The error of the first element of an answer's "calendars" list, or null
// for success; `itemId` gets the element's "itemId". An answer without a
// usable list is a success without an item id.
ErrorPtr CalendarItemResultError(const json11::Json& data, std::string* itemId = nullptr);

// One task class for the four kinds, where each could be a class of its
// own (a send, a change, a delete, a folder-right query): they share the
// uploads, the request, the answer's check and the offline store, and a
// stored task is rebuilt after a restart by this one class name. The send
// and the change log under the names "SendCalendarTask" and
// "ModifyCalendarTask".
class CalendarItemTask : public BizBaseTask, public CalendarTask, public std::enable_shared_from_this<CalendarItemTask> {
public:
    enum Kind : int32_t { kSend = 1, kModify = 2, kDelete = 3, kFolderRight = 4 };
    static constexpr const char* kClassName = "CalendarItemTask";
    static constexpr int32_t kFailedRequestCode = 1;
    // An attachment whose file cannot be read, or an upload without a
    // location: the item is not sent.
    static constexpr int32_t kAttachmentFailedCode = 1;
    static constexpr int32_t kBusyItemCode = 226;
    static constexpr int32_t kRefusedItemBase = 227;

    // The four endpoints, registered once.
    static void RegisterEndpoints();
    // Installs the task makers and the queue into the calendar module, and
    // the creator that rebuilds stored tasks.
    static void Install();

    CalendarItemTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account);

    // The kind, with its time limit: 600 s and no overdue check for a send
    // or a change, the engine's defaults for the others.
    void SetKind(int32_t value);
    // Queues the task (an offline task for the item changes).
    void Queue();

    const char* className() override { return kClassName; }
    void process() override;
    KVTaskRetryType retryType(const ErrorPtr& error) override;
    void cancel() override;
    bool isCancel() override { return BizBaseTask::isCancel(); }
    void payload_to_json(json11::Json::object& out) override;
    void payload_init_with_json(const json11::Json& in) override;
    bool rebuiltFromPayload() override { return kind != 0 && (kind == kFolderRight || calendar); }

    // The request body.
    json11::Json Body() const;

    int32_t kind = 0;
    std::string folderId;
    uint64_t folderRid = 0;
    std::shared_ptr<MutableCalendar> calendar;
    std::vector<std::shared_ptr<MutableCalendarEvent>> events;
    // In the caller's order; an uploaded one is replaced by a copy that
    // carries its temporary location.
    std::vector<std::shared_ptr<MutableAttachment>> attachments;
    // For each attachment, the position in `events` of the event it
    // belongs to (-1: none): kept with the task, whose stored rows come
    // back without their row ids after a restart.
    std::vector<int32_t> attachmentEvents;
    std::string organizerEmail;
    std::string organizerName;
    std::string clientId;

    // Sets `attachments` and works out `attachmentEvents` from the rows'
    // parentRID (a send's all belong to its one event).
    void SetAttachments(std::vector<std::shared_ptr<MutableAttachment>> rows);

private:
    // Uploads the next attachment the service lacks, or sends the request.
    void uploadAttachmentsAndSend();
    void uploaded(size_t index, const std::string& location);
    void sendItem();
    void answered(const json11::Json& data);
    void refused(const ErrorPtr& error);
    void storeSent(const std::string& itemId);
    void finish(const ErrorPtr& error);
    void hold();

    bool held_ = false;
    // The engine's own limit and overdue check, as the base set them.
    const int64_t engineTimeoutSeconds_ = timeoutSeconds;
    const bool engineTimeoutEnabled_ = timeoutEnabled;
};

class CalendarItemTaskCreator final : public AbsTaskCreator {
public:
    std::shared_ptr<BizBaseTask> CreateTask(const std::shared_ptr<SDKContext>& context,
                                            const std::shared_ptr<Account>& account) override {
        return std::make_shared<CalendarItemTask>(context, account);
    }
};

}  // namespace wan
