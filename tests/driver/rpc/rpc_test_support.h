// Small worlds for the tests of the service API client: a recording platform
// RPC client, an app monitor and a reachability service driven by hand, the
// platform holder swapped for the length of a test, environment tables
// pointed at chosen addresses, and a request whose fields a test chooses.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ZorvelSDK-Depends/common/util/monotonic_clock.h"
#include "driver/platform/platform_imp_holder.h"
#include "driver/rpc/api_base_request.h"
#include "driver/rpc/api_definition.h"
#include "driver/util/clock.h"
#include "driver/rpc/rpc_config.h"
#include "driver/rpc/rpc_http_client.h"
#include "driver/zorvel_gen/app_monitor.h"
#include "driver/zorvel_gen/network_reachability.h"
#include "driver/zorvel_gen/rpc_client.h"
#include "driver/zorvel_gen/security_util.h"
#include "platform/linux/linux_security_util.h"
#include "platform/linux/main_loop.h"

namespace quenrak::test {

inline void drainMainLoop() { zorvel::platform::MainLoop::instance()->runUntilIdle(); }

inline bool runMainUntil(const std::function<bool()>& done,
                         std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    return zorvel::platform::MainLoop::instance()->runUntil(done, timeout);
}

// What a platform client was handed, read at hand-over.
struct SentRequest {
    std::shared_ptr<zorvel_gen::RpcRequest> request;
    std::string baseUrl;
    std::string path;
    std::string method;
    std::string service;
    std::unordered_map<std::string, std::string> params;
    std::unordered_map<std::string, std::string> headers;
    int64_t timeout = 0;
    bool transparent = false;
    bool localTestMark = false;

    std::optional<std::string> param(const std::string& name) const {
        auto it = params.find(name);
        if (it == params.end()) return std::nullopt;
        return it->second;
    }
};

// Records every send; the test answers through the recorded request.
class RecordingRpcClient : public zorvel_gen::RpcClient {
public:
    void setCocurrentOperationCount(int32_t count) override { concurrency = count; }
    bool vembMode() override { return gatewayAttached; }
    void setCookie(const std::string&, const std::string&, const std::string&, const std::string&) override {}
    void send(const std::shared_ptr<zorvel_gen::RpcRequest>& request, const std::string& baseUrl,
              const std::shared_ptr<zorvel_gen::DataCallback>&) override {
        SentRequest sent;
        sent.request = request;
        sent.baseUrl = baseUrl;
        sent.path = request->getPath();
        sent.method = request->getHttpMethod();
        sent.service = request->getServiceHost();
        sent.params = request->getParam();
        sent.headers = request->getHttpHeader();
        sent.timeout = request->timeout();
        sent.transparent = request->isTransparentRequest();
        sent.localTestMark = localTestMark.load();
        std::lock_guard<std::mutex> lock(mutex_);
        sent_.push_back(std::move(sent));
        if (onSend) onSend(sent_.back());
    }
    void setLocalTestEnvironment(bool enabled) override { localTestMark.store(enabled); }

    std::vector<SentRequest> sent() {
        std::lock_guard<std::mutex> lock(mutex_);
        return sent_;
    }
    size_t count() {
        std::lock_guard<std::mutex> lock(mutex_);
        return sent_.size();
    }
    SentRequest last() {
        std::lock_guard<std::mutex> lock(mutex_);
        return sent_.back();
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        sent_.clear();
    }

