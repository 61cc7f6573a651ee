/*
 * Sends, changes and deletes calendar items on the service and asks whether a folder may be
 * changed, with one task class whose kind picks the request, its body and the handling of the
 * answer. Install puts the makers into CalendarTasks. Queue holds the calendar's row, process
 * uploads missing attachments one by one, sendItem posts the JSON from Body, and answered reads
 * the reply, storing a sent item or clearing the folder's sync key after a refused delete. Replies
 * and database results continue on main. The payload methods carry a task over a restart.
 */
#include "calendar/task/calendar_item_tasks.h"

#include <utility>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "account.h"
#include "attachment.h"
#include "calendar.h"
#include "calendar/instance/calendar_instance_builder.h"
#include "calendar/sync/calendar_pending_changes.h"
#include "calendar/task/calendar_ics_tasks.h"
#include "calendar/util/calendar_utils.h"
#include "calendar_event.h"
#include "calendar_recurrence.h"
#include "ZorvelSDK-Depends/common/util/uuid.h"
#include "driver/rpc/rpc_http_client.h"
#include "driver/task/am_task_center.h"
#include "driver/util/log_line.h"
#include "folder.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "src/calendar_min/codec/calendar_codec.h"
#include "src/calendar_min/invitation/response_calendar_task.h"
#include "src/mail_common/requests/api_content_requests.h"
#include "src/mail_common/sync/sync_item_reading.h"
#include "src/skeleton/account/token/fake_request.h"
#include "src/skeleton/offline/offline_task_manager.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

namespace calendar_task_detail {

constexpr const char* kSendName = "sendCalendar";
constexpr const char* kModifyName = "modifyCalendar";
constexpr const char* kDeleteName = "deleteCalendar";
constexpr const char* kFolderRightName = "queryFolderCanModify";
constexpr int32_t kEventAttachment = 1;

// The result must be a name that RegisterEndpoints defines. Send, change and delete have separate
// names but share one path there, so it is the action number in Body that tells them apart. A kind
// other than these three gets the rights query's name.
const char* nameOf(int32_t kind) {
    switch (kind) {
        case CalendarItemTask::kSend: return kSendName;
        case CalendarItemTask::kModify: return kModifyName;
        case CalendarItemTask::kDelete: return kDeleteName;
        default: return kFolderRightName;
    }
}

// Fills a gap left by the codec: a key already in the object wins, even when its value is empty.
// The callers depend on this order, codec output first and the task's defaults after it.
void addIfAbsent(json11::Json::object& object, const std::string& key, json11::Json value) {
    if (object.find(key) == object.end()) object[key] = std::move(value);
}

json11::Json::object eventObject(const std::shared_ptr<MutableCalendarEvent>& event, const CalendarItemTask& task) {
    json11::Json::object out = CalendarEventToJson(event);
    addIfAbsent(out, "eventClass", "PUBLIC");
    addIfAbsent(out, "organizerEmail", task.organizerEmail);
    addIfAbsent(out, "organizerName", task.organizerName);
    return out;
}

std::string newClientId() { return zorvel::random_uuid(); }

// Either value means that the file needs no upload. process and uploadAttachmentsAndSend both skip
// such attachments, so a retried task goes on with the files that are still missing.
bool onService(const MutableAttachment& attachment) {
    return !attachment.attachmentID().empty() || !attachment.tempLocationAtServer().empty();
}

// The file an attachment is uploaded from: its relative path under the
// documents folder when it has one, else its local address.
std::string uploadAddress(const MutableAttachment& attachment) {
    if (!attachment.relativePath().empty()) {
        auto context = SDKContext::sharedInstance();
        const std::string documents = context ? context->GetConfigValue(kConfigDocPath) : std::string();
        return zorvel::StringUtils::URLFromFilePath(
            zorvel::StringUtils::fullPathFromRelativePath(attachment.relativePath(), documents));
    }
    return attachment.localURL();
}

// An address that gives no path and a missing file manager both count as unreadable, so process
// then fails the item instead of starting its uploads.
bool readable(const std::string& address) {
    const std::string path = zorvel::StringUtils::FilePathFromURL(address);
    auto files = zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager.load();
    return !path.empty() && files && files->IsFileExist(path);
}

// The module of a kind's log lines: the send and the change log as the
// tasks the service's logs know them by.
const char* logModuleOf(int32_t kind) {
    switch (kind) {
        case CalendarItemTask::kSend: return "SendCalendarTask";
        case CalendarItemTask::kModify: return "ModifyCalendarTask";
        default: return CalendarItemTask::kClassName;
    }
}

// The item results of an answer's "calendars" list, each with only its code
// and item id: answers are not written to the log whole.
std::string resultsForLog(const json11::Json& calendars) {
    json11::Json::array out;
    for (const auto& entry : calendars.array_items()) {
        out.push_back(json11::Json::object{{"resultCode", entry["resultCode"]}, {"itemId", entry["itemId"]}});
    }
    return json11::Json(out).dump();
}

// Picks the attachments whose owner, in the parallel attachmentEvents, is eventIndex. inlineWanted
// is 1 for inline parts, 0 for the others and -1 for both. An attachment with owner -1 matches no
// event, so it is uploaded but named in no list.
json11::Json::array attachmentList(const CalendarItemTask& task, int32_t eventIndex, int inlineWanted) {
    json11::Json::array list;
    for (size_t i = 0; i < task.attachments.size(); ++i) {
        const auto& attachment = task.attachments[i];
        if (!attachment || i >= task.attachmentEvents.size() || task.attachmentEvents[i] != eventIndex) continue;
        // -1: inline or not.
        if (inlineWanted >= 0 && attachment->isInline() != (inlineWanted == 1)) continue;
        list.push_back(CalendarAttachmentToJson(attachment));
    }
    return list;
}

}  // namespace calendar_task_detail

