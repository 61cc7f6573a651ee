// Binding further mailboxes under an account: bind, unbind, and the list of
// bound accounts (stored through the repository before it is answered).
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "driver/rpc/rpc_client_factory.h"
#include "driver/task/am_task_center.h"
#include "src/skeleton/account/account_module_internal.h"
#include "src/skeleton/account/requests/auth_requests.h"
#include "src/skeleton/biz/refresh_bind_accounts_task.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

using namespace account_internal;

namespace {

constexpr int32_t kBindRefused = 300;

// A refused bind's error: the service's code when it is decimal text.
ErrorPtr bindError(const std::shared_ptr<ApiBindResponse>& answer) {
    const std::string code = answer ? answer->GetErrorCode() : std::string();
    // The service's text as it stands, empty too: the windows that show the
    // error have a text of their own for one without.
    const std::string message = answer ? answer->GetErrorMsg() : std::string();
    if (!code.empty()) {
        errno = 0;
        char* end = nullptr;
        const long long value = std::strtoll(code.c_str(), &end, 10);
        if (errno == 0 && end && *end == '\0') return serviceError(value, message);
    }
    return localError(kBindRefused, message);
}

std::string emailOf(const AccountModule::AccountPtr& account) { return account ? account->email() : std::string(); }

}  // namespace

void AccountModuleImpl::Bind(const AccountPtr& account, const std::string& originEmail, const std::string& email,
                             const std::string& name, std::function<void()> success, ErrorFunction failure) {
    auto request = std::make_shared<ApiBindRequest>();
    request->SetOriginEmail(originEmail);
    request->SetEmail(email);
    request->SetName(name);
    request->onSuccess = [success, failure](const std::shared_ptr<ApiBaseResponse>& response) {
        auto answer = std::dynamic_pointer_cast<ApiBindResponse>(response);
        if (answer && answer->IsSuccess()) {
            if (success) success();
            return;
        }
        if (failure) failure(bindError(answer));
    };
    request->onFailure = [failure](const std::shared_ptr<ApiBaseResponse>& response) {
        if (failure) failure(serviceError(response ? response->resultCode : 0, response ? response->resultMsg : ""));
    };
    RPCClientFactory::sharedInstance()->get_client(emailOf(account))->send(request, nullptr);
}

void AccountModuleImpl::Unbind(const AccountPtr& account, const std::string& originEmail,
                               std::function<void()> success, ErrorFunction failure) {
    auto request = std::make_shared<ApiUnbindRequest>();
    request->SetOriginEmail(originEmail);
    request->onSuccess = [success](const std::shared_ptr<ApiBaseResponse>&) {
        if (success) success();
    };
    request->onFailure = [failure](const std::shared_ptr<ApiBaseResponse>& response) {
        if (failure) failure(serviceError(response ? response->resultCode : 0, response ? response->resultMsg : ""));
    };
    RPCClientFactory::sharedInstance()->get_client(emailOf(account))->send(request, nullptr);
}

void AccountModuleImpl::GetAttachedAccounts(const AccountPtr& account, std::function<void(const AccountList&)> done) {
    GetAttachedAccounts(account, done, [done](const ErrorPtr&) {
        if (done) done({});
    });
}

void AccountModuleImpl::GetAttachedAccounts(const AccountPtr& account,
                                            std::function<void(const AccountList&)> success, ErrorFunction failure) {
    auto center = sdkRoot_ ? sdkRoot_->taskCenter() : SDKRoot::GetTaskCenter();
    // After a master's logout the centre refuses new tasks (as cancelled)
    // until the next login: this caller hears plainly that nothing is there.
    if (!center || center->stopped) {
        postToMain([failure] {
            if (failure) failure(NotAvailable("GetAttachedAccounts"));
        });
        return;
    }
    auto task = std::make_shared<RefreshBindAccountsTask>(sdkContext_, account,
                                                          std::make_shared<ApiAttachedAccountsRequest>(),
                                                          std::static_pointer_cast<AccountRepository>(shared_from_this()));
    std::weak_ptr<RefreshBindAccountsTask> weakTask = task;
    task->successCallback = [weakTask, success] {
        auto self = weakTask.lock();
        if (self && success) success(self->accounts);
    };
    task->failureCallback = failure;
    center->addTask(task, kNormalQueueID);
}

}  // namespace wan
