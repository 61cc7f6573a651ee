#include "src/contact/task/update_contact_task.h"

#include <map>
#include <mutex>
#include <utility>

#include "ZorvelSDK-Depends/common/util/uuid.h"
#include "account.h"
#include "driver/error/error.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "folder.h"
#include "src/contact/sync/contact_serializer.h"
#include "src/contact/task/contact_pending_changes.h"
#include "src/skeleton/offline/offline_task.h"
#include "src/skeleton/offline/offline_task_manager.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "driver/task/am_task_center.h"
#include "driver/task/am_task_queue.h"

namespace wan {

namespace {

constexpr const char* kUpdateContactTaskModule = "UpdateContactTask";
constexpr const char* kAccountEmailKey = "account_email";
constexpr const char* kContactKey = "contact";
constexpr const char* kExtendListKey = "extendList";
constexpr const char* kTypeKey = "type";
constexpr const char* kActionKey = "action";
constexpr const char* kFolderIdKey = "folderId";
constexpr const char* kContactRIDKey = "contactRID";
constexpr const char* kClientIdKey = "clientId";
constexpr const char* kResendKey = "resend";

// (account, contact rid) -> the item id its create's answer brought.
struct SharedItemIDs {
    std::mutex lock;
    std::map<std::pair<std::string, uint64_t>, std::string> ids;
};

SharedItemIDs& sharedItemIDs() {
    static auto* shared = new SharedItemIDs();
    return *shared;
}

void shareItemID(const std::string& account, uint64_t rid, const std::string& itemID) {
    {
        std::lock_guard<std::mutex> lock(sharedItemIDs().lock);
        sharedItemIDs().ids[{account, rid}] = itemID;
    }
    ContactPendingChanges::Instance().Name(account, rid, itemID);
}

void forgetItemID(const std::string& account, uint64_t rid) {
    std::lock_guard<std::mutex> lock(sharedItemIDs().lock);
    sharedItemIDs().ids.erase({account, rid});
}

// Gives the item id to the stored payloads of the contact's other queued
// changes that went in without one, so that a restart sends them with it.
void shareItemIDWithStoredChanges(const std::shared_ptr<gem::ReadWriteConnection>& c, const std::string& account,
                                  uint64_t rid, const std::string& itemID) {
    auto rows = gem::SQLQuery::prepare(c, "SELECT rid, content FROM PayloadDAO WHERE collection = ?", false);
    if (!rows) return;
    rows->bind(std::string(OfflineTask::kCollection));
    std::vector<std::pair<int64_t, std::string>> rewritten;
    while (rows->next()) {
        const auto range = rows->blobValueAtIndex(1);
        const std::string text(static_cast<const char*>(range.data), range.size);
        std::string error;
        const json11::Json payload = json11::Json::parse(text, error);
        if (payload[OfflineTask::kClassNameKey].string_value() != UpdateContactTask::kClassName) continue;
        if (payload[kAccountEmailKey].string_value() != account) continue;
        if (static_cast<uint64_t>(payload[kContactRIDKey].longLong_value()) != rid) continue;
        if (!payload[kContactKey]["itemID"].string_value().empty()) continue;
        auto members = payload.object_items();
        // A second create of the row (queued before this answer) is its
        // update now: run after a restart, it must not make the contact again.
        if (payload[kActionKey].int_value() == UpdateContactTask::kCreate) members[kActionKey] = UpdateContactTask::kUpdate;
        auto contact = payload[kContactKey].object_items();
        contact["itemID"] = itemID;
        members[kContactKey] = contact;
        rewritten.emplace_back(rows->int64ValueAtIndex(0), json11::Json(members).dump());
    }
    for (const auto& [payloadRID, content] : rewritten) {
        auto update = gem::SQLQuery::prepare(c, "UPDATE PayloadDAO SET content = ? WHERE rid = ?", false);
        if (!update) continue;
        update->bindBlob(content.data(), content.size());
        update->bind(payloadRID);
        update->execute();
    }
}

}  // namespace

// ---- request

const ApiDefinition& ContactUpdateRequestV1::Definition() {
    static const ApiDefinition* definition =
        new ApiDefinition(kName, "v1/items/update", "GET", "api", {}, {"data"}, "data", "", false, false, "");
    return *definition;
}

ContactUpdateRequestV1::ContactUpdateRequestV1(std::vector<std::shared_ptr<ISerializable>> contacts)
    : contacts_(std::move(contacts)) {
    Definition();
}

void ContactUpdateRequestV1::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setObjectList("contacts", contacts_);
}

