// The bases of the kits' business tasks.
//
// `BizBaseTask` is an RPC task that knows the SDK context and the account it
// works for, so that it reaches the account's user database and RPC client,
// and it takes part in the refresh of expired access tokens: it is run again
// after each of its first three token expiries (the token-refreshing queue
// counts them in `tokenRetryCount`); the fourth fails it.
//
// `LiteBizTask` sends one request (an API request or a web-mail proxy
// request) and hands the answer to a subclass hook or a handler function.
// It must be owned by a shared pointer before it is processed: its answer
// functions hold it weakly, so a task released meanwhile ignores late
// answers.
//
// Threads: tasks run on their queue's thread ("main"); answers arrive on the
// RPC client's completion thread ("main").
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "driver/rpc/rpc_base_task.h"
#include "driver/rpc/rpc_web_proxy_request.h"

namespace gem {
class Context;
}

namespace wan {

class Account;
class SDKContext;

class BizBaseTask : public RPCBaseTask {
public:
    static constexpr int32_t kTokenRetryLimit = 3;

    BizBaseTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account);
    BizBaseTask(std::shared_ptr<SDKContext> context, const std::string& accountKey);

    const char* className() override;
    int queueType() override;
    KVTaskRetryType retryType(const ErrorPtr& error) override;
    // The token-refreshing queue holds a task back with 101 while its
    // account's token is refreshed: that hold belongs to the queue, so the
    // task stays as it is and starts once the refresh ends.
    void pause(const ErrorPtr& error) override;
    void complete(const ErrorPtr& error) override;

    // The user database of the task's account, or null.
    std::shared_ptr<gem::Context> GetContext();
    // Moves a task that has not run yet to another account (context,
    // account, key and RPC client); the identifier and token count stay.
    virtual void SetAccount(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account);
    // After the persistence read of a stored task: false when its state
    // could not be restored, so that the stored task is never run. Added
    // after `SetAccount`, the one operation the base adds of its own.
    virtual bool rebuiltFromPayload() { return true; }

    std::shared_ptr<SDKContext> context;
    std::shared_ptr<Account> account;
    std::string accountKey;
    // Set by the offline task that runs this one: a task whose stored state
    // changed during a run (a finished step) calls it to store it again.
    std::function<void()> payloadChanged;
    // Raised only by the token-refreshing queue; never reset by the task.
    std::atomic<int32_t> tokenRetryCount{0};
    // The account's count of new tokens when the token-refreshing queue last
    // let the task start: an expiry answered to a token replaced since then
    // asks for no refresh.
    std::atomic<uint64_t> tokensIssuedAtStart{0};
};

class LiteBizTask : public BizBaseTask, public std::enable_shared_from_this<LiteBizTask> {
public:
    using ResponseHandler = std::function<void(const std::shared_ptr<ApiBaseResponse>&)>;
    using WebResponseHandler = std::function<void(const std::string& body, int code, const std::string& message)>;

    LiteBizTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                std::shared_ptr<ApiBaseRequest> request);
    LiteBizTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                std::shared_ptr<RPCWebProxyRequest> webRequest);

    const char* className() override;
    // Sends the request. Without any request the task fails at once with
    // -999, so that its queue never waits for it.
    void process() override;

    void SetResponseHandler(ResponseHandler handler) { responseHandler = std::move(handler); }
    void SetWebResponseHandler(WebResponseHandler handler) { webResponseHandler = std::move(handler); }

    // True when the subclass has taken the answer over, completion included.
    virtual bool OnHandleResponse(const std::shared_ptr<ApiBaseResponse>& response);
    virtual bool OnHandleWebResponse(const std::string& body);
    virtual bool OnHandleWebError(int code, const std::string& message);

    std::shared_ptr<ApiBaseRequest> request;
    std::shared_ptr<RPCWebProxyRequest> webRequest;
    ResponseHandler responseHandler;
    WebResponseHandler webResponseHandler;
    const std::string name;

private:
    void onApiAnswer(const std::shared_ptr<ApiBaseResponse>& response, bool success);
};

}  // namespace wan
