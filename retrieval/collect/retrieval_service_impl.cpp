#include "retrieval/collect/retrieval_service_impl.h"

#include <utility>

#include "account.h"
#include "driver/queue/cancel_items.h"
#include "driver/task/am_task_center.h"
#include "retrieval/collect/refresh_accounts_task.h"
#include "retrieval/collect/retrieval_tasks.h"
#include "retrieval/login/builtin_server_config.h"
#include "src/skeleton/registry/service_manager.h"
#include "src/skeleton/sdk/platform_notification_observer_proxy.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"

namespace zorvel_gen {

void RetrievalService::Install() { wan::ServiceManager::RegistServiceFactory(new wan::RetrievalServiceFactory()); }

std::shared_ptr<RetrievalService> RetrievalService::GetService(const std::string& email) {
    auto cache = wan::SDKRoot::GetUserCache();
    auto user = cache ? std::dynamic_pointer_cast<wan::User>(cache->GetUser(email, false)) : nullptr;
    auto pool = user ? user->pool() : nullptr;
    return pool ? std::dynamic_pointer_cast<RetrievalService>(pool->Get(wan::kUserSlotRetrievalService)) : nullptr;
}

}  // namespace zorvel_gen

namespace wan {

namespace {

using Callback = std::shared_ptr<zorvel_gen::BaseErrorCallback>;

constexpr int32_t kImapTransMethod = 3;
constexpr int32_t kSmtpTransMethod = 1;
constexpr int32_t kSmtpSendType = 1;

void answer(const Callback& callback, const ErrorPtr& error) {
    if (!callback) return;
    if (error) {
        callback->call(error->error_code(), error->error_msg(), error->domain());
    } else {
        callback->call(0, "", "");
    }
}

// Queues the task with continuations that answer the callback once.
std::shared_ptr<zorvel_gen::ICancel> queue(const std::shared_ptr<AMBaseTask>& task, const Callback& callback) {
    task->successCallback = [callback] { answer(callback, nullptr); };
    task->failureCallback = [callback](const ErrorPtr& error) { answer(callback, error); };
    if (auto center = SDKRoot::GetTaskCenter()) {
        center->addTask(task, kRetrievalQueue);
    } else {
        answer(callback, MakeError(-999));
    }
    return task;
}

std::shared_ptr<Account> accountOf(const std::shared_ptr<zorvel_gen::User>& user) {
    auto mirrored = std::dynamic_pointer_cast<User>(user);
    return mirrored ? mirrored->account() : nullptr;
}

}  // namespace

std::string GetKnownProviderDomain(const std::string& address) {
    const auto at = address.rfind('@');
    if (at == std::string::npos) return "";
    const std::string candidate = address.substr(at + 1);
    return RoutingData::Current().knownProviderDomains.count(candidate) ? candidate : std::string();
}

RetrievalService::RetrievalService(std::string userEmail, std::shared_ptr<SDKContext> sdkContext)
    : userEmail(std::move(userEmail)), sdkContext(std::move(sdkContext)) {}

std::shared_ptr<zorvel_gen::ICancel> RetrievalService::AddUserWithName(const std::string& name,
                                                                       const std::string& email,
                                                                       const std::string& password,
                                                                       const Callback& callback) {
    const std::string domain = GetKnownProviderDomain(email);
    zorvel_gen::ReceiverAccountInfo receiver{email, password, domain.empty() ? "" : "imap." + domain, name,
                                             domain.empty() ? 0 : 993, kImapTransMethod};
    zorvel_gen::SenderAccountInfo sender{email,     password,         domain.empty() ? "" : "smtp." + domain, name,
                                         domain.empty() ? 0 : 465, kSmtpTransMethod, kSmtpSendType};
    return AddUserWithReceiveInfo(receiver, sender, callback);
}

std::shared_ptr<zorvel_gen::ICancel> RetrievalService::AddUserWithReceiveInfo(
    const zorvel_gen::ReceiverAccountInfo& receiver, const zorvel_gen::SenderAccountInfo& sender,
    const Callback& callback) {
    auto group = std::make_shared<CancelItems>();
    auto task = std::make_shared<AddRetrievalAccountTask>(sdkContext, userEmail, receiver, sender);
    std::weak_ptr<RetrievalService> weak = weak_from_this();
    std::weak_ptr<CancelItems> weakGroup = group;
    auto refresh = [weak, weakGroup, callback] {
        auto self = weak.lock();
        if (!self) return;
        auto handle = self->RefreshUsers(callback);
        if (auto g = weakGroup.lock()) g->Add(handle);
    };
    task->successCallback = refresh;
    task->failureCallback = [refresh, callback](const ErrorPtr& error) {
        const int64_t code = error ? error->error_code() : 0;
        // The service may have made the sub-account all the same: the
        // refresh tells.
        if (code == zorvel_gen::RetrievalErrorCode::kPasswordRefused ||
            code == zorvel_gen::RetrievalErrorCode::kAccountExists ||
            code == zorvel_gen::RetrievalErrorCode::kAlreadyCollected) {
            refresh();
            return;
        }
        answer(callback, error);
    };
    group->Add(task);
    if (auto center = SDKRoot::GetTaskCenter()) {
        center->addTask(task, kRetrievalQueue);
    } else {
        answer(callback, MakeError(-999));
    }
    // The group holds its entries weakly: the task stays with the caller's
    // handle while it is queued.
    struct Handle final : zorvel_gen::ICancel {
        std::shared_ptr<CancelItems> group;
        std::shared_ptr<AMBaseTask> task;
        void cancel() override { group->cancel(); }
        bool isCancel() override { return group->isCancel(); }
    };
    auto handle = std::make_shared<Handle>();
    handle->group = group;
    handle->task = task;
    return handle;
}

std::shared_ptr<zorvel_gen::ICancel> RetrievalService::UpdateUser(const std::string& email,
                                                                  const zorvel_gen::ReceiverAccountInfo& receiver,
                                                                  const zorvel_gen::SenderAccountInfo& sender,
                                                                  const Callback& callback) {
    return queue(std::make_shared<UpdateRetrievalAccountTask>(sdkContext, userEmail, email, receiver, sender),
                 callback);
}

std::shared_ptr<zorvel_gen::ICancel> RetrievalService::UpdateUserPassword(
    const std::shared_ptr<zorvel_gen::User>& user, const std::string& password, const Callback& callback) {
    auto receiver = GetImapDetailForUser(user);
    receiver.password = password;
    auto sender = GetSmtpDetailForUser(user);
    sender.password = password;
    return queue(std::make_shared<UpdateRetrievalAccountTask>(sdkContext, userEmail, user ? user->email() : "",
                                                              receiver, sender),
                 callback);
}

std::shared_ptr<zorvel_gen::ICancel> RetrievalService::UpdateUserPasswordByEmail(const std::string& email,
                                                                                 const std::string& password,
                                                                                 const Callback& callback) {
    return queue(std::make_shared<UpdateRetrievalAccountTask>(sdkContext, userEmail, email, password), callback);
}

std::shared_ptr<zorvel_gen::ICancel> RetrievalService::RemoveUser(const std::string& email, const Callback& callback) {
    return queue(std::make_shared<RemoveRetrievalAccountTask>(sdkContext, userEmail, email), callback);
}

std::shared_ptr<zorvel_gen::ICancel> RetrievalService::RefreshUsers(const Callback& callback) {
    return queue(std::make_shared<RefreshAccountsTask>(sdkContext, userEmail), callback);
}

zorvel_gen::ReceiverAccountInfo RetrievalService::GetImapDetailForUser(const std::shared_ptr<zorvel_gen::User>& user) {
    auto account = accountOf(user);
    if (!account || account->imapInfoStr().empty()) return {"", "", "", "", 0, kImapTransMethod};
    std::string error;
    return ImapDetail(json11::Json::parse(account->imapInfoStr(), error)).ToInfo();
}

zorvel_gen::SenderAccountInfo RetrievalService::GetSmtpDetailForUser(const std::shared_ptr<zorvel_gen::User>& user) {
    auto account = accountOf(user);
    if (!account || account->smtpInfoStr().empty()) return {"", "", "", "", 0, kSmtpTransMethod, kSmtpSendType};
    std::string error;
    return SmtpDetail(json11::Json::parse(account->smtpInfoStr(), error)).ToInfo();
}

int32_t RetrievalService::GetRetrievalStatus(const std::shared_ptr<zorvel_gen::User>& user) {
    auto account = accountOf(user);
    return user && user->isRetrieval() && account ? account->retrievalStatus() : 0;
}

void RetrievalServiceFactory::LoadAccountIndependentService(SDKRoot* root) {
    if (!root) return;
    if (auto proxy = root->notificationProxy()) {
        proxy->AddNotification("RetrievalStatusException");
        proxy->AddNotification("RetrievalStatusUpdated");
    }
}

void RetrievalServiceFactory::CreateService(const std::shared_ptr<User>& user) {
    if (!user || !user->pool()) return;
    // The SDK context is process-wide: every user holds the same one.
    user->pool()->Set(std::make_shared<RetrievalService>(user->email(), SDKContext::sharedInstance()));
}

}  // namespace wan
