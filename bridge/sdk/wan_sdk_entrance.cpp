#include "bridge/sdk/wan_sdk_entrance.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>
#include <QSysInfo>
#include <map>
#include <utility>
#include <mutex>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "bridge/account/wan_account_module.h"
#include "bridge/sdk/app_folders.h"
#include "bridge/foundation/border.h"
#include "bridge/foundation/guard.h"
#include "bridge/sdk/notification_relay.h"
#include "bridge/user/wan_user.h"
#include "platform/linux/linux_key_chain.h"
#include "platform/linux/linux_push_client.h"
#include "platform/linux/linux_rpc_client.h"
#include "platform/linux/linux_security_util.h"
#include "src/mail/module/safebox_key.h"
#include "src/skeleton/account/account_module.h"
#include "src/skeleton/sdk/sdk_entrance.h"
#include "src/skeleton/sdk/startup_settings.h"
#include "src/skeleton/zorvel_gen/sdk_entrance.h"

// The forwarders that follow the rules are generated (wan_sdk_entrance_ops.cpp,
// from wan_sdk_entrance.proxy.json); here are the SDK's start, its listener
// book and its settings.

namespace {

struct ResourceSlot {
    std::mutex mutex;
    WANSDKEntrance::Resources resources;
};
ResourceSlot& resourceSlot() {
    static auto* const slot = new ResourceSlot;
    return *slot;
}

void makePrivateFolder(const QString& path) {
    QDir().mkpath(path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// VERSION_ID of os-release ("12"), else what Qt reads of the system.
QString systemVersion(const QString& osRelease) {
    QFile file(osRelease);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (!line.startsWith(QLatin1String("VERSION_ID="))) continue;
            QString value = line.mid(11);
            if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"')) value = value.mid(1, value.size() - 2);
            if (!value.isEmpty()) return value;
        }
    }
    return QSysInfo::productVersion();
}

class ListenerAdapter final : public zorvel_gen::SDKListener {
public:
    explicit ListenerAdapter(std::weak_ptr<WANSDKListener> listener) : listener_(std::move(listener)) {}
    void OnSDKSetup() override {
        if (auto listener = listener_.lock()) bridge::guardedVoid("OnSDKSetup", [&] { listener->OnSDKSetup(); });
    }
    // Whether this adapter is `listener`'s, not that of an earlier listener
    // that lived at the same address.
    bool adapts(const std::shared_ptr<WANSDKListener>& listener) const {
        return !listener_.owner_before(listener) && !listener.owner_before(listener_);
    }

private:
    const std::weak_ptr<WANSDKListener> listener_;
};

// The core-side proxy of each listener while it is registered, so that
// adding a listener twice keeps it once and removal finds what was added.
struct ListenerProxies {
    std::mutex mutex;
    std::map<const WANSDKListener*, std::shared_ptr<ListenerAdapter>> proxies;
};
ListenerProxies& listenerProxies() {
    static auto* const instance = new ListenerProxies;
    return *instance;
}

}  // namespace

void WANSDKEntrance::setResources(Resources resources) {
    ResourceSlot& slot = resourceSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    slot.resources = std::move(resources);
}

WANSDKEntrance::Resources WANSDKEntrance::resources() {
    ResourceSlot& slot = resourceSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    return slot.resources;
}

namespace {

// The clients the bootstrap made, kept for the process so that the class
// operations reach them later.
struct BootstrapClients {
    std::mutex mutex;
    std::shared_ptr<zorvel::platform::LinuxRpcClient> rpc;
    std::shared_ptr<zorvel::platform::LinuxPushClient> push;
};

BootstrapClients& bootstrapClients() {
    static BootstrapClients* const clients = new BootstrapClients;
    return *clients;
}

}  // namespace

