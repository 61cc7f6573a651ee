#include "src/mail_common/sync/sync_service_v1.h"

#include <optional>
#include <utility>

#include "driver/queue/cancel_items.h"
#include "driver/rpc/rpc_client_factory.h"
#include "driver/util/log_line.h"
#include "gem/sql_query.h"
#include "src/mail_common/sync/increment_producer.h"
#include "src/mail_common/sync/sync_item_reading.h"
#include "src/mail_common/sync/sync_service_common.h"
#include "src/mail_common/tables/folder_lookup.h"

namespace wan {

namespace {

constexpr const char* kSyncServiceV1Module = "SyncServiceV1";

std::string parentText(const std::shared_ptr<IAsSyncV1Parent>& parent) {
    std::string text(1, '[');
    text += parent->FolderId();
    text += ',';
    text += std::to_string(parent->FolderType());
    text += ',';
    text += parent->SyncKey();
    text += ']';
    return text;
}

// The result reported for a parent whose answer was dropped or is missing.
std::shared_ptr<SyncV1Result> droppedResult(const std::shared_ptr<SyncV1Result>& result,
                                            const std::shared_ptr<IAsSyncV1Parent>& parent) {
    auto dropped = result ? result : std::make_shared<SyncV1Result>();
    if (!result && parent) {
        dropped->folderId = parent->FolderId();
        dropped->folderType = parent->FolderType();
    }
    static const std::string* const kDropped = new std::string(SyncServiceV1::kDroppedErrorCode);
    dropped->errorCode = *kDropped;
    dropped->willContinue = false;
    dropped->createdEntities.clear();
    return dropped;
}

// The sync point stored for a folder, as far as the staleness check reads it.
struct StoredSyncPoint {
    std::string syncKey;
    std::string oldestItemId;
};

// Reads only the two columns the check compares: building the whole folder
// row for each parent of every answer cost more than the look-up itself.
std::optional<StoredSyncPoint> storedSyncPoint(const std::shared_ptr<gem::Connection>& connection,
                                               const std::string& folderId, int32_t type) {
    auto query = gem::SQLQuery::prepare(
        connection, "SELECT syncKey, oldestItemID FROM Folder WHERE folderID = ? AND type = ?", true);
    if (!query) return std::nullopt;
    query->bind(folderId);
    query->bind(type);
    std::optional<StoredSyncPoint> point;
    if (query->next()) point = StoredSyncPoint{query->stringValueAtIndex(0), query->stringValueAtIndex(1)};
    // A statement reused later in the job starts from a finished state.
    query->reset();
    return point;
}

// Whether the stored folder of `parent` still is what the request was built
// from; logs why not.
bool folderUnchanged(const std::shared_ptr<gem::Connection>& connection,
                     const std::shared_ptr<IAsSyncV1Parent>& parent, const std::shared_ptr<SyncV1Param>& param) {
    // The request's own entry says what it was built from: the parent may
    // have moved on since (another answer for it applied meanwhile).
    const std::string sentKey = param ? param->syncKey : parent->SyncKey();
    const std::string sentOldest = param ? param->oldestItemId : parent->OldestItemId();
    const bool loadMore = param && param->filterType == SyncV1Param::kFilterLoadMore;
    const auto row =
        storedSyncPoint(connection, parent->FolderId(), LocalFolderTypeFromServerType(parent->FolderType()));
    if (!row) {
        LogInfo(kSyncServiceV1Module, "ProcessApiResponse", "", "folder(%s) not exist, drop response, synckey(%s)",
                LogSafeText(parent->FolderId()).c_str(), LogSafeText(sentKey).c_str());
        return false;
    }
    if (loadMore) {
        if (row->oldestItemId == sentOldest) return true;
        LogInfo(kSyncServiceV1Module, "ProcessApiResponse", "",
                "folder oldestItemID(%s) changed between load more process to (%s), drop response",
                LogSafeText(sentOldest).c_str(), LogSafeText(row->oldestItemId).c_str());
        return false;
    }
    if (row->syncKey == sentKey) return true;
    LogInfo(kSyncServiceV1Module, "ProcessApiResponse", "", "folder synckey(%s) changed between sync process to (%s), drop response",
            LogSafeText(sentKey).c_str(), LogSafeText(row->syncKey).c_str());
    return false;
}

// The action codes this service gives a meaning of its own.
bool genericV1Action(int32_t action) { return action == 1 || action == 2 || action == 3; }

// Why an answer cannot be applied at all, or empty when it can. A result
// the service marked failed is reported as such and is not looked at.
//
// An item that cannot be read at all (not an object, an action that is not
// a whole 32-bit number or that the kind does not know: 2^32 + 3 would read
// as a deletion) refuses the whole answer, in a full resync and in a list of
// changes alike: a full resync drops every row it does not read back, and a
// change skipped while the key moves past it would never come again. The
// kind's own reading (`UnreadableItem`) is stricter in a full resync, where
// an item without its id stands for a row that would be lost. Refused, the
// answer changes nothing, the stored key stays and the next readable answer
// carries on from it.
std::string malformedV1Answer(const std::vector<std::shared_ptr<SyncV1Result>>& results,
                              const SyncV1ParamList& params, const std::string& typeName) {
    ISyncEntityFactory* factory = ISyncEntityFactory::Find(typeName);
    for (size_t i = 0; i < results.size(); ++i) {
        const auto& result = results[i];
        if (!result || !result->errorCode.empty()) continue;
        const auto param = i < params.size() ? params[i] : nullptr;
        const bool loadMore = param && param->filterType == SyncV1Param::kFilterLoadMore;
        // Read as an empty list, a missing one would empty the folder of a
        // full sync for good.
        if (!result->hasItems) return "a folder's answer has no item list";
        // Stored as the folder's new sync point, a missing key (or a number
        // read as none) would start the folder over.
        if (!result->syncKeyIsText) return "a folder's answer has no text sync key";
        if (factory) {
            const std::string why = unreadableItems(result->items, result->forceFullSync, *factory, genericV1Action);
            if (!why.empty()) return "a folder's answer has an item that cannot be read (" + why + ")";
        }
        if (loadMore) continue;
        if ((result->more || result->forceFullSync) && !result->hasSyncKey) {
            return "a folder's answer asks to go on without a sync key";
        }
        if (result->more && param && result->syncKey == param->syncKey) {
            return "a folder's answer asks for more without moving its sync key";
        }
        if (result->more && param && param->pass >= SyncServiceV1::kMaxPasses) {
            return "a folder still has more after the most passes one sync makes";
        }
    }
    return std::string();
}

}  // namespace

SyncServiceV1::SyncServiceV1(std::string name_) : name(std::move(name_)) {}

std::shared_ptr<zorvel_gen::ICancel> SyncServiceV1::SyncItemsInParents(const ParentList& parents, int32_t filterType,
                                                                       const std::string& typeName,
                                                                       const SyncCallback& callback,
                                                                       int32_t windowSize, int32_t) {
    return syncPass(parents, filterType, typeName, callback, windowSize, 1);
}

std::shared_ptr<zorvel_gen::ICancel> SyncServiceV1::syncPass(const ParentList& parents, int32_t filterType,
                                                             const std::string& typeName,
                                                             const SyncCallback& callback, int32_t windowSize,
                                                             int32_t pass) {
    auto cancel = std::make_shared<CancelItems>();
    ParentList chunk;
    auto send = [&] {
        auto request = DoSyncItemsInParents(chunk, filterType, typeName, callback, windowSize, 0, pass);
        if (request) cancel->Add(request);
        chunk.clear();
    };
    for (const auto& parent : parents) {
        if (!parent) continue;
        chunk.push_back(parent);
        if (static_cast<int32_t>(chunk.size()) == kParentsPerRequest) send();
    }
    if (!chunk.empty()) send();
    return cancel;
}

std::shared_ptr<ApiSyncItemV1Request> SyncServiceV1::DoSyncItemsInParents(const ParentList& parents,
                                                                          int32_t filterType,
                                                                          const std::string& typeName,
                                                                          const SyncCallback& callback,
                                                                          int32_t windowSize, int32_t,
                                                                          int32_t pass) {
    std::string description = "Sync Parents (";
    SyncV1ParamList params;
    for (const auto& parent : parents) {
        description += parentText(parent);
        params.push_back(std::make_shared<SyncV1Param>(
            parent->SyncKey(), parent->FolderId(), parent->OldestItemId(), parent->FolderAcl(), parent->FolderType(),
            filterType, windowSize, parent->Support(), parent->SummarySize(), parent->InitTotal(),
            parent->GetSentStatus(), parent->GetUnreadCount(), parent->IsFirstSync()));
        params.back()->pass = pass;
    }
    description += ") For Type:" + typeName + " is loadmore = " +
                   (filterType == SyncV1Param::kFilterLoadMore ? "1" : "0");

    auto request = std::make_shared<ApiSyncItemV1Request>(std::move(params));
    std::weak_ptr<SyncServiceV1> weak = weak_from_this();
    request->onSuccess = [weak, description, parents, typeName,
                          callback](const std::shared_ptr<ApiBaseResponse>& answer) {
        auto self = weak.lock();
        auto response = std::dynamic_pointer_cast<ApiSyncItemV1Response>(answer);
        if (!self || !response) {
            // Nobody is left to apply the answer; its parents still hear
            // that this pass failed.
            if (callback) callback(false, 0, kSyncServiceGone, {}, false);
            return;
        }
        response->typeName = typeName;
        LogInfo(kSyncServiceV1Module, "onSuccess", "", "<Sync><User:%s> %s success", LogSafeText(self->name).c_str(),
                LogSafeText(description).c_str());
        self->ProcessApiResponse(parents, response, callback, std::make_shared<SyncContext>());
    };
    request->onFailure = [weak, description, callback](const std::shared_ptr<ApiBaseResponse>& answer) {
        // A failed request never reports 0: that is the code of a failed
        // parent, and a caller that passes it on reads it as success.
        const int32_t code = !answer ? -1 : answer->resultCode == 0 ? kMalformedAnswerCode : answer->resultCode;
        const std::string message = answer ? answer->resultMsg : std::string();
        if (auto self = weak.lock()) {
            LogError(kSyncServiceV1Module, "onFailure", "", "<Sync><User:%s> %s failure: %d, %s", LogSafeText(self->name).c_str(),
                     LogSafeText(description).c_str(), code, LogSafeText(message).c_str());
        }
        if (callback) callback(false, code, message, {}, false);
    };
    sendSyncRequest(name, request);
    return request;
}

void SyncServiceV1::ProcessApiResponse(const ParentList& parents,
                                       const std::shared_ptr<ApiSyncItemV1Response>& response,
                                       const SyncCallback& callback, const std::shared_ptr<SyncContext>& context) {
    const auto& results = response->results;
    const auto& params = response->params;
    if (results.empty()) {
        LogError(kSyncServiceV1Module, "ProcessApiResponse", "", "result size = 0");
        // Heard on "main" after the job, not on the write queue: callers
        // touch their own objects there, and the write queue would race them.
        // With the malformed-answer code, not (0, ""): a caller that passes the
        // code on (an error of code 0) would read this failure as success.
        NotifyRequestFailure(callback, kMalformedAnswerCode, kNoResultsMessage, context);
        return;
    }
    // Nothing of a malformed answer is applied, so every stored sync point
    // stays and the next sync asks again from it.
    if (const std::string why = malformedV1Answer(results, params, response->typeName); !why.empty()) {
        LogError(kSyncServiceV1Module, "ProcessApiResponse", "", "malformed answer: %s", LogSafeText(why).c_str());
        NotifyRequestFailure(callback, kMalformedAnswerCode, why, context);
        return;
    }
    auto store = std::dynamic_pointer_cast<SyncBizStoreContext>(context);

    // A stale answer would store an old sync point over a newer one and
    // apply changes twice: it is dropped whole, and every parent hears it.
    if (store) {
        for (size_t i = 0; i < results.size() && i < parents.size(); ++i) {
            if (parents[i]->FolderId().empty()) break;  // the account's own sync point
            const auto param = i < params.size() ? params[i] : nullptr;
            if (folderUnchanged(store->connection, parents[i], param)) continue;
            for (size_t j = 0; j < parents.size(); ++j) {
                NotifyComplete(droppedResult(j < results.size() ? results[j] : nullptr, parents[j]), callback,
                               nullptr, context);
            }
            return;
        }
    }

    auto continuation = std::make_shared<ParentList>();
    for (size_t i = 0; i < parents.size(); ++i) {
        const auto& parent = parents[i];
        if (i >= results.size() || i >= params.size()) {
            // The answer has no result for this parent: it still hears
            // once, or its caller would wait for ever.
            NotifyComplete(droppedResult(nullptr, parent), callback, nullptr, context);
            continue;
        }
        const auto& result = results[i];
        const auto& param = params[i];
        if (!result->errorCode.empty()) {
            NotifyComplete(result, callback, nullptr, context);
            continue;
        }
        ISyncEntityFactory* factory = ISyncEntityFactory::Find(response->typeName);
        if (!factory) {
            // Without entities nothing can be applied; the sync point stays,
            // so that the items come again once the kit is there.
            LogError(kSyncServiceV1Module, "ProcessApiResponse", "", "no sync entity factory for type %s",
                     LogSafeText(response->typeName).c_str());
            result->errorCode = kNoEntityFactory;
            NotifyComplete(result, callback, nullptr, context);
            continue;
        }

        int32_t kind = IncrementDataGroup::kNormal;
        if (param->filterType == SyncV1Param::kFilterLoadMore) {
            kind = IncrementDataGroup::kLoadMore;
            result->more = !result->oldestItemId.empty();
        } else {
            if (result->more) {
                continuation->push_back(parent);
                result->willContinue = true;
            }
            kind = parent->SyncKey().empty() ? IncrementDataGroup::kFirstSync : IncrementDataGroup::kNormal;
            result->more = parent->HasMore();
        }
        auto group = std::make_shared<IncrementDataGroup>(name, response->typeName, kind);

        parent->OnSyncPointV1Update(result, context);
        auto batch = factory->Create();
        SyncEntityList created;
        SyncEntityList modified;
        SyncEntityList deleted;
        const size_t count = result->items.size();
        // New items are the common case of a folder's answer.
        created.reserve(count);
        for (size_t k = 0; k < count; ++k) {
            if (store && store->failed()) return;  // the job rolls back; nothing more to do
            const json11::Json& item = result->items[k];
            auto entity = factory->Create();
            // Read as the check before read it: a whole 32-bit number.
            int32_t action = 0;
            readActionCode(item, 0, action);
            entity->SetIndex(static_cast<int32_t>(k));
            entity->ParseItem(item);
            entity->OnItemBegin(context, k == 0);
            if (k == 0 && result->forceFullSync) batch->OnFullSyncBegin(context);
            SyncEntityList* list = &modified;
            if (action == 1 || action == 2) {
                if (entity->ExistsLocally(context)) {
                    entity->OnModify(context);
                } else {
                    entity->OnCreate(context);
                    list = &created;
                }
            } else if (action == 3) {
                entity->OnDelete(context);
                list = &deleted;
            } else {
                entity->OnAction(action, context);
            }
            entity->OnItemEnd(context, k + 1 == count);
            list->push_back(std::move(entity));
        }
        // A folder the service emptied must be emptied here too.
        if (count == 0 && result->forceFullSync) batch->OnFullSyncBegin(context);
        if (store && store->failed()) return;

        LogInfo(kSyncServiceV1Module, "ProcessApiResponse", "", "<Sync> Hanlde Response Parent(%s) type: %s, create %d, modify %d, delete %d",
                LogSafeText(parentText(parent)).c_str(), LogSafeText(response->typeName).c_str(),
                static_cast<int>(created.size()), static_cast<int>(modified.size()),
                static_cast<int>(deleted.size()));
        batch->PostBatchProcessIfNeeded(context, group, created, modified, deleted);
        result->createdEntities = std::move(created);
        NotifyComplete(result, callback, group, context);
    }
    if (!continuation->empty()) {
        ContinueSyncInParents(continuation, params.front(), response->typeName, callback, context);
    }
}

void SyncServiceV1::NotifyComplete(const std::shared_ptr<SyncV1Result>& result, const SyncCallback& callback,
                                   const std::shared_ptr<IncrementDataGroup>&, const std::shared_ptr<SyncContext>&) {
    LogDebug(kSyncServiceV1Module, "NotifyComplete", "", "<Sync> Notify Result for folder id %s, new item count %d sequence",
             LogSafeText(result->folderId).c_str(), static_cast<int>(result->createdEntities.size()));
    if (!callback) return;
    if (!result->errorCode.empty()) {
        callback(false, 0, result->errorCode, {}, false);
    } else if (result->items.empty()) {
        callback(true, 1, std::string(), {}, result->willContinue);
    } else {
        callback(true, 0, std::string(), result->createdEntities, result->willContinue);
    }
}

void SyncServiceV1::ContinueSyncInParents(const std::shared_ptr<ParentList>& parents,
                                          const std::shared_ptr<SyncV1Param>& param, const std::string& typeName,
                                          const SyncCallback& callback, const std::shared_ptr<SyncContext>&) {
    LogInfo(kSyncServiceV1Module, "ContinueSyncInParents", "", "%s", "");
    // Not through `SyncItemsInParents`, which starts again at pass 1: the
    // pass number is what bounds a sync that the service keeps saying has
    // more. The wrapper's entry only checks for a database, which this
    // pass's answer already had.
    syncPass(*parents, param->filterType, typeName, callback, param->windowSize, param->pass + 1);
}

void SyncServiceV1::NotifyRequestFailure(const SyncCallback& callback, int32_t code, const std::string& message,
                                         const std::shared_ptr<SyncContext>&) {
    if (callback) callback(false, code, message, {}, false);
}

}  // namespace wan
