#include "src/skeleton/sdk/sdk_entrance.h"

#include <algorithm>
#include <utility>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/i18n/i18n_utils.h"
#include "driver/cache/cache_center.h"
#include "driver/monitor/logger_imp.h"
#include "driver/platform/platform_imp_holder.h"
#include "driver/preferences/preferences.h"
#include "driver/rpc/rpc_client_factory.h"
#include "driver/rpc/rpc_config.h"
#include "driver/rpc/system_requests.h"
#include "driver/task/am_task_center.h"
#include "driver/util/log_line.h"
#include "driver/zorvel_gen/rpc_client.h"
#include "src/skeleton/account/account_module.h"
#include "src/skeleton/biz/account_requests.h"
#include "src/skeleton/registry/service_manager.h"
#include "src/skeleton/sdk/database_key.h"
#include "src/skeleton/sdk/open_sdk_imp.h"
#include "src/skeleton/sdk/platform_notification_observer_proxy.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/sdk/sdk_task_queue_factory.h"
#include "src/skeleton/upgrade/sdk_upgrade_manager.h"

namespace wan {

namespace {
constexpr const char* kSdkEntranceModule = "SDKEntrance";
}

SDKEntrance::SDKEntrance(SDKRoot* root) : root_(root), context_(SDKContext::sharedInstance()) {
    context_->setRoot(root);
}

SDKEntrance::~SDKEntrance() = default;

void SDKEntrance::InitWithAppParam(const zorvel_gen::AppParam& param,
                                   const std::shared_ptr<zorvel_gen::DatabaseEncryptCallback>& callback) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        keyCallback_ = callback;
    }
    context_->SetConfigValue(kConfigDocPath, param.appDocPath);
    context_->SetConfigValue(kConfigCachePath, param.appCachePath);
    context_->SetConfigValue(kConfigDbPath, param.appDbPath);
    context_->SetConfigValue(kConfigOsVersion, param.osVersion);
    context_->SetConfigValue(kConfigDeviceModel, param.deviceModel);
    context_->SetConfigValue(kConfigAppVersion, param.appVersion);
    context_->SetConfigValue(kConfigDisplayName, param.appDisplayName);
    context_->SetConfigValue(kConfigLanguage, param.appLanguage);
    I18N::I18nUtils::getInstance()->addMO(
        param.i18nPath, [](int) { return 0; }, 1, I18N::I18nUtils::DEFAULT_DOMAIN);
    CacheCenter::sharedInstance()->setRootPath(param.appCachePath);
    if (auto client = PlatformImpHolder::sharedInstance()->rpc_client) client->setCocurrentOperationCount(5);
    RPCClientFactory::sharedInstance()->LoadConfig(param.appDocPath);
    context_->LoadFolderNameConfig(param.appConfigPath);
}

void SDKEntrance::SetupSDK(const std::string& appName, const std::string& appKey) {
    context_->SetConfigValue(kConfigAppName, appName);
    context_->SetConfigValue(kConfigAppKey, appKey);
    // Every request this library sends must resolve by name before the first
    // one goes out.
    EnsureAccountRequestDefinitions();
    RPCClientFactory::sharedInstance()->SetAppInfo(appName, appKey, context_->GetConfigValue(kConfigAppVersion));
    if (auto preferences = root_->preferences()) preferences->Load(context_->GetConfigValue(kConfigDocPath));
    UpdateSwitchConfig();
    auto upgrades = root_->upgradeManager();
    if (upgrades) upgrades->LoadVersions();

    std::shared_ptr<zorvel_gen::DatabaseEncryptCallback> callback;
    std::shared_ptr<AccountModule> earlyModule;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The default key is the installation's random key from the key
        // chain; it is never derived from the application key.
        if (!keyCallback_) keyCallback_ = std::make_shared<InstallationKeyCallback>();
        callback = keyCallback_;
        earlyModule = accountModule_;
        setupError_ = nullptr;
    }
    bool created = false;
    // Without the account database no account loads or is stored: set-up
    // stops here, and SetupError says why, rather than start services on
    // nothing.
    if (auto error = context_->InitializeRootContext(context_->GetConfigValue(kConfigDbPath), callback, created)) {
        LogError(kSdkEntranceModule, "SetupSDK", "", "start-up ended: %s", error->error_msg().c_str());
        std::lock_guard<std::mutex> lock(mutex_);
        setupError_ = error;
        return;
    }
    if (auto proxy = root_->notificationProxy()) proxy->AddNotification("WANUserSessionExpired");
    if (auto manager = root_->serviceManager()) manager->LoadAccountIndependentService();
    // A module made before the account database opened found no account
    // to load.
    if (earlyModule) earlyModule->LoadStoredAccounts();
    if (auto module = GetAccountModule()) module->setDatabaseEncryptCallback(callback);
    if (auto center = root_->taskCenter()) {
        center->setTaskQueueFactory(std::make_shared<SDKTaskQueueFactory>(GetAccountRepository()));
    }
    if (upgrades) upgrades->MarkAllApplied(created);

    std::vector<std::shared_ptr<zorvel_gen::SDKListener>> listeners;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        listeners = listeners_;
    }
    for (const auto& listener : listeners) listener->OnSDKSetup();
}