// Reads the first entry of the answer's calendars list, as Body sends one calendar per request. A
// null result means success; an answer without that list, or with an empty one, also gives null,
// but then itemId stays empty. itemId is cleared first, so a failure leaves no old id behind;
// callers that do not want the id may pass null.
ErrorPtr CalendarItemResultError(const json11::Json& data, std::string* itemId) {
    if (itemId) itemId->clear();
    const json11::Json& calendars = data["calendars"];
    if (!data.is_object() || !calendars.is_array() || calendars.array_items().empty()) return nullptr;
    const json11::Json& first = calendars.array_items().front();
    // A code that is no safe integer is no code the service gives: the
    // item failed on the service, for no reason that can be read.
    int64_t code = 0;
    if (!readSafeInteger(first["resultCode"], code)) {
        return std::make_shared<Error>(300, "the item's result cannot be read", false);
    }
    if (code == 200) {
        if (itemId) *itemId = first["itemId"].string_value();
        return nullptr;
    }
    if (code == 1201) return std::make_shared<Error>(CalendarItemTask::kBusyItemCode, "", false);
    if (code == 1202) {
        // The refusal's detail is added to a base so that one number tells both: errorCode 4 gives
        // kRefusedItemBase + 4. A detail that cannot be read counts as 0 and gives the bare base.
        int64_t refusal = 0;
        if (!readSafeInteger(first["errorCode"], refusal)) refusal = 0;
        return std::make_shared<Error>(CalendarItemTask::kRefusedItemBase + refusal, "", false);
    }
    return ResponseCalendarTask::ReplyError(code, "");
}

void CalendarItemTask::RegisterEndpoints() {
    // The static local makes the registration run once per process, even when several threads get
    // here first together. Install and the constructor both call this, so a task made without
    // Install has its endpoints too.
    static const bool registered = [] {
        namespace d = calendar_task_detail;
        for (const char* name : {d::kSendName, d::kModifyName, d::kDeleteName}) {
            new ApiDefinition(name, "v1/items/update", "POST", "api", {}, {"data"}, "data", "", false, false, "");
        }
        new ApiDefinition(d::kFolderRightName, "v1/calendar/foldercanmodify", "GET", "api", {}, {"data"}, "data", "",
                          false, false, "");
        return true;
    }();
    (void)registered;
}

