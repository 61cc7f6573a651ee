// Brings the core up: receives the application's parameters, sets the SDK
// up (configuration slots, RPC identity, preferences, switch configuration,
// version record, account database, account-independent services, task
// queue factory), owns the account module and tells the set-up listeners
// when it is done. When the account database cannot be opened (no key: the
// key chain could not be read, say) the set-up ends there, with the error
// in `SetupError`, and the listeners are not told.
//
// Threads: start-up (InitWithAppParam, SetupSDK, the injections) runs on the
// application's main thread before the task queues start; listeners are
// called on it. The listener list and the account module are guarded by a
// lock, so the other operations may come from any thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "driver/error/error.h"
#include "src/skeleton/zorvel_gen/sdk_entrance.h"

namespace wan {

class AccountModule;
class AccountRepository;
class SDKContext;
class SDKRoot;

class SDKEntrance final : public zorvel_gen::SDKEntrance, public std::enable_shared_from_this<SDKEntrance> {
public:
    explicit SDKEntrance(SDKRoot* root);
    ~SDKEntrance() override;

    void InitWithAppParam(const zorvel_gen::AppParam& param,
                          const std::shared_ptr<zorvel_gen::DatabaseEncryptCallback>& callback) override;
    void SetupSDK(const std::string& appName, const std::string& appKey) override;
    void SetAuthInfo(const std::string& authName, const std::string& authSecret) override;
    bool IsMigrated() override;
    void AddSDKListener(const std::shared_ptr<zorvel_gen::SDKListener>& listener) override;
    void RemoveSDKListener(const std::shared_ptr<zorvel_gen::SDKListener>& listener) override;
    std::shared_ptr<zorvel_gen::AccountModule> accountModule() override;
    std::string currentLanguage() override;

    // The module of the accounts kit, made on first use.
    std::shared_ptr<AccountModule> GetAccountModule();
    // Sends the switch configuration through the "root" client; np = 1 turns
    // the alternative gateway on. A failed request changes nothing.
    void UpdateSwitchConfig();
    std::shared_ptr<AccountRepository> GetAccountRepository();
    std::shared_ptr<zorvel_gen::DatabaseEncryptCallback> keyCallback();
    // Why the last SetupSDK ended early; null when it ran to its end.
    ErrorPtr SetupError();

private:
    SDKRoot* const root_;
    const std::shared_ptr<SDKContext> context_;
    std::mutex mutex_;
    std::shared_ptr<AccountModule> accountModule_;
    std::shared_ptr<zorvel_gen::DatabaseEncryptCallback> keyCallback_;
    std::vector<std::shared_ptr<zorvel_gen::SDKListener>> listeners_;
    ErrorPtr setupError_;
};

}  // namespace wan