// ---- task

// A change the user made waits out a lost network (as an offline task it is
// parked and run again) instead of ending.
UpdateContactTask::UpdateContactTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account)
    : BizBaseTask(std::move(context), std::move(account)), clientId(zorvel::random_uuid()) {
    endOnNetworkError = false;
}

void UpdateContactTask::MakeQueueSerial(const std::string& queueId) {
    auto center = SDKRoot::GetTaskCenter();
    if (!center) return;
    if (auto queue = center->queueWithID(queueId, 3, true); queue && queue->maxConcurrentCount >= 2) {
        queue->maxConcurrentCount = 1;
    }
}

void UpdateContactTask::guardUntilEnd() {
    if (guarded_ || !contact) return;
    if (contactRID == 0) contactRID = contact->rid();
    // A row not yet stored has nothing to hold or count.
    if (contactRID == 0) return;
    auto& pending = ContactPendingChanges::Instance();
    Guards guards;
    if (action == kUpdate || action == kDelete) {
        std::string itemID = contact->itemID();
        if (itemID.empty()) itemID = SharedItemID(accountKey, contactRID);
        guards.held = pending.Hold(accountKey, contactRID, itemID, contact->folderRID());
    }
    if (action == kCreate || action == kUpdate) {
        guards.upload = hasUpload_ ? std::move(upload_) : pending.Upload(accountKey, contactRID);
    }
    guarded_ = true;
    guards_ = std::make_shared<Guards>(std::move(guards));
    // Released before the caller hears, so that a sync it starts then brings
    // the service's state. A refused create or update is first marked on
    // its row, while the row is still held: a sync that runs between the
    // two would otherwise put the service's copy over it.
    std::weak_ptr<UpdateContactTask> weak = weak_from_this();
    std::weak_ptr<Guards> guardsOfTask = guards_;
    const auto release = [guardsOfTask] {
        if (auto guards = guardsOfTask.lock()) *guards = Guards();
    };
    successCallback = [release, then = std::move(successCallback)] {
        release();
        if (then) then();
    };
    failureCallback = [weak, then = std::move(failureCallback)](const ErrorPtr& error) {
        auto self = weak.lock();
        // Kept past the task's end, which may come before the mark's commit.
        std::shared_ptr<Guards> kept = self ? self->guards_ : nullptr;
        auto heard = [kept, then, error] {
            if (kept) *kept = Guards();
            if (then) then(error);
        };
        if (self && (self->action == kCreate || self->action == kUpdate)) {
            self->keepUnsent(error, std::move(heard));
        } else {
            heard();
        }
    };
}

void UpdateContactTask::keepUnsent(const ErrorPtr& error, std::function<void()> then) {
    auto database = GetContext();
    if (!database || contactRID == 0) {
        then();
        return;
    }
    const uint64_t rid = contactRID;
    const int32_t change = action;
    const std::string reason = error ? error->error_msg() : std::string();
    database->executeWrite(
        [rid, change, reason](const std::shared_ptr<gem::ReadWriteConnection>& c, bool&, gem::TransactionCompletion&) {
            auto stored = Contact::objectWithRID(rid, c);
            if (!stored) return;
            // A contact the service has never had stays a create, whichever
            // of its changes was refused.
            const int32_t unsent = stored->unsentChange() == kCreate || stored->itemID().empty() ? kCreate : change;
            // A refusal repeated word for word changes nothing: the lists
            // showing the row are not woken for it.
            if (stored->unsentChange() == unsent && stored->unsentReason() == reason) return;
            auto row = stored->mutableCopy();
            row->setUnsentChange(unsent);
            row->setUnsentReason(reason);
            row->updateObject(c);
        },
        [then = std::move(then)](const gem::TransactionResult&) { postToMain(then); });
}