    bool gatewayAttached = false;
    int32_t concurrency = 0;
    std::atomic<bool> localTestMark{false};
    // Called (under the recorder's lock) with each request handed over.
    std::function<void(SentRequest&)> onSend;

private:
    std::mutex mutex_;
    std::vector<SentRequest> sent_;
};

struct MonitorCall {
    std::string kind;  // "state", "count", "alarmFail"
    std::string module;
    std::string point;
    std::unordered_map<std::string, std::string> dimensions;
    std::unordered_map<std::string, double> measures;
    double value = 0;
    std::string code;
    std::string message;
};

class RecordingAppMonitor : public zorvel_gen::AppMonitor {
public:
    void updateUserID(const std::string&) override {}
    void commitCost(const std::string&, const std::string&, double) override {}
    void beginCost(const std::string&, const std::string&) override {}
    void endCost(const std::string&, const std::string&) override {}
    void state(const std::string& module, const std::string& point,
               const std::unordered_map<std::string, std::string>& dimensions,
               const std::unordered_map<std::string, double>& measures) override {
        record({"state", module, point, dimensions, measures, 0, "", ""});
    }
    void alarmFail(const std::string& module, const std::string& point, const std::string& code,
                   const std::string& message) override {
        record({"alarmFail", module, point, {}, {}, 0, code, message});
    }
    void count(const std::string& module, const std::string& point, double value) override {
        record({"count", module, point, {}, {}, value, "", ""});
    }
    void countWithArg(const std::string&, const std::string&, double, const std::string&) override {}

    std::vector<MonitorCall> calls() {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }

private:
    void record(MonitorCall call) {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(std::move(call));
    }
    std::mutex mutex_;
    std::vector<MonitorCall> calls_;
};

// A reachability service whose state and reports the test drives; observers
// are told at once, on the caller's thread.
class HandReachability : public zorvel_gen::NetworkReachability {
public:
    bool isReachable() override { return reachable; }
    int32_t currentRadioAccessTechnology() override { return reachable ? 12 : 0; }
    void startMonitoring() override { ++monitoringStarts; }
    void addObserver(const std::shared_ptr<zorvel_gen::NetworkReachableObserver>& observer) override {
        if (observer) observers.push_back(observer);
    }
    void removeObserver(const std::shared_ptr<zorvel_gen::NetworkReachableObserver>& observer) override {
        std::erase(observers, observer);
    }
    void report(zorvel_gen::NetworkStatus status) {
        reachable = status != zorvel_gen::NetworkStatus::kNotReachable;
        const auto copy = observers;
        for (const auto& observer : copy) observer->onNetworkStatusChanged(status);
    }

    bool reachable = true;
    int monitoringStarts = 0;
    std::vector<std::shared_ptr<zorvel_gen::NetworkReachableObserver>> observers;
};

// Swaps the platform holder's services for a test and puts the old ones back.
class ScopedPlatform {
public:
    ScopedPlatform() : saved_(*wan::PlatformImpHolder::sharedInstance()) {
        auto holder = wan::PlatformImpHolder::sharedInstance();
        holder->rpc_client = rpc;
        holder->push_client = push;
        holder->security_util = security;
        holder->app_monitor = monitor;
        holder->network_reachability = reachability;
    }
    ~ScopedPlatform() { *wan::PlatformImpHolder::sharedInstance() = saved_; }
    ScopedPlatform(const ScopedPlatform&) = delete;
    ScopedPlatform& operator=(const ScopedPlatform&) = delete;

    std::shared_ptr<RecordingRpcClient> rpc = std::make_shared<RecordingRpcClient>();
    std::shared_ptr<RecordingRpcClient> push = std::make_shared<RecordingRpcClient>();
    std::shared_ptr<zorvel_gen::SecurityUtil> security = std::make_shared<zorvel::platform::LinuxSecurityUtil>();
    std::shared_ptr<RecordingAppMonitor> monitor = std::make_shared<RecordingAppMonitor>();
    std::shared_ptr<HandReachability> reachability = std::make_shared<HandReachability>();

private:
    wan::PlatformImpHolder saved_;
};

// Points the current environment at chosen addresses for a test, with a
// signing identity, and leaves an empty production table behind.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(const wan::RPCStringMap& urls, bool localTest = false,
                               const wan::RPCStringMap& aserver = {}, int32_t index = 1) {
        wan::RPCConfig::SetEnvironmentTable(index, urls, aserver, "", localTest);
        wan::RPCConfig::SetEnvironment(index);
        wan::RPCConfig::EnvironmentConfigAt(index)->setIdentity(identity);
    }
    ~ScopedEnvironment() {
        for (int32_t i = 0; i < 4; ++i) {
            wan::RPCConfig::SetEnvironmentTable(i, {}, {}, "", false);
            wan::RPCConfig::EnvironmentConfigAt(i)->setIdentity({});
        }
        wan::RPCConfig::SetEnvironment(0);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    wan::RPCIdentity identity{"quenrak-test-client", "quenrak-test-secret", "Quenrak", "app-key", "1.2.3"};
};

