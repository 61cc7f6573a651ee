// The process-wide owner of the RPC clients: one client per account key
// ("root" for requests of no account), made on first use from the account's
// configuration or, without one, from the current environment's. It keeps
// the per-account configurations, stores them in the "rpcConfig" file,
// spreads the application identity to every configuration and the server
// time learned by the time proof-read to every client.
//
// Threads: every operation may be called from any thread; the maps are kept
// under the factory's lock, which is never held while a client or the file
// system is called.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "driver/rpc/i_rpc_client.h"
#include "driver/rpc/rpc_config.h"
#include "driver/rpc/rpc_http_client.h"

namespace wan {

class RPCClientFactory final {
public:
    static constexpr const char* kRootAccount = "root";
    static constexpr const char* kConfigFileName = "rpcConfig";

    // Made once on first use, kept until the process ends.
    static std::shared_ptr<RPCClientFactory> sharedInstance();

    // The account's client; made on first use with the account's
    // configuration, or the environment's when it has none.
    std::shared_ptr<IRPCClient> get_client(const std::string& accountKey);
    // The account's configuration, else the current environment's.
    std::shared_ptr<RPCConfig> GetConfig(const std::string& accountKey);
    // Installs a configuration for the account (with the environment's
    // identity copied into it) and switches the account's client to it.
    void SetConfig(const std::string& accountKey, const std::shared_ptr<RPCConfig>& config);
    void SetAuthInfo(const std::string& clientId, const std::string& clientSecret);
    void SetAppInfo(const std::string& appName, const std::string& appKey, const std::string& appVersion);
    // Hands a server time (milliseconds) to every client's signer.
    void setServerTimestamp(int64_t serverMillis);
    int64_t GetServerTimestamp();
    // The alternative-gateway switch of every existing client.
    void SetAServerEnabled(bool enabled);

    // The "rpcConfig" file in `directory`: written whole, read at start-up,
    // read for one account in its older single-configuration form, removed.
    // Outcomes are logged; nothing is raised.
    void DumpConfig(const std::string& directory);
    void LoadConfig(const std::string& directory);
    void LoadAccountConfig(const std::string& directory, const std::string& accountKey);
    // Removes the file, detaches every client from its configuration and
    // forgets all clients and configurations.
    void ClearConfig(const std::string& directory);

    RPCClientFactory() = default;
    RPCClientFactory(const RPCClientFactory&) = delete;
    RPCClientFactory& operator=(const RPCClientFactory&) = delete;

private:
    std::shared_ptr<RPCConfig> withEnvironmentIdentity(const json11::Json& json) const;

    std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<RPCHttpClient>> clients_;
    std::unordered_map<std::string, std::shared_ptr<RPCConfig>> configs_;
    int64_t serverTimestamp_ = 0;
    bool configLoaded_ = false;
};

}  // namespace wan
