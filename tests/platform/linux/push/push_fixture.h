// What the push client's tests share: a subscription request that records
// every line and end it hears (with the thread and time it arrived), and a
// started local test service with a push client in front of it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/zorvel_gen/rpc_client.h"
#include "platform/linux/linux_push_client.h"
#include "platform/linux/main_loop.h"
#include "tests/service/push_script.h"
#include "tests/service/test_service.h"

namespace quenrak::test {

inline constexpr const char* kSubscribePath = "subscribe/v1";

struct PushEvent {
    bool line = false;  // OnSuccess; else OnFailure
    int32_t code = 0;
    std::string text;
    bool onMain = false;
    std::chrono::steady_clock::time_point at;
};

class PushRequest final : public zorvel_gen::RpcRequest {
public:
    explicit PushRequest(std::unordered_map<std::string, std::string> params = {{"accessToken", "token-1"}},
                         std::unordered_map<std::string, std::string> headers = {}, std::string method = "POST")
        : params_(std::move(params)), headers_(std::move(headers)), method_(std::move(method)) {}

    void setCancelable(const std::shared_ptr<zorvel_gen::RpcCancelable>& cancelable) override {
        std::lock_guard lock(mutex_);
        cancelable_ = cancelable;
    }
    std::string getPath() override { return kSubscribePath; }
    std::unordered_map<std::string, std::string> getParam() override { return params_; }
    std::string getServiceHost() override { return "push"; }
    std::string getHttpMethod() override { return method_; }
    std::unordered_map<std::string, std::string> getHttpHeader() override { return headers_; }
    std::shared_ptr<zorvel_gen::FileRange> getFileRange() override { return nullptr; }
    std::string getUploadFileUrl() override { return ""; }
    std::string getUploadFileName() override { return ""; }
    std::string getUploadKey() override { return ""; }
    std::string getOutputPath() override { return ""; }
    bool isBinaryResponse() override { return false; }
    bool isForcePayloadInUrlParam() override { return false; }
    bool isTransparentRequest() override { return false; }
    int64_t timeout() override { return 150; }
    void OnSuccess(const std::string& body) override { record(true, 0, body); }
    void OnFailure(int32_t code, const std::string& msg) override { record(false, code, msg); }
    void OnUpprogress(int64_t, int64_t) override {}
    void OnDownprogress(int64_t, int64_t) override {}

    // Any thread.
    std::vector<PushEvent> events() {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        for (const PushEvent& event : events()) {
            if (event.line) out.push_back(event.text);
        }
        return out;
    }
    size_t lineCount() { return lines().size(); }
    size_t endCount() {
        size_t ends = 0;
        for (const PushEvent& event : events()) ends += event.line ? 0 : 1;
        return ends;
    }
    bool ended() { return endCount() > 0; }
    // The first end (code INT32_MIN when none came).
    PushEvent end() {
        for (const PushEvent& event : events()) {
            if (!event.line) return event;
        }
        return PushEvent{false, INT32_MIN, "no end", false, {}};
    }
    std::shared_ptr<zorvel_gen::RpcCancelable> cancelable() {
        std::lock_guard lock(mutex_);
        return cancelable_;
    }

private:
    void record(bool line, int32_t code, const std::string& text) {
        const bool onMain = zorvel::GlobalNativeImpHolder::sharedInstance()->main_thread->IsCurrentThread();
        std::lock_guard lock(mutex_);
        events_.push_back(PushEvent{line, code, text, onMain, std::chrono::steady_clock::now()});
    }

    const std::unordered_map<std::string, std::string> params_;
    const std::unordered_map<std::string, std::string> headers_;
    const std::string method_;
    std::mutex mutex_;
    std::shared_ptr<zorvel_gen::RpcCancelable> cancelable_;
    std::vector<PushEvent> events_;
};

// Runs "main" until `done()` holds, at most `timeout` of real time.
inline bool runMainUntil(const std::function<bool()>& done,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return zorvel::platform::MainLoop::instance()->runUntil(done, timeout);
}

// Runs "main" for a while of real time, to see that nothing more arrives.
inline void runMainFor(std::chrono::milliseconds span) {
    zorvel::platform::MainLoop::instance()->runUntil([] { return false; }, span);
}

class PushClientFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const auto started = service.start();
        ASSERT_TRUE(started.ok) << started.message;
        makeClient();
    }

    void TearDown() override {
        client.reset();
        // Ends the client posted while going away.
        zorvel::platform::MainLoop::instance()->runUntilIdle();
        service.stop();
    }

    void makeClient(std::chrono::milliseconds cap = zorvel::platform::LinuxPushClient::kDefaultStreamCap) {
        client = std::make_unique<zorvel::platform::LinuxPushClient>(cap);
    }

    std::string pushBase() const { return service.baseUrl("push"); }

    // The next subscription is answered with `stream`.
    void answerNext(const testservice::push::StreamScript& stream, int status = 200) {
        service.script("push", kSubscribePath, testservice::faults::answer(stream.reply(status)));
    }

    std::shared_ptr<PushRequest> subscribe(std::shared_ptr<PushRequest> request = std::make_shared<PushRequest>(),
                                           const std::string& baseUrl = "") {
        client->send(request, baseUrl.empty() ? pushBase() : baseUrl, nullptr);
        return request;
    }

    testservice::TestService service;
    std::unique_ptr<zorvel::platform::LinuxPushClient> client;
};

}  // namespace quenrak::test
