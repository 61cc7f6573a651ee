#include "driver/rpc/oauth_request_signer.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/common/util/uuid.h"
#include "driver/platform/platform_imp_holder.h"
#include "driver/util/clock.h"
#include "driver/zorvel_gen/security_util.h"

namespace wan {

namespace {

bool isSignedService(const std::string& service) {
    return service == "auth" || service == "sso" || service == "api" || service == "Locate" || service == "webmail";
}

// The keys of the signed text, in the order they are concatenated.
const std::array<std::string, 9>& signedKeys() {
    static const auto* keys = new std::array<std::string, 9>{"accessToken", "appName", "appVer",  "clientId", "data",
                                                             "nonce",       "sdkVer",  "signVer", "timestamp"};
    return *keys;
}

}  // namespace

OAuthRequestSigner::OAuthRequestSigner(std::shared_ptr<RPCConfig> config) : config_(std::move(config)) {}

void OAuthRequestSigner::setConfig(std::shared_ptr<RPCConfig> config) {
    std::lock_guard<std::mutex> lock(mutex_);
    config_ = std::move(config);
}

std::shared_ptr<RPCConfig> OAuthRequestSigner::config() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return config_;
}

void OAuthRequestSigner::setServerTime(int64_t serverMillis) {
    const int64_t localSeconds = NowMillis() / 1000;
    timeOffset_.store(serverMillis - localSeconds * 1000);
}

void OAuthRequestSigner::sign(const std::shared_ptr<ISignable>& request) { signWith(request, config()); }

void OAuthRequestSigner::signWith(const std::shared_ptr<ISignable>& request,
                                  const std::shared_ptr<RPCConfig>& configuration) {
    if (!request || !configuration) return;
    if (!isSignedService(request->getService())) return;

    const std::string nonce = zorvel::nonce();
    // Integer division truncates toward zero, so an offset of -1.5 s moves
    // the timestamp back by one second.
    const int64_t timestamp = NowMillis() / 1000 + timeOffset_.load() / 1000;
    const std::string timestampText = std::to_string(timestamp);

    // The secret is read where the configuration keeps it, straight into
    // the key, which is wiped after use: no copy of it is left in freed
    // memory.
    std::string key;
    const bool identified = configuration->readIdentity([&](const RPCIdentity& identity) {
        if (identity.clientId.empty() || identity.clientSecret.empty()) return false;
        // The lower-case application fields some requests write are replaced
        // by the signing set.
        request->removeParam("appname");
        request->removeParam("appkey");
        request->removeParam("appver");
        request->setParam("clientId", identity.clientId);
        request->setParam("appName", identity.appName);
        request->setParam("appVer", identity.appVersion);
        key.reserve(nonce.size() + identity.clientSecret.size() + timestampText.size());
        key += nonce;
        key += identity.clientSecret;
        key += timestampText;
        return true;
    });
    if (!identified) return;
    request->setParam("nonce", nonce);
    request->setParam("sdkVer", kSdkVersion);
    request->setParam("signVer", kSignVersion);
    request->setParam("timestamp", timestampText);

    // Looked up one by one: a copy of every parameter (the data payload
    // among them) for nine values cost more than the digest.
    const auto& keys = signedKeys();
    std::array<const std::string*, 9> values{};
    size_t length = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        const std::string* value = request->findParam(keys[i]);
        if (!value || value->empty()) continue;
        values[i] = value;
        length += keys[i].size() + value->size();
    }
    // Sized once: the data payload alone may be most of it.
    std::string text;
    text.reserve(length);
    for (size_t i = 0; i < keys.size(); ++i) {
        if (!values[i]) continue;
        text += keys[i];
        text += *values[i];
    }

    auto security = PlatformImpHolder::sharedInstance()->security_util.load();
    std::string digest;
    if (security) digest = security->HMacSHA1(text, key);
    // The key must not outlive this call in readable memory.
    std::fill(key.begin(), key.end(), '\0');
    if (!security) {
        zorvel::Logger::error("Encrypt Method Unimplemented");
        return;
    }
    if (!digest.empty()) request->setParam("sign", digest);
}

}  // namespace wan