void CalendarItemTask::Install() {
    RegisterEndpoints();
    static auto* creator = new CalendarItemTaskCreator();  // lives as long as the process
    AbsTaskCreator::Register(kClassName, creator);
    // Starts from the hooks already set, replaces the ones below and puts the whole back, so hooks
    // not named here keep their value.
    CalendarTasks tasks = CalendarTasks::Get();
    // Does what the four item makers share. SetKind runs here, before a maker calls
    // SetAttachments, which reads the kind.
    const auto make = [](int32_t kind, const std::shared_ptr<SDKContext>& context,
                         const std::shared_ptr<Account>& account) {
        auto task = std::make_shared<CalendarItemTask>(context, account);
        task->SetKind(kind);
        if (account) {
            task->organizerEmail = account->email();
            task->organizerName = account->nickname();
        }
        return task;
    };
    tasks.sendCalendar = [make](const std::shared_ptr<Folder>& folder, const std::shared_ptr<MutableCalendar>& calendar,
                                const std::shared_ptr<MutableCalendarEvent>& event,
                                const CalendarAttachments& attachments, const std::shared_ptr<SDKContext>& context,
                                const std::shared_ptr<Account>& account, bool) -> CalendarTaskPtr {
        auto task = make(kSend, context, account);
        task->folderId = folder ? folder->folderID() : std::string();
        task->folderRid = folder ? folder->rid() : 0;
        task->calendar = calendar;
        // The event has to be in place before SetAttachments, which gives the attachments their
        // owner by looking at events.
        if (event) task->events.push_back(event);
        task->SetAttachments(attachments);
        // The id is made once per send, not once per request: Body sends the same value at a retry
        // and the payload keeps it over a restart, so that repeated requests can be recognised as
        // one send.
        task->clientId = calendar_task_detail::newClientId();
        return task;
    };
    tasks.modifyCalendar = [make](const std::string& folderId, const std::shared_ptr<MutableCalendar>& calendar,
                                  const std::vector<std::shared_ptr<MutableCalendarEvent>>& events,
                                  const CalendarAttachments& attachments, const std::shared_ptr<SDKContext>& context,
                                  const std::shared_ptr<Account>& account) -> CalendarTaskPtr {
        auto task = make(kModify, context, account);
        task->folderId = folderId;
        task->calendar = calendar;
        task->events = events;
        task->SetAttachments(attachments);
        if (calendar) task->folderRid = calendar->folderRID();
        return task;
    };
    tasks.deleteCalendar = [make](const std::string& folderId, const std::shared_ptr<Calendar>& calendar,
                                  const std::shared_ptr<CalendarEvent>& event, const std::shared_ptr<SDKContext>& context,
                                  const std::shared_ptr<Account>& account) -> CalendarTaskPtr {
        auto task = make(kDelete, context, account);
        task->folderId = folderId;
        task->calendar = calendar ? calendar->mutableCopy() : nullptr;
        if (calendar) task->folderRid = calendar->folderRID();
        if (event) task->events.push_back(event->mutableCopy());
        return task;
    };
    tasks.queryFolderCanModify = [make](const std::string& folderId, const std::shared_ptr<SDKContext>& context,
                                        const std::shared_ptr<Account>& account) -> CalendarTaskPtr {
        auto task = make(kFolderRight, context, account);
        task->folderId = folderId;
        return task;
    };
    tasks.loadCalendarICS = [](const std::string& itemId, const std::string& localPath, const std::string& folderId,
                               const std::shared_ptr<SDKContext>& context,
                               const std::shared_ptr<Account>& account) -> CalendarTaskPtr {
        return CalendarIcsTask::Load(itemId, localPath, folderId, context, account);
    };
    tasks.updateCalendarICS = [](const std::string& ics, const std::string& folderId,
                                 const std::shared_ptr<SDKContext>& context,
                                 const std::shared_ptr<Account>& account) -> CalendarTaskPtr {
        return CalendarIcsTask::Upload(ics, folderId, context, account);
    };
    // The concrete class decides how a task is queued: an item task picks its own queue and
    // ignores queueId, an ICS task uses it. A task of another class fails at once, so that its
    // caller is not left waiting, and null is ignored.
    tasks.enqueue = [](const CalendarTaskPtr& task, const std::string& queueId) {
        if (auto item = std::dynamic_pointer_cast<CalendarItemTask>(task)) {
            item->Queue();
        } else if (auto ics = std::dynamic_pointer_cast<CalendarIcsTask>(task)) {
            ics->Queue(queueId);
        } else if (task) {
            task->Fail(MissingCalendarTasksError());
        }
    };
    CalendarTasks::Set(std::move(tasks));
}

CalendarItemTask::CalendarItemTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account)
    : BizBaseTask(std::move(context), std::move(account)) {
    RegisterEndpoints();
}

// Sets the time limits along with the kind, so change the kind through here and not by assigning
// the field. The engine's own values are kept in engineTimeoutSeconds_ and engineTimeoutEnabled_,
// which lets a task go back to them when its kind changes again.
void CalendarItemTask::SetKind(int32_t value) {
    kind = value;
    // A send or a change with many attachments may take long: the health
    // check leaves it. A delete or a folder-right query keeps the engine's
    // limit and check, so that one that hangs is failed.
    const bool uploads = kind == kSend || kind == kModify;
    timeoutSeconds = uploads ? 600 : engineTimeoutSeconds_;
    timeoutEnabled = uploads ? false : engineTimeoutEnabled_;
}

