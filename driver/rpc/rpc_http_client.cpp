#include "driver/rpc/rpc_http_client.h"

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/platform/platform_imp_holder.h"
#include "driver/rpc/api_base_request.h"
#include "driver/rpc/api_definition.h"
#include "driver/rpc/base_address.h"
#include "driver/rpc/http_serializer.h"
#include "driver/util/clock.h"
#include "driver/rpc/rpc_http_request.h"
#include "driver/rpc/rpc_web_proxy_request.h"
#include "driver/util/log_line.h"

namespace wan {

namespace {

constexpr const char* kRpcHttpClientAuthModule = "Auth";
constexpr const char* kClientModule = "RPCHttpClient";

constexpr const char* kNoDefinition = "no api definition found";
constexpr const char* kNoConfig = "no rpc config found";
constexpr const char* kNoBaseUrl = "no base url for the service";
constexpr const char* kInsecureBaseUrl = "base url refused: not https";
constexpr const char* kNoPlatformClient = "no request or rpcclient not found";

std::mutex& placeholderMutex() {
    static auto* mutex = new std::mutex();
    return *mutex;
}

std::string& placeholderSlot() {
    static auto* token = new std::string(RPCHttpClient::kDefaultPlaceholderToken);
    return *token;
}

void postToMain(std::function<void()> work) {
    auto main = zorvel::GlobalNativeImpHolder::sharedInstance()->main_thread.load();
    if (main) {
        main->DispatchAsync(work);
    } else {
        work();
    }
}

// A send refused before it went out ends like a platform failure: once,
// through onFailure, on "main".
void failLocally(const std::shared_ptr<ApiBaseRequest>& request, const std::string& path, const std::string& message) {
    LogWarning("Network", "Response", request->requestId, "rpc request path:%s error(%d, %s)", path.c_str(),
               RPCHttpClient::kLocalFailureCode, message.c_str());
    postToMain([request, message] {
        auto response = request->makeErrorResponse(RPCHttpClient::kLocalFailureCode, message);
        if (!response) response = std::make_shared<ApiBaseResponse>(RPCHttpClient::kLocalFailureCode, message);
        if (request->onFailure) request->onFailure(response);
    });
}

void failWebLocally(const std::shared_ptr<RPCWebProxyRequest>& request, const std::string& message) {
    postToMain([request, message] { request->OnFailure(RPCHttpClient::kLocalFailureCode, message); });
}

bool prefersCamelCaseToken(const std::string& service) {
    return service == "api" || service == "Locate" || service == "webmail";
}

// The parameter name of the token for services without a place of their own.
std::string genericTokenParam(const std::string& service, const std::string& clientId) {
    return clientId.empty() || !prefersCamelCaseToken(service) ? "accesstoken" : "accessToken";
}

std::shared_ptr<zorvel_gen::RpcClient> platformClientFor(const std::string& service) {
    auto holder = PlatformImpHolder::sharedInstance();
    return service == "push" ? holder->push_client.load() : holder->rpc_client.load();
}

bool allowed(const std::string& baseUrl, const std::string& fp) {
    if (IsAllowedBaseAddress(baseUrl, RPCConfig::IsLocalTestEnvironment())) return true;
    LogWarning(kClientModule, "send", fp, "refused base url %s: not https outside loopback or a local test environment",
               LoggableAddress(baseUrl).c_str());
    return false;
}

}  // namespace

struct RPCHttpClient::Route {
    const ApiDefinition* definition = nullptr;
    bool gateway = false;
    std::string baseUrl;
    std::shared_ptr<RPCConfig> config;
    std::string token;
    std::string language;
};

RPCHttpClient::RPCHttpClient(std::shared_ptr<RPCConfig> config)
    : token_(PlaceholderToken()), config_(config), signer_(std::make_shared<OAuthRequestSigner>(config)) {
    if (config) {
        LogInfo(kRpcHttpClientAuthModule, kClientModule, "", "InitConfig of RPCHttpClient(%p): %s", static_cast<void*>(this),
                LoggableAddresses(config->ToJson()).dump().c_str());
    }
}

void RPCHttpClient::SetPlaceholderToken(const std::string& token) {
    std::lock_guard<std::mutex> lock(placeholderMutex());
    placeholderSlot() = token;
}

std::string RPCHttpClient::PlaceholderToken() {
    std::lock_guard<std::mutex> lock(placeholderMutex());
    return placeholderSlot();
}

std::string RPCHttpClient::getToken() {
    std::lock_guard<std::mutex> lock(mutex_);
    return token_;
}

void RPCHttpClient::setToken(const std::string& token) {
    std::lock_guard<std::mutex> lock(mutex_);
    token_ = token;
}

void RPCHttpClient::setLanguage(const std::string& language) {
    std::lock_guard<std::mutex> lock(mutex_);
    language_ = language;
}

void RPCHttpClient::setServerTime(int64_t serverMillis) { signer_->setServerTime(serverMillis); }

std::shared_ptr<RPCConfig> RPCHttpClient::config() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return config_;
}

