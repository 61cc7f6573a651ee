// One push subscription on a libcurl easy handle: the streamed POST, the
// frame reader fed with every byte of the reply body, each data line posted
// to "main" on its own, and the reason the stream ended.
//
// Lives on the connector's network thread, which alone touches it after
// construction. What the core sees of it is a series of `OnSuccess` calls
// (one per line) and, from the connector, one `OnFailure` with the end.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "driver/zorvel_gen/logger.h"
#include "driver/zorvel_gen/rpc_client.h"
#include "platform/linux/push_frame_parser.h"

namespace zorvel::platform {

class PushConnector;

// Shared by a subscription and (weakly) by its cancel handle.
struct PushControl {
    uint64_t id = 0;
    std::atomic<bool> cancelled{false};
    std::weak_ptr<PushConnector> connector;
};

// Why a stream ended: the error domain and code the core hears.
struct PushEnd {
    std::string domain;
    int32_t code = 0;

    // The generic text naming the domain and the code.
    std::string description() const;
};

namespace push_end {
inline constexpr const char* kChunkedPushError = "KVChunkedPushError";
inline constexpr const char* kTimeoutDomain = "KVSubOperationTimeout";
inline constexpr const char* kStreamErrorDomain = "CFStreamError";
inline constexpr const char* kStreamOpenDomain = "CFReadStreamOpen";
inline constexpr const char* kStreamClientDomain = "CFReadStreamSetClient";
// The server ended the stream or refused the subscription; also a reply
// whose status is not 200.
inline constexpr int32_t kClosed = 4;
inline constexpr int32_t kCancelled = 8;
inline constexpr int32_t kTimedOut = 4;
// The reply body ended or the connection failed.
inline constexpr int32_t kStreamError = 2;
inline constexpr int32_t kOpenFailed = 2;
inline constexpr int32_t kClientFailed = 1;
}  // namespace push_end

// Everything read from the core's request on the sending thread, so that the
// network thread never calls into the core.
struct PushPlan {
    // The base URL as given: subscriptions to one base URL run one at a time.
    std::string queueKey;
    std::string url;
    std::string method;
    bool sendsBody = false;
    std::string formBody;
    // "Name: value" lines, in the order they are sent.
    std::vector<std::string> headerLines;
    // The longest a stream may last, from the moment it starts.
    std::chrono::milliseconds cap{0};

    std::shared_ptr<zorvel_gen::RpcRequest> request;
    std::shared_ptr<PushControl> control;
    // Hears the end of the stream, whatever its cause, with its code and
    // description; run once, on "main".
    std::function<void(int64_t code, const std::string& message)> failure;
};

// The injected platform logger, when there is one. Its calls are made on the
// thread "log", where the application's logger expects them; without one,
// the lines go to the core log. Any thread.
class PushPlatformLog final {
public:
    void set(std::shared_ptr<zorvel_gen::Logger> logger);
    void info(const std::string& line);
    void error(const std::string& line);

private:
    void post(const std::string& line, bool isError);

    std::mutex mutex_;
    std::shared_ptr<zorvel_gen::Logger> logger_;
};

class PushStream final {
public:
    PushStream(std::unique_ptr<PushPlan> plan, PushPlatformLog& platformLog);
    ~PushStream();
    PushStream(const PushStream&) = delete;
    PushStream& operator=(const PushStream&) = delete;

    // Sets up the handle; false when libcurl cannot make one.
    bool prepare();

    CURL* handle() const { return easy_; }
    PushPlan& plan() { return *plan_; }
    std::unique_ptr<PushPlan> releasePlan() { return std::move(plan_); }

    // The end of a stream libcurl finished with `result`: a cause the reply
    // itself gave (a frame, a refused status) outranks what libcurl saw.
    PushEnd end(CURLcode result);

private:
    class LineSink;

    static size_t onBody(char* data, size_t size, size_t items, void* self);
    static size_t onHeader(char* data, size_t size, size_t items, void* self);
    // False when the status of the reply refuses the stream.
    bool checkStatus();

    std::unique_ptr<PushPlan> plan_;
    PushPlatformLog& platform_log_;
    std::unique_ptr<LineSink> sink_;
    CURL* easy_ = nullptr;
    curl_slist* headers_ = nullptr;
    PushFrameParser parser_;
    std::optional<PushEnd> decided_;
    bool status_checked_ = false;
    char error_buffer_[CURL_ERROR_SIZE] = {};
};

}  // namespace zorvel::platform