// Rebuilds attachments and attachmentEvents together; entry i of one belongs to entry i of the
// other, so a null row is left out of both. The owner is an index into events. For a send it is 0,
// or -1 without an event. Otherwise it is the event whose rid is the row's parentRID: with rids 11
// and 12, a row with parent 12 gets owner 1 and a row with parent 30 gets -1.
void CalendarItemTask::SetAttachments(std::vector<std::shared_ptr<MutableAttachment>> rows) {
    attachments.clear();
    attachmentEvents.clear();
    for (auto& row : rows) {
        if (!row) continue;
        int32_t owner = -1;
        if (kind == kSend) {
            owner = events.empty() ? -1 : 0;
        } else {
            for (size_t i = 0; i < events.size(); ++i) {
                // An event with rid 0 has no stored row; without this check it would match an
                // attachment whose parentRID is 0 as well.
                if (events[i] && events[i]->rid() != 0 && static_cast<int64_t>(events[i]->rid()) == row->parentRID()) {
                    owner = static_cast<int32_t>(i);
                    break;
                }
            }
        }
        attachments.push_back(std::move(row));
        attachmentEvents.push_back(owner);
    }
}

// Marks the stored calendar row as having a change under way, until release in the callbacks
// undoes it. held_ keeps the pair balanced: a second call takes no second hold, and release does
// nothing when none was taken. A calendar with rid 0 has no stored row to hold.
void CalendarItemTask::hold() {
    if (held_ || kind == kFolderRight || !calendar || calendar->rid() == 0) return;
    held_ = true;
    CalendarPendingChanges::Instance().Hold(accountKey, static_cast<int64_t>(calendar->rid()));
}

void CalendarItemTask::Queue() {
    // The hold is taken before the task is handed on, so that there is no moment at which the
    // change is queued but its row is not held.
    hold();
    std::weak_ptr<CalendarItemTask> weak = weak_from_this();
    // held_ becomes true only when a calendar is set, so the calendar needs no null check here.
    // The lambdas hold the task weakly because the task itself keeps them.
    const auto release = [weak] {
        auto self = weak.lock();
        if (!self || !self->held_) return;
        self->held_ = false;
        CalendarPendingChanges::Instance().Release(self->accountKey, static_cast<int64_t>(self->calendar->rid()));
    };
    successCallback = [weak, release] {
        // The hold goes first, so that code run by Succeed, such as a new change of the same item,
        // finds the row released.
        release();
        if (auto self = weak.lock()) self->Succeed();
    };
    failureCallback = [weak, release](const ErrorPtr& error) {
        release();
        if (auto self = weak.lock()) self->Fail(error);
    };
    // The rights query goes straight to the task centre and not through OfflineTaskManager: it
    // changes nothing, so there is nothing to keep until the network is back.
    if (kind == kFolderRight) {
        if (auto center = SDKRoot::GetTaskCenter()) {
            center->addTask(shared_from_this(), CalendarTasks::kQueueId);
        } else {
            complete(std::make_shared<Error>(RPCHttpClient::kLocalFailureCode, "no task centre", false));
        }
        return;
    }
    // A change outlives a lost network: once its retries are spent it is
    // parked, its stored row kept, until the network is back.
    endOnNetworkError = false;
    OfflineTaskManager::ScheduleOfflineTask(shared_from_this(), account, CalendarTasks::kQueueId);
}

void CalendarItemTask::cancel() {
    BizBaseTask::cancel();
    CalendarTask::cancel();
}

// Built anew for each request from the task's present state, so it must run after the uploads have
// put their locations into attachments. A rights query sends the folder id, a delete sends the ids
// and the action, and a send or change sends the calendar with its event list. In the last case
// the codec's values win over the defaults added after them.
json11::Json CalendarItemTask::Body() const {
    namespace d = calendar_task_detail;
    json11::Json::object item;
    if (kind == kFolderRight) return json11::Json::object{{"folderIds", json11::Json::array{folderId}}};
    if (kind == kDelete) {
        item["itemId"] = calendar ? calendar->itemID() : std::string();
        item["action"] = kDelete;
        item["myFolderId"] = folderId;
        const auto event = events.empty() ? nullptr : events.front();
        // When the event is an exception of a series, recurId names that occurrence; otherwise the
        // delete names just the item. The rule's value is sent multiplied by 1000, so 1700000000
        // becomes 1700000000000.
        if (event && GetEventRecurrenceType(event) == kEventException && event->recurrenceRule()) {
            item["recurId"] = json11::Json::object{
                {"dateTime", static_cast<long long>(event->recurrenceRule()->recurIDForException()) * 1000LL}};
        }
        return json11::Json::object{{"calendars", json11::Json::array{item}}};
    }
    item = calendar ? CalendarToJson(calendar) : json11::Json::object{};
    if (kind == kModify) d::addIfAbsent(item, "itemId", calendar ? calendar->itemID() : std::string());
    d::addIfAbsent(item, "method", CalendarUtils::MethodText(calendar));
    d::addIfAbsent(item, "action", kind);
    d::addIfAbsent(item, "myFolderId", folderId);
    if (kind == kSend) d::addIfAbsent(item, "clientId", clientId);
    json11::Json::array list;
    // The index stays the position in events even when a null is skipped, because attachmentEvents
    // refers to those positions.
    for (size_t i = 0; i < events.size(); ++i) {
        if (!events[i]) continue;
        auto object = d::eventObject(events[i], *this);
        const auto index = static_cast<int32_t>(i);
        // A send names the inline parts apart; a change names all of an
        // event's attachments in one list.
        auto attached = d::attachmentList(*this, index, kind == kSend ? 0 : -1);
        if (!attached.empty()) d::addIfAbsent(object, "attachList", attached);
        if (kind == kSend) {
            auto resources = d::attachmentList(*this, index, 1);
            if (!resources.empty()) d::addIfAbsent(object, "resourceList", resources);
        }
        list.push_back(std::move(object));
    }
    d::addIfAbsent(item, "eventList", list);
    return json11::Json::object{{"calendars", json11::Json::array{item}}};
}

