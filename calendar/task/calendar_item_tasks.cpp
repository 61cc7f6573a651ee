#include "calendar/task/calendar_item_tasks.h"

#include <utility>

#include "account.h"
#include "calendar.h"
#include "calendar/instance/calendar_instance_builder.h"
#include "calendar/sync/calendar_pending_changes.h"
#include "calendar/task/calendar_ics_tasks.h"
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
#include "src/skeleton/account/token/fake_request.h"
#include "src/skeleton/offline/offline_task_manager.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

namespace calendar_task_detail {

constexpr const char* kSendName = "sendCalendar";
constexpr const char* kModifyName = "modifyCalendar";
constexpr const char* kDeleteName = "deleteCalendar";
constexpr const char* kFolderRightName = "queryFolderCanModify";

const char* nameOf(int32_t kind) {
    switch (kind) {
        case CalendarItemTask::kSend: return kSendName;
        case CalendarItemTask::kModify: return kModifyName;
        case CalendarItemTask::kDelete: return kDeleteName;
        default: return kFolderRightName;
    }
}

std::string methodText(int32_t type) {
    switch (type) {
        case 0: return "PUBLISH";
        case 2: return "REPLY";
        case 3: return "CANCEL";
        default: return "REQUEST";
    }
}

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

}  // namespace calendar_task_detail

ErrorPtr CalendarItemResultError(const json11::Json& data, std::string* itemId) {
    if (itemId) itemId->clear();
    const json11::Json& calendars = data["calendars"];
    if (!data.is_object() || !calendars.is_array() || calendars.array_items().empty()) return nullptr;
    const json11::Json& first = calendars.array_items().front();
    const int64_t code = static_cast<int64_t>(first["resultCode"].number_value());
    if (code == 200) {
        if (itemId) *itemId = first["itemId"].string_value();
        return nullptr;
    }
    if (code == 1201) return std::make_shared<Error>(CalendarItemTask::kBusyItemCode, "", false);
    if (code == 1202) {
        return std::make_shared<Error>(
            CalendarItemTask::kRefusedItemBase + static_cast<int64_t>(first["errorCode"].number_value()), "", false);
    }
    return ResponseCalendarTask::ReplyError(code, "");
}