void RPCHttpClient::ChangeConfig(std::shared_ptr<RPCConfig> config) {
    if (config) {
        LogInfo(kRpcHttpClientAuthModule, kClientModule, "", "ChangeConfig of RPCHttpClient(%p: %s", static_cast<void*>(this),
                LoggableAddresses(config->ToJson()).dump().c_str());
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        config_ = config;
    }
    signer_->setConfig(std::move(config));
}

std::string RPCHttpClient::getServiceUrl(const std::string& key, bool gateway) {
    const auto configuration = config();
    if (!configuration) return std::string();
    return gateway ? configuration->getAServerUrl(key) : configuration->getUrl(key);
}

bool RPCHttpClient::route(const std::shared_ptr<ApiBaseRequest>& request, const std::string& explicitBase, Route& out,
                          std::string& failure) {
    out.definition = ApiDefinition::Find(request->name());
    if (!out.definition) {
        failure = kNoDefinition;
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        out.config = config_;
        out.token = token_;
        out.language = language_;
    }
    if (!out.config) {
        failure = kNoConfig;
        return false;
    }
    const std::string& service = out.definition->service;
    auto platform = platformClientFor(service);
    if (!platform) {
        failure = kNoPlatformClient;
        return false;
    }
    auto rpc = PlatformImpHolder::sharedInstance()->rpc_client.load();
    out.gateway = service != "push" && rpc && rpc->vembMode() && aserverEnabled_.load();
    if (!explicitBase.empty()) {
        out.baseUrl = explicitBase;
    } else {
        out.baseUrl = out.gateway ? out.config->getAServerUrl(service) : out.config->getUrl(service);
    }
    if (out.baseUrl.empty()) {
        failure = kNoBaseUrl;
        return false;
    }
    // A client sends to a handful of addresses: the last one found allowed
    // is not parsed again for every request.
    const bool localTest = RPCConfig::IsLocalTestEnvironment();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (allowedLocalTest_ == localTest && allowedBase_ == out.baseUrl) return true;
    }
    if (!allowed(out.baseUrl, request->requestId)) {
        failure = kInsecureBaseUrl;
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    allowedBase_ = out.baseUrl;
    allowedLocalTest_ = localTest;
    return true;
}

void RPCHttpClient::handOver(const std::shared_ptr<RPCHttpRequest>& wrapper, const std::string& baseUrl, bool gateway,
                             const std::shared_ptr<zorvel_gen::DataCallback>& callback) {
    const std::string& service = wrapper->definition->service;
    auto platform = platformClientFor(service);
    if (!platform) {
        failLocally(wrapper->apiRequest, wrapper->definition->path, kNoPlatformClient);
        return;
    }
    platform->setLocalTestEnvironment(RPCConfig::IsLocalTestEnvironment());
    if (service != "push") {
        wrapper->startMillis = NowMillis();
        wrapper->viaGateway = gateway;
    }
    platform->send(wrapper, baseUrl, callback);
}

