#include "src/skeleton/biz/refresh_bind_accounts_task.h"

#include <utility>

#include "account.h"
#include "src/skeleton/account/account_module.h"

namespace wan {

RefreshBindAccountsTask::RefreshBindAccountsTask(std::shared_ptr<SDKContext> context,
                                                 std::shared_ptr<Account> masterAccount,
                                                 std::shared_ptr<ApiAttachedAccountsRequest> request,
                                                 std::shared_ptr<AccountRepository> repository)
    : LiteBizTask(std::move(context), std::move(masterAccount), std::move(request)),
      repository(std::move(repository)) {}

bool RefreshBindAccountsTask::OnHandleResponse(const std::shared_ptr<ApiBaseResponse>& response) {
    if (!response || response->resultCode != 200) return false;
    auto answer = std::dynamic_pointer_cast<ApiAttachedAccountsResponse>(response);
    if (!repository || !answer) {
        complete(nullptr);
        return true;
    }
    std::weak_ptr<LiteBizTask> weak = weak_from_this();
    AccountRepository::AccountList bound(answer->accounts.begin(), answer->accounts.end());
    repository->SaveBindedAccounts(accountKey, bound, [weak](const AccountRepository::AccountList& stored) {
        auto self = std::static_pointer_cast<RefreshBindAccountsTask>(weak.lock());
        if (!self) return;
        self->accounts.clear();
        for (const auto& account : stored) {
            if (account && !account->isMasterAccount()) self->accounts.push_back(account);
        }
        self->complete(nullptr);
    });
    return true;
}

}  // namespace wan
