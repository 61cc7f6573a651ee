#include "src/skeleton/biz/personal_info_api_task.h"

#include <atomic>
#include <utility>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "account.h"
#include "account_profile.h"
#include "gem/context.h"
#include "src/skeleton/biz/account_requests.h"

namespace wan {

PersonalInfoAPITask::PersonalInfoAPITask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                                         std::shared_ptr<MutableAccountProfile> profile)
    : BizBaseTask(std::move(context), std::move(account)), profile(std::move(profile)) {}

void PersonalInfoAPITask::process() {
    if (account && account->isRetrievalAccount() && account->isMirror()) {
        Save2Local();
    } else {
        Save2Remote();
    }
}

void PersonalInfoAPITask::Save2Remote() {
    auto request = std::make_shared<ApiUpdatePersonalInfoRequest>(profile ? profile->mailDisplayName() : "");
    std::weak_ptr<PersonalInfoAPITask> weak = weak_from_this();
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>&) {
        if (auto self = weak.lock()) self->Save2Local();
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        self->complete(std::make_shared<Error>(response ? response->resultCode : -999,
                                               response ? response->resultMsg : "", true));
    };
    sendRequest(request);
}

void PersonalInfoAPITask::Save2Local() {
    auto database = GetContext();
    if (!database || !profile) {
        complete(std::make_shared<Error>(-999, "no user database for the account", false));
        return;
    }
    std::weak_ptr<PersonalInfoAPITask> weak = weak_from_this();
    auto row = profile;
    // Success is reported only after the row's write committed: reported
    // before it, a failed write would be a failure reported as success.
    database->executeReadWrite2([weak, row](const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                            gem::TransactionCompletion& completion) {
        const bool written = row->updateObject(connection);
        completion = [weak, written](const gem::TransactionResult& result) {
            const bool saved = written && result.committed();
            auto finish = [weak, saved] {
                auto self = weak.lock();
                if (!self) return;
                self->complete(saved ? nullptr
                                     : std::make_shared<Error>(-999, "the display name was not saved locally", false));
            };
            zorvel::GlobalNativeImpHolder::sharedInstance()->main_thread->DispatchAsync(finish);
        };
    });
}

}  // namespace wan
