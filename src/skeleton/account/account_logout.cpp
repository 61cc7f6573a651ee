// Logout and the clearing of an account's local data. A logout tells the
// service, forgets the account in memory, drops its access token, stops the
// background work of a master account, tells the login observers and removes
// the account's rows; clearData then wipes its user database folder, the
// stored server configurations and the file caches, and unloads the
// account's user with the services made over that database.
#include <algorithm>
#include <utility>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "driver/cache/cache_center.h"
#include "driver/platform/platform_imp_holder.h"
#include "driver/rpc/rpc_client_factory.h"
#include "driver/task/am_task_center.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "src/skeleton/account/account_module_internal.h"
#include "src/skeleton/account/requests/auth_requests.h"
#include "src/skeleton/offline/offline_task_manager.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user_cache.h"

namespace wan {

using namespace account_internal;

void AccountModuleImpl::logout(const AccountPtr& account, bool forceClean, std::function<void()> success,
                               std::function<void(const ErrorPtr&)> failure) {
    if (!account) {
        // Nothing to log out; the caller still hears back once.
        postToMain([failure] {
            if (failure) failure(localError(kErrorNotSaved, "No account to log out."));
        });
        return;
    }
    const std::string email = account->email();
    auto request = std::make_shared<ApiLogoutRequest>();
    stampApplicationAndDevice(*request, *sdkContext_);
    request->accessToken = account->accessToken();
    request->refreshToken = account->refreshToken();
    if (auto keyChain = PlatformImpHolder::sharedInstance()->key_chain) request->deviceCode = keyChain->get("deviceId");

    std::weak_ptr<AccountModuleImpl> weak = weak_from_this();
    request->onSuccess = [weak, email, success](const std::shared_ptr<ApiBaseResponse>&) {
        postToMain([weak, email, success] {
            if (auto self = weak.lock()) self->logoutOnLocal(email, success);
        });
    };
    request->onFailure = [weak, email, forceClean, failure](const std::shared_ptr<ApiBaseResponse>& response) {
        auto error = serviceError(response ? response->resultCode : 0, response ? response->resultMsg : "");
        postToMain([weak, email, forceClean, failure, error] {
            if (!forceClean) {
                if (failure) failure(error);
                return;
            }
            if (auto self = weak.lock()) {
                self->logoutOnLocal(email, [failure, error] {
                    if (failure) failure(error);
                });
            }
        });
    };
    RPCClientFactory::sharedInstance()->get_client(email)->send(request, nullptr);
}

void AccountModuleImpl::logoutOnLocal(const std::string& email, std::function<void()> done) {
    AccountPtr removed;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = loadedAccounts_.begin(); it != loadedAccounts_.end(); ++it) {
            if (*it && (*it)->email() == email) {
                removed = *it;
                loadedAccounts_.erase(it);
                accountsChanged();
                break;
            }
        }
    }
    if (removed && removed->isMasterAccount()) {
        HandleLogoutAccount(email, true, removed, std::move(done));
        return;
    }
    auto master = firstMasterAccount();
    if (!master) {
        HandleLogoutAccount(email, false, removed, std::move(done));
        return;
    }
    const std::string origin = removed && !removed->masterAccount().empty() ? removed->masterAccount() : email;
    std::weak_ptr<AccountModuleImpl> weak = weak_from_this();
    // Whether the service agrees or not, the account leaves this device.
    auto next = [weak, email, removed, done] {
        if (auto self = weak.lock()) self->HandleLogoutAccount(email, false, removed, done);
    };
    Unbind(master, origin, next, [next](const ErrorPtr&) { next(); });
}

