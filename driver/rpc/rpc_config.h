// A server configuration: which base address serves each service key, the
// alternative gateway's addresses, the timeouts and the signing identity.
//
// Four built-in configurations exist, one per environment (0 production,
// 1 testing, 2 pre-release, 3 the second testing environment; any other
// index selects production); one process-wide index selects the current one.
// Their address tables are not in the code: the settings file fills them at
// start-up (RPCSettings). Accounts may carry their own configuration,
// received at login or read from the "rpcConfig" file; for every service key
// it lacks, such a configuration defers to the current environment's.
//
// Threads: every operation may be called from any thread; the object keeps
// its state under its own lock. Configurations are owned by shared pointers.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "ZorvelSDK-Depends/json11/json11.h"

namespace wan {

using RPCStringMap = std::unordered_map<std::string, std::string>;

// The service key of an index: 1 "auth", 2 "api", 3 "stream", 4 "content",
// 5 "preview", 6 "file", 7 "push", 8 "Locate", 9 "webmail", 10 "help",
// 11 "sso"; "" for any other index.
std::string RPCServiceKeyName(int32_t index);

// The signing identity and application fields of a configuration.
struct RPCIdentity {
    std::string clientId;
    std::string clientSecret;
    std::string appName;
    std::string appKey;
    std::string appVersion;
};

class RPCConfig {
public:
    static constexpr int64_t kRequestTimeout = 150;
    static constexpr int64_t kContentTimeout = 300;

    // A configuration received for an account: the service addresses and
    // the gateway addresses. `locateUrl` is the current environment's.
    RPCConfig(const RPCStringMap& urls, const RPCStringMap& aserverUrls);
    // A stored or received configuration: "login_method" (integer), "aserver"
    // (object of gateway addresses) and one address per other member (a
    // non-string value gives an empty address). Anything but an object gives
    // empty tables.
    explicit RPCConfig(const json11::Json& json);
    // Copies the tables, `locateUrl`, `loginMethod` and the timeouts; the
    // identity of the copy is empty.
    RPCConfig(const RPCConfig& other);
    RPCConfig& operator=(const RPCConfig&) = delete;
    virtual ~RPCConfig();

    // The address of a service key, in this order: this table's entry (also
    // when empty); for "Locate", `locateUrl`; for "help", the current
    // environment's; "" when this is the current environment's
    // configuration; else the current environment's answer.
    virtual std::string getUrl(const std::string& key);
    // The gateway entry when present, else getUrl.
    virtual std::string getAServerUrl(const std::string& key);

    // One member per address whose key and address are both non-empty,
    // "aserver" with every gateway entry, and "login_method". Neither the
    // identity nor the timeouts are written.
    json11::Json ToJson() const;

    RPCStringMap urls() const;
    RPCStringMap aserverUrls() const;
    std::string locateUrl() const;
    int32_t loginMethod() const;

    // The signing identity (the secret is never sent or logged).
    RPCIdentity identity() const;
    // Calls `read` with the identity under the configuration's lock, for a
    // reader that needs the secret without a copy of it left behind; `read`
    // must not call back into this configuration. Returns what `read` does.
    template <class Read>
    auto readIdentity(Read&& read) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return read(static_cast<const RPCIdentity&>(identity_));
    }
    void setIdentity(const RPCIdentity& identity);
    std::string clientId() const;
    std::string clientSecret() const;
    std::string appName() const;
    std::string appKey() const;
    std::string appVersion() const;
    void setAuthInfo(const std::string& clientId, const std::string& clientSecret);
    void setAppInfo(const std::string& appName, const std::string& appKey, const std::string& appVersion);

    // Timeout of every request without its own, and of "content" requests.
    const int64_t requestTimeout = kRequestTimeout;
    const int64_t contentTimeout = kContentTimeout;

    // The built-in configuration of the current environment, and of an
    // index (out-of-range indices give production).
    static std::shared_ptr<RPCConfig> EnvironmentConfig();
    static std::shared_ptr<RPCConfig> EnvironmentConfigAt(int32_t index);
    // Stores the index; answers whether it changed.
    static bool SetEnvironment(int32_t index);
    static int32_t Environment();
    // Whether the settings mark the current environment as a local test
    // environment, in which plain "http" is allowed for every host.
    static bool IsLocalTestEnvironment();
    // Fills the table of a built-in environment (start-up settings). An
    // empty `locateUrl` gives the table's "auth" address.
    static void SetEnvironmentTable(int32_t index, const RPCStringMap& urls, const RPCStringMap& aserverUrls,
                                    const std::string& locateUrl, bool localTest);

protected:
    // An empty built-in configuration.
    RPCConfig();

private:
    std::string identityField(std::string RPCIdentity::*field) const;
    bool isCurrentEnvironment() const;

    mutable std::mutex mutex_;
    RPCStringMap urls_;
    RPCStringMap aserverUrls_;
    std::string locateUrl_;
    int32_t loginMethod_ = 0;
    RPCIdentity identity_;
    bool localTest_ = false;
};

// The built-in environments; they differ only in the tables the settings
// give them.
class ProductionRPCConfig final : public RPCConfig {
public:
    ProductionRPCConfig() = default;
};
class TestingRPCConfig final : public RPCConfig {
public:
    TestingRPCConfig() = default;
};
class PreReleaseRPCConfig final : public RPCConfig {
public:
    PreReleaseRPCConfig() = default;
};
class TestingExRPCConfig final : public RPCConfig {
public:
    TestingExRPCConfig() = default;
};

}  // namespace wan