void WANSDKEntrance::Bootstrap() {
    static std::once_flag once;
    std::call_once(once, [] {
        bridge::guardedVoid("Bootstrap", [] {
            auto rpc = std::make_shared<zorvel::platform::LinuxRpcClient>();
            rpc->setCocurrentOperationCount(2);
            auto push = std::make_shared<zorvel::platform::LinuxPushClient>();
            push->setCocurrentOperationCount(1);
            {
                BootstrapClients& kept = bootstrapClients();
                std::lock_guard<std::mutex> lock(kept.mutex);
                kept.rpc = rpc;
                kept.push = push;
            }
            const QString data = bridge::dataFolder(resources().bundleId);
            makePrivateFolder(data);
            zorvel_gen::SDKEntrance::InjectImp(rpc, push, std::make_shared<zorvel::platform::LinuxSecurityUtil>(),
                                               bridge::NotificationRelay::observer(),
                                               zorvel::platform::MakeLinuxKeyChain(bridge::toStd(data)));
        });
        static std::once_flag registered;
        std::call_once(registered, [] { WANUser::registerListClass(); });
    });
}

std::shared_ptr<WANSDKEntrance> WANSDKEntrance::CreateEntrance() {
    Bootstrap();
    return fromCore(bridge::guarded("CreateEntrance", [] { return zorvel_gen::SDKEntrance::CreateEntrance(); }));
}

void WANSDKEntrance::setLogger(const std::shared_ptr<zorvel_gen::Logger>& logger) {
    Bootstrap();
    injectLogger(logger);
    std::shared_ptr<zorvel::platform::LinuxPushClient> push;
    {
        BootstrapClients& kept = bootstrapClients();
        std::lock_guard<std::mutex> lock(kept.mutex);
        push = kept.push;
    }
    bridge::guardedVoid("setLogger", [&] {
        if (push) push->setLogger(logger);
    });
}

std::shared_ptr<zorvel::platform::LinuxRpcClient> WANSDKEntrance::bootstrapRpcClient() {
    Bootstrap();
    BootstrapClients& kept = bootstrapClients();
    std::lock_guard<std::mutex> lock(kept.mutex);
    return kept.rpc;
}

void WANSDKEntrance::setRPCProxy(const std::shared_ptr<zorvel::platform::RpcProxy>& proxy) {
    auto rpc = bootstrapRpcClient();
    bridge::guardedVoid("setRPCProxy", [&] {
        if (rpc) rpc->setRpcProxy(proxy);
    });
}

const QStringList& WANSDKEntrance::classOperationNames() {
    static const QStringList names{
        "InjectImp", "injectLogger", "injectRobot",       "injectAppMonitor", "CreateEntrance",
        "Exit",      "UnInit",       "SwitchEnvironment", "setRPCProxy",      "setLogger",
    };
    return names;
}

const QStringList& WANSDKEntrance::instanceOperationNames() {
    static const QStringList names{
        "InitWithAppParam",  "SetupSDK",      "SetAuthInfo",    "IsMigrated",
        "AddSDKListener", "RemoveSDKListener", "accountModule", "currentLanguage",
    };
    return names;
}

void WANSDKEntrance::AddSDKListener(const std::shared_ptr<WANSDKListener>& listener) {
    if (!listener) return;
    std::shared_ptr<zorvel_gen::SDKListener> proxy;
    std::shared_ptr<zorvel_gen::SDKListener> stale;
    {
        ListenerProxies& table = listenerProxies();
        std::lock_guard<std::mutex> lock(table.mutex);
        auto& slot = table.proxies[listener.get()];
        // A listener that went without being removed leaves its adapter
        // under its address; a new listener there gets one of its own.
        if (slot && !slot->adapts(listener)) stale = std::exchange(slot, nullptr);
        if (!slot) slot = std::make_shared<ListenerAdapter>(listener);
        proxy = slot;
    }
    if (stale) bridge::guardedVoid("RemoveSDKListener", [&] { core_->RemoveSDKListener(stale); });
    bridge::guardedVoid("AddSDKListener", [&] { core_->AddSDKListener(proxy); });
}

