// The generated interface of the SDK entrance: what the user interface calls
// to bring the core up, and the records and callbacks it passes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace zorvel_gen {

class RpcClient;
class SecurityUtil;
class PlatformNotificationObserver;
class KeyChain;
class Logger;
class Robot;
class AppMonitor;
class AccountModule;

// The application's parameters, in bridge order.
struct AppParam {
    std::string appDisplayName;
    std::string appVersion;
    std::string appDocPath;
    std::string appCachePath;
    std::string appDbPath;
    std::string appLanguage;
    std::string osVersion;
    std::string deviceModel;
    std::string i18nPath;
    std::string appLogPath;
    std::string appConfigPath;
};

// Values the application reports about the machine.
struct SystemParam {
    int64_t freeDiskSize = 0;
    int64_t memorySize = 0;
    int32_t cpuCores = 0;
};

// Answers the key of a database (the account database asks with 0). The
// answer is the key's bytes; an empty answer means no key is available.
class DatabaseEncryptCallback {
public:
    virtual ~DatabaseEncryptCallback() = default;
    virtual std::string call(int32_t which) = 0;
};

class SDKListener {
public:
    virtual ~SDKListener() = default;
    virtual void OnSDKSetup() = 0;
};

class SDKEntrance {
public:
    virtual ~SDKEntrance() = default;

    virtual void InitWithAppParam(const AppParam& param, const std::shared_ptr<DatabaseEncryptCallback>& callback) = 0;
    virtual void SetupSDK(const std::string& appName, const std::string& appKey) = 0;
    virtual void SetAuthInfo(const std::string& authName, const std::string& authSecret) = 0;
    virtual bool IsMigrated() = 0;
    virtual void AddSDKListener(const std::shared_ptr<SDKListener>& listener) = 0;
    virtual void RemoveSDKListener(const std::shared_ptr<SDKListener>& listener) = 0;
    virtual std::shared_ptr<AccountModule> accountModule() = 0;
    virtual std::string currentLanguage() = 0;

    // The entrance of the process root; null while the root is not
    // initialised.
    static std::shared_ptr<SDKEntrance> CreateEntrance();
    static void InjectImp(const std::shared_ptr<RpcClient>& rpcClient, const std::shared_ptr<RpcClient>& pushClient,
                          const std::shared_ptr<SecurityUtil>& securityUtil,
                          const std::shared_ptr<PlatformNotificationObserver>& notificationObserver,
                          const std::shared_ptr<KeyChain>& keyChain);
    static void injectLogger(const std::shared_ptr<Logger>& logger);
    static void injectRobot(const std::shared_ptr<Robot>& robot);
    static void injectAppMonitor(const std::shared_ptr<AppMonitor>& monitor);
    static void Exit();
    static void UnInit();
    static void SwitchEnvironment(int32_t index, bool clear);
};

}  // namespace zorvel_gen
