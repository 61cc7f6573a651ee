#include "driver/rpc/rpc_http_request.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <typeinfo>

#include "driver/platform/platform_imp_holder.h"
#include "driver/util/clock.h"
#include "driver/util/log_line.h"
#include "driver/zorvel_gen/monitor_names.h"

namespace wan {

namespace {

using zorvel_gen::MonitorDimension;
using zorvel_gen::MonitorMeasure;
using zorvel_gen::MonitorPoint;

constexpr const char* kNetwork = MonitorPoint::kNetwork;

std::string orEmpty(const char* text) { return text ? std::string(text) : std::string(); }

// The monitor a request reports to; none when there is none or it is the
// one that records nothing (the program's, unless analytics are injected),
// whose reports would be built for every request only to be dropped. A
// monitor derived from it may record, and gets its reports.
std::shared_ptr<zorvel_gen::AppMonitor> recordingMonitor() {
    auto monitor = PlatformImpHolder::sharedInstance()->app_monitor.load();
    if (!monitor) return nullptr;
    const zorvel_gen::AppMonitor& installed = *monitor;
    if (typeid(installed) == typeid(DummyAppMonitor)) return nullptr;
    return monitor;
}

// Enough for what the client and the signer write to a request, so that the
// vector is allocated once.
constexpr size_t kUsualParamCount = 16;

}  // namespace

size_t RequestParams::position(const std::string& key) const {
    auto it = std::lower_bound(pairs_.begin(), pairs_.end(), key,
                               [](const Pair& pair, const std::string& name) { return pair.first < name; });
    return static_cast<size_t>(it - pairs_.begin());
}

const std::string* RequestParams::find(const std::string& key) const {
    const size_t at = position(key);
    return at < pairs_.size() && pairs_[at].first == key ? &pairs_[at].second : nullptr;
}

const std::string& RequestParams::at(const std::string& key) const {
    const std::string* value = find(key);
    if (!value) throw std::out_of_range("no parameter " + key);
    return *value;
}

void RequestParams::set(const std::string& key, const std::string& value) {
    if (pairs_.capacity() == 0) pairs_.reserve(kUsualParamCount);
    const size_t at = position(key);
    if (at < pairs_.size() && pairs_[at].first == key) {
        pairs_[at].second = value;
        return;
    }
    pairs_.emplace(pairs_.begin() + static_cast<std::ptrdiff_t>(at), key, value);
}

bool RequestParams::erase(const std::string& key) {
    const size_t at = position(key);
    if (at >= pairs_.size() || pairs_[at].first != key) return false;
    pairs_.erase(pairs_.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}

RPCHttpRequest::RPCHttpRequest(std::shared_ptr<ApiBaseRequest> request, const ApiDefinition* definition_)
    : apiRequest(std::move(request)), definition(definition_), uploadKey(definition_ ? definition_->uploadKey : "") {}

void RPCHttpRequest::setCancelable(const std::shared_ptr<zorvel_gen::RpcCancelable>& cancelable) {
    apiRequest->setCancelable(cancelable);
}

std::string RPCHttpRequest::getPath() { return definition->path; }

std::unordered_map<std::string, std::string> RPCHttpRequest::getParam() { return params.toMap(); }

std::vector<std::pair<std::string, std::string>> RPCHttpRequest::getSortedParam() { return params.sorted(); }

std::string RPCHttpRequest::getServiceHost() { return definition->service; }

std::string RPCHttpRequest::getHttpMethod() { return definition->method; }

std::unordered_map<std::string, std::string> RPCHttpRequest::getHttpHeader() { return headers; }

std::shared_ptr<zorvel_gen::FileRange> RPCHttpRequest::getFileRange() { return apiRequest->fileRange; }

std::string RPCHttpRequest::getUploadFileUrl() { return orEmpty(apiRequest->uploadFileUrl()); }

std::string RPCHttpRequest::getUploadFileName() { return uploadFileName; }

std::string RPCHttpRequest::getUploadKey() { return uploadKey; }

std::string RPCHttpRequest::getOutputPath() { return orEmpty(apiRequest->outputPath()); }

bool RPCHttpRequest::isBinaryResponse() { return definition->binaryResponse; }

bool RPCHttpRequest::isForcePayloadInUrlParam() { return definition->forcePayloadInUrlParam; }

bool RPCHttpRequest::isTransparentRequest() { return false; }

int64_t RPCHttpRequest::timeout() { return sendTimeout; }

void RPCHttpRequest::OnSuccess(const std::string& body) {
    std::string parseError;
    succeed(json11::Json::parse(body, parseError));
}

void RPCHttpRequest::OnSuccessWithJson(const std::string&, const json11::Json& answer) { succeed(answer); }

void RPCHttpRequest::succeed(const json11::Json& answer) {
    const int32_t code = parseResultCode(answer["resultCode"]);
    std::shared_ptr<ApiBaseResponse> response = apiRequest->parseResponse(answer);
    if (!response) response = std::make_shared<ApiBaseResponse>(answer);
    if (code == 200 || response->resultCode == 200) {
        reportSuccess();
        if (apiRequest->onSuccess) apiRequest->onSuccess(response);
        return;
    }
    LogWarning(kNetwork, "Response", apiRequest->requestId, "rpc request path:%s error(%d, %s)",
               definition->path.c_str(), response->resultCode, LogSafeText(response->resultMsg).c_str());
    reportFailure(response->resultCode, response->resultMsg);
    if (apiRequest->onFailure) apiRequest->onFailure(response);
}

void RPCHttpRequest::OnFailure(int32_t code, const std::string& msg) {
    LogWarning(kNetwork, "Response", apiRequest->requestId, "rpc request path:%s error(%d, %s)",
               definition->path.c_str(), code, LogSafeText(msg).c_str());
    std::shared_ptr<ApiBaseResponse> response = apiRequest->makeErrorResponse(code, msg);
    if (!response) response = std::make_shared<ApiBaseResponse>(code, msg);
    reportFailure(response->resultCode, response->resultMsg);
    if (apiRequest->onFailure) apiRequest->onFailure(response);
}

void RPCHttpRequest::OnUpprogress(int64_t bytes, int64_t totalBytes) {
    if (apiRequest->onUploadProgress) apiRequest->onUploadProgress(bytes, totalBytes);
}

void RPCHttpRequest::OnDownprogress(int64_t bytes, int64_t totalBytes) {
    if (apiRequest->onDownloadProgress) apiRequest->onDownloadProgress(bytes, totalBytes);
}

void RPCHttpRequest::OnContentRange(int64_t first, int64_t last, int64_t total) {
    if (apiRequest->onContentRange) apiRequest->onContentRange(first, last, total);
}

std::string RPCHttpRequest::getService() { return definition->service; }

std::unordered_map<std::string, std::string> RPCHttpRequest::getParams() { return params.toMap(); }

const std::string* RPCHttpRequest::findParam(const std::string& key) { return params.find(key); }

void RPCHttpRequest::setParam(const std::string& key, const std::string& value) { params.set(key, value); }

void RPCHttpRequest::removeParam(const std::string& key) { params.erase(key); }

void RPCHttpRequest::setHeader(const std::string& key, const std::string& value) { headers[key] = value; }

void RPCHttpRequest::reportSuccess() {
    if (startMillis <= 0) return;
    auto monitor = recordingMonitor();
    if (!monitor) return;
    const std::string mode = viaGateway ? "By Vemb" : "By Host";
    monitor->state(kNetwork, MonitorPoint::kRequest,
                   {{MonitorDimension::kConnectMode, mode}, {MonitorDimension::kPath, definition->path}},
                   {{MonitorMeasure::kCost, static_cast<double>(NowMillis() - startMillis)}});
    monitor->count(kNetwork, MonitorPoint::kRequestSuccessRate, 1.0);
}

void RPCHttpRequest::reportFailure(int32_t code, const std::string& message) {
    if (startMillis <= 0) return;
    auto monitor = recordingMonitor();
    if (!monitor) return;
    const std::string mode = viaGateway ? "By Vemb" : "By Host";
    monitor->alarmFail(kNetwork, MonitorPoint::kRequest, std::to_string(code),
                       FormatText("(path: %s) (connectMode:%s) (errorMsg:%s)", definition->path.c_str(), mode.c_str(),
                                  message.c_str()));
    monitor->count(kNetwork, MonitorPoint::kRequestSuccessRate, 0.0);
}

}  // namespace wan