// The wall clock of the client, set by hand.
class ScopedRpcClock {
public:
    explicit ScopedRpcClock(int64_t startMillis = 1'700'000'000'000) : now_(std::make_shared<std::atomic<int64_t>>(startMillis)) {
        auto now = now_;
        wan::SetNowMillisSource([now] { return now->load(); });
    }
    ~ScopedRpcClock() { wan::SetNowMillisSource(nullptr); }
    void set(int64_t millis) { now_->store(millis); }
    void advance(int64_t millis) { now_->fetch_add(millis); }
    int64_t now() const { return now_->load(); }

private:
    std::shared_ptr<std::atomic<int64_t>> now_;
};

// The monotonic clock waits are measured on, set by hand.
class ScopedMonotonicClock {
public:
    ScopedMonotonicClock() : saved_(zorvel::MonotonicMillisSource()), now_(std::make_shared<std::atomic<int64_t>>(0)) {
        auto now = now_;
        zorvel::SetMonotonicMillisSource([now] { return now->load(); });
    }
    ~ScopedMonotonicClock() { zorvel::SetMonotonicMillisSource(saved_); }
    void advance(int64_t millis) { now_->fetch_add(millis); }

private:
    std::function<int64_t()> saved_;
    std::shared_ptr<std::atomic<int64_t>> now_;
};

// What a request's functions heard.
struct Outcome {
    std::atomic<int> successes{0};
    std::atomic<int> failures{0};
    std::atomic<int32_t> code{0};
    std::string message;
    std::atomic<bool> onMain{true};
    int total() const { return successes + failures; }
};

// A request of a definition the test registers; its fields are written as
// the test lists them.
class FieldsRequest : public wan::ApiBaseRequest {
public:
    using Writer = std::function<void(const std::shared_ptr<wan::ISerializer>&)>;

    explicit FieldsRequest(std::string name, Writer writer = nullptr, int64_t ownTimeout = 0)
        : name_(std::move(name)), writer_(std::move(writer)), timeout_(ownTimeout) {}

    std::string name() override { return name_; }
    void serialize(const std::shared_ptr<wan::ISerializer>& serializer) override {
        ApiBaseRequest::serialize(serializer);
        if (writer_) writer_(serializer);
    }
    int64_t timeout() override { return timeout_; }
    const char* uploadFileUrl() override { return uploadFile.empty() ? nullptr : uploadFile.c_str(); }
    const char* outputPath() override { return output.empty() ? nullptr : output.c_str(); }

    // Records the outcome into `outcome` (and whether it came on "main").
    void reportTo(const std::shared_ptr<Outcome>& outcome) {
        auto record = [outcome](bool success, const std::shared_ptr<wan::ApiBaseResponse>& response) {
            if (!zorvel::platform::MainLoop::instance()->isCurrentThread()) outcome->onMain = false;
            outcome->code = response ? response->resultCode : 0;
            outcome->message = response ? response->resultMsg : "";
            (success ? outcome->successes : outcome->failures)++;
        };
        onSuccess = [record](const std::shared_ptr<wan::ApiBaseResponse>& response) { record(true, response); };
        onFailure = [record](const std::shared_ptr<wan::ApiBaseResponse>& response) { record(false, response); };
    }

    std::string uploadFile;
    std::string output;

private:
    std::string name_;
    Writer writer_;
    int64_t timeout_;
};

// One definition per service key for the client's tests, registered once.
inline const wan::ApiDefinition& serviceDefinition(const std::string& service) {
    static std::mutex mutex;
    static std::map<std::string, const wan::ApiDefinition*> made;
    std::lock_guard<std::mutex> lock(mutex);
    auto& slot = made[service];
    if (!slot) {
        slot = new wan::ApiDefinition("test_" + service, "v1/test/" + service, "POST", service, {"X-Trace"},
                                      {"plain"}, "data", "logFile", false, false, "upload");
    }
    return *slot;
}

}  // namespace quenrak::test