// A network error is retried while retryCount is below kRetryLimit; after that, and for other
// errors, the base class decides.
KVTaskRetryType CalendarItemTask::retryType(const ErrorPtr& error) {
    if (Error::IsNetworkError(error) && retryCount < RPCBaseTask::kRetryLimit) return KVTaskRetryTypeRetry;
    return BizBaseTask::retryType(error);
}

void CalendarItemTask::process() {
    // Checked before the uploads start, since without an RPC client the item could not be sent
    // after them.
    if (!std::dynamic_pointer_cast<RPCHttpClient>(client)) {
        complete(std::make_shared<Error>(RPCHttpClient::kLocalFailureCode, "no rpc client for the account", false));
        return;
    }
    if (kind != kSend && kind != kModify) return sendItem();
    // Every file is there before the first upload: an item is sent with all
    // of its attachments or not at all.
    for (const auto& attachment : attachments) {
        if (!attachment || calendar_task_detail::onService(*attachment)) continue;
        if (!calendar_task_detail::readable(calendar_task_detail::uploadAddress(*attachment))) {
            LogWarning("CalendarItemTask", "process", identifier(), "attachment file missing (%s)",
                       LogSafePath(attachment->localURL()).c_str());
            complete(std::make_shared<Error>(kAttachmentFailedCode, "attachment file is missing", false));
            return;
        }
    }
    uploadAttachmentsAndSend();
}

// Uploads one file at a time: it finds the first attachment not yet on the service, sends it, and
// is called again by uploaded. With three attachments of which the second is on the service, it
// uploads index 0, then index 2, then calls sendItem. This comes to an end because each round
// gives one attachment a location.
void CalendarItemTask::uploadAttachmentsAndSend() {
    size_t index = 0;
    while (index < attachments.size() && (!attachments[index] || calendar_task_detail::onService(*attachments[index]))) {
        ++index;
    }
    if (index == attachments.size()) return sendItem();
    const std::string address = calendar_task_detail::uploadAddress(*attachments[index]);
    // A change uploads without a line of its own.
    if (kind == kSend) {
        LogInfo(calendar_task_detail::logModuleOf(kind), "uploadAttachmentsAndSend", identifier(),
                "upload attachment (local url: %s)", LogSafePath(attachments[index]->localURL()).c_str());
    }
    auto request = std::make_shared<ApiUploadAttachmentRequest>(address);
    std::weak_ptr<CalendarItemTask> weak = weak_from_this();
    request->onSuccess = [weak, index](const std::shared_ptr<ApiBaseResponse>& response) {
        // The location is taken out of the response on the delivering thread and passed on as a
        // plain string, so main does not need the response object.
        auto upload = std::dynamic_pointer_cast<ApiUploadAttachmentResponse>(response);
        const std::string location = upload ? upload->tempLocation : std::string();
        postToMain([weak, index, location] {
            auto self = weak.lock();
            if (!self) return;
            // Without a location the attachment would be uploaded for ever.
            if (location.empty()) {
                return self->finish(std::make_shared<Error>(kAttachmentFailedCode, "upload answered no location", false));
            }
            self->uploaded(index, location);
        });
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        // The answer's code, so that a lost network is retried or parked.
        ErrorPtr error = response ? ResponseCalendarTask::ReplyError(response->resultCode, response->resultMsg)
                                  : std::make_shared<Error>(RPCHttpClient::kLocalFailureCode, "no answer", false);
        postToMain([weak, error] {
            if (auto self = weak.lock()) self->finish(error);
        });
    };
    sendRequest(request);
}

