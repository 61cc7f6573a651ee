#include "bridge/sdk/wan_sdk_entrance.h"

#include <QLocale>

#include "bridge/account/wan_account_module.h"
#include "bridge/foundation/border.h"
#include "bridge/foundation/guard.h"
#include "bridge/foundation/proxy_cache.h"
#include "src/skeleton/account/account_module.h"
#include "src/skeleton/zorvel_gen/sdk_entrance.h"

namespace {
bridge::ProxyCache<WANSDKEntrance, zorvel_gen::SDKEntrance>& entranceProxies() {
    static auto* const instance = new bridge::ProxyCache<WANSDKEntrance, zorvel_gen::SDKEntrance>;
    return *instance;
}
}  // namespace

std::shared_ptr<WANSDKEntrance> WANSDKEntrance::CreateEntrance() {
    return fromCore(bridge::guarded("CreateEntrance", [] { return zorvel_gen::SDKEntrance::CreateEntrance(); }));
}

std::shared_ptr<WANSDKEntrance> WANSDKEntrance::fromCore(const std::shared_ptr<zorvel_gen::SDKEntrance>& core) {
    return entranceProxies().get(core, [](const std::shared_ptr<zorvel_gen::SDKEntrance>& c) {
        return std::make_shared<WANSDKEntrance>(c);
    });
}

void WANSDKEntrance::SetupSDK(const QString& appName, const QString& appKey) {
    bridge::guardedVoid("SetupSDK", [&] { core_->SetupSDK(bridge::toStd(appName), bridge::toStd(appKey)); });
}

void WANSDKEntrance::SetAuthInfo(const QString& authName, const QString& secret) {
    bridge::guardedVoid("SetAuthInfo", [&] { core_->SetAuthInfo(bridge::toStd(authName), bridge::toStd(secret)); });
}

bool WANSDKEntrance::IsMigrated() {
    return bridge::guarded("IsMigrated", [&] { return core_->IsMigrated(); });
}

std::shared_ptr<WANAccountModule> WANSDKEntrance::accountModule() {
    auto module = bridge::guarded("accountModule",
                                  [&] { return std::dynamic_pointer_cast<wan::AccountModule>(core_->accountModule()); });
    return WANAccountModule::fromCore(module);
}

QString WANSDKEntrance::currentLanguage() {
    return bridge::guarded("currentLanguage", [&] { return bridge::toQString(core_->currentLanguage()); },
                           QStringLiteral(""));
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