void UpdateContactTask::Queue(const std::shared_ptr<UpdateContactTask>& task) {
    if (!task) return;
    if (task->contactRID == 0 && task->contact) task->contactRID = task->contact->rid();
    task->guardUntilEnd();
    const std::string queueId = task->account ? task->account->userID() : std::string();
    MakeQueueSerial(queueId);
    OfflineTaskManager::ScheduleOfflineTask(task, task->account, queueId);
}

bool UpdateContactTask::QueueIfIdle(const std::shared_ptr<UpdateContactTask>& task) {
    if (!task || !task->contact) return false;
    if (task->contactRID == 0) task->contactRID = task->contact->rid();
    // Counted in the same step as the check: a change of the row queued from
    // another thread meanwhile either is seen here or sees this one.
    std::shared_ptr<void> upload;
    if (!ContactPendingChanges::Instance().UploadIfIdle(task->accountKey, task->contactRID, upload)) return false;
    task->upload_ = std::move(upload);
    task->hasUpload_ = true;
    Queue(task);
    return true;
}

std::string UpdateContactTask::SharedItemID(const std::string& account, uint64_t rid) {
    std::lock_guard<std::mutex> lock(sharedItemIDs().lock);
    auto it = sharedItemIDs().ids.find({account, rid});
    return it == sharedItemIDs().ids.end() ? std::string() : it->second;
}

void UpdateContactTask::process() {
    if (!contact) {
        complete(std::make_shared<Error>(-999, "no contact to send", false));
        return;
    }
    if (contactRID == 0) contactRID = contact->rid();
    if (action != kDelete && !takeStoredState()) {
        // A resend whose row no longer waits: an upload of it was answered
        // since it was picked, or the row is gone. Nothing is left to send.
        complete(nullptr);
        return;
    }
    if (action == kDelete && contact->itemID().empty()) {
        // Queued behind the contact's create, before its answer.
        const std::string shared = SharedItemID(accountKey, contactRID);
        if (!shared.empty()) {
            auto named = contact->mutableCopy();
            named->setItemID(shared);
            contact = named;
        }
    }
    auto serializer = std::make_shared<ContactSerializer>(contact, extendList, folderId, type, action,
                                                          action == kDelete ? std::string() : clientId);
    auto request = std::make_shared<ContactUpdateRequestV1>(std::vector<std::shared_ptr<ISerializable>>{serializer});
    std::weak_ptr<UpdateContactTask> weak = weak_from_this();
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        auto answer = std::dynamic_pointer_cast<ContactUpdateResponseV1>(response);
        self->createOrUpdate(answer ? answer : std::make_shared<ContactUpdateResponseV1>(json11::Json()));
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        const int32_t code = response ? response->resultCode : -1;
        const std::string message = response ? response->resultMsg : std::string();
        self->complete(std::make_shared<Error>(code, message, true));
    };
    sendRequest(request);
}

