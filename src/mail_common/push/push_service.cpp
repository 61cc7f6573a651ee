#include "src/mail_common/push/push_service.h"

#include <utility>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "account.h"
#include "driver/rpc/rpc_client_factory.h"
#include "driver/task/am_task_center.h"
#include "src/mail_common/push/device_token.h"
#include "src/mail_common/sync/sync_registry.h"
#include "src/skeleton/account/account_module.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_entrance.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

namespace {

void answerOk(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    if (callback) callback->call(0, "", "");
}

}  // namespace

std::shared_ptr<PushService> PushService::Create(std::weak_ptr<SDKRoot> root) {
    return std::make_shared<PushService>(std::move(root));
}

PushService::PushService(std::weak_ptr<SDKRoot> root) : rootPool_(std::move(root)) {}

std::shared_ptr<AutoSyncer> PushService::CreateAutoSyncer(const std::string& address) {
    auto root = rootPool_.lock();
    if (!root || address.empty()) return nullptr;
    auto connection = std::make_shared<PushServiceV1>(address);
    auto database = SDKContext::sharedInstance()->GetContext(address);
    // Before the user database is open there is nothing to sync into; a
    // later start makes the syncer over the database then open.
    if (!database) return nullptr;
    auto sync = GetSyncService<SyncServiceV1>(address, database);
    auto syncer = std::make_shared<AutoSyncer>(address, connection, sync);
    if (auto container = AutoSyncBizContainer::GetInstance(root.get())) {
        for (const auto& biz : container->items()) {
            for (const int32_t type : biz->GetPushTypes()) syncer->RegisterBiz(biz, type);
        }
    }
    syncers_[address] = syncer;
    startedByAddress_[address] = false;
    return syncer;
}

void PushService::StartPushService(const std::string& address) {
    if (syncers_.find(address) == syncers_.end() && !CreateAutoSyncer(address)) return;
    if (startedByAddress_[address]) return;
    startedByAddress_[address] = true;
    syncers_[address]->Start();
}

void PushService::StopPushService(const std::string& address) {
    const auto found = syncers_.find(address);
    if (found == syncers_.end()) return;
    found->second->Stop();
    syncers_.erase(found);
    startedByAddress_[address] = false;
}

void PushService::AddSystemInstruction(const std::shared_ptr<zorvel_gen::SystemInstruction>& instruction) {
    auto root = rootPool_.lock();
    if (!root) return;
    auto entrance = root->entrance();
    auto module = entrance ? entrance->GetAccountModule() : nullptr;
    if (!module) return;
    std::string address;
    for (const auto& account : module->getAllAccounts()) {
        if (account && account->isMasterAccount()) {
            address = account->email();
            break;
        }
    }
    if (address.empty()) return;
    if (syncers_.find(address) == syncers_.end() && !CreateAutoSyncer(address)) return;
    syncers_[address]->AddSystemInstruction(instruction);
}

int32_t PushService::ReceivePayload(const std::string& payload, int32_t action) {
    std::string error;
    const json11::Json parsed = json11::Json::parse(payload, error);
    const int32_t msgType = parsed["MsgType"].int_value();
    // A payload carries a subject and a preview of the mail: only its type
    // is logged.
    zorvel::Logger::info(zorvel::GenerateLogPrefix("PushService", "ReceivePayload",
                                                   "receive payload of type " + std::to_string(msgType)));
    auto root = rootPool_.lock();
    auto container = root ? AutoSyncBizContainer::GetInstance(root.get()) : nullptr;
    if (!container) return msgType;
    for (const auto& biz : container->items()) {
        if (auto handler = biz->GetPushPayloadHandler()) handler->OnReceivePayload(parsed, action, false);
    }
    return msgType;
}

void PushService::BindAPNSDeviceToken(const std::shared_ptr<zorvel_gen::User>& user, const std::string& token,
                                      const std::string& pelgrid, const std::string& rqDeviceId,
                                      const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    auto task = std::make_shared<BindDeviceTokenTask>(user ? user->email() : std::string(), token, pelgrid, rqDeviceId);
    task->successCallback = [callback] { answerOk(callback); };
    task->failureCallback = [callback](const ErrorPtr& error) {
        if (!callback) return;
        if (error) {
            callback->call(error->error_code(), error->error_msg(), error->domain());
        } else {
            callback->call(-999, "", Error::kDomain);
        }
    };
    auto center = SDKRoot::GetTaskCenter();
    if (!center) {
        if (callback) callback->call(300, "no task centre", Error::kDomain);
        return;
    }
    center->addTask(task, kNormalQueueID);
}

void PushService::UnBindAPNSDeviceToken(const std::shared_ptr<zorvel_gen::User>&, const std::string& token,
                                        const std::string& pelgrid, const std::string& rqDeviceId,
                                        const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    auto request = std::make_shared<ApiUnBindDeviceTokenRequest>(token, pelgrid, rqDeviceId);
    request->onSuccess = [callback](const std::shared_ptr<ApiBaseResponse>&) { answerOk(callback); };
    request->onFailure = [callback](const std::shared_ptr<ApiBaseResponse>& response) {
        if (!callback) return;
        Error error(response ? response->resultCode : -999, response ? response->resultMsg : "", true);
        callback->call(error.error_code(), error.error_msg(), Error::kDomain);
    };
    auto client = RPCClientFactory::sharedInstance()->get_client(RPCClientFactory::kRootAccount);
    if (!client) {
        if (callback) callback->call(-999, "no rpc client", Error::kDomain);
        return;
    }
    client->send(request, nullptr);
}

std::shared_ptr<AutoSyncer> PushService::syncer(const std::string& address) const {
    const auto found = syncers_.find(address);
    return found == syncers_.end() ? nullptr : found->second;
}

bool PushService::started(const std::string& address) const {
    const auto found = startedByAddress_.find(address);
    return found != startedByAddress_.end() && found->second;
}

}  // namespace wan
