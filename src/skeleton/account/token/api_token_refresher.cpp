#include "src/skeleton/account/token/api_token_refresher.h"

#include <atomic>
#include <unordered_map>
#include <utility>

#include "account.h"
#include "driver/rpc/rpc_client_factory.h"
#include "driver/rpc/rpc_http_client.h"
#include "driver/util/clock.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "src/skeleton/account/account_module_internal.h"
#include "src/skeleton/account/requests/auth_requests.h"
#include "src/skeleton/account/token/fake_request.h"
#include "src/skeleton/account/token/oauth_definitions.h"
#include "src/skeleton/sdk/cb_wrapper.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"

namespace wan {

namespace {

constexpr const char* kApiTokenRefresherModule = "ApiTokenRefresher";

std::mutex& registryMutex() {
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}

std::unordered_map<std::string, std::shared_ptr<ApiTokenRefresher>>& registry() {
    static auto* refreshers = new std::unordered_map<std::string, std::shared_ptr<ApiTokenRefresher>>();
    return *refreshers;
}

using UniversalWrapper =
    _cbwrapper<zorvel_gen::UnivseralCallback, void, int64_t, const std::string&, const std::string&>;

}  // namespace

std::shared_ptr<ApiTokenRefresher> ApiTokenRefresher::GetInstance(const std::string& email,
                                                                  const std::shared_ptr<SDKContext>& context) {
    std::lock_guard<std::mutex> lock(registryMutex());
    auto& slot = registry()[email];
    if (!slot) slot = std::make_shared<ApiTokenRefresher>(email, context ? context : SDKContext::sharedInstance());
    return slot;
}

ApiTokenRefresher::ApiTokenRefresher(std::string email, std::shared_ptr<SDKContext> context)
    : email_(std::move(email)), context_(std::move(context)) {}

void ApiTokenRefresher::SetAuthProxy(const std::shared_ptr<zorvel_gen::AuthProxy>& proxy) {
    std::lock_guard<std::mutex> lock(mutex_);
    authProxy_ = proxy;
}

void ApiTokenRefresher::AddSuccessCallback(SuccessCallback callback) {
    std::lock_guard<std::mutex> lock(mutex_);
    successCallbacks_.push_back(std::move(callback));
}

void ApiTokenRefresher::AddFailureCallback(FailureCallback callback) {
    std::lock_guard<std::mutex> lock(mutex_);
    failureCallbacks_.push_back(std::move(callback));
}

bool ApiTokenRefresher::isRefreshing() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return refreshing_;
}

void ApiTokenRefresher::setRefreshing(bool refreshing) {
    std::lock_guard<std::mutex> lock(mutex_);
    refreshing_ = refreshing;
}

void ApiTokenRefresher::refresh() {
    std::shared_ptr<zorvel_gen::AuthProxy> proxy;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (refreshing_) return;
        proxy = authProxy_;
        // The proxy channel keeps no flag: every request reaches the proxy.
        if (!proxy) refreshing_ = true;
    }
    std::weak_ptr<ApiTokenRefresher> weak = weak_from_this();

    if (proxy) {
        auto answered = std::make_shared<std::atomic<bool>>(false);
        auto callback = std::make_shared<UniversalWrapper>(
            [weak, proxy, answered](int64_t code, const std::string& message, const std::string&) {
                // A proxy that calls back twice is heard once, and on "main",
                // where the waiting queues live, whatever thread it uses.
                if (answered->exchange(true)) return;
                postToMain([weak, proxy, code, message] {
                    auto self = weak.lock();
                    if (!self) return;
                    self->setRefreshing(false);
                    if (code != 0) {
                        self->HandleFailure(code, message);
                        return;
                    }
                    const int64_t now = NowSeconds() * 1000;
                    const zorvel_gen::AuthResponse response = proxy->response();
                    self->HandleSuccess(response.accessToken, now, response.tokenExpirationTime - now);
                });
            });
        proxy->RefreshSession(email_, callback);
        return;
    }

    auto accounts = context_ ? context_->rootContext() : nullptr;
    const bool started = accounts && accounts->executeRead([weak](const std::shared_ptr<gem::ReadConnection>& c) {
        auto self = weak.lock();
        if (!self) return;
        auto row = account_internal::accountWithEmail(c, self->email_);
        postToMain([weak, row] {
            auto me = weak.lock();
            if (!me) return;
            if (!row) {
                // Nothing to send: the waiting callers still hear the end.
                me->setRefreshing(false);
                LogError(kApiTokenRefresherModule, "refresh", "", "can't find account(%s)", me->email_.c_str());
                me->HandleFailure(kRefreshUnusable, "no account to refresh");
                return;
            }
            LogInfo(kApiTokenRefresherModule, "refresh", "", "refresh token for account(%s), refreshTokenType(%d)",
                    row->email().c_str(), row->refreshTokenType());
            if (row->refreshTokenType() == 2) {
                me->SendRequestByOAuth(row->refreshToken());
            } else {
                me->SendRequestByTraditional(row->refreshToken());
            }
        });
    });
    if (!started) {
        postToMain([weak] {
            auto me = weak.lock();
            if (!me) return;
            me->setRefreshing(false);
            me->HandleFailure(kRefreshUnusable, "no account database");
        });
    }
}

