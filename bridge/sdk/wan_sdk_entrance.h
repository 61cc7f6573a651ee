// `WANSDKEntrance`: the Qt face of the core's start-up entrance. One proxy
// per core entrance; operations run the core on the caller's thread and a
// throw from the core gives the operation's empty value (logged).
//
// Before the first use the bootstrap runs once: it makes the platform
// services the core needs from the system (the RPC and push clients on
// libcurl, the security utility, the notification relay to the GUI thread,
// the key chain: the Secret Service when the session has one, else a 0600
// file in the data folder) and injects them.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "bridge/account/login_values.h"

namespace zorvel::platform {
class LinuxRpcClient;
class RpcProxy;
}  // namespace zorvel::platform
namespace zorvel_gen {
class SDKEntrance;
class Logger;
class Robot;
class AppMonitor;
class RpcClient;
class SecurityUtil;
class PlatformNotificationObserver;
class KeyChain;
class DatabaseEncryptCallback;
}  // namespace zorvel_gen
class WANAccountModule;

// Told at the end of each core set-up, on the thread that runs it.
class WANSDKListener {
public:
    virtual ~WANSDKListener() = default;
    virtual void OnSDKSetup() = 0;
};

class WANSDKEntrance {
public:
    // Where start-up finds what it reads, and under which name its folders
    // are made. An empty path is a resource that is missing: start-up goes
    // on without it.
    struct Resources {
        QString bundleId = QStringLiteral("quenrak");
        // The start-up settings (application, environments, certificate).
        QString settingsFile;
        // The compiled translation catalogues (<code>.mo).
        QString catalogueFolder;
        // The core's folder-name configuration file.
        QString configFile;
        QString osReleaseFile = QStringLiteral("/etc/os-release");
    };
    static void setResources(Resources resources);
    static Resources resources();

    // Makes and injects the platform services, once per process; every
    // class operation of the entrance runs it first (the resources, which
    // name the folders it makes, are set before it), so that an injection
    // made early is never undone by it. The framework's own services (threads,
    // timers, files, time zones) need no bridge objects: they are C++ classes
    // implementing the core's interfaces themselves, injected as the library
    // loads (platform/linux/platform_loader.cpp).
    static void Bootstrap();

    // The entrance of the process's SDK root; null while the core has none.
    static std::shared_ptr<WANSDKEntrance> CreateEntrance();
    static std::shared_ptr<WANSDKEntrance> fromCore(const std::shared_ptr<zorvel_gen::SDKEntrance>& core);
    explicit WANSDKEntrance(std::shared_ptr<zorvel_gen::SDKEntrance> core) : core_(std::move(core)) {}

    static void InjectImp(const std::shared_ptr<zorvel_gen::RpcClient>& rpcClient,
                          const std::shared_ptr<zorvel_gen::RpcClient>& pushClient,
                          const std::shared_ptr<zorvel_gen::SecurityUtil>& securityUtil,
                          const std::shared_ptr<zorvel_gen::PlatformNotificationObserver>& observer,
                          const std::shared_ptr<zorvel_gen::KeyChain>& keyChain);
    static void injectLogger(const std::shared_ptr<zorvel_gen::Logger>& logger);
    // The application's logger for the core and for the push stream's own
    // set-up and error lines (null: the core drops its lines, the stream
    // writes to the core log).
    static void setLogger(const std::shared_ptr<zorvel_gen::Logger>& logger);
    // Attaches an alternative gateway to the RPC client the bootstrap made
    // (null detaches it): while one is attached the core sends to its
    // gateway addresses, through the proxy the gateway names.
    static void setRPCProxy(const std::shared_ptr<zorvel::platform::RpcProxy>& proxy);
    // The RPC client the bootstrap made and injected.
    static std::shared_ptr<zorvel::platform::LinuxRpcClient> bootstrapRpcClient();
    // The class operations and the instance operations, each in the order
    // of the interface.
    static const QStringList& classOperationNames();
    static const QStringList& instanceOperationNames();
    static void injectRobot(const std::shared_ptr<zorvel_gen::Robot>& robot);
    static void injectAppMonitor(const std::shared_ptr<zorvel_gen::AppMonitor>& monitor);
    static void Exit();
    static void UnInit();
    static void SwitchEnvironment(qint32 index, bool clear);

    // The key of an encrypted database; null keeps the installation's own
    // key (in the key chain).
    void InitWithAppParam(const WANAppParam& param, std::function<QString(qint32 which)> databaseKey);
    void SetupSDK(const QString& appName, const QString& appKey);
    void SetAuthInfo(const QString& authName, const QString& secret);
    bool IsMigrated();
    void AddSDKListener(const std::shared_ptr<WANSDKListener>& listener);
    void RemoveSDKListener(const std::shared_ptr<WANSDKListener>& listener);
    // The core's account module, the same proxy on every call while it
    // lives; null when the core gives none.
    std::shared_ptr<WANAccountModule> accountModule();
    QString currentLanguage();

    // The start-up of the application: the parameters from the system's
    // folders (XDG: data and cache under the bundle id, the database
    // folder the data folder, no log folder here), the settings file, the
    // system version (os-release), device model "Linux", the catalogue of
    // the interface language, then the core's parameters and set-up.
    void initializeWithAppName(const QString& appName, const QString& appKey, const QString& appVersion);
    // The parameters that start-up hands the core, as the system gives them
    // now.
    static WANAppParam startupParameters(const QString& appVersion);

    // The language the interface runs in, from the preferred languages in
    // order (as `QLocale::uiLanguages()` gives them): "en" when the first
    // begins with "en", "zh-Hant" when it begins with "zh-Hant", else
    // "zh-Hans". Qt lists a name without script ("zh-TW") before its full
    // form ("zh-Hant-TW"); the full form is the one looked at.
    static QString getCurrentLanguage(const QStringList& preferred);
    static QString getCurrentLanguage();
    // The translation catalogue of a language: "zh_CN", "zh_TW", or ""
    // (English has none).
    static QString moLanguageCode(const QString& language);

private:
    const std::shared_ptr<zorvel_gen::SDKEntrance> core_;
};

// Field-less holders that travel with the entrance; nothing reads them.
// `description()` names the class and the object's address.
class WANRPCHost {
public:
    static WANRPCHost RPCHost() { return {}; }
    QString description() const;
};

class WANSDKConst {
public:
    static WANSDKConst SDKConst() { return {}; }
    QString description() const;
};
