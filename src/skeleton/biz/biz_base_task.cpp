#include "src/skeleton/biz/biz_base_task.h"

#include <utility>

#include "account.h"
#include "driver/rpc/rpc_client_factory.h"
#include "src/skeleton/sdk/sdk_context.h"

namespace wan {

namespace {

std::string bizBaseTaskEmailOf(const std::shared_ptr<Account>& account) { return account ? account->email() : std::string(); }

std::string identifierFrom(const std::shared_ptr<SDKContext>& context) {
    return (context ? context : SDKContext::sharedInstance())->MakeTaskIdentifier();
}

}  // namespace

BizBaseTask::BizBaseTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account)
    : RPCBaseTask(bizBaseTaskEmailOf(account)), context(std::move(context)), account(std::move(account)) {
    accountKey = bizBaseTaskEmailOf(this->account);
    setIdentifier(identifierFrom(this->context));
}

BizBaseTask::BizBaseTask(std::shared_ptr<SDKContext> context, const std::string& accountKey)
    : RPCBaseTask(accountKey), context(std::move(context)), accountKey(accountKey) {
    setIdentifier(identifierFrom(this->context));
}

const char* BizBaseTask::className() { return "BizBaseTask"; }

int BizBaseTask::queueType() { return 3; }

KVTaskRetryType BizBaseTask::retryType(const ErrorPtr& error) {
    if (Error::IsTokenExpired(error) && tokenRetryCount.load() < kTokenRetryLimit) return KVTaskRetryTypeRetry;
    return RPCBaseTask::retryType(error);
}

void BizBaseTask::pause(const ErrorPtr& error) {
    if (Error::IsTokenExpired(error)) return;
    RPCBaseTask::pause(error);
}

void BizBaseTask::complete(const ErrorPtr& error) { RPCBaseTask::complete(error); }

std::shared_ptr<gem::Context> BizBaseTask::GetContext() {
    auto ctx = context ? context : SDKContext::sharedInstance();
    return ctx->GetContext(accountKey);
}

void BizBaseTask::SetAccount(std::shared_ptr<SDKContext> newContext, std::shared_ptr<Account> newAccount) {
    context = std::move(newContext);
    account = std::move(newAccount);
    accountKey = bizBaseTaskEmailOf(account);
    rebindClient(accountKey);
}

namespace {

std::string liteName(const std::string& what) {
    return what.empty() ? std::string("LiteBizTask") : "LiteBizTask_with_req_" + what;
}

}  // namespace

LiteBizTask::LiteBizTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                         std::shared_ptr<ApiBaseRequest> request)
    : BizBaseTask(std::move(context), std::move(account)),
      request(std::move(request)),
      name(this->request ? liteName(this->request->name()) : liteName("")) {}

LiteBizTask::LiteBizTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                         std::shared_ptr<RPCWebProxyRequest> webRequest)
    : BizBaseTask(std::move(context), std::move(account)),
      webRequest(std::move(webRequest)),
      name(this->webRequest ? liteName(this->webRequest->getPath()) : liteName("")) {}

const char* LiteBizTask::className() { return name.c_str(); }

bool LiteBizTask::OnHandleResponse(const std::shared_ptr<ApiBaseResponse>&) { return false; }
bool LiteBizTask::OnHandleWebResponse(const std::string&) { return false; }
bool LiteBizTask::OnHandleWebError(int, const std::string&) { return false; }

void LiteBizTask::onApiAnswer(const std::shared_ptr<ApiBaseResponse>& response, bool success) {
    if (OnHandleResponse(response)) return;
    if (responseHandler) responseHandler(response);
    if (success) {
        complete(nullptr);
    } else {
        complete(response ? std::make_shared<Error>(response->resultCode, response->resultMsg, true)
                          : std::make_shared<Error>(-999, "no answer", true));
    }
}

void LiteBizTask::process() {
    std::weak_ptr<LiteBizTask> weak = weak_from_this();
    if (request) {
        request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
            if (auto self = weak.lock()) self->onApiAnswer(response, true);
        };
        request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
            if (auto self = weak.lock()) self->onApiAnswer(response, false);
        };
        sendRequest(request);
        return;
    }
    if (webRequest) {
        webRequest->onSuccess = [weak](const std::string& body) {
            auto self = weak.lock();
            if (!self || self->OnHandleWebResponse(body)) return;
            if (self->webResponseHandler) self->webResponseHandler(body, 0, "");
            self->complete(nullptr);
        };
        webRequest->onFailure = [weak](int32_t code, const std::string& message) {
            auto self = weak.lock();
            if (!self || self->OnHandleWebError(code, message)) return;
            if (self->webResponseHandler) self->webResponseHandler("", code, message);
            self->complete(std::make_shared<Error>(code, message, true));
        };
        if (!client) {
            complete(std::make_shared<Error>(-999, "no rpc client found", true));
            return;
        }
        client->sendWebmail(webRequest);
        return;
    }
    // Nothing to send: fail now rather than leave the queue waiting for the
    // health check.
    sendRequest(nullptr);
}

}  // namespace wan
