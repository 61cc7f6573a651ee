#include "driver/rpc/rpc_config.h"

#include <array>
#include <atomic>

namespace wan {

namespace {

constexpr const char* kServiceKeys[] = {"auth",    "api",    "stream",  "content", "preview", "file",
                                        "push",    "Locate", "webmail", "help",    "sso"};

constexpr const char* kAServerMember = "aserver";
constexpr const char* kLoginMethodMember = "login_method";

std::atomic<int32_t>& environmentIndex() {
    static std::atomic<int32_t> index{0};
    return index;
}

size_t slotOf(int32_t index) { return index >= 1 && index <= 3 ? static_cast<size_t>(index) : 0; }

// Made once, before any use, and kept until the process ends: clients of a
// finished run may still hold them while other threads wind down.
const std::array<std::shared_ptr<RPCConfig>, 4>& environments() {
    static const auto* table = new std::array<std::shared_ptr<RPCConfig>, 4>{
        std::make_shared<ProductionRPCConfig>(),
        std::make_shared<TestingRPCConfig>(),
        std::make_shared<PreReleaseRPCConfig>(),
        std::make_shared<TestingExRPCConfig>(),
    };
    return *table;
}

}  // namespace

std::string RPCServiceKeyName(int32_t index) {
    if (index < 1 || index > static_cast<int32_t>(std::size(kServiceKeys))) return std::string();
    return kServiceKeys[index - 1];
}

RPCConfig::RPCConfig() = default;

RPCConfig::RPCConfig(const RPCStringMap& urls, const RPCStringMap& aserverUrls)
    : urls_(urls), aserverUrls_(aserverUrls), locateUrl_(EnvironmentConfig()->locateUrl()) {}

RPCConfig::RPCConfig(const json11::Json& json) : locateUrl_(EnvironmentConfig()->locateUrl()) {
    if (!json.is_object()) return;
    for (const auto& [key, value] : json.object_items()) {
        if (key == kLoginMethodMember) {
            loginMethod_ = value.int_value();
        } else if (key == kAServerMember) {
            if (!value.is_object()) continue;
            for (const auto& [service, address] : value.object_items()) aserverUrls_[service] = address.string_value();
        } else {
            urls_[key] = value.string_value();
        }
    }
}

RPCConfig::RPCConfig(const RPCConfig& other) {
    std::lock_guard<std::mutex> lock(other.mutex_);
    urls_ = other.urls_;
    aserverUrls_ = other.aserverUrls_;
    locateUrl_ = other.locateUrl_;
    loginMethod_ = other.loginMethod_;
}

RPCConfig::~RPCConfig() = default;

bool RPCConfig::isCurrentEnvironment() const { return EnvironmentConfig().get() == this; }

std::string RPCConfig::getUrl(const std::string& key) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (auto it = urls_.find(key); it != urls_.end()) return it->second;
        if (key == "Locate") return locateUrl_;
    }
    // The environment's own table answers "" for a key it lacks: asking it
    // again, for "help" too, would never end.
    if (isCurrentEnvironment()) return std::string();
    return EnvironmentConfig()->getUrl(key);
}

std::string RPCConfig::getAServerUrl(const std::string& key) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (auto it = aserverUrls_.find(key); it != aserverUrls_.end()) return it->second;
    }
    return getUrl(key);
}

json11::Json RPCConfig::ToJson() const {
    std::lock_guard<std::mutex> lock(mutex_);
    json11::Json::object out;
    for (const auto& [key, address] : urls_) {
        if (!key.empty() && !address.empty()) out.emplace(key, json11::Json(address));
    }
    json11::Json::object gateways;
    for (const auto& [key, address] : aserverUrls_) gateways.emplace(key, json11::Json(address));
    out[kAServerMember] = json11::Json(std::move(gateways));
    out[kLoginMethodMember] = json11::Json(static_cast<int>(loginMethod_));
    return json11::Json(std::move(out));
}

RPCStringMap RPCConfig::urls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return urls_;
}

RPCStringMap RPCConfig::aserverUrls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return aserverUrls_;
}

std::string RPCConfig::locateUrl() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return locateUrl_;
}

int32_t RPCConfig::loginMethod() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return loginMethod_;
}

RPCIdentity RPCConfig::identity() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return identity_;
}

void RPCConfig::setIdentity(const RPCIdentity& identity) {
    std::lock_guard<std::mutex> lock(mutex_);
    identity_ = identity;
}

// One field read under the lock, without a copy of the other four (the
// client id is read for every request).
std::string RPCConfig::identityField(std::string RPCIdentity::*field) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return identity_.*field;
}
std::string RPCConfig::clientId() const { return identityField(&RPCIdentity::clientId); }
std::string RPCConfig::clientSecret() const { return identityField(&RPCIdentity::clientSecret); }
std::string RPCConfig::appName() const { return identityField(&RPCIdentity::appName); }
std::string RPCConfig::appKey() const { return identityField(&RPCIdentity::appKey); }
std::string RPCConfig::appVersion() const { return identityField(&RPCIdentity::appVersion); }

void RPCConfig::setAuthInfo(const std::string& clientId, const std::string& clientSecret) {
    std::lock_guard<std::mutex> lock(mutex_);
    identity_.clientId = clientId;
    identity_.clientSecret = clientSecret;
}

void RPCConfig::setAppInfo(const std::string& appName, const std::string& appKey, const std::string& appVersion) {
    std::lock_guard<std::mutex> lock(mutex_);
    identity_.appName = appName;
    identity_.appKey = appKey;
    identity_.appVersion = appVersion;
}

std::shared_ptr<RPCConfig> RPCConfig::EnvironmentConfig() { return EnvironmentConfigAt(environmentIndex().load()); }

std::shared_ptr<RPCConfig> RPCConfig::EnvironmentConfigAt(int32_t index) { return environments()[slotOf(index)]; }

bool RPCConfig::SetEnvironment(int32_t index) { return environmentIndex().exchange(index) != index; }

int32_t RPCConfig::Environment() { return environmentIndex().load(); }

bool RPCConfig::IsLocalTestEnvironment() {
    const auto config = EnvironmentConfig();
    std::lock_guard<std::mutex> lock(config->mutex_);
    return config->localTest_;
}

void RPCConfig::SetEnvironmentTable(int32_t index, const RPCStringMap& urls, const RPCStringMap& aserverUrls,
                                    const std::string& locateUrl, bool localTest) {
    const auto config = EnvironmentConfigAt(index);
    std::lock_guard<std::mutex> lock(config->mutex_);
    config->urls_ = urls;
    config->aserverUrls_ = aserverUrls;
    if (!locateUrl.empty()) {
        config->locateUrl_ = locateUrl;
    } else {
        auto auth = urls.find("auth");
        config->locateUrl_ = auth == urls.end() ? std::string() : auth->second;
    }
    config->localTest_ = localTest;
}

}  // namespace wan
