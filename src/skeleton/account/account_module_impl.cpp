// The frame of the account module: construction, observers, settings, and
// account loading and switching.
#include "src/skeleton/account/account_module_impl.h"

#include <algorithm>
#include <utility>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "acd/filter_sort_sql_model.h"
#include "acd/values/acd_variant.h"
#include "driver/error/built_in_texts.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "src/skeleton/account/account_module_internal.h"
#include "src/skeleton/sdk/sdk_context.h"

namespace wan {

namespace account_internal {

ErrorPtr invalidAddressError() {
    return serviceError(401, TranslateBuiltInText("Please input the correct email address"));
}

ErrorPtr loginRunningError() {
    return serviceError(AccountModuleImpl::kLoginRunningCode, TranslateBuiltInText("Is logining now."));
}

std::string trimmed(const std::string& text) {
    std::string copy = text;
    zorvel::StringUtils::trim(copy);
    return copy;
}

std::shared_ptr<Account> accountWithEmail(const std::shared_ptr<gem::Connection>& connection,
                                          const std::string& email) {
    auto query = Account::queryWithCondition("email = ?", connection);
    if (!query) return nullptr;
    query->bind(email);
    if (!query->next()) return nullptr;
    return Account::objectFromQuery(query, 0, false);
}

}  // namespace account_internal

using namespace account_internal;

AccountModuleImpl::AccountModuleImpl(std::shared_ptr<SDKContext> sdkContext, SDKRoot* sdkRoot)
    : sdkRoot_(sdkRoot), sdkContext_(sdkContext ? std::move(sdkContext) : SDKContext::sharedInstance()) {
    countAccountChanges();
}

AccountModuleImpl::~AccountModuleImpl() = default;

std::shared_ptr<gem::Context> AccountModuleImpl::accountDatabase() const { return sdkContext_->rootContext(); }

// ---- observers

void AccountModuleImpl::AddLoginObserver(const std::shared_ptr<ILoginObserver>& observer) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!loginObservers_) loginObservers_ = std::make_unique<std::vector<std::shared_ptr<ILoginObserver>>>();
    loginObservers_->push_back(observer);
}

void AccountModuleImpl::RemoveLoginObserver(const std::shared_ptr<ILoginObserver>& observer) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!loginObservers_) return;
    auto it = std::find(loginObservers_->begin(), loginObservers_->end(), observer);
    if (it != loginObservers_->end()) loginObservers_->erase(it);
}

void AccountModuleImpl::AddAccountDBObserver(const std::shared_ptr<IAccountDBObserver>& observer) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!accountDBObservers_) {
        accountDBObservers_ = std::make_unique<std::vector<std::shared_ptr<IAccountDBObserver>>>();
    }
    accountDBObservers_->push_back(observer);
}

void AccountModuleImpl::RemoveAccountDBObserver(const std::shared_ptr<IAccountDBObserver>& observer) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!accountDBObservers_) return;
    auto it = std::find(accountDBObservers_->begin(), accountDBObservers_->end(), observer);
    if (it != accountDBObservers_->end()) accountDBObservers_->erase(it);
}

std::vector<std::shared_ptr<ILoginObserver>> AccountModuleImpl::loginObserverList() {
    std::lock_guard<std::mutex> lock(mutex_);
    return loginObservers_ ? *loginObservers_ : std::vector<std::shared_ptr<ILoginObserver>>();
}

std::vector<std::shared_ptr<IAccountDBObserver>> AccountModuleImpl::accountDBObserverList() {
    std::lock_guard<std::mutex> lock(mutex_);
    return accountDBObservers_ ? *accountDBObservers_ : std::vector<std::shared_ptr<IAccountDBObserver>>();
}

void AccountModuleImpl::NotifyLoginObservers(const AccountPtr& account) {
    for (const auto& observer : loginObserverList()) {
        if (observer) observer->OnLoginSuccess(account);
    }
}

// ---- settings

void AccountModuleImpl::setDatabaseEncryptCallback(
    const std::shared_ptr<zorvel_gen::DatabaseEncryptCallback>& callback) {
    std::lock_guard<std::mutex> lock(mutex_);
    databaseEncryptCallback_ = callback;
}

void AccountModuleImpl::SetAuthProxy(const std::shared_ptr<zorvel_gen::AuthProxy>& proxy) {
    std::lock_guard<std::mutex> lock(mutex_);
    authProxy_ = proxy;
}

void AccountModuleImpl::SetAccountAutoBinding(bool enabled) { autoBinding_ = enabled; }

bool AccountModuleImpl::beginLogin() {
    bool expected = false;
    return loginInProgress_.compare_exchange_strong(expected, true);
}

void AccountModuleImpl::endLogin() { loginInProgress_ = false; }

bool AccountModuleImpl::serviceLocated(const std::string& email) {
    std::lock_guard<std::mutex> lock(mutex_);
    return locatedAddresses_.count(email) != 0;
}

std::string AccountModuleImpl::UserDatabasePath(const std::string& email) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = userDatabasePaths_.find(email);
    return it == userDatabasePaths_.end() ? std::string() : it->second;
}