void CalendarItemTask::uploaded(size_t index, const std::string& location) {
    if (index >= attachments.size() || !attachments[index]) return uploadAttachmentsAndSend();
    // A changed copy takes the place of the row, so others who hold the old object do not see it
    // change. The position stays the same, which keeps attachmentEvents valid.
    auto copy = attachments[index]->mutableCopy();
    copy->setTempLocationAtServer(location);
    attachments[index] = copy;
    auto database = GetContext();
    // A stored row (a change's) keeps its location too; a send's rows are
    // written with it once the item is accepted.
    if (!database || copy->rid() == 0) return uploadAttachmentsAndSend();
    std::weak_ptr<CalendarItemTask> weak = weak_from_this();
    database->executeReadWrite2([copy, location, weak](const std::shared_ptr<gem::ReadWriteConnection>& c,
                                                       gem::TransactionCompletion& done) {
        auto query = gem::SQLQuery::prepare(c, "UPDATE Attachment SET tempLocationAtServer = ? WHERE rid = ?", false);
        if (query) {
            query->bind(location);
            query->bind(copy->rid());
            query->execute();
        }
        // The next step on "main", not on the write queue: the task's state
        // is the queue's, which a cancel changes there meanwhile.
        done = [weak](const gem::TransactionResult&) {
            // The result of the write is not looked at: the location is already in attachments,
            // from which the request is built, so a failed update does not stop the send or
            // change.
            postToMain([weak] {
                if (auto self = weak.lock()) self->uploadAttachmentsAndSend();
            });
        };
    });
}

void CalendarItemTask::sendItem() {
    auto http = std::dynamic_pointer_cast<RPCHttpClient>(client);
    // process checked the client too, but a send or change may get here much later, after its
    // uploads.
    if (!http) {
        complete(std::make_shared<Error>(RPCHttpClient::kLocalFailureCode, "no rpc client for the account", false));
        return;
    }
    namespace d = calendar_task_detail;
    const char* name = d::nameOf(kind);
    if (kind == kSend) {
        LogInfo(d::logModuleOf(kind), "send", "", "send calendar (method = %s, folder = %s)",
                CalendarUtils::MethodText(calendar).c_str(), folderId.c_str());
        // Index 0 is enough for the counts, since a send is made with at most one event.
        const auto normal = d::attachmentList(*this, 0, 0).size();
        const auto inlined = d::attachmentList(*this, 0, 1).size();
        if (normal + inlined > 0) {
            LogInfo(d::logModuleOf(kind), "send", "", "send calendar with attachment (normal count = %d, inline count = %d)",
                    static_cast<int>(normal), static_cast<int>(inlined));
        }
    } else if (kind != kModify) {
        // A change builds its body without a line; a delete or a folder
        // right says what it asks of which folder.
        LogInfo(d::logModuleOf(kind), "process", "", "%s (folder = %s)", name, folderId.c_str());
    }
    auto request = std::make_shared<FakeRequest>(name);
    request->requestId = identifier();
    std::weak_ptr<CalendarItemTask> weak = weak_from_this();
    // The answers are checked on "main" whichever thread brings them: the
    // task's state is its queue's, on "main".
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto fake = std::dynamic_pointer_cast<FakeResponse>(response);
        // The data is copied out of the response, because main reads it after this callback has
        // returned.
        const json11::Json data = fake && fake->data ? *fake->data : json11::Json();
        postToMain([weak, data] {
            if (auto self = weak.lock()) self->answered(data);
        });
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        // The task is locked here, on the delivering thread, because its kind decides the error.
        // It is locked again on main, since it may be gone by then.
        auto self = weak.lock();
        if (!self) return;
        // The rights query's failures are its own; the item changes keep the
        // answer's code, so that a lost network is retried or parked.
        ErrorPtr error =
            self->kind == kFolderRight ? std::make_shared<Error>(kFailedRequestCode, "", false)
            : response                 ? ResponseCalendarTask::ReplyError(response->resultCode, response->resultMsg)
                                       : std::make_shared<Error>(RPCHttpClient::kLocalFailureCode, "no answer", false);
        postToMain([weak, error] {
            if (auto task = weak.lock()) task->finish(error);
        });
    };
    markStartTime();
    http->hack_send(request, Body(), {}, nullptr, "");
}

