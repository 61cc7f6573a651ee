#include "bridge/assistant/wan_display_name.h"

#include "bridge/foundation/border.h"
#include "bridge/foundation/deliver.h"
#include "bridge/foundation/guard.h"
#include "bridge/foundation/proxy_cache.h"
#include "src/skeleton/sdk/cb_wrapper.h"

namespace {

bridge::ProxyCache<WANDisplayNameModule, zorvel_gen::DisplayNameModule>& displayNameModuleProxies() {
    static auto* const instance = new bridge::ProxyCache<WANDisplayNameModule, zorvel_gen::DisplayNameModule>;
    return *instance;
}

bridge::ProxyCache<WANDisplayNameService, zorvel_gen::DisplayNameService>& displayNameServiceProxies() {
    static auto* const instance = new bridge::ProxyCache<WANDisplayNameService, zorvel_gen::DisplayNameService>;
    return *instance;
}

using CoreNameAnswer =
    wan::_cbwrapper<zorvel_gen::MatchDisplayNameCallback, void, const std::string&, const std::string&>;
using CoreNamesAnswer = wan::_cbwrapper<zorvel_gen::MatchDisplayNamesCallback, void, const zorvel_gen::DisplayNameMaps&>;

WANDisplayNameMaps displayNameMapsToQt(const zorvel_gen::DisplayNameMaps& maps) {
    WANDisplayNameMaps out;
    out.reserve(static_cast<qsizetype>(maps.size()));
    for (const auto& map : maps) {
        QMap<QString, QString> entry;
        for (const auto& [address, name] : map) entry.insert(bridge::toQString(address), bridge::toQString(name));
        out.push_back(entry);
    }
    return out;
}

zorvel_gen::DisplayNameMaps displayNameMapsToCore(const WANDisplayNameMaps& maps) {
    zorvel_gen::DisplayNameMaps out;
    out.reserve(static_cast<size_t>(maps.size()));
    for (const auto& map : maps) {
        auto& entry = out.emplace_back();
        for (auto it = map.begin(); it != map.end(); ++it) entry.emplace(bridge::toStd(it.key()), bridge::toStd(it.value()));
    }
    return out;
}

std::shared_ptr<zorvel_gen::MatchDisplayNameCallback> coreNameCallback(
    QObject* receiver, std::shared_ptr<WANMatchDisplayNameCallback> callback) {
    if (!callback) return nullptr;
    bridge::Receiver guard(receiver);
    return std::make_shared<CoreNameAnswer>([guard, callback](const std::string& address, const std::string& name) {
        bridge::deliver(guard, [callback, address = bridge::toQString(address), name = bridge::toQString(name)] {
            callback->call(address, name);
        });
    });
}

std::shared_ptr<zorvel_gen::MatchDisplayNamesCallback> coreNamesCallback(
    QObject* receiver, std::shared_ptr<WANMatchDisplayNamesCallback> callback) {
    if (!callback) return nullptr;
    bridge::Receiver guard(receiver);
    return std::make_shared<CoreNamesAnswer>([guard, callback](const zorvel_gen::DisplayNameMaps& maps) {
        bridge::deliver(guard, [callback, names = displayNameMapsToQt(maps)] { callback->call(names); });
    });
}

}  // namespace

std::shared_ptr<WANMatchDisplayNameCallbackImp> WANMatchDisplayNameCallbackImp::create(Block block) {
    return std::make_shared<WANMatchDisplayNameCallbackImp>(std::move(block));
}

void WANMatchDisplayNameCallbackImp::call(const QString& address, const QString& displayName) {
    if (block_) block_(address, displayName);
}

std::shared_ptr<WANMatchDisplayNamesCallbackImp> WANMatchDisplayNamesCallbackImp::create(Block block) {
    return std::make_shared<WANMatchDisplayNamesCallbackImp>(std::move(block));
}

void WANMatchDisplayNamesCallbackImp::call(const WANDisplayNameMaps& names) {
    if (block_) block_(names);
}

std::shared_ptr<WANDisplayNameModule> WANDisplayNameModule::GetInstance() {
    return fromCore(bridge::guarded("GetInstance", [] { return zorvel_gen::DisplayNameModule::GetInstance(); }));
}

std::shared_ptr<WANDisplayNameModule> WANDisplayNameModule::fromCore(
    const std::shared_ptr<zorvel_gen::DisplayNameModule>& core) {
    if (!core) return nullptr;
    return displayNameModuleProxies().get(core, [](const std::shared_ptr<zorvel_gen::DisplayNameModule>& c) {
        return std::make_shared<WANDisplayNameModule>(c);
    });
}

QString WANDisplayNameModule::displayNameFromMemoryCache(const QString& address, const QString& placeholderName,
                                                         qint32 matchDomain, const WANAccount& account) {
    return bridge::toQString(bridge::guarded("displayNameFromMemoryCache", [&] {
        return core_->displayNameFromMemoryCache(bridge::toStd(address), bridge::toStd(placeholderName), matchDomain,
                                                 account.toCore());
    }));
}

