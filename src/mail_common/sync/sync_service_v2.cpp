#include "src/mail_common/sync/sync_service_v2.h"

#include <utility>

#include "driver/util/log_line.h"
#include "src/mail_common/sync/sync_item_reading.h"
#include "src/mail_common/sync/sync_service_common.h"

namespace wan {

namespace {

constexpr const char* kSyncServiceV2Module = "SyncServiceV2";

std::shared_ptr<SyncResult> failedResult() {
    auto result = std::make_shared<SyncResult>();
    result->success = false;
    return result;
}

// The action codes this service gives a meaning of its own.
bool genericV2Action(int32_t action) {
    switch (action) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 50:
        case 51:
        case 52:
            return true;
        default:
            return false;
    }
}

// Why an answer cannot be applied at all, or empty when it can. A result
// the service marked failed is reported as such and is not looked at. An
// item that cannot be read refuses the whole answer, for the reasons the
// folder sync gives (sync_service_v1.cpp).
std::string malformedV2Answer(const std::vector<std::shared_ptr<SyncResult>>& results,
                              const SyncV2ParamList& params) {
    for (size_t i = 0; i < results.size(); ++i) {
        const auto& result = results[i];
        if (!result || !result->success) continue;
        const auto param = i < params.size() ? params[i] : nullptr;
        // Read as an empty list, a missing one would empty a space of a
        // full sync for good.
        if (!result->hasItems) return "a space's answer has no item list";
        if (!result->syncKeyIsText) return "a space's answer has no text sync key";
        if (ISyncEntityFactory* factory = param ? ISyncEntityFactory::Find(param->TypeName()) : nullptr) {
            const std::string why = unreadableItems(result->items, result->forceFullSync, *factory, genericV2Action);
            if (!why.empty()) return "a space's answer has an item that cannot be read (" + why + ")";
        }
        const bool hasPoint = result->hasSyncKey || !result->loadMoreId.empty();
        if ((result->more || result->forceFullSync) && !hasPoint) {
            return "a space's answer asks to go on without a sync key";
        }
        if (result->more && param && result->syncKey == param->GetSyncKey() &&
            result->loadMoreId == param->GetLoadMoreId()) {
            return "a space's answer asks for more without moving its sync key";
        }
        if (result->more && param && param->Pass() >= SyncServiceV2::kMaxPasses) {
            return "a space still has more after the most passes one sync makes";
        }
    }
    return std::string();
}

}  // namespace

SyncServiceV2::SyncServiceV2(std::string name_) : name(std::move(name_)) {}

std::shared_ptr<zorvel_gen::ICancel> SyncServiceV2::SyncItemsInParents(const ParentList& parents, int32_t dataScope,
                                                                       const std::string& typeName,
                                                                       const SyncCallback& callback, int32_t,
                                                                       int32_t) {
    return syncPass(parents, dataScope, typeName, callback, 1);
}

std::shared_ptr<zorvel_gen::ICancel> SyncServiceV2::syncPass(const ParentList& parents, int32_t dataScope,
                                                             const std::string& typeName,
                                                             const SyncCallback& callback, int32_t pass) {
    ParentList sent;
    SyncV2ParamList params;
    for (const auto& parent : parents) {
        if (!parent) continue;
        auto param = std::make_shared<SyncV2Param>(parent->SpaceId(), dataScope, parent->ScopeId(), typeName);
        param->SetSyncKey(parent->SyncKey(dataScope));
        param->SetPass(pass);
        params.push_back(std::move(param));
        sent.push_back(parent);
    }
    if (sent.empty()) return nullptr;

    auto request = std::make_shared<ApiSyncItemV2Request>(std::move(params));
    // Held weakly, not owned: an answer that comes after the user's release
    // is not written into that user's database; the caller hears a failure.
    std::weak_ptr<SyncServiceV2> weak = weak_from_this();
    request->onSuccess = [weak, sent, callback](const std::shared_ptr<ApiBaseResponse>& answer) {
        auto self = weak.lock();
        auto response = std::dynamic_pointer_cast<ApiSyncItemV2Response>(answer);
        if (!self || !response) {
            if (callback) callback(false, 0, kSyncServiceGone, {}, false);
            return;
        }
        self->ProcessApiResponse(sent, response, callback, std::make_shared<SyncContext>());
    };
    request->onFailure = [callback](const std::shared_ptr<ApiBaseResponse>& answer) {
        if (callback) {
            callback(false, answer ? answer->resultCode : -1, answer ? answer->resultMsg : std::string(), {}, false);
        }
    };
    sendSyncRequest(name, request);
    return request;
}