void CalendarItemTask::RegisterEndpoints() {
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
    CalendarTasks tasks = CalendarTasks::Get();
    const auto make = [](int32_t kind, const std::shared_ptr<SDKContext>& context,
                         const std::shared_ptr<Account>& account) {
        auto task = std::make_shared<CalendarItemTask>(context, account);
        task->kind = kind;
        if (account) {
            task->organizerEmail = account->email();
            task->organizerName = account->nickname();
        }
        return task;
    };
    tasks.sendCalendar = [make](const std::shared_ptr<Folder>& folder, const std::shared_ptr<MutableCalendar>& calendar,
                                const std::shared_ptr<MutableCalendarEvent>& event, const CalendarAttachments&,
                                const std::shared_ptr<SDKContext>& context, const std::shared_ptr<Account>& account,
                                bool) -> CalendarTaskPtr {
        auto task = make(kSend, context, account);
        task->folderId = folder ? folder->folderID() : std::string();
        task->folderRid = folder ? folder->rid() : 0;
        task->calendar = calendar;
        if (event) task->events.push_back(event);
        task->clientId = calendar_task_detail::newClientId();
        return task;
    };
    tasks.modifyCalendar = [make](const std::string& folderId, const std::shared_ptr<MutableCalendar>& calendar,
                                  const std::vector<std::shared_ptr<MutableCalendarEvent>>& events,
                                  const CalendarAttachments&, const std::shared_ptr<SDKContext>& context,
                                  const std::shared_ptr<Account>& account) -> CalendarTaskPtr {
        auto task = make(kModify, context, account);
        task->folderId = folderId;
        task->calendar = calendar;
        task->events = events;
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
    // A send with many attachments may take long; the health check leaves it.
    timeoutSeconds = 600;
    timeoutEnabled = false;
}

void CalendarItemTask::hold() {
    if (held_ || kind == kFolderRight || !calendar || calendar->rid() == 0) return;
    held_ = true;
    CalendarPendingChanges::Instance().Hold(accountKey, static_cast<int64_t>(calendar->rid()));
}

void CalendarItemTask::Queue() {
    hold();
    std::weak_ptr<CalendarItemTask> weak = weak_from_this();
    const auto release = [weak] {
        auto self = weak.lock();
        if (!self || !self->held_) return;
        self->held_ = false;
        CalendarPendingChanges::Instance().Release(self->accountKey, static_cast<int64_t>(self->calendar->rid()));
    };
    successCallback = [weak, release] {
        release();
        if (auto self = weak.lock()) self->Succeed();
    };
    failureCallback = [weak, release](const ErrorPtr& error) {
        release();
        if (auto self = weak.lock()) self->Fail(error);
    };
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

json11::Json CalendarItemTask::Body() const {
    namespace d = calendar_task_detail;
    json11::Json::object item;
    if (kind == kFolderRight) return json11::Json::object{{"folderIds", json11::Json::array{folderId}}};
    if (kind == kDelete) {
        item["itemId"] = calendar ? calendar->itemID() : std::string();
        item["action"] = kDelete;
        item["myFolderId"] = folderId;
        const auto event = events.empty() ? nullptr : events.front();
        if (event && GetEventRecurrenceType(event) == kEventException && event->recurrenceRule()) {
            item["recurId"] = json11::Json::object{
                {"dateTime", static_cast<long long>(event->recurrenceRule()->recurIDForException()) * 1000LL}};
        }
        return json11::Json::object{{"calendars", json11::Json::array{item}}};
    }
    item = calendar ? CalendarToJson(calendar) : json11::Json::object{};
    if (kind == kModify) d::addIfAbsent(item, "itemId", calendar ? calendar->itemID() : std::string());
    d::addIfAbsent(item, "method", d::methodText(calendar ? calendar->type() : 1));
    d::addIfAbsent(item, "action", kind);
    d::addIfAbsent(item, "myFolderId", folderId);
    if (kind == kSend) d::addIfAbsent(item, "clientId", clientId);
    json11::Json::array list;
    for (const auto& event : events) {
        if (event) list.push_back(d::eventObject(event, *this));
    }
    d::addIfAbsent(item, "eventList", list);
    return json11::Json::object{{"calendars", json11::Json::array{item}}};
}

KVTaskRetryType CalendarItemTask::retryType(const ErrorPtr& error) {
    if (Error::IsNetworkError(error) && retryCount < RPCBaseTask::kRetryLimit) return KVTaskRetryTypeRetry;
    return BizBaseTask::retryType(error);
}

void CalendarItemTask::process() {
    auto http = std::dynamic_pointer_cast<RPCHttpClient>(client);
    if (!http) {
        complete(std::make_shared<Error>(RPCHttpClient::kLocalFailureCode, "no rpc client for the account", false));
        return;
    }
    const char* name = calendar_task_detail::nameOf(kind);
    LogInfo("CalendarItemTask", "process", "", "%s (folder = %s)", name, folderId.c_str());
    auto request = std::make_shared<FakeRequest>(name);
    request->requestId = identifier();
    std::weak_ptr<CalendarItemTask> weak = weak_from_this();
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto fake = std::dynamic_pointer_cast<FakeResponse>(response);
        const json11::Json data = fake && fake->data ? *fake->data : json11::Json();
        postToMain([weak, data] {
            if (auto self = weak.lock()) self->answered(data);
        });
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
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

void CalendarItemTask::answered(const json11::Json& data) {
    if (kind == kFolderRight) {
        const auto& list = data["canModify"].array_items();
        canModify = !list.empty() && list.front().bool_value();
        finish(nullptr);
        return;
    }
    std::string itemId;
    auto error = CalendarItemResultError(data, &itemId);
    if (error) {
        if (kind == kDelete) refused(error);
        finish(error);
        return;
    }
    if (kind == kSend && !itemId.empty()) {
        storeSent(itemId);
        return;
    }
    finish(nullptr);
}

void CalendarItemTask::refused(const ErrorPtr&) {
    // The item was removed here but stays on the service: a full resync of
    // the folder brings it back.
    auto database = GetContext();
    if (!database || folderRid == 0) return;
    const uint64_t rid = folderRid;
    database->executeReadWrite2([rid](const std::shared_ptr<gem::ReadWriteConnection>& c, gem::TransactionCompletion&) {
        auto query = gem::SQLQuery::prepare(c, "UPDATE Folder SET syncKey = '' WHERE rid = ?", false);
        if (!query) return;
        query->bind(rid);
        query->execute();
    });
}

void CalendarItemTask::storeSent(const std::string& itemId) {
    auto database = GetContext();
    if (!database || !calendar) {
        finish(nullptr);
        return;
    }
    auto row = calendar;
    auto rows = events;
    const uint64_t folder = folderRid;
    std::weak_ptr<CalendarItemTask> weak = weak_from_this();
    database->executeReadWrite2([database, row, rows, folder, itemId, weak](
                                    const std::shared_ptr<gem::ReadWriteConnection>& c, gem::TransactionCompletion& done) {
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
        if (row->rid() == 0) row->addToContext(database);
        row->setFolderRID(folder);
        for (const auto& event : rows) {
            if (event->rid() == 0) event->addToContext(database);
            event->setFolderRID(folder);
            event->setCalendarRID(row->rid());
        }
        CalendarInstanceBuilder::saveInstance(c, {row}, rows, {});
    });
}

void CalendarItemTask::finish(const ErrorPtr& error) { complete(error); }

void CalendarItemTask::payload_to_json(json11::Json::object& out) {
    out["kind"] = kind;
    out["folderId"] = folderId;
    out["folderRid"] = static_cast<double>(folderRid);
    out["calendar"] = calendar ? calendar->toJson() : json11::Json();
    json11::Json::array list;
    for (const auto& event : events) list.push_back(event ? event->toJson() : json11::Json());
    out["events"] = list;
    out["organizerEmail"] = organizerEmail;
    out["organizerName"] = organizerName;
    out["clientId"] = clientId;
}

void CalendarItemTask::payload_init_with_json(const json11::Json& in) {
    kind = in["kind"].int_value();
    folderId = in["folderId"].string_value();
    folderRid = static_cast<uint64_t>(in["folderRid"].number_value());
    auto stored = Calendar::fromJson(in["calendar"]);
    calendar = stored ? stored->mutableCopy() : nullptr;
    events.clear();
    for (const auto& json : in["events"].array_items()) {
        if (auto event = CalendarEvent::fromJson(json)) events.push_back(event->mutableCopy());
    }
    organizerEmail = in["organizerEmail"].string_value();
    organizerName = in["organizerName"].string_value();
    clientId = in["clientId"].string_value();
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
    successCallback = release;
    failureCallback = [release](const ErrorPtr&) { release(); };
}

}  // namespace wan
