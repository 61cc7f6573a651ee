// The RPC client of one account: turns a request object into one call of the
// injected platform RPC client. It looks up the endpoint definition,
// resolves the base address, places the account's access token where the
// service expects it, lets the request write its fields, signs, sets the
// timeout and hands the request over ("push" requests to the push client,
// every other to the RPC client).
//
// Every send ends through the request's functions: a send that cannot go out
// (no definition, no configuration, no base address, an address that is
// not HTTPS outside loopback or a local test environment, no platform
// client) fails at once with -999 and a message, posted to "main" like a
// platform answer.
//
// Threads: sends may come from any core thread; the token, language,
// configuration and gateway switch are kept under the client's lock.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "driver/rpc/i_rpc_client.h"
#include "driver/rpc/oauth_request_signer.h"
#include "driver/rpc/rpc_config.h"

namespace wan {

class ApiBaseRequest;
class ApiDefinition;
class RPCHttpRequest;

class RPCHttpClient final : public IRPCClient {
public:
    // The code of every send refused before anything went out.
    static constexpr int32_t kLocalFailureCode = -999;
    static constexpr const char* kDefaultPlaceholderToken = "fszznpv";

    // `config` may be null (the client then refuses API sends).
    explicit RPCHttpClient(std::shared_ptr<RPCConfig> config);

    std::string getToken() override;
    void setToken(const std::string& token) override;
    void setLanguage(const std::string& language) override;
    void send(const std::shared_ptr<ApiBaseRequest>& request,
              const std::shared_ptr<zorvel_gen::DataCallback>& callback) override;
    void sendWebmail(const std::shared_ptr<RPCWebProxyRequest>& request) override;
    void setServerTime(int64_t serverMillis) override;
    std::string getServiceUrl(const std::string& key, bool gateway) override;

    // Sends a request with a ready JSON payload under the definition's
    // `dataKey` and extra parameters (not header fields); the request's own
    // `serialize` is not called and no "lang" is set. A non-empty
    // `baseAddress` replaces the configured one.
    void hack_send(const std::shared_ptr<ApiBaseRequest>& request, const json11::Json& data,
                   const std::unordered_map<std::string, std::string>& extraParams,
                   const std::shared_ptr<zorvel_gen::DataCallback>& callback, const std::string& baseAddress);

    // Switches to another configuration, or to none.
    void ChangeConfig(std::shared_ptr<RPCConfig> config);
    std::shared_ptr<RPCConfig> config() const;
    void SetAServerEnabled(bool enabled) { aserverEnabled_.store(enabled); }
    bool aserverEnabled() const { return aserverEnabled_.load(); }
    const std::shared_ptr<OAuthRequestSigner>& signer() const { return signer_; }

    // The token a client starts with until `setToken` (a setting; the
    // default is kDefaultPlaceholderToken). Applies to clients made later.
    static void SetPlaceholderToken(const std::string& token);
    static std::string PlaceholderToken();

private:
    struct Route;
    // The definition, gateway choice and base address of a send, or the
    // reason it cannot go out.
    bool route(const std::shared_ptr<ApiBaseRequest>& request, const std::string& explicitBase, Route& out,
               std::string& failure);
    void handOver(const std::shared_ptr<RPCHttpRequest>& wrapper, const std::string& baseUrl, bool gateway,
                  const std::shared_ptr<zorvel_gen::DataCallback>& callback);

    mutable std::mutex mutex_;
    std::string token_;
    std::string language_;
    std::shared_ptr<RPCConfig> config_;
    // The base address of the last send found allowed, and the environment
    // it was found allowed in.
    std::string allowedBase_;
    bool allowedLocalTest_ = false;
    const std::shared_ptr<OAuthRequestSigner> signer_;
    std::atomic<bool> aserverEnabled_{false};
};

}  // namespace wan