void SyncServiceV2::ProcessApiResponse(const ParentList& parents,
                                       const std::shared_ptr<ApiSyncItemV2Response>& response,
                                       const SyncCallback& callback, const std::shared_ptr<SyncContext>& context) {
    const auto& results = response->results;
    const auto& params = response->params;
    if (results.empty()) {
        // Told nothing, the caller would wait for ever. The request fails
        // once with a code of its own, not as a failed space (0, ""), so that
        // a caller counting its spaces' reports does not wait for the rest.
        LogError(kSyncServiceV2Module, "ProcessApiResponse", "", "result size = 0");
        NotifyRequestFailure(callback, kMalformedAnswerCode, "the sync answer has no results", context);
        return;
    }
    // Nothing of a malformed answer is applied: every stored sync point
    // stays and the next sync asks again from it.
    if (const std::string why = malformedV2Answer(results, params); !why.empty()) {
        LogError(kSyncServiceV2Module, "ProcessApiResponse", "", "malformed answer: %s", LogSafeText(why).c_str());
        NotifyRequestFailure(callback, kMalformedAnswerCode, why, context);
        return;
    }
    auto store = std::dynamic_pointer_cast<SyncBizStoreContext>(context);
    auto continuation = std::make_shared<ParentList>();
    for (size_t i = 0; i < parents.size(); ++i) {
        const auto& parent = parents[i];
        if (i >= results.size() || i >= params.size()) {
            NotifyComplete(failedResult(), callback, nullptr, context);
            continue;
        }
        const auto& result = results[i];
        const auto& param = params[i];
        if (!result->success) {
            NotifyComplete(result, callback, nullptr, context);
            continue;
        }
        ISyncEntityFactory* factory = ISyncEntityFactory::Find(param->TypeName());
        if (!factory) {
            LogError(kSyncServiceV2Module, "ProcessApiResponse", "", "no sync entity factory for type %s",
                     LogSafeText(param->TypeName()).c_str());
            result->success = false;
            NotifyComplete(result, callback, nullptr, context);
            continue;
        }
        context->setName(param->SpaceId());
        if (!result->syncKey.empty()) param->SetSyncKey(result->syncKey);
        if (!result->loadMoreId.empty()) param->SetLoadMoreId(result->loadMoreId);
        param->SetMore(result->more);
        if (result->more) continuation->push_back(parent);

        parent->OnSyncPointV2Update(param, context);
        const size_t count = result->items.size();
        // The entities may read what the whole list needs at once; the
        // list is theirs to see only while it is applied.
        struct ItemsShown {
            SyncContext& context;
            ~ItemsShown() { context.setItems(nullptr); }
        } shown{*context};
        context->setItems(&result->items);
        for (size_t k = 0; k < count; ++k) {
            if (store && store->failed()) return;  // the job rolls back
            const json11::Json& item = result->items[k];
            auto entity = factory->Create();
            // Read as the check before read it: a whole 32-bit number.
            int32_t action = 0;
            readActionCode(item, 0, action);
            entity->ParseItem(item);
            if (k == 0 && result->forceFullSync) entity->OnFullSyncBegin(context);
            switch (action) {
                case 0:
                case 1:
                case 2:
                case 50:
                case 51:
                    if (entity->ExistsLocally(context)) {
                        entity->OnModify(context);
                    } else {
                        entity->OnCreate(context);
                    }
                    break;
                case 3:
                case 52:
                    entity->OnDelete(context);
                    break;
                default:
                    entity->OnAction(action, context);
                    break;
            }
        }
        // A space the service emptied must be emptied here too.
        if (count == 0 && result->forceFullSync) factory->Create()->OnFullSyncBegin(context);
        if (store && store->failed()) return;
        NotifyComplete(result, callback, nullptr, context);
    }
    if (!continuation->empty()) ContinueSyncInParents(continuation, params.front(), std::string(), callback, context);
}

void SyncServiceV2::NotifyComplete(const std::shared_ptr<SyncResult>& result, const SyncCallback& callback,
                                   const std::shared_ptr<IncrementDataGroup>&, const std::shared_ptr<SyncContext>&) {
    if (!callback) return;
    if (!result->success) {
        callback(false, 0, std::string(), {}, false);
    } else if (!result->more) {
        callback(true, 0, std::string(), {}, false);
    }
    // success with more: the parent reports when its last pass ends.
}

void SyncServiceV2::ContinueSyncInParents(const std::shared_ptr<ParentList>& parents,
                                          const std::shared_ptr<SyncV2Param>& param, const std::string&,
                                          const SyncCallback& callback, const std::shared_ptr<SyncContext>&) {
    // Not through `SyncItemsInParents`, which starts again at pass 1: the
    // pass number bounds a sync that keeps saying it has more (as in v1).
    syncPass(*parents, param->DataScope(), param->TypeName(), callback, param->Pass() + 1);
}

void SyncServiceV2::NotifyRequestFailure(const SyncCallback& callback, int32_t code, const std::string& message,
                                         const std::shared_ptr<SyncContext>&) {
    if (callback) callback(false, code, message, {}, false);
}

}  // namespace wan
