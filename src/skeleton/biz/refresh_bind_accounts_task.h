// Fetches the accounts bound to a master account and hands them to the
// account module for storing; `accounts` then holds those that are not
// master accounts.
#pragma once

#include <memory>
#include <vector>

#include "src/skeleton/biz/account_requests.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class AccountRepository;

class RefreshBindAccountsTask final : public LiteBizTask {
public:
    RefreshBindAccountsTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> masterAccount,
                            std::shared_ptr<ApiAttachedAccountsRequest> request,
                            std::shared_ptr<AccountRepository> repository);

    const char* className() override { return "RefreshBindAccountsTask"; }
    bool OnHandleResponse(const std::shared_ptr<ApiBaseResponse>& response) override;

    std::vector<std::shared_ptr<Account>> accounts;
    const std::shared_ptr<AccountRepository> repository;
};

}  // namespace wan