// Runs on main. A rights answer just sets canModify. For the other kinds the first item result
// decides: an error ends the task, for a delete by way of refused; a send with an item id goes on
// to storeSent, which ends the task itself; the rest finish at once.
void CalendarItemTask::answered(const json11::Json& data) {
    if (kind == kFolderRight) {
        // One folder was asked about, so the first entry is its answer. A missing list, an empty
        // one or an entry that is no boolean reads as false, so the folder is then taken as one
        // that may not be changed.
        const auto& list = data["canModify"].array_items();
        canModify = !list.empty() && list.front().bool_value();
        finish(nullptr);
        return;
    }
    if (data.is_object()) {
        LogDebug(calendar_task_detail::logModuleOf(kind), "processResponse", identifier(), "calendars response = %s",
                 calendar_task_detail::resultsForLog(data["calendars"]).c_str());
    }
    std::string itemId;
    auto error = CalendarItemResultError(data, &itemId);
    if (error) {
        if (kind == kDelete) return refused(error);
        finish(error);
        return;
    }
    if (kind == kSend && !itemId.empty()) {
        storeSent(itemId);
        return;
    }
    finish(nullptr);
}

void CalendarItemTask::refused(const ErrorPtr& error) {
    // The item was removed here but stays on the service: a full resync of
    // the folder brings it back. The refusal is told once the folder's key
    // is cleared, so that a sync begun on hearing it (the page's refresh)
    // is that full one and not a list of changes that never names the item.
    auto database = GetContext();
    // Without a database or a known folder row there is no key to clear, so the refusal is told
    // directly.
    if (!database || folderRid == 0) return finish(error);
    const uint64_t rid = folderRid;
    std::weak_ptr<CalendarItemTask> weak = weak_from_this();
    // Told also when the write could not run at all.
    database->executeWrite(
        [rid](const std::shared_ptr<gem::ReadWriteConnection>& c, bool&, gem::TransactionCompletion&) {
            auto query = gem::SQLQuery::prepare(c, "UPDATE Folder SET syncKey = '' WHERE rid = ?", false);
            if (!query) return;
            query->bind(rid);
            query->execute();
        },
        [weak, error](const gem::TransactionResult&) {
            postToMain([weak, error] {
                if (auto self = weak.lock()) self->finish(error);
            });
        });
}

// Writes the accepted item into the local database in one transaction and then ends the task. The
// transaction holds the rows by shared pointer, so it can complete even when the task is gone
// meanwhile; then just the final finish falls away.
void CalendarItemTask::storeSent(const std::string& itemId) {
    auto database = GetContext();
    if (!database || !calendar) {
        finish(nullptr);
        return;
    }
    auto row = calendar;
    auto rows = events;
    auto attached = attachments;
    const uint64_t folder = folderRid;
    std::weak_ptr<CalendarItemTask> weak = weak_from_this();
    // The send is done once the service holds the item, whether or not it
    // can be written here: failing it would have the user send it again,
    // as a second item. A store that fails is rolled back whole, and the
    // folder's next sync, whose key predates the item, brings it.
    database->executeReadWriteInTransaction2([database, row, rows, attached, folder, itemId, weak](
                                                 const std::shared_ptr<gem::ReadWriteConnection>& c, bool& rollback,
                                                 gem::TransactionCompletion& done) {
        // Set before the first return, so that the task also ends when the item is found stored
        // already.
        done = [weak](const gem::TransactionResult&) {
            postToMain([weak] {
                if (auto self = weak.lock()) self->finish(nullptr);
            });
        };
        // The item sync may have stored the service's copy already.
        auto stored = Calendar::queryWithCondition("itemID = ?", c);
        if (stored) {
            stored->bind(itemId);
            if (stored->next()) return;
        }
        row->setItemID(itemId);
        // The order matters: the calendar needs its rid before the events can point to it with
        // setCalendarRID, and the first event needs its rid before the attachments take it as
        // their parent. A row that has a rid is not added again.
        if (row->rid() == 0) row->addToContext(database);
        row->setFolderRID(folder);
        // This loop relies on events holding no null, which is so for a send: its maker and the
        // payload reader both leave null events out.
        for (const auto& event : rows) {
            if (event->rid() == 0) event->addToContext(database);
            event->setFolderRID(folder);
            event->setCalendarRID(row->rid());
        }
        std::vector<std::shared_ptr<MutableAttachment>> kept;
        if (!rows.empty()) {
            for (const auto& attachment : attached) {
                if (!attachment) continue;
                if (attachment->rid() == 0) attachment->addToContext(database);
                // A send has one event, so its attachments belong to the first one, matching the
                // owner 0 that SetAttachments gives them. Without an event they are not stored.
                attachment->setParentRID(static_cast<int64_t>(rows.front()->rid()));
                attachment->setParentType(calendar_task_detail::kEventAttachment);
                kept.push_back(attachment);
            }
        }
        if (!kept.empty()) rows.front()->setHasAttachment(true);
        // When saveInstance answers false, the transaction is undone, and done still finishes the
        // send as a success.
        rollback = !CalendarInstanceBuilder::saveInstance(c, {row}, rows, kept);
    });
}