void AccountModuleImpl::HandleLogoutAccount(const std::string& email, bool isMaster, const AccountPtr& removed,
                                            std::function<void()> done) {
    AccountPtr account = removed;
    if (!account) {
        auto bare = std::make_shared<MutableAccount>();
        bare->setEmail(email);
        account = bare;
    }
    std::weak_ptr<AccountModuleImpl> weak = weak_from_this();
    PostProcessLogout(email, isMaster, account, [weak, email, done] {
        auto self = weak.lock();
        auto accounts = self ? self->accountDatabase() : nullptr;
        if (!accounts) {
            if (self) postToMain(done);
            return;
        }
        accounts->executeWrite(
            [email](const std::shared_ptr<gem::ReadWriteConnection>& connection, bool&, gem::TransactionCompletion&) {
                // The address is bound, never part of the statement.
                Account::deleteWithCondition("email = ?", connection, [&email](gem::SQLQuery& q) { q.bind(email); });
            },
            [weak, email, done](const gem::TransactionResult& result) {
                if (!result.committed()) {
                    LogError(kModule, "HandleLogoutAccount", "", "the account rows were not removed (code %d)",
                             result.code);
                }
                postToMain([weak, email, done] {
                    if (auto self = weak.lock()) {
                        std::lock_guard<std::mutex> lock(self->mutex_);
                        self->locatedAddresses_.clear();
                        // A write that ended before the rows went (a state
                        // change, say) may have loaded the account again;
                        // writes run in order, so none after this one can.
                        auto& loaded = self->loadedAccounts_;
                        const auto gone = std::remove_if(loaded.begin(), loaded.end(), [&email](const AccountPtr& a) {
                            return a && a->email() == email;
                        });
                        if (gone != loaded.end()) {
                            loaded.erase(gone, loaded.end());
                            self->accountsChanged();
                        }
                    }
                    if (done) done();
                });
            });
    });
}

void AccountModuleImpl::PostProcessLogout(const std::string& email, bool isMaster, const AccountPtr& account,
                                          std::function<void()> completion) {
    // No later request of the address carries the old token.
    RPCClientFactory::sharedInstance()->get_client(email)->setToken("");
    // Parked changes hold the user database; their rows wait for the next
    // login of the address.
    OfflineTaskManager::ForgetParkedTasks(email);
    auto center = sdkRoot_ ? sdkRoot_->taskCenter() : SDKRoot::GetTaskCenter();
    if (!isMaster || !center) {
        completion();
        return;
    }
    std::weak_ptr<AccountModuleImpl> weak = weak_from_this();
    // The observers clean up only once every queue has stopped, so that no
    // task of the account runs meanwhile.
    center->stop([weak, account, completion] {
        postToMain([weak, account, completion] {
            auto self = weak.lock();
            if (!self) return;
            for (const auto& observer : self->loginObserverList()) {
                if (observer) observer->OnLogout(account);
            }
            completion();
        });
    });
}

void AccountModuleImpl::forgetUserDatabase(const std::string& email) {
    // The user's services were made over that database and go with it, so
    // that the next login makes them afresh over the new one: kept, a mail
    // root that says it is set up opens no push again, and folder items and
    // sync points of the old rows are written into the new database.
    if (auto users = sdkRoot_ ? sdkRoot_->userCache() : nullptr) users->RemoveUser(email);
    sdkContext_->RemoveDataContext(email);
    std::lock_guard<std::mutex> lock(mutex_);
    migratedAddresses_.erase(email);
    userDatabasePaths_.erase(email);
}

void AccountModuleImpl::UserDatabaseCleared(const std::string& email) { forgetUserDatabase(email); }

void AccountModuleImpl::clearData(const AccountPtr& account, std::function<void()> completion) {
    if (account) {
        const std::string email = account->email();
        const std::string databaseFolder = sdkContext_->GetConfigValue(kConfigDbPath);
        auto files = zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager;
        if (files && databaseFolder != ":memory:") {
            const std::string base = databaseFolder + "/" + SDKContext::kDatabaseFolder + "/";
            const std::string byEmail = base + zorvel::StringUtils::md5(email) + "/";
            const std::string byUserId =
                account->userID().empty() ? std::string() : base + zorvel::StringUtils::md5(account->userID()) + "/";
            const std::string target = files->IsFileExist(byEmail) ? byEmail : byUserId;
            if (!target.empty() && files->IsFileExist(target)) files->DeleteTheFile(target);
        }
        // The open database of the deleted folder is let go, so that a later
        // login in this process opens a new one instead of writing into the
        // deleted file.
        forgetUserDatabase(email);
    }
    RPCClientFactory::sharedInstance()->ClearConfig(sdkContext_->GetConfigValue(kConfigDocPath));
    {
        // The located configurations went with the rest.
        std::lock_guard<std::mutex> lock(mutex_);
        locatedAddresses_.clear();
    }
    CacheCenter::sharedInstance()->ClearAll();
    // Answered once the wipe is done: a caller that waits for it must not
    // wait for ever.
    if (completion) completion();
}

}  // namespace wan
