// Renews the access token of one account. There is one refresher per
// address, made on the first request for it and kept for the life of the
// process.
//
// A caller adds a success and a failure callback and asks for a refresh;
// while one is under way, further requests join it instead of sending again.
// A refresh reads the account row, sends its refresh token through one of
// three channels (an installed authentication proxy, the service's refresh
// request, or the OAuth token endpoint for accounts that signed in by OAuth)
// and, on success, writes the new access token into the account row and the
// account's RPC client before it answers every waiting caller. An answer
// without an access token is a failure: storing an empty token would only
// make every held request fail again.
//
// Tokens never reach the log. Threads: used on "main" (the task queues'
// thread); answers arrive there. The registry and the callback lists are
// guarded by locks that are never held while a callback runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "driver/error/error.h"
#include "src/skeleton/zorvel_gen/account_module.h"

namespace wan {

class SDKContext;

class ApiTokenRefresher final : public std::enable_shared_from_this<ApiTokenRefresher> {
public:
    using SuccessCallback = std::function<void()>;
    using FailureCallback = std::function<void(const ErrorPtr&)>;

    // The failure of a refresh that found no account row to refresh, or an
    // answer without a new access token.
    static constexpr int32_t kRefreshUnusable = 300;

    // The refresher of the address; made with `context` when there is none
    // (the context given on later requests is ignored).
    static std::shared_ptr<ApiTokenRefresher> GetInstance(const std::string& email,
                                                          const std::shared_ptr<SDKContext>& context);

    ApiTokenRefresher(std::string email, std::shared_ptr<SDKContext> context);

    void SetAuthProxy(const std::shared_ptr<zorvel_gen::AuthProxy>& proxy);
    void AddSuccessCallback(SuccessCallback callback);
    void AddFailureCallback(FailureCallback callback);
    // Starts a refresh, or joins the one under way. With a proxy every call
    // reaches the proxy.
    void refresh();

    bool isRefreshing() const;
    // How many refreshes have put a new token into the account's RPC client
    // so far: a request sent before the last of them carried a token that is
    // no longer in use.
    uint64_t tokensIssued() const { return tokensIssued_.load(); }
    const std::string& email() const { return email_; }

private:
    void SendRequestByTraditional(const std::string& refreshToken);
    void SendRequestByOAuth(const std::string& refreshToken);
    // Milliseconds: when the token was issued and how long it stays valid.
    void HandleSuccess(const std::string& accessToken, int64_t generatedTime, int64_t duration);
    void HandleFailure(int64_t code, const std::string& message);
    void setRefreshing(bool refreshing);

    const std::string email_;
    const std::shared_ptr<SDKContext> context_;
    mutable std::mutex mutex_;
    std::vector<SuccessCallback> successCallbacks_;
    std::vector<FailureCallback> failureCallbacks_;
    std::shared_ptr<zorvel_gen::AuthProxy> authProxy_;
    bool refreshing_ = false;
    std::atomic<uint64_t> tokensIssued_{0};
};

}  // namespace wan
