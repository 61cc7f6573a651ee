#include "driver/rpc/rpc_web_proxy_request.h"

#include <string_view>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/rpc/api_base_response.h"
#include "driver/util/log_line.h"

namespace wan {

namespace {

constexpr const char* kRpcWebProxyRequestModule = "RPCWebProxyRequest";
constexpr const char* kReplyThreadName = "RPCWebRequestBG";

// Runs on "main": exactly one of the two functions, when it is set.
void deliverReply(const std::string& parseError, int32_t code, const std::string& body, const json11::Json& reply,
                  const RPCWebProxyRequest::SuccessFunction& success,
                  const RPCWebProxyRequest::FailureFunction& failure) {
    if (!parseError.empty()) {
        if (failure) failure(-2, "json parse error");
    } else if (code == 200) {
        if (success) success(body);
    } else if (failure) {
        failure(code, reply["resultMsg"].is_string() ? reply["resultMsg"].string_value() : std::string());
    }
}

// Parses the reply (on the reply thread) and hands the outcome to "main".
void parseAndDeliver(const std::string& body, const RPCWebProxyRequest::SuccessFunction& success,
                     const RPCWebProxyRequest::FailureFunction& failure) {
    std::string parseError;
    const json11::Json reply = json11::Json::parse(body, parseError);
    const int32_t code = parseResultCode(reply["resultCode"]);
    auto deliver = [parseError, code, body, reply, success, failure] {
        deliverReply(parseError, code, body, reply, success, failure);
    };
    auto main = zorvel::GlobalNativeImpHolder::sharedInstance()->main_thread.load();
    if (main) {
        main->DispatchAsync(deliver);
    } else {
        deliver();
    }
}

}  // namespace

RPCWebProxyRequest::RPCWebProxyRequest(const std::string& module, const std::string& path,
                                       const std::string& paramText)
    : module_(module), path_(path), paramText_(paramText) {
    std::string error;
    const json11::Json object = json11::Json::parse(paramText_, error);
    if (!object.is_object()) return;
    for (const auto& [key, value] : object.object_items()) {
        params_[key] = value.is_string() ? value.string_value() : value.dump();
    }
}

void RPCWebProxyRequest::setCancelable(const std::shared_ptr<zorvel_gen::RpcCancelable>& cancelable) {
    std::lock_guard<std::mutex> lock(cancelMutex_);
    cancelable_ = cancelable;
}

std::string RPCWebProxyRequest::getPath() { return path_; }

std::unordered_map<std::string, std::string> RPCWebProxyRequest::getParam() { return params_; }

std::string RPCWebProxyRequest::getServiceHost() { return "webmail"; }

std::string RPCWebProxyRequest::getHttpMethod() { return "POST"; }

std::unordered_map<std::string, std::string> RPCWebProxyRequest::getHttpHeader() {
    return {{"Accept", "application/json"}};
}

std::shared_ptr<zorvel_gen::FileRange> RPCWebProxyRequest::getFileRange() { return nullptr; }

std::string RPCWebProxyRequest::getUploadFileUrl() { return std::string(); }

std::string RPCWebProxyRequest::getUploadFileName() { return std::string(); }

std::string RPCWebProxyRequest::getUploadKey() { return std::string(); }

std::string RPCWebProxyRequest::getOutputPath() { return std::string(); }

bool RPCWebProxyRequest::isBinaryResponse() { return false; }

bool RPCWebProxyRequest::isForcePayloadInUrlParam() { return false; }

bool RPCWebProxyRequest::isTransparentRequest() { return true; }

int64_t RPCWebProxyRequest::timeout() { return kTimeoutSeconds; }

void RPCWebProxyRequest::OnSuccess(const std::string& body) {
    if (RawFunction raw = onRawReply) {
        raw(body);
        return;
    }
    // The jobs hold copies of the reply and the functions, so that the
    // answer arrives even when this request has been released meanwhile.
    SuccessFunction success = onSuccess;
    FailureFunction failure = onFailure;
    auto factory = zorvel::GlobalNativeImpHolder::sharedInstance()->thread_factory.load();
    auto thread = factory ? factory->CreateThread(kReplyThreadName, zorvel_gen::ThreadType::SERIAL) : nullptr;
    if (!thread) {
        parseAndDeliver(body, success, failure);
        return;
    }
    thread->DispatchAsync([body, success, failure] { parseAndDeliver(body, success, failure); });
}

void RPCWebProxyRequest::OnFailure(int32_t code, const std::string& msg) {
    // The path comes from a web page and the message may come from the
    // server: neither may shape the log.
    LogWarning(kRpcWebProxyRequestModule, "OnFailure", "", "web request path:%s error(%d, %s)", LogSafePath(path_).c_str(), code,
               LogSafeText(msg).c_str());
    if (onFailure) onFailure(code, msg);
}

void RPCWebProxyRequest::OnUpprogress(int64_t bytes, int64_t totalBytes) {
    if (onUploadProgress) onUploadProgress(bytes, totalBytes);
}

void RPCWebProxyRequest::OnDownprogress(int64_t bytes, int64_t totalBytes) {
    if (onDownloadProgress) onDownloadProgress(bytes, totalBytes);
}

void RPCWebProxyRequest::cancel() {
    std::shared_ptr<zorvel_gen::RpcCancelable> handle;
    {
        std::lock_guard<std::mutex> lock(cancelMutex_);
        handle = cancelable_;
        if (handle) canceled_.store(true);
    }
    if (handle) handle->Cancel();
}

bool RPCWebProxyRequest::isCancel() { return canceled_.load(); }

std::string RPCWebProxyRequest::getService() { return "webmail"; }

std::unordered_map<std::string, std::string> RPCWebProxyRequest::getParams() { return params_; }

void RPCWebProxyRequest::setParam(const std::string& key, const std::string& value) { params_[key] = value; }

void RPCWebProxyRequest::removeParam(const std::string& key) { params_.erase(key); }

const std::string* RPCWebProxyRequest::findParam(const std::string& key) {
    auto it = params_.find(key);
    return it == params_.end() ? nullptr : &it->second;
}

RPCWebResponse::RPCWebResponse(const std::string& reply, bool parse) {
    const size_t brace = reply.find('{');
    const std::string_view kept =
        brace == std::string::npos ? std::string_view(reply) : std::string_view(reply).substr(brace);
    constexpr std::string_view entity = "&quot;";
    std::string cleaned;
    cleaned.reserve(kept.size());
    size_t from = 0;
    for (size_t at = kept.find(entity); at != std::string_view::npos; at = kept.find(entity, from)) {
        cleaned.append(kept.substr(from, at - from));
        cleaned.push_back('"');
        from = at + entity.size();
    }
    cleaned.append(kept.substr(from));
    if (parse) {
        std::string error;
        json = json11::Json::parse(cleaned, error);
        fingerPrint = json["fingerPrint"].string_value();
        log = json["log"].string_value();
    }
    text = std::move(cleaned);
}

}  // namespace wan