void RPCHttpClient::send(const std::shared_ptr<ApiBaseRequest>& request,
                         const std::shared_ptr<zorvel_gen::DataCallback>& callback) {
    if (!request) return;
    Route target;
    std::string failure;
    if (!route(request, std::string(), target, failure)) {
        failLocally(request, target.definition ? target.definition->path : request->name(), failure);
        return;
    }
    const ApiDefinition* definition = target.definition;
    const std::string& service = definition->service;
    auto wrapper = std::make_shared<RPCHttpRequest>(request, definition);

    // The token is placed where its service reads it; it is never logged.
    if (!target.token.empty()) {
        if (service == "file") {
            wrapper->setHeader("Cookie", "at=" + target.token);
        } else if (service == "push") {
            wrapper->setParam("accessToken", target.token);
        } else if (service == "preview") {
            wrapper->setParam("token", target.token);
        } else if (service == "content") {
            wrapper->setParam("accesstoken", target.token);
        } else if (service != "auth") {
            wrapper->setParam(genericTokenParam(service, target.config->clientId()), target.token);
        }
    }
    wrapper->setParam("lang", target.language);

    auto serializer = std::make_shared<HttpSerializer>(wrapper.get(), definition);
    request->serialize(serializer);
    serializer->finish();

    signer_->sign(wrapper);

    if (service == "content") {
        wrapper->sendTimeout = target.config->contentTimeout;
    } else if (const int64_t own = request->timeout(); own != 0) {
        wrapper->sendTimeout = own;
    } else {
        wrapper->sendTimeout = target.config->requestTimeout;
    }
    handOver(wrapper, target.baseUrl, target.gateway, callback);
}

void RPCHttpClient::hack_send(const std::shared_ptr<ApiBaseRequest>& request, const json11::Json& data,
                              const std::unordered_map<std::string, std::string>& extraParams,
                              const std::shared_ptr<zorvel_gen::DataCallback>& callback,
                              const std::string& baseAddress) {
    if (!request) return;
    Route target;
    std::string failure;
    if (!route(request, baseAddress, target, failure)) {
        failLocally(request, target.definition ? target.definition->path : request->name(), failure);
        return;
    }
    const ApiDefinition* definition = target.definition;
    const std::string& service = definition->service;
    auto wrapper = std::make_shared<RPCHttpRequest>(request, definition);
    for (const auto& [key, value] : extraParams) wrapper->setParam(key, value);
    if (!target.token.empty() && extraParams.find("accessToken") == extraParams.end()) {
        wrapper->setParam(service == "push" ? "accessToken" : genericTokenParam(service, target.config->clientId()),
                          target.token);
    }
    wrapper->setParam("fp", request->requestId);
    // The data may carry credentials: only the request's name is logged.
    LogDebug(kClientModule, "hack_send", request->requestId, "hack send request %s", request->name().c_str());
    wrapper->setParam(definition->dataKey, data.dump());

    signer_->sign(wrapper);
    wrapper->sendTimeout = target.config->requestTimeout;
    handOver(wrapper, target.baseUrl, target.gateway, callback);
}

void RPCHttpClient::sendWebmail(const std::shared_ptr<RPCWebProxyRequest>& request) {
    if (!request) return;
    std::shared_ptr<RPCConfig> configuration;
    std::string token;
    std::string language;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        configuration = config_;
        token = token_;
        language = language_;
    }
    // A client detached from its configuration falls back to the
    // environment's, for the address and the signature alike.
    if (!configuration) configuration = RPCConfig::EnvironmentConfig();
    // Without a configured address the request fails here: the token is
    // never sent to an address of anybody's choosing.
    const std::string baseUrl = configuration->getUrl("webmail");
    if (baseUrl.empty()) {
        failWebLocally(request, kNoBaseUrl);
        return;
    }
    if (!allowed(baseUrl, "")) {
        failWebLocally(request, kInsecureBaseUrl);
        return;
    }
    auto platform = PlatformImpHolder::sharedInstance()->rpc_client.load();
    if (!platform) {
        failWebLocally(request, kNoPlatformClient);
        return;
    }
    if (!token.empty()) request->setParam("accessToken", token);
    request->setParam("lang", language);
    // A web page chose the path and may have put a query into it: only the
    // path is logged, escaped.
    LogInfo(kClientModule, "webmail request send", "", "webmail request send to %s path %s",
            LoggableAddress(baseUrl).c_str(), LogSafePath(request->getPath()).c_str());
    signer_->signWith(request, configuration);
    platform->setLocalTestEnvironment(RPCConfig::IsLocalTestEnvironment());
    platform->send(request, baseUrl, nullptr);
}

}  // namespace wan
