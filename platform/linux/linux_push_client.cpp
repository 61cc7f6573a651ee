/*
 * Turns a push request into a checked plan and hands it to one shared connector that runs the
 * streams. `send` settles the address first, then the method, headers and parameters; a failed
 * check goes through `refuse`, so that request never reaches the connector. The connector is made
 * by the first send that passes its checks, and the mutex guards only that pointer and the logger.
 * Cancelling runs from the request's handle through the shared control to the connector.
 */
#include "platform/linux/linux_push_client.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "platform/linux/http_fields.h"
#include "platform/linux/push_connector.h"
#include "platform/linux/rpc_url.h"

namespace zorvel::platform {

namespace {

using namespace http;

// The code of a subscription that cannot go out, as the platform RPC client
// uses it for its local refusals.
constexpr int32_t kRefusedLocally = -999;

class PushCancelable final : public zorvel_gen::RpcCancelable {
public:
    explicit PushCancelable(std::weak_ptr<PushControl> control) : control_(std::move(control)) {}

    void Cancel() override {
        auto control = control_.lock();
        // The exchange lets only the first of several Cancel calls, even from different threads,
        // go on to the connector; once the control is gone a call does nothing.
        if (!control || control->cancelled.exchange(true)) return;
        if (auto connector = control->connector.lock()) connector->cancel(control->id);
    }

private:
    // Weak: the handle does not keep an ended subscription alive.
    std::weak_ptr<PushControl> control_;
};

// Posts the failure to the main thread instead of raising it from inside `send`; the captured
// request stays alive until then. With no main thread set, the warning in the log is the only
// trace.
void refuse(const std::shared_ptr<zorvel_gen::RpcRequest>& request, const std::string& why) {
    zorvel::Logger::warning("<Push> subscription not sent: " + why);
    auto main = zorvel::GlobalNativeImpHolder::sharedInstance()->main_thread;
    if (!main) return;
    main->DispatchAsync([request, why] { request->OnFailure(kRefusedLocally, why); });
}

}  // namespace

// A cap of zero or less becomes 1 ms, so a stream always has a positive limit.
LinuxPushClient::LinuxPushClient(std::chrono::milliseconds streamCap)
    : stream_cap_(std::max(streamCap, std::chrono::milliseconds(1))) {}

LinuxPushClient::~LinuxPushClient() = default;

void LinuxPushClient::setCookie(const std::string& domain, const std::string& path, const std::string& name,
                                const std::string& value) {
    (void)domain;
    (void)path;
    (void)name;
    (void)value;
}

void LinuxPushClient::setLogger(std::shared_ptr<zorvel_gen::Logger> logger) {
    std::shared_ptr<PushConnector> existing;
    {
        // The lock covers just the two pointers. The connector is called after its release, so a
        // call from there back into this client would not deadlock.
        std::lock_guard lock(mutex_);
        logger_ = logger;
        existing = connector_;
    }
    if (existing) existing->setLogger(std::move(logger));
}

// Creation happens under the lock, so concurrent first sends share one connector, and it starts
// with the logger set before it existed.
std::shared_ptr<PushConnector> LinuxPushClient::connector() {
    std::lock_guard lock(mutex_);
    if (!connector_) {
        connector_ = PushConnector::create();
        connector_->setLogger(logger_);
    }
    return connector_;
}

void LinuxPushClient::send(const std::shared_ptr<zorvel_gen::RpcRequest>& request, const std::string& baseUrl,
                           const std::shared_ptr<zorvel_gen::DataCallback>& callback) {
    (void)callback;
    if (!request) return;

    const std::optional<BaseAddress> base = parseBaseAddress(baseUrl);
    if (!base) return refuse(request, "no valid base address for the subscription");
    if (std::string why = transportRefusal(*base, local_test_environment_.load()); !why.empty()) {
        return refuse(request, why);
    }
    // Joined as text, without relative resolution.
    std::string url = baseUrl + "/" + request->getPath();
    const std::optional<BaseAddress> target = parseBaseAddress(url);
    if (!target || target->scheme != base->scheme || target->host != base->host || target->port != base->port) {
        // Parameters carry the token: they go to the base's origin or nowhere.
        return refuse(request, "the subscription path leaves the base address");
    }

    auto plan = std::make_unique<PushPlan>();
    plan->queueKey = baseUrl;
    // Upper case comes first because the comparisons below are with capitals: "post" becomes
    // "POST" and gets a form body.
    plan->method = upper(request->getHttpMethod());
    if (plan->method.empty()) plan->method = "GET";
    if (!isToken(plan->method)) return refuse(request, "malformed HTTP method");

    Fields headers = {{"Accept", "application/json"}};
    for (const auto& [name, value] : sortedCopy(request->getHttpHeader())) {
        if (!isToken(name) || !isSafeFieldValue(value)) return refuse(request, "malformed header field " + name);
        setField(headers, name, value);
    }
    std::vector<std::pair<std::string, std::string>> params;
    for (auto& param : sortedCopy(request->getParam())) params.push_back(std::move(param));
    if (plan->method == "GET" || plan->method == "HEAD" || plan->method == "DELETE") {
        url = appendQuery(url, encodeParameters(std::move(params)));
    } else {
        plan->formBody = encodeParameters(std::move(params));
        // Without parameters there is no body to send, and no Content-Type is added for one.
        plan->sendsBody = !plan->formBody.empty();
        if (plan->sendsBody && !hasField(headers, "Content-Type")) {
            headers.emplace_back("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
        }
    }
    // libcurl would otherwise announce a large body with
    // "Expect: 100-continue" and wait for an interim reply first.
    if (!hasField(headers, "Expect")) plan->headerLines.emplace_back("Expect:");
    // libcurl reads "Name;" as a field with an empty value, whereas "Name:" drops the field, which
    // is what "Expect:" above relies on.
    for (const auto& [name, value] : headers) {
        plan->headerLines.push_back(value.empty() ? name + ";" : name + ": " + value);
    }
    plan->url = std::move(url);
    plan->cap = stream_cap_;
    plan->request = request;
    plan->failure = [request](int64_t code, const std::string& message) {
        request->OnFailure(static_cast<int32_t>(code), message);
    };

    std::shared_ptr<PushConnector> streams = connector();
    plan->control = streams->newControl();
    // The handle goes to the request before the stream can end, so that the
    // request never hears its end before it holds the handle.
    request->setCancelable(std::make_shared<PushCancelable>(plan->control));
    streams->sendRequest(std::move(plan));
}

}  // namespace zorvel::platform
