// Signs the requests of the authenticating services ("auth", "sso", "api",
// "Locate", "webmail") with the client identity of the owning client's
// configuration: "clientId", "appName", "appVer", "nonce", "sdkVer",
// "signVer", "timestamp" and the keyed digest "sign". It also keeps the
// client's correction of the local clock, so that signed timestamps follow
// the service's clock.
//
// The signing key (nonce + client secret + timestamp) exists only inside one
// `sign` call; it is never stored or logged.
//
// Threads: `sign`, `setServerTime` and `setConfig` may be called from any
// thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "driver/rpc/rpc_config.h"
#include "driver/rpc/signable.h"

namespace wan {

class OAuthRequestSigner final : public IRequestSinger {
public:
    static constexpr const char* kSdkVersion = "0.0.1";
    static constexpr const char* kSignVersion = "1";

    // `config` may be null: nothing is signed then.
    explicit OAuthRequestSigner(std::shared_ptr<RPCConfig> config);

    void sign(const std::shared_ptr<ISignable>& request) override;
    // Signs with the identity of `config` instead of the signer's own (a
    // client without a configuration falling back to the environment's),
    // with this signer's clock correction.
    void signWith(const std::shared_ptr<ISignable>& request, const std::shared_ptr<RPCConfig>& config);

    // Sets `timeOffset` to the server time minus the local time in whole
    // seconds (both in milliseconds).
    void setServerTime(int64_t serverMillis);
    // Server time minus local time, in milliseconds; 0 until the first
    // server time.
    int64_t timeOffset() const { return timeOffset_.load(); }

    void setConfig(std::shared_ptr<RPCConfig> config);
    std::shared_ptr<RPCConfig> config() const;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<RPCConfig> config_;
    std::atomic<int64_t> timeOffset_{0};
};

}  // namespace wan