bool UpdateContactTask::takeStoredState() {
    auto database = GetContext();
    std::shared_ptr<Contact> stored;
    std::vector<std::shared_ptr<BadKeyValue>> fields;
    std::shared_ptr<Folder> folder;
    bool read = false;
    if (database && contactRID != 0) {
        read = database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            stored = Contact::objectWithRID(contactRID, c);
            if (!stored || !resend) return;
            if (auto query = BadKeyValue::queryWithCondition("belongToRID = ?", c)) {
                query->bind(contactRID);
                for (const auto& field : BadKeyValue::objectsFromQuery(query)) fields.push_back(field);
            }
            folder = Folder::objectWithRID(stored->folderRID(), c);
        });
    }
    // Without a read (no database, or no connection free for this thread)
    // the change goes as it was queued, named by an earlier create's answer.
    if (!read) {
        if (action == kUpdate && contact->itemID().empty()) {
            const std::string shared = SharedItemID(accountKey, contactRID);
            if (!shared.empty()) {
                auto named = contact->mutableCopy();
                named->setItemID(shared);
                contact = named;
            }
        }
        return true;
    }
    const std::string storedID = stored ? stored->itemID() : std::string();
    if (resend) {
        if (!stored || stored->unsentChange() == 0) return false;
        // The row as it stands now: an edit saved since the row was picked
        // is what waits.
        contact = stored;
        extendList = std::move(fields);
        if (folder) {
            folderId = folder->folderID();
            type = folder->type();
        }
        action = stored->unsentChange() == kCreate ? kCreate : kUpdate;
    }
    // Whether the service has the contact is decided now, not when the
    // change was queued: an earlier upload of the row may have been answered
    // since (its answer wrote the item id into the row), or refused. A row
    // whose item id is still the one it was queued with (a copy of a contact
    // from elsewhere keeps that contact's id until its create is answered) is
    // not made yet.
    const std::string queuedID = contact->itemID();
    const bool made = !storedID.empty() && storedID != queuedID;
    std::string itemID = !storedID.empty() ? storedID : queuedID;
    // Queued behind the contact's create, before its answer, whose job
    // then let the row give way to the service's copy.
    if (itemID.empty() && !stored && action != kCreate) itemID = SharedItemID(accountKey, contactRID);
    if (made && action == kCreate) {
        LogInfo(kUpdateContactTaskModule, "process", identifier(), "contact %llu was made meanwhile: sent as an update",
                static_cast<unsigned long long>(contactRID));
        action = kUpdate;
        if (guards_ && !guards_->held) {
            guards_->held = ContactPendingChanges::Instance().Hold(accountKey, contactRID, itemID, contact->folderRID());
        }
    } else if (action == kUpdate && itemID.empty() && stored && stored->unsentChange() == kCreate) {
        // The service never took this contact and nothing of it is on its
        // way: the change goes up as the contact's create.
        action = kCreate;
    }
    // A row id names another contact in a database made again: what an
    // answer shared under it before is forgotten when the row's create goes.
    if (action == kCreate) forgetItemID(accountKey, contactRID);
    if (action == kUpdate && contact->itemID() != itemID) {
        auto named = contact->mutableCopy();
        named->setItemID(itemID);
        contact = named;
    }
    return true;
}

void UpdateContactTask::createOrUpdate(const std::shared_ptr<ContactUpdateResponseV1>& response) {
    const json11::Json answered = response->data["contacts"].array_items().empty()
                                      ? json11::Json()
                                      : response->data["contacts"].array_items().front();
    auto database = GetContext();
    std::weak_ptr<UpdateContactTask> weak = weak_from_this();
    if (!database || action == kDelete) {
        postToMain([weak] {
            if (auto self = weak.lock()) self->complete(nullptr);
        });
        return;
    }
    const uint64_t rid = contactRID;
    const std::string account = accountKey;
    const bool created = action == kCreate;
    const std::string itemID = answered["itemId"].is_null() ? std::string() : answered["itemId"].string_value();
    database->executeWrite(
        [rid, account, answered, created, itemID](const std::shared_ptr<gem::ReadWriteConnection>& c, bool& rollback,
                                                  gem::TransactionCompletion&) {
            auto stored = Contact::objectWithRID(rid, c);
            if (!itemID.empty()) {
                shareItemIDWithStoredChanges(c, account, rid, itemID);
                // The item sync may have brought the service's copy of a new
                // contact already: the local row gives way to it. Only that
                // copy, in the contact's own folder, is this contact.
                bool heldElsewhere = false;
                if (created && stored) {
                    auto holder = gem::SQLQuery::prepare(
                        c, "SELECT rid FROM Contact WHERE itemID = ? AND folderRID = ? AND rid != ?", false);
                    if (holder) {
                        holder->bind(itemID);
                        holder->bind(stored->folderRID());
                        holder->bind(rid);
                        heldElsewhere = holder->next();
                    }
                }
                if (heldElsewhere) {
                    if (!Contact::deleteWithCondition("rid = ?", c, [rid](gem::SQLQuery& q) { q.bind(rid); })) {
                        rollback = true;
                    }
                    return;
                }
            }
            if (!stored) return;
            auto row = stored->mutableCopy();
            if (!answered.is_null()) {
                if (!answered["itemId"].is_null()) row->setItemID(itemID);
                if (!answered["nameInPinyin"].is_null()) row->setPinYinName(answered["nameInPinyin"].string_value());
                if (!answered["nameInJianpin"].is_null()) row->setJianPinName(answered["nameInJianpin"].string_value());
            }
            // The service has the contact as sent: nothing of it waits.
            if (stored->unsentChange() != 0) row->setUnsentChange(0);
            if (!stored->unsentReason().empty()) row->setUnsentReason("");
            if (row->changeBits() != 0 && !row->updateObject(c)) rollback = true;
        },
        [weak, account, rid, itemID](const gem::TransactionResult& result) {
            const bool committed = result.committed();
            // Named for the contact's later changes only once the row says so.
            if (committed && !itemID.empty()) shareItemID(account, rid, itemID);
            const std::string message = result.message;
            postToMain([weak, committed, message] {
                auto self = weak.lock();
                if (!self) return;
                // The service has the change but this row does not say so: the
                // change is sent again (the service knows it by its client id
                // and answers what it made), not called done.
                self->complete(committed ? nullptr
                                         : std::make_shared<Error>(kAnswerNotStoredCode,
                                                                   message.empty() ? "the answer could not be stored"
                                                                                   : message,
                                                                   false));
            });
        });
}