void WANSDKEntrance::RemoveSDKListener(const std::shared_ptr<WANSDKListener>& listener) {
    if (!listener) return;
    std::shared_ptr<zorvel_gen::SDKListener> proxy;
    {
        ListenerProxies& table = listenerProxies();
        std::lock_guard<std::mutex> lock(table.mutex);
        auto found = table.proxies.find(listener.get());
        if (found == table.proxies.end() || !found->second->adapts(listener)) return;
        proxy = found->second;
        table.proxies.erase(found);
    }
    bridge::guardedVoid("RemoveSDKListener", [&] { core_->RemoveSDKListener(proxy); });
}

WANAppParam WANSDKEntrance::startupParameters(const QString& appVersion) {
    const Resources found = resources();
    WANAppParam param;
    param.appDocPath = bridge::dataFolder(found.bundleId);
    param.appCachePath = bridge::cacheFolder(found.bundleId);
    param.appDbPath = param.appDocPath;
    param.appLanguage = getCurrentLanguage();
    param.osVersion = systemVersion(found.osReleaseFile);
    // The system the program runs on; it reaches the service with every
    // login, which shows the user where each sign-in came from.
    param.deviceModel = QStringLiteral("Linux");
    param.appVersion = appVersion;
    const QString catalogue = moLanguageCode(param.appLanguage);
    if (!catalogue.isEmpty() && !found.catalogueFolder.isEmpty()) {
        const QString path = found.catalogueFolder + u'/' + catalogue + QStringLiteral(".mo");
        if (QFile::exists(path)) param.i18nPath = path;
    }
    if (!found.configFile.isEmpty() && QFile::exists(found.configFile)) param.appConfigPath = found.configFile;
    param.appLogPath = QStringLiteral("");
    return param;
}

void WANSDKEntrance::initializeWithAppName(const QString& appName, const QString& appKey, const QString& appVersion) {
    WANAppParam param = startupParameters(appVersion);
    makePrivateFolder(param.appDocPath);
    makePrivateFolder(param.appCachePath);
    param.appDisplayName = appName;
    const Resources found = resources();
    if (!found.settingsFile.isEmpty()) {
        std::string error;
        const auto settings = wan::StartupSettings::Load(bridge::toStd(found.settingsFile), error);
        if (settings) {
            settings->rpc.Apply();
            wan::SafeBoxKey::Configure(settings->localBackupKey);
            wan::AccountModule::SetPasswordCertificate(settings->rsaCertificate);
            if (!settings->appDisplayName.empty()) param.appDisplayName = bridge::toQString(settings->appDisplayName);
        } else {
            zorvel::Logger::warning("bridge: the start-up settings were not read: " + error);
        }
    }
    // The database key: the installation's own, from the key chain.
    InitWithAppParam(param, nullptr);
    SetupSDK(appName, appKey);
}

QString WANSDKEntrance::getCurrentLanguage(const QStringList& preferred) {
    QString first = preferred.value(0);
    if (preferred.size() > 1) {
        const QString language = first.section(u'-', 0, 0);
        const QString next = preferred[1];
        if (next.startsWith(language + u'-') && next.count(u'-') > first.count(u'-')) first = next;
    }
    if (first.startsWith(QLatin1String("en"))) return QStringLiteral("en");
    if (first.startsWith(QLatin1String("zh-Hant"))) return QStringLiteral("zh-Hant");
    return QStringLiteral("zh-Hans");
}

QString WANSDKEntrance::getCurrentLanguage() { return getCurrentLanguage(QLocale::system().uiLanguages()); }

QString WANSDKEntrance::moLanguageCode(const QString& language) {
    if (language == QLatin1String("zh-Hans")) return QStringLiteral("zh_CN");
    if (language == QLatin1String("zh-Hant")) return QStringLiteral("zh_TW");
    return QStringLiteral("");
}