std::shared_ptr<WANICancel> WANDisplayNameModule::matchDisplayName(const QString& address,
                                                                   const QString& placeholderName, qint32 matchDomain,
                                                                   const WANAccount& account, QObject* receiver,
                                                                   std::shared_ptr<WANMatchDisplayNameCallback> callback) {
    return WANICancel::fromCore(bridge::guarded("matchDisplayName", [&] {
        return core_->matchDisplayName(bridge::toStd(address), bridge::toStd(placeholderName), matchDomain,
                                       account.toCore(), coreNameCallback(receiver, callback));
    }));
}

std::shared_ptr<WANICancel> WANDisplayNameModule::matchDisplayNames(
    const WANDisplayNameMaps& addresses, qint32 matchDomain, const WANAccount& account, QObject* receiver,
    std::shared_ptr<WANMatchDisplayNamesCallback> callback) {
    return WANICancel::fromCore(bridge::guarded("matchDisplayNames", [&] {
        return core_->matchDisplayNames(displayNameMapsToCore(addresses), matchDomain, account.toCore(),
                                        coreNamesCallback(receiver, callback));
    }));
}

void WANDisplayNameModule::cancelMatchOperation(const WANAccount& account) {
    bridge::guardedVoid("cancelMatchOperation", [&] { core_->cancelMatchOperation(account.toCore()); });
}

void WANDisplayNameModule::cancelAllMatchOperation() {
    bridge::guardedVoid("cancelAllMatchOperation", [&] { core_->cancelAllMatchOperation(); });
}

void WANDisplayNameModule::setRefreshDataDuration(qint32 kind, qint64 duration, const WANAccount& account) {
    bridge::guardedVoid("setRefreshDataDuration",
                        [&] { core_->setRefreshDataDuration(kind, duration, account.toCore()); });
}

void WANDisplayNameModule::setExpired(qint32 kind, const WANAccount& account) {
    bridge::guardedVoid("setExpired", [&] { core_->setExpired(kind, account.toCore()); });
}

void WANDisplayNameModule::clearCache(const QStringList& addresses, qint32 matchDomain, const WANAccount& account) {
    bridge::guardedVoid("clearCache",
                        [&] { core_->clearCache(bridge::toStdStrings(addresses), matchDomain, account.toCore()); });
}

void WANDisplayNameService::Install() {
    bridge::guardedVoid("Install", [] { zorvel_gen::DisplayNameService::Install(); });
}

std::shared_ptr<WANDisplayNameService> WANDisplayNameService::GetInstance() {
    return fromCore(bridge::guarded("GetInstance", [] { return zorvel_gen::DisplayNameService::GetInstance(); }));
}

std::shared_ptr<WANDisplayNameService> WANDisplayNameService::fromCore(
    const std::shared_ptr<zorvel_gen::DisplayNameService>& core) {
    if (!core) return nullptr;
    return displayNameServiceProxies().get(core, [](const std::shared_ptr<zorvel_gen::DisplayNameService>& c) {
        return std::make_shared<WANDisplayNameService>(c);
    });
}

QString WANDisplayNameService::displayNameFromMemoryCache(const QString& address, const QString& placeholderName,
                                                          qint32 matchDomain, const WANUser& user) {
    return bridge::toQString(bridge::guarded("displayNameFromMemoryCache", [&] {
        return core_->displayNameFromMemoryCache(bridge::toStd(address), bridge::toStd(placeholderName), matchDomain,
                                                 user.toCore());
    }));
}

std::shared_ptr<WANICancel> WANDisplayNameService::matchDisplayName(
    const QString& address, const QString& placeholderName, qint32 matchDomain, const WANUser& user,
    QObject* receiver, std::shared_ptr<WANMatchDisplayNameCallback> callback) {
    return WANICancel::fromCore(bridge::guarded("matchDisplayName", [&] {
        return core_->matchDisplayName(bridge::toStd(address), bridge::toStd(placeholderName), matchDomain,
                                       user.toCore(), coreNameCallback(receiver, callback));
    }));
}

void WANDisplayNameService::cancelMatchOperation(const WANUser& user) {
    bridge::guardedVoid("cancelMatchOperation", [&] { core_->cancelMatchOperation(user.toCore()); });
}

void WANDisplayNameService::cancelAllMatchOperation() {
    bridge::guardedVoid("cancelAllMatchOperation", [&] { core_->cancelAllMatchOperation(); });
}

void WANDisplayNameService::setRefreshDataDuration(qint32 kind, qint64 duration, const WANUser& user) {
    bridge::guardedVoid("setRefreshDataDuration", [&] { core_->setRefreshDataDuration(kind, duration, user.toCore()); });
}

void WANDisplayNameService::setExpired(qint32 kind, const WANUser& user) {
    bridge::guardedVoid("setExpired", [&] { core_->setExpired(kind, user.toCore()); });
}

void WANDisplayNameService::clearCache(const QStringList& addresses, qint32 matchDomain, const WANUser& user) {
    bridge::guardedVoid("clearCache",
                        [&] { core_->clearCache(bridge::toStdStrings(addresses), matchDomain, user.toCore()); });
}