KVTaskRetryType UpdateContactTask::retryType(const ErrorPtr& error) {
    if ((Error::IsNetworkError(error) || (error && error->error_code() == kAnswerNotStoredCode)) &&
        retryCount < RPCBaseTask::kRetryLimit) {
        return KVTaskRetryTypeRetry;
    }
    return BizBaseTask::retryType(error);
}

void UpdateContactTask::payload_to_json(json11::Json::object& out) {
    out[kAccountEmailKey] = accountKey;
    out[kContactKey] = contact ? json11::Json(contact->toJson()) : json11::Json();
    json11::Json::array extensions;
    for (const auto& row : extendList) extensions.push_back(row ? json11::Json(row->toJson()) : json11::Json());
    out[kExtendListKey] = extensions;
    out[kTypeKey] = type;
    out[kActionKey] = action;
    out[kFolderIdKey] = folderId;
    out[kContactRIDKey] = static_cast<long long>(contactRID != 0 ? contactRID : contact ? contact->rid() : 0);
    out[kClientIdKey] = clientId;
    if (resend) out[kResendKey] = true;
}

void UpdateContactTask::payload_init_with_json(const json11::Json& in) {
    contact = Contact::fromJson(in[kContactKey]);
    extendList.clear();
    for (const auto& row : in[kExtendListKey].array_items()) {
        if (auto field = BadKeyValue::fromJson(row)) extendList.push_back(std::move(field));
    }
    type = in[kTypeKey].is_number() ? in[kTypeKey].int_value() : -1;
    action = in[kActionKey].int_value();
    folderId = in[kFolderIdKey].string_value();
    contactRID = static_cast<uint64_t>(in[kContactRIDKey].longLong_value());
    // A change stored before changes carried their id keeps the one drawn
    // for this run.
    if (!in[kClientIdKey].string_value().empty()) clientId = in[kClientIdKey].string_value();
    resend = in[kResendKey].bool_value();
    // A change run again after a restart holds its contact again.
    guardUntilEnd();
    LogInfo(kUpdateContactTaskModule, "payload_init_with_json", identifier(), "change %d of contact %llu reloaded",
            static_cast<int>(action), static_cast<unsigned long long>(contactRID));
}

// ---- creator

void UpdateContactTaskCreator::Install() {
    static auto* creator = new UpdateContactTaskCreator();  // lives as long as the process
    AbsTaskCreator::Register(UpdateContactTask::kClassName, creator);
}

std::shared_ptr<BizBaseTask> UpdateContactTaskCreator::CreateTask(const std::shared_ptr<SDKContext>& context,
                                                                  const std::shared_ptr<Account>& account) {
    return std::make_shared<UpdateContactTask>(context, account);
}

}  // namespace wan
