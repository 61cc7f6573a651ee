#include "web_container/cache/nav_data_query_impl.h"

#include "driver/rpc/i_rpc_client.h"
#include "driver/rpc/rpc_client_factory.h"
#include "driver/rpc/rpc_web_proxy_request.h"
#include "driver/util/log_line.h"

namespace wan {

namespace {

constexpr const char* kNavDataQueryImplModule = "NavDataQueryImpl";

const json11::Json& SharedNull() {
    static const json11::Json* value = new json11::Json();
    return *value;
}

}  // namespace

NavDataQueryImpl::NavDataQueryImpl(const std::string& storageOwner, const std::string& accountEmail)
    : storageOwner_(storageOwner), accountEmail_(accountEmail) {
    cache_.max_load_factor(1.0f);
}

std::string NavDataQueryImpl::KeyOf(const std::string& storageType, const std::string& funcName) {
    return storageType + "-" + funcName;
}

void NavDataQueryImpl::Warmup(const std::string& storageType, const std::string& funcName) {
    LogInfo(kNavDataQueryImplModule, "Warmup", "", "do warm up %s %s", LogSafeText(storageType).c_str(),
            LogSafeText(funcName).c_str());
    const json11::Json params =
        json11::Json::object{{"storageOwner", storageOwner_}, {"storageType", storageType}, {"funcName", funcName}};
    auto request = std::make_shared<RPCWebProxyRequest>("", kPath, params.dump());
    // The cache lives as long as its start-up object, which stays until the
    // process ends; the weak reference only keeps a test's short-lived
    // cache from being written after it is gone.
    std::weak_ptr<NavDataQueryImpl> weak = weak_from_this();
    const std::string key = KeyOf(storageType, funcName);
    request->onSuccess = [weak, key](const std::string& body) {
        if (auto self = weak.lock()) self->Store(key, body);
    };
    // The request logs its own failure; a failed warm-up changes nothing.
    request->onFailure = [](int32_t, const std::string&) {};
    auto client = RPCClientFactory::sharedInstance()->get_client(accountEmail_);
    if (!client) {
        LogWarning(kNavDataQueryImplModule, "Warmup", "", "no rpc client");
        return;
    }
    client->sendWebmail(request);
}

void NavDataQueryImpl::Store(const std::string& key, const std::string& reply) {
    std::string error;
    json11::Json parsed = json11::Json::parse(reply, error);
    // The request hands over only replies that parse; a text that still
    // does not is kept out rather than stored as null.
    if (!error.empty()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    cache_.emplace(key, std::move(parsed));
}

const json11::Json& NavDataQueryImpl::Query(const std::string& storageType, const std::string& funcName) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = cache_.find(KeyOf(storageType, funcName));
    return it == cache_.end() ? SharedNull() : it->second;
}

}  // namespace wan
