#include "bridge/assistant/wan_micro_app.h"

#include <utility>

#include "bridge/foundation/border.h"
#include "bridge/foundation/closure.h"
#include "bridge/foundation/deliver.h"
#include "bridge/foundation/guard.h"
#include "bridge/foundation/proxy_cache.h"

namespace {

template <class Proxy, class Core>
bridge::ProxyCache<Proxy, Core>& microAppProxies() {
    static auto* const instance = new bridge::ProxyCache<Proxy, Core>;
    return *instance;
}

using TextClosure = bridge::Closure<zorvel_gen::StringCallback, bridge::Shots::Once, const std::string&>;
using AppsClosure = bridge::Closure<zorvel_gen::MicroAppsCallback, bridge::Shots::Once,
                                    const std::vector<std::shared_ptr<zorvel_gen::MicroApp>>&>;

// Of an operation's success and failure, only the first answer is let
// through; both run on the GUI thread.
struct FirstAnswer {
    bool answered = false;
    bool claim() { return !std::exchange(answered, true); }
};

bridge::StatusBlock onceFailure(const std::shared_ptr<FirstAnswer>& first, bridge::StatusBlock failure) {
    if (!failure) return nullptr;
    return [first, failure](qint64 code, const QString& message, const QString& domain) {
        if (first->claim()) failure(code, message, domain);
    };
}

template <class Read>
QString text(const char* operation, Read&& read) {
    return bridge::toQString(bridge::guarded(operation, std::forward<Read>(read)));
}

}  // namespace

std::shared_ptr<WANMicroApp> WANMicroApp::fromCore(const std::shared_ptr<zorvel_gen::MicroApp>& core) {
    if (!core) return nullptr;
    return microAppProxies<WANMicroApp, zorvel_gen::MicroApp>().get(
        core, [](const std::shared_ptr<zorvel_gen::MicroApp>& c) { return std::make_shared<WANMicroApp>(c); });
}

QString WANMicroApp::appId() const { return text("appId", [&] { return core_->appId(); }); }
QString WANMicroApp::appOuterId() const { return text("appOuterId", [&] { return core_->appOuterId(); }); }
QString WANMicroApp::iconUrl() const { return text("iconUrl", [&] { return core_->iconUrl(); }); }
QString WANMicroApp::appName() const { return text("appName", [&] { return core_->appName(); }); }
QString WANMicroApp::appUrl() const { return text("appUrl", [&] { return core_->appUrl(); }); }
QString WANMicroApp::appUrlName() const { return text("appUrlName", [&] { return core_->appUrlName(); }); }
QString WANMicroApp::appStatus() const { return text("appStatus", [&] { return core_->appStatus(); }); }
QString WANMicroApp::productsRange() const { return text("productsRange", [&] { return core_->productsRange(); }); }
QString WANMicroApp::order() const { return text("order", [&] { return core_->order(); }); }
bool WANMicroApp::hasWebEntry() const {
    return bridge::guarded("hasWebEntry", [&] { return core_->hasWebEntry(); });
}
QString WANMicroApp::webUrl() const { return text("webUrl", [&] { return core_->webUrl(); }); }
QString WANMicroApp::webIconUrl() const { return text("webIconUrl", [&] { return core_->webIconUrl(); }); }
QString WANMicroApp::javascriptUrl() const { return text("javascriptUrl", [&] { return core_->javascriptUrl(); }); }
bool WANMicroApp::hasAppEntry() const {
    return bridge::guarded("hasAppEntry", [&] { return core_->hasAppEntry(); });
}
QString WANMicroApp::mobileTerminalUrl() const {
    return text("mobileTerminalUrl", [&] { return core_->mobileTerminalUrl(); });
}
QString WANMicroApp::iconUrlFirst() const { return text("iconUrlFirst", [&] { return core_->iconUrlFirst(); }); }
QString WANMicroApp::iconUrlSecond() const { return text("iconUrlSecond", [&] { return core_->iconUrlSecond(); }); }
QString WANMicroApp::durvixResourceId() const {
    return text("durvixResourceId", [&] { return core_->durvixResourceId(); });
}
bool WANMicroApp::isDeleted() const {
    return bridge::guarded("isDeleted", [&] { return core_->isDeleted(); });
}
qint32 WANMicroApp::badge() const {
    return bridge::guarded("badge", [&] { return core_->badge(); });
}

std::shared_ptr<WANMicroAppsCallbackImp> WANMicroAppsCallbackImp::create(Block block) {
    return std::make_shared<WANMicroAppsCallbackImp>(std::move(block));
}

void WANMicroAppsCallbackImp::call(const WANMicroAppList& apps) {
    if (block_) block_(apps);
}

void WANMicroAppService::Install() {
    bridge::guardedVoid("Install", [] { zorvel_gen::MicroAppService::Install(); });
}

std::shared_ptr<WANMicroAppService> WANMicroAppService::GetInstance(const WANUser& user) {
    if (user.isNull()) return nullptr;
    return fromCore(bridge::guarded("GetInstance", [&] { return zorvel_gen::MicroAppService::GetInstance(user.toCore()); }));
}

std::shared_ptr<WANMicroAppService> WANMicroAppService::fromCore(
    const std::shared_ptr<zorvel_gen::MicroAppService>& core) {
    if (!core) return nullptr;
    return microAppProxies<WANMicroAppService, zorvel_gen::MicroAppService>().get(
        core, [](const std::shared_ptr<zorvel_gen::MicroAppService>& c) { return std::make_shared<WANMicroAppService>(c); });
}

void WANMicroAppService::GetAppToken(QObject* receiver, TextBlock success, bridge::StatusBlock failure) {
    auto first = std::make_shared<FirstAnswer>();
    std::shared_ptr<TextClosure> coreSuccess;
    if (success) {
        coreSuccess = TextClosure::make(receiver, [first, success](std::string text) {
            if (first->claim()) success(bridge::toQString(text));
        });
    }
    auto coreFailure = failure ? bridge::statusClosure(receiver, onceFailure(first, failure)) : nullptr;
    bridge::guardedAsync(
        "GetAppToken", [&] { core_->GetAppToken(coreSuccess, coreFailure); },
        [&](const WANError& error) {
            if (coreFailure) bridge::failWith(coreFailure, error);
        });
}

void WANMicroAppService::GetAppList(QObject* receiver, std::shared_ptr<WANMicroAppsCallback> callback,
                                    bridge::StatusBlock failure) {
    auto first = std::make_shared<FirstAnswer>();
    std::shared_ptr<AppsClosure> coreCallback;
    if (callback) {
        // The list of proxies is built afresh for each answer, in the core's
        // order, on the GUI thread.
        coreCallback = std::make_shared<AppsClosure>(
            receiver, [first, callback](std::vector<std::shared_ptr<zorvel_gen::MicroApp>> apps) {
                if (!first->claim()) return;
                WANMicroAppList list;
                list.reserve(static_cast<qsizetype>(apps.size()));
                for (const auto& app : apps) list.push_back(WANMicroApp::fromCore(app));
                callback->call(list);
            });
    }
    auto coreFailure = failure ? bridge::statusClosure(receiver, onceFailure(first, failure)) : nullptr;
    bridge::guardedAsync(
        "GetAppList", [&] { core_->GetAppList(coreCallback, coreFailure); },
        [&](const WANError& error) {
            if (coreFailure) bridge::failWith(coreFailure, error);
        });
}