void SDKEntrance::UpdateSwitchConfig() {
    auto request = std::make_shared<ApiSwitchConfigRequest>(context_->GetConfigValue(kConfigAppKey),
                                                            context_->GetConfigValue(kConfigAppName),
                                                            context_->GetConfigValue(kConfigAppVersion));
    request->onSuccess = [](const std::shared_ptr<ApiBaseResponse>& response) {
        auto answer = std::dynamic_pointer_cast<ApiSwitchConfigResponse>(response);
        if (answer) RPCClientFactory::sharedInstance()->SetAServerEnabled(answer->np == 1);
    };
    request->onFailure = [](const std::shared_ptr<ApiBaseResponse>& response) {
        LogWarning(kSdkEntranceModule, "UpdateSwitchConfig", "", "switch configuration failed (%d)",
                   response ? response->resultCode : 0);
    };
    if (auto client = RPCClientFactory::sharedInstance()->get_client(RPCClientFactory::kRootAccount)) {
        client->send(request, nullptr);
    }
}

void SDKEntrance::SetAuthInfo(const std::string& authName, const std::string& authSecret) {
    context_->SetConfigValue(kConfigAuthName, authName);
    context_->SetConfigValue(kConfigAuthSecret, authSecret);
    RPCClientFactory::sharedInstance()->SetAuthInfo(authName, authSecret);
}

bool SDKEntrance::IsMigrated() { return context_->rootContext() && context_->rootMigrated(); }

void SDKEntrance::AddSDKListener(const std::shared_ptr<zorvel_gen::SDKListener>& listener) {
    if (!listener) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) return;
    listeners_.push_back(listener);
}

void SDKEntrance::RemoveSDKListener(const std::shared_ptr<zorvel_gen::SDKListener>& listener) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it != listeners_.end()) listeners_.erase(it);
}

std::shared_ptr<AccountModule> SDKEntrance::GetAccountModule() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (accountModule_) return accountModule_;
    }
    // Made outside the lock: the module's set-up may call the entrance.
    auto module = AccountModule::Make(context_, root_);
    if (!module) return nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (accountModule_) return accountModule_;
        accountModule_ = module;
    }
    module->Setup();
    if (auto manager = root_->serviceManager()) {
        module->AddLoginObserver(manager);
        module->AddAccountDBObserver(manager);
    }
    return module;
}

std::shared_ptr<zorvel_gen::AccountModule> SDKEntrance::accountModule() { return GetAccountModule(); }

std::shared_ptr<AccountRepository> SDKEntrance::GetAccountRepository() {
    std::shared_ptr<AccountModule> module;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        module = accountModule_;
    }
    if (!module) {
        LogError(kSdkEntranceModule, "account_repository", "", "account module not initialized, you should call SetupSDK first");
        return nullptr;
    }
    return module;
}

std::shared_ptr<zorvel_gen::DatabaseEncryptCallback> SDKEntrance::keyCallback() {
    std::lock_guard<std::mutex> lock(mutex_);
    return keyCallback_;
}

ErrorPtr SDKEntrance::SetupError() {
    std::lock_guard<std::mutex> lock(mutex_);
    return setupError_;
}

std::string SDKEntrance::currentLanguage() { return context_->GetConfigValue(kConfigLanguage); }

}  // namespace wan

namespace zorvel_gen {

std::shared_ptr<SDKEntrance> SDKEntrance::CreateEntrance() {
    auto root = wan::SDKRoot::Process();
    return root ? root->entrance() : nullptr;
}

void SDKEntrance::InjectImp(const std::shared_ptr<RpcClient>& rpcClient, const std::shared_ptr<RpcClient>& pushClient,
                            const std::shared_ptr<SecurityUtil>& securityUtil,
                            const std::shared_ptr<PlatformNotificationObserver>& notificationObserver,
                            const std::shared_ptr<KeyChain>& keyChain) {
    auto holder = wan::PlatformImpHolder::sharedInstance();
    holder->rpc_client = rpcClient;
    holder->push_client = pushClient;
    holder->security_util = securityUtil;
    holder->notification_observer = notificationObserver;
    holder->key_chain = keyChain;
    holder->app_monitor = std::make_shared<wan::DummyAppMonitor>();
}

void SDKEntrance::injectLogger(const std::shared_ptr<Logger>& logger) {
    if (logger) {
        zorvel::Logger::_log_imp = std::make_shared<wan::LoggerImp>(logger);
    } else {
        zorvel::Logger::_log_imp = std::shared_ptr<zorvel::ILogger>();
    }
}

void SDKEntrance::injectRobot(const std::shared_ptr<Robot>& robot) { wan::PlatformImpHolder::sharedInstance()->robot = robot; }

void SDKEntrance::injectAppMonitor(const std::shared_ptr<AppMonitor>& monitor) {
    if (monitor) wan::PlatformImpHolder::sharedInstance()->app_monitor = monitor;
}

void SDKEntrance::Exit() {
    if (auto root = wan::SDKRoot::Process()) root->Clear();
}

void SDKEntrance::UnInit() {
    InjectImp(nullptr, nullptr, nullptr, nullptr, nullptr);
    injectLogger(nullptr);
    injectRobot(nullptr);
    wan::RPCClientFactory::sharedInstance()->ClearConfig(
        wan::SDKContext::sharedInstance()->GetConfigValue(wan::kConfigDocPath));
}

void SDKEntrance::SwitchEnvironment(int32_t index, bool clear) {
    const bool changed = wan::RPCConfig::SetEnvironment(index);
    if (!changed || !clear) return;
    auto context = wan::SDKContext::sharedInstance();
    auto factory = wan::RPCClientFactory::sharedInstance();
    factory->ClearConfig(context->GetConfigValue(wan::kConfigDocPath));
    factory->SetAuthInfo(context->GetConfigValue(wan::kConfigAuthName), context->GetConfigValue(wan::kConfigAuthSecret));
    factory->SetAppInfo(context->GetConfigValue(wan::kConfigAppName), context->GetConfigValue(wan::kConfigAppKey),
                        context->GetConfigValue(wan::kConfigAppVersion));
}

}  // namespace zorvel_gen
