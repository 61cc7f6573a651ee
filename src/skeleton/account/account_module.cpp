#include "src/skeleton/account/account_module.h"

#include <mutex>
#include <utility>

#include "driver/error/error.h"
#include "driver/util/log_line.h"
#include "src/skeleton/account/account_module_impl.h"

namespace wan {

namespace {

constexpr const char* kAccountModuleModule = "AccountModule";

std::mutex& settingsMutex() {
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}

AccountModule::Factory& factorySlot() {
    static AccountModule::Factory* factory = new AccountModule::Factory();
    return *factory;
}

std::string& certificateSlot() {
    static std::string* certificate = new std::string();
    return *certificate;
}

void unavailable(const char* operation) {
    LogError(kAccountModuleModule, operation, "", "%s is not provided by this account module", operation);
}

}  // namespace

void AccountModule::SetFactory(Factory factory) {
    std::lock_guard<std::mutex> lock(settingsMutex());
    factorySlot() = std::move(factory);
}

std::shared_ptr<AccountModule> AccountModule::Make(const std::shared_ptr<SDKContext>& context, SDKRoot* root) {
    Factory factory;
    {
        std::lock_guard<std::mutex> lock(settingsMutex());
        factory = factorySlot();
    }
    if (factory) return factory(context, root);
    return std::make_shared<AccountModuleImpl>(context, root);
}

void AccountModule::SetPasswordCertificate(const std::string& certificate) {
    std::lock_guard<std::mutex> lock(settingsMutex());
    certificateSlot() = certificate;
}

std::string AccountModule::PasswordCertificate() {
    std::lock_guard<std::mutex> lock(settingsMutex());
    return certificateSlot();
}

AccountModule::ErrorPtr AccountModule::NotAvailable(const std::string& operation) {
    return std::make_shared<Error>(kNotAvailable, operation + " is not available", false);
}

// ---- what a module that does not provide an operation answers

void AccountRepository::SaveLoggedInAccount(const std::shared_ptr<MutableAccount>&, const std::string&,
                                            AccountFunction) {
    unavailable("SaveLoggedInAccount");
}

void AccountRepository::UpdateAccountStatus(const std::string&, int32_t) { unavailable("UpdateAccountStatus"); }

void AccountModule::RemoveLoginObserver(const std::shared_ptr<ILoginObserver>&) {}

void AccountModule::RemoveAccountDBObserver(const std::shared_ptr<IAccountDBObserver>&) {}

void AccountModule::locate(const std::string&, const std::shared_ptr<zorvel_gen::LocateSuccessCallback>&,
                           ErrorFunction failure) {
    if (failure) failure(NotAvailable("locate"));
}

namespace {

void failLogin(const std::shared_ptr<zorvel_gen::LoginFailureCallBack>& failure, const char* operation) {
    if (failure) failure->call("", "", AccountModule::NotAvailable(operation), "", "", "");
}

}  // namespace

void AccountModule::loginWithSSOAuthCode(const std::string&, const std::string&, AccountFunction,
                                         const std::shared_ptr<zorvel_gen::LoginFailureCallBack>& failure) {
    failLogin(failure, "loginWithSSOAuthCode");
}

void AccountModule::loginWithOpenToken(const std::string&, AccountFunction,
                                       const std::shared_ptr<zorvel_gen::LoginFailureCallBack>& failure) {
    failLogin(failure, "loginWithOpenToken");
}

void AccountModule::loginWithSSOToken(const std::string&, const std::string&, AccountFunction,
                                      const std::shared_ptr<zorvel_gen::LoginFailureCallBack>& failure) {
    failLogin(failure, "loginWithSSOToken");
}

void AccountModule::loginWithQRCode(const std::string&, AccountFunction, ErrorFunction failure) {
    if (failure) failure(NotAvailable("loginWithQRCode"));
}

void AccountModule::logoutOnLocal(const std::string&, std::function<void()> done) {
    unavailable("logoutOnLocal");
    if (done) done();
}

void AccountModule::loginSubFlowOAuth(const std::string&, const std::shared_ptr<zorvel_gen::LoginChallengeBlock>&,
                                      AccountFunction, ErrorFunction failure) {
    if (failure) failure(NotAvailable("loginSubFlowOAuth"));
}

void AccountModule::clearData(const AccountPtr&, std::function<void()> completion) {
    unavailable("clearData");
    if (completion) completion();
}

void AccountModule::UserDatabaseCleared(const std::string&) {}

void AccountModule::clearFolderSyncKey(const AccountPtr&) {}

void AccountModule::checkAccountType(const std::string&, const std::shared_ptr<zorvel_gen::CheckAccountTypeCallback>&,
                                     ErrorFunction failure) {
    if (failure) failure(NotAvailable("checkAccountType"));
}

std::shared_ptr<zorvel_gen::ICancel> AccountModule::getAvatar(const AccountPtr&, const std::string&, int32_t, int64_t,
                                                              const std::shared_ptr<zorvel_gen::DataCallback>&,
                                                              ErrorFunction failure) {
    if (failure) failure(NotAvailable("getAvatar"));
    return nullptr;
}

void AccountModule::SetAccountAutoBinding(bool) { unavailable("SetAccountAutoBinding"); }

std::shared_ptr<AccountModule::AccountSQLModel> AccountModule::GetAccountSQLModel() { return nullptr; }

void AccountModule::ChangeCurrentAccount(const AccountPtr&, std::function<void()> completion, ErrorFunction) {
    unavailable("ChangeCurrentAccount");
    if (completion) completion();
}

void AccountModule::Bind(const AccountPtr&, const std::string&, const std::string&, const std::string&,
                         std::function<void()>, ErrorFunction failure) {
    if (failure) failure(NotAvailable("Bind"));
}

void AccountModule::Unbind(const AccountPtr&, const std::string&, std::function<void()>, ErrorFunction failure) {
    if (failure) failure(NotAvailable("Unbind"));
}

void AccountModule::GetAttachedAccounts(const AccountPtr& account, std::function<void(const AccountList&)> success,
                                        ErrorFunction) {
    GetAttachedAccounts(account, std::move(success));
}

void AccountModule::LoggedWithExResponse(const zorvel_gen::AuthResponse& response, const std::string& accountKey,
                                         AccountFunction success, ErrorFunction) {
    LoggedWithExResponse(response, accountKey, std::move(success));
}

}  // namespace wan