void ApiTokenRefresher::SendRequestByTraditional(const std::string& refreshToken) {
    auto request = std::make_shared<ApiRefreshTokenRequest>();
    account_internal::stampApplicationAndDevice(*request, *context_);
    request->refreshToken = refreshToken;
    std::weak_ptr<ApiTokenRefresher> weak = weak_from_this();
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        self->setRefreshing(false);
        auto answer = std::dynamic_pointer_cast<ApiRefreshTokenResponse>(response);
        const int64_t now = NowSeconds() * 1000;
        // The answer keeps the expiry in seconds; the stored duration is in
        // milliseconds on every channel.
        const int64_t expiry = answer ? answer->expiredTime * 1000 : 0;
        self->HandleSuccess(answer ? answer->accessToken : std::string(), now, expiry - now);
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        self->setRefreshing(false);
        self->HandleFailure(response ? response->resultCode : 0, response ? response->resultMsg : std::string());
    };
    auto client = RPCClientFactory::sharedInstance()->get_client(email_);
    client->send(request, nullptr);
}

void ApiTokenRefresher::SendRequestByOAuth(const std::string& refreshToken) {
    OAuthTokenDefinition();
    auto request = std::make_shared<FakeRequest>(kOAuthGetTokenName);
    const std::unordered_map<std::string, std::string> params = {
        {"devmark", context_->GetConfigValue(kConfigDeviceToken)},
        {"client_id", context_->GetConfigValue(kConfigAppName)},
        {"grant_type", "refresh_token"},
        {"refresh_token", refreshToken},
    };
    std::weak_ptr<ApiTokenRefresher> weak = weak_from_this();
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        self->setRefreshing(false);
        auto answer = std::dynamic_pointer_cast<FakeResponse>(response);
        const json11::Json json = answer ? *answer->json : json11::Json();
        const int64_t now = NowSeconds() * 1000;
        const std::string token = json["access_token"].is_string() ? json["access_token"].string_value() : "";
        self->HandleSuccess(token, now, json["expires_in"].longLong_value() * 1000);
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        self->setRefreshing(false);
        self->HandleFailure(response ? response->resultCode : 0, response ? response->resultMsg : std::string());
    };
    auto client = std::dynamic_pointer_cast<RPCHttpClient>(RPCClientFactory::sharedInstance()->get_client(email_));
    if (!client) {
        postToMain([weak] {
            if (auto self = weak.lock()) {
                self->setRefreshing(false);
                self->HandleFailure(RPCHttpClient::kLocalFailureCode, "no rpc client");
            }
        });
        return;
    }
    client->hack_send(request, json11::Json(json11::Json::object{}), params, nullptr, "");
}

void ApiTokenRefresher::HandleSuccess(const std::string& accessToken, int64_t generatedTime, int64_t duration) {
    if (accessToken.empty()) {
        HandleFailure(kRefreshUnusable, "the refresh answer carries no access token");
        return;
    }
    std::weak_ptr<ApiTokenRefresher> weak = weak_from_this();
    auto finish = [weak, accessToken] {
        auto self = weak.lock();
        if (!self) return;
        // Every later request of the account carries the new token.
        RPCClientFactory::sharedInstance()->get_client(self->email_)->setToken(accessToken);
        ++self->tokensIssued_;
        LogInfo(kApiTokenRefresherModule, "HandleSuccess", "", "refresh token success for account(%s)", self->email_.c_str());
        std::vector<SuccessCallback> callbacks;
        {
            std::lock_guard<std::mutex> lock(self->mutex_);
            callbacks.swap(self->successCallbacks_);
            self->failureCallbacks_.clear();
        }
        for (auto& callback : callbacks) {
            if (callback) callback();
        }
    };
    auto accounts = context_ ? context_->rootContext() : nullptr;
    if (!accounts) {
        LogError(kApiTokenRefresherModule, "HandleSuccess", "", "can't find account(%s)", email_.c_str());
        postToMain(std::move(finish));
        return;
    }
    const std::string email = email_;
    accounts->executeWrite(
        [email, accessToken, generatedTime, duration](const std::shared_ptr<gem::ReadWriteConnection>& c, bool&,
                                                      gem::TransactionCompletion&) {
            auto row = account_internal::accountWithEmail(c, email);
            if (!row) {
                LogError(kApiTokenRefresherModule, "HandleSuccess", "", "can't find account(%s)", email.c_str());
                return;
            }
            auto changed = row->mutableCopy();
            changed->setAccessToken(accessToken);
            changed->setAccessTokenGeneratedTime(generatedTime);
            changed->setAccessTokenDuration(duration);
            changed->updateObject(c);
        },
        [finish](const gem::TransactionResult& result) {
            if (!result.committed()) {
                LogError(kApiTokenRefresherModule, "HandleSuccess", "", "the new token was not stored (code %d)", result.code);
            }
            postToMain(finish);
        });
}

void ApiTokenRefresher::HandleFailure(int64_t code, const std::string& message) {
    LogInfo(kApiTokenRefresherModule, "HandleFailure", "", "refresh token(%lld, %s)", static_cast<long long>(code), message.c_str());
    const ErrorPtr error = std::make_shared<Error>(code, message, true);
    std::vector<FailureCallback> callbacks;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        callbacks.swap(failureCallbacks_);
        successCallbacks_.clear();
    }
    for (auto& callback : callbacks) {
        if (callback) callback(error);
    }
}

}  // namespace wan
