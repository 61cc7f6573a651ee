#include "platform/linux/linux_rpc_client.h"

#include <algorithm>
#include <chrono>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "platform/linux/curl_engine.h"
#include "platform/linux/mime_types.h"
#include "platform/linux/http_fields.h"
#include "platform/linux/rpc_url.h"
#include "platform/linux/upload_source.h"

namespace zorvel::platform {

namespace {

using namespace http;

// More distinct base URLs than this means they are not a fixed set: the
// cache starts again rather than grow.
constexpr size_t kMostCachedBases = 64;

// Used when a request names no timeout of its own.
constexpr long kDefaultIdleTimeoutSeconds = 60;
constexpr long kLongestIdleTimeoutSeconds = 24 * 3600;

class CurlCancelable final : public zorvel_gen::RpcCancelable {
public:
    explicit CurlCancelable(std::weak_ptr<TransferControl> control) : control_(std::move(control)) {}

    void Cancel() override {
        auto control = control_.lock();
        if (!control || control->cancelled.exchange(true)) return;
        if (auto engine = control->engine.lock()) engine->cancel(control->id);
    }

private:
    // Weak: the handle does not keep a finished transfer alive.
    std::weak_ptr<TransferControl> control_;
};

// Tokens travel as parameters ("accessToken", "accesstoken", "token",
// "refreshToken", ...) or in a Cookie or Authorization field.
bool carriesCredentials(const Fields& params, const Fields& headers) {
    for (const auto& [name, value] : params) {
        if (!value.empty() && containsNoCase(name, "token")) return true;
    }
    return hasField(headers, "Cookie") || hasField(headers, "Authorization");
}

// What a request that adds no field of its own sends: the lines the general
// path below would build for it.
std::shared_ptr<const std::vector<std::string>> defaultHeaderLines() {
    static const auto* lines =
        new std::shared_ptr<const std::vector<std::string>>(std::make_shared<const std::vector<std::string>>(
            std::vector<std::string>{"Expect:", "Accept: application/json"}));
    return *lines;
}

// The same for a form body: most API calls are forms, and a list of their
// own made the network thread build and free a libcurl list every time.
std::shared_ptr<const std::vector<std::string>> defaultFormHeaderLines() {
    static const auto* lines =
        new std::shared_ptr<const std::vector<std::string>>(std::make_shared<const std::vector<std::string>>(
            std::vector<std::string>{"Expect:", "Accept: application/json",
                                     "Content-Type: application/x-www-form-urlencoded; charset=utf-8"}));
    return *lines;
}

}  // namespace

LinuxRpcClient::LinuxRpcClient() : engine_(CurlEngine::create()) {}

LinuxRpcClient::~LinuxRpcClient() = default;

void LinuxRpcClient::setCocurrentOperationCount(int32_t count) { concurrency_.store(std::max<int32_t>(1, count)); }

void LinuxRpcClient::setMonitor(std::shared_ptr<RpcNetworkMonitor> monitor, std::string gatewayHostPrefix,
                                std::string serviceDomain) {
    engine_->setMonitor(MonitorSettings{std::move(monitor), std::move(gatewayHostPrefix), std::move(serviceDomain)});
}

bool LinuxRpcClient::vembMode() {
    std::lock_guard lock(proxy_mutex_);
    return proxy_ != nullptr;
}

void LinuxRpcClient::setRpcProxy(std::shared_ptr<RpcProxy> proxy) {
    std::lock_guard lock(proxy_mutex_);
    proxy_.swap(proxy);
}

std::shared_ptr<const RequestBase> LinuxRpcClient::requestBase(const std::string& baseUrl) {
    {
        std::lock_guard lock(bases_mutex_);
        auto it = bases_.find(baseUrl);
        if (it != bases_.end()) return it->second;
    }
    std::optional<RequestBase> parsed = RequestBase::parse(baseUrl);
    if (!parsed) return nullptr;
    auto base = std::make_shared<const RequestBase>(std::move(*parsed));
    std::lock_guard lock(bases_mutex_);
    if (bases_.size() >= kMostCachedBases) bases_.clear();
    bases_.emplace(baseUrl, base);
    return base;
}

void LinuxRpcClient::setCookie(const std::string& domain, const std::string& path, const std::string& name,
                               const std::string& value) {
    // The jar takes one cookie per line with tab-separated fields: a tab or
    // line break inside a value would forge other fields or cookies.
    auto clean = [](const std::string& text) { return text.find_first_of(std::string("\t\r\n\0", 4)) == std::string::npos; };
    const bool nameOk = isToken(name);
    const bool domainOk = !domain.empty() && clean(domain) && domain.find(' ') == std::string::npos;
    if (!nameOk || !domainOk || !clean(path) || !clean(value)) {
        zorvel::Logger::warning("<ZorvelHTTPClient> cookie refused: malformed domain, path or name");
        return;
    }
    // A leading "." lets the cookie reach the domain's subdomains too; any
    // other domain is matched exactly. Session cookies: no expiry.
    const bool subdomains = domain.front() == '.';
    const std::string line = domain + "\t" + (subdomains ? "TRUE" : "FALSE") + "\t" + (path.empty() ? "/" : path) +
                             "\tFALSE\t0\t" + name + "\t" + value;
    engine_->addCookie(line);
}

void LinuxRpcClient::send(const std::shared_ptr<zorvel_gen::RpcRequest>& request, const std::string& baseUrl,
                          const std::shared_ptr<zorvel_gen::DataCallback>& callback) {
    if (!request) return;
    auto plan = std::make_unique<TransferPlan>();
    plan->queuedAt = std::chrono::steady_clock::now();
    plan->request = request;
    plan->dataCallback = callback;
    plan->queueKey = baseUrl;
    plan->concurrency = concurrency_.load();

    plan->requestPath = request->getPath();
    const std::string& path = plan->requestPath;
    const std::shared_ptr<const RequestBase> base = requestBase(baseUrl);
    plan->baseLogName = base ? base->logName() : hostAndPath(baseUrl);

    auto refuse = [&](std::string why) {
        ReplyOutcome outcome;
        outcome.code = rpc_code::kRefusedLocally;
        outcome.message = std::move(why);
        if (plan->logName.empty()) plan->logName = plan->baseLogName;
        CurlEngine::deliver(std::move(plan), std::move(outcome), {}, engine_->monitorSettings());
    };

    if (!base) return refuse("no valid base address for the request");
    const bool localTest = local_test_environment_.load();
    if (std::string why = transportRefusal(base->address(), localTest); !why.empty()) return refuse(why);
    plan->plainHttpAllowed = base->address().scheme == "http";
    std::string error;
    std::optional<ResolvedUrl> resolved = base->resolve(path, error);
    if (!resolved) return refuse(error);
    plan->logName.reserve(resolved->host.size() + resolved->path.size());
    plan->logName = resolved->host;
    plan->logName += resolved->path;

    plan->method = upper(request->getHttpMethod());
    if (plan->method.empty()) plan->method = "GET";
    if (!isToken(plan->method)) return refuse("malformed HTTP method");

    // Read in place where the request keeps them sorted: they are only
    // encoded (or copied once, for a multipart body) here.
    Fields copied;
    const Fields* viewed = request->sortedParamView();
    if (!viewed) {
        copied = request->getSortedParam();
        viewed = &copied;
    }
    const Fields& params = *viewed;
    const Fields ownHeaders = sortedCopy(request->getHttpHeader());
    for (const auto& [name, value] : ownHeaders) {
        if (!isToken(name) || !isSafeFieldValue(value)) return refuse("malformed header field " + name);
    }
    // Most requests add no field of their own: they share one list of
    // header lines instead of building the same one for every request.
    const bool defaultHeaders = ownHeaders.empty();
    Fields headers;
    if (!defaultHeaders) {
        headers = {{"Accept", "application/json"}};
        for (const auto& [name, value] : ownHeaders) setField(headers, name, value);
    }
    plan->carriesCredentials = carriesCredentials(params, headers);
    // A request's own cookies (the file service's token) and the jar's go
    // out in one Cookie field, as RFC 6265 asks: libcurl joins what it is
    // given this way with the jar's cookies, while a Cookie header line of
    // ours would be a second field. They are sent to the request's origin
    // only, as a request with cookies follows no redirect elsewhere.
    for (auto it = headers.begin(); it != headers.end();) {
        if (!equalsNoCase(it->first, "Cookie")) {
            ++it;
            continue;
        }
        plan->cookies = it->second;
        it = headers.erase(it);
    }

    std::shared_ptr<zorvel_gen::FileRange> range = request->getFileRange();
    const int64_t rangeStart = range ? range->start() : 0;
    const int64_t rangeEnd = range ? range->end() : 0;
    const bool rangeSet = range && (rangeStart > 0 || rangeEnd > 0);

    const std::string uploadUrl = request->getUploadFileUrl();
    std::string url = std::move(resolved->url);
    bool formFields = false;
    if (!uploadUrl.empty()) {
        std::optional<std::string> uploadPath = uploadPathFromUrl(uploadUrl, error);
        if (!uploadPath) return refuse(error);
        UploadPlan upload;
        upload.path = *uploadPath;
        upload.fieldName = request->getUploadKey();
        upload.fileName = request->getUploadFileName();
        if (rangeSet) {
            upload.range = std::make_pair(rangeStart, rangeEnd);
            upload.contentType = contentTypeForFileName(upload.fileName);
        } else {
            upload.contentType = contentTypeForFileName(upload.path);
        }
        // Checked now so that the caller hears at once; checked again when
        // the transfer starts, as the file may change while it waits.
        std::optional<UploadSource::Range> check;
        if (upload.range) check = UploadSource::Range{rangeStart, rangeEnd};
        int code = 0;
        if (!UploadSource::open(upload.path, check, error, &code)) {
            if (check) {
                zorvel::Logger::info("<ZorvelHTTPClient> Construct upload body read range (" +
                                     std::to_string(rangeStart) + ", " + std::to_string(rangeEnd) + ") error");
            } else {
                zorvel::Logger::info("<ZorvelHTTPClient> Construct upload body encount error " + error + " (" +
                                     std::to_string(code) + ")");
            }
            return refuse(error);
        }
        plan->method = "POST";
        plan->body = TransferPlan::Body::kMultipart;
        if (request->isForcePayloadInUrlParam()) {
            appendQueryInPlace(url, encodeSortedParameters(params));
        } else {
            plan->multipartFields = params;
        }
        plan->upload = std::move(upload);
    } else if (plan->method == "GET" || plan->method == "HEAD" || plan->method == "DELETE") {
        appendQueryInPlace(url, encodeSortedParameters(params));
    } else {
        plan->body = TransferPlan::Body::kForm;
        plan->formBody = encodeSortedParameters(params);
        formFields = true;
    }
    plan->url = std::move(url);
    std::shared_ptr<RpcProxy> proxy;
    {
        std::lock_guard lock(proxy_mutex_);
        proxy = proxy_;
    }
    if (proxy) plan->proxy = proxy->proxyFor(plan->url);

    if (defaultHeaders) {
        plan->headerLines = formFields ? defaultFormHeaderLines() : defaultHeaderLines();
    } else {
        if (formFields && !hasField(headers, "Content-Type")) {
            headers.emplace_back("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
        }
        auto lines = std::make_shared<std::vector<std::string>>();
        lines->reserve(headers.size() + 1);
        // libcurl would otherwise announce large bodies with
        // "Expect: 100-continue" and wait for an interim reply that some
        // servers never send.
        if (!hasField(headers, "Expect")) lines->emplace_back("Expect:");
        for (const auto& [name, value] : headers) {
            lines->push_back(value.empty() ? name + ";" : name + ": " + value);
        }
        plan->headerLines = std::move(lines);
    }

    plan->outputPath = request->getOutputPath();
    plan->appendOutput = range && rangeStart > 0;
    plan->appendStart = plan->appendOutput ? rangeStart : 0;
    plan->binary = request->isBinaryResponse();
    plan->transparent = request->isTransparentRequest();
    // Any range makes a download ranged, an open one ("bytes=0-") and one of
    // the first byte only included: partial content is its answer as much as
    // the whole file is.
    plan->ranged = range != nullptr;
    const int64_t timeout = request->timeout();
    plan->idleTimeoutSeconds =
        timeout <= 0 ? kDefaultIdleTimeoutSeconds : static_cast<long>(std::min<int64_t>(timeout, kLongestIdleTimeoutSeconds));

    plan->control = engine_->newControl();
    // The handle goes to the request before the transfer can end, so that
    // the request never hears its outcome before it holds the handle.
    request->setCancelable(std::make_shared<CurlCancelable>(plan->control));
    engine_->enqueue(std::move(plan));
}

}  // namespace zorvel::platform