// The common end of the steps that have come back to main; null means success.
void CalendarItemTask::finish(const ErrorPtr& error) { complete(error); }

// Writes what payload_init_with_json needs to rebuild the task, so the two must change together,
// key by key. held_ is not written: the restored task takes its hold anew.
void CalendarItemTask::payload_to_json(json11::Json::object& out) {
    out["kind"] = kind;
    out["folderId"] = folderId;
    // A double holds whole numbers exactly up to 2 to the power of 53, so a row id below that
    // comes back unchanged through readSafeInteger.
    out["folderRid"] = static_cast<double>(folderRid);
    out["calendar"] = calendar ? calendar->toJson() : json11::Json();
    // A row's JSON leaves its rid out; the restarted change needs it to hold
    // and release its item, and to store the sent item as the same row.
    out["calendarRid"] = calendar ? static_cast<double>(calendar->rid()) : 0.0;
    json11::Json::array list;
    for (const auto& event : events) list.push_back(event ? event->toJson() : json11::Json());
    out["events"] = list;
    json11::Json::array attached;
    for (size_t i = 0; i < attachments.size(); ++i) {
        if (!attachments[i]) continue;
        // Row and owner are stored as one pair, so that leaving out a null attachment cannot shift
        // the owners of those after it: owners 0, 1, 1 with the first row null become two pairs,
        // both with 1.
        attached.push_back(json11::Json::object{
            {"row", attachments[i]->toJson()},
            {"event", i < attachmentEvents.size() ? attachmentEvents[i] : -1}});
    }
    out["attachments"] = attached;
    out["organizerEmail"] = organizerEmail;
    out["organizerName"] = organizerName;
    out["clientId"] = clientId;
}

void CalendarItemTask::payload_init_with_json(const json11::Json& in) {
    // The kind comes first because it sets the time limits and because hold, further down, reads
    // it.
    SetKind(in["kind"].int_value());
    folderId = in["folderId"].string_value();
    // A row id the stored payload does not hold as a whole non-negative
    // number names no row.
    const auto ridOf = [](const json11::Json& value) -> uint64_t {
        int64_t rid = 0;
        return readSafeInteger(value, rid) && rid > 0 ? static_cast<uint64_t>(rid) : 0;
    };
    folderRid = ridOf(in["folderRid"]);
    auto stored = Calendar::fromJson(in["calendar"]);
    const uint64_t calendarRid = ridOf(in["calendarRid"]);
    if (stored && calendarRid != 0) {
        // The row read from JSON has no rid, so a stored calendar is built again with the saved id
        // and its values copied one by one. A field added to the calendar row must be copied here
        // too, or a restart loses it. With a calendarRid of 0 this is skipped and the calendar
        // counts as not stored.
        auto values = std::make_shared<CalendarImp>();
        values->rid = calendarRid;
        values->sequence = stored->sequence();
        values->type = stored->type();
        values->isRecurrent = stored->isRecurrent();
        values->isFromMail = stored->isFromMail();
        values->itemID = stored->itemID();
        values->folderRID = stored->folderRID();
        values->timeZoneListDump = stored->timeZoneListDump();
        stored = Calendar::makeStored(std::move(values), GetContext());
    }
    calendar = stored ? stored->mutableCopy() : nullptr;
    events.clear();
    for (const auto& json : in["events"].array_items()) {
        if (auto event = CalendarEvent::fromJson(json)) events.push_back(event->mutableCopy());
    }
    attachments.clear();
    attachmentEvents.clear();
    for (const auto& json : in["attachments"].array_items()) {
        auto row = Attachment::fromJson(json["row"]);
        if (!row) continue;
        attachments.push_back(row->mutableCopy());
        // An owner that is missing or is no number becomes -1, which stands for no event, as in
        // SetAttachments.
        attachmentEvents.push_back(json["event"].is_number() ? json["event"].int_value() : -1);
    }
    organizerEmail = in["organizerEmail"].string_value();
    organizerName = in["organizerName"].string_value();
    clientId = in["clientId"].string_value();
    // The payload does not hold this setting, so it is made again here as in Queue.
    endOnNetworkError = false;
    // A restarted change holds its calendar again until it is answered.
    hold();
    std::weak_ptr<CalendarItemTask> weak = weak_from_this();
    const auto release = [weak] {
        auto self = weak.lock();
        if (!self || !self->held_) return;
        self->held_ = false;
        CalendarPendingChanges::Instance().Release(self->accountKey, static_cast<int64_t>(self->calendar->rid()));
    };
    // Unlike the callbacks made in Queue, these just release the hold and call neither Succeed nor
    // Fail.
    successCallback = release;
    failureCallback = [release](const ErrorPtr&) { release(); };
}

}  // namespace wan