void AccountModuleImpl::setLoadedAccounts(AccountList accounts) {
    std::lock_guard<std::mutex> lock(mutex_);
    loadedAccounts_ = std::move(accounts);
    accountsChanged();
}

AccountModule::AccountPtr AccountModuleImpl::firstMasterAccount() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& account : loadedAccounts_) {
        if (account && account->isMasterAccount()) return account;
    }
    return nullptr;
}

// ---- loading

void AccountModuleImpl::Setup() { LoadStoredAccounts(); }

void AccountModuleImpl::LoadStoredAccounts() {
    auto accounts = accountDatabase();
    if (!accounts) {
        LogWarning(kModule, "LoadStoredAccounts", "", "no account database yet; no account is loaded");
        return;
    }
    AccountList list;
    accounts->executeReadAndWait(
        [&](const std::shared_ptr<gem::ReadConnection>& connection) { list = QueryBindedAccounts(connection, ""); });
    setLoadedAccounts(std::move(list));
}

std::vector<AccountModule::AccountPtr> AccountModuleImpl::getAllAccounts() {
    if (!accountsLoaded_) {
        LogError(kModule, "getAllAccounts", "", "account has not init");
        return {};
    }
    std::lock_guard<std::mutex> lock(mutex_);
    return loadedAccounts_;
}

bool AccountModuleImpl::HasLogin(const AccountPtr& account) {
    if (!account) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& loaded : loadedAccounts_) {
        // The list's row counts, not the handed one: it carries the state
        // the last write left.
        if (loaded && loaded->email() == account->email()) return loaded->retrievalStatus() == 0;
    }
    return false;
}

std::shared_ptr<AccountModule::AccountSQLModel> AccountModuleImpl::GetAccountSQLModel() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (accountSQLModel_) return accountSQLModel_;
    }
    auto accounts = accountDatabase();
    if (!accounts) return nullptr;
    // Made on "main" only, so two first calls cannot race to make two.
    auto model = std::make_shared<AccountSQLModel>(nullptr);
    model->setup(accounts, "", "", "", -1, nullptr, nullptr, false, nullptr, acd::ACDVariant::nullValue(), true);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!accountSQLModel_) accountSQLModel_ = model;
    return accountSQLModel_;
}

void AccountModuleImpl::ChangeCurrentAccount(const AccountPtr& account, std::function<void()> completion,
                                             ErrorFunction failure) {
    // The caller that can hear a failure hears it; one that passes only the
    // completion still hears the end.
    auto failed = [completion, failure](const ErrorPtr& error) {
        postToMain([completion, failure, error] {
            if (failure) {
                failure(error);
            } else if (completion) {
                completion();
            }
        });
    };
    // No account is no switch: clearing every row's mark would leave no
    // current account at all.
    if (!account || account->email().empty()) {
        LogError(kModule, "ChangeCurrentAccount", "", "no account to make current");
        failed(localError(kErrorNotSaved, "No account to make current."));
        return;
    }
    const std::string email = account->email();
    auto finish = [completion = std::move(completion), failed](const gem::TransactionResult& result) {
        if (!result.committed()) {
            LogError(kModule, "ChangeCurrentAccount", "", "the current account was not changed (code %d)",
                     result.code);
            failed(localError(kErrorNotSaved, "The current account could not be changed (code " +
                                                  std::to_string(result.code) + ")."));
            return;
        }
        postToMain([completion] {
            if (completion) completion();
        });
    };
    auto accounts = accountDatabase();
    if (!accounts) {
        finish(gem::TransactionResult::notRun("no account database"));
        return;
    }
    accounts->executeWrite(
        [email](const std::shared_ptr<gem::ReadWriteConnection>& connection, bool& rollback,
                gem::TransactionCompletion&) {
            for (const auto& row : Account::allObjects(connection)) {
                auto changed = row->mutableCopy();
                changed->setIsCurAccount(row->email() == email);
                if (!changed->updateObject(connection)) {
                    rollback = true;
                    return;
                }
            }
        },
        std::move(finish));
}

std::shared_ptr<zorvel_gen::ICancel> AccountModuleImpl::getAvatar(const AccountPtr&, const std::string&, int32_t,
                                                                  int64_t,
                                                                  const std::shared_ptr<zorvel_gen::DataCallback>&,
                                                                  ErrorFunction failure) {
    // Avatars are fetched by the user interface's avatar loader; the module
    // has none to give. It says so once where the desktop's form calls back
    // neither way, which would leave a caller waiting for good.
    postToMain([failure] {
        if (failure) failure(NotAvailable("getAvatar"));
    });
    return nullptr;
}

void AccountModuleImpl::loginWithQRCode(const std::string&, AccountFunction, ErrorFunction failure) {
    // There is no QR-code sign-in; a login that called nothing back would
    // never end for its caller, so it ends once as not available.
    postToMain([failure] {
        if (failure) failure(NotAvailable("loginWithQRCode"));
    });
}

void AccountModuleImpl::clearFolderSyncKey(const AccountPtr&) {}

}  // namespace wan
