// The push client on libcurl: the transport of the service's push stream,
// injected into the core's holder as `push_client`.
//
// `send` subscribes: it posts the request (a form body for "POST") to the
// base URL and "/" and the request's path, joined as text, and reads the
// reply body as push frames for as long as the stream lasts. Every non-empty
// line of a data frame reaches the request's `OnSuccess` on "main", one call
// per line and in stream order; the end of the stream, whatever its cause,
// reaches `OnFailure` exactly once, after the last line. Unlike other
// requests, a push request thus hears any number of `OnSuccess` calls
// followed by one `OnFailure`. Nothing here reconnects: subscribing again
// is the caller's decision.
//
// Subscriptions to one base URL run one at a time: a second waits until the
// first has ended. End codes, each with the description "push stream ended
// (<domain> error <code>)":
//   2  the reply body ended, or the connection failed ("CFStreamError")
//   4  the server ended the stream (frame kind 2 or 3), refused the
//      subscription with a return code other than 1 and 2, or answered with
//      a status other than 200 ("KVChunkedPushError"); or the stream reached
//      its cap, 280 seconds by default ("KVSubOperationTimeout")
//   5  the subscription was refused with return code 1
//   6  the subscription was refused with return code 2
//   7  the server sent a payload longer than 1,048,576 bytes or a length
//      longer than 5 bytes
//   8  the request was cancelled through its handle (at once, also while it
//      waits), or the client went away first
//   -999  the subscription could not go out: an empty or malformed base
//      URL, a plain "http" address outside loopback and local test
//      environments, a malformed method or header field; nothing is sent
//
// Every method may be called from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "driver/zorvel_gen/logger.h"
#include "driver/zorvel_gen/rpc_client.h"

namespace zorvel::platform {

class PushConnector;

class LinuxPushClient final : public zorvel_gen::RpcClient {
public:
    // How long one stream may last, however much data it carries.
    static constexpr std::chrono::milliseconds kDefaultStreamCap{280 * 1000};

    explicit LinuxPushClient(std::chrono::milliseconds streamCap = kDefaultStreamCap);
    // Streams still waiting or running end with 8.
    ~LinuxPushClient() override;

    // One stream per base URL at a time, whatever is asked.
    void setCocurrentOperationCount(int32_t count) override { (void)count; }
    bool vembMode() override { return false; }
    // The push stream carries no cookies.
    void setCookie(const std::string& domain, const std::string& path, const std::string& name,
                   const std::string& value) override;
    // `callback` is not used: the stream carries no binary reply.
    void send(const std::shared_ptr<zorvel_gen::RpcRequest>& request, const std::string& baseUrl,
              const std::shared_ptr<zorvel_gen::DataCallback>& callback) override;
    void setLocalTestEnvironment(bool enabled) override { local_test_environment_.store(enabled); }

    // The application's logger for the stream's set-up and error lines (null
    // detaches it; those lines then go to the core log).
    void setLogger(std::shared_ptr<zorvel_gen::Logger> logger);

private:
    std::shared_ptr<PushConnector> connector();

    const std::chrono::milliseconds stream_cap_;
    std::atomic<bool> local_test_environment_{false};
    std::mutex mutex_;
    std::shared_ptr<zorvel_gen::Logger> logger_;
    // Made on first use.
    std::shared_ptr<PushConnector> connector_;
};

}  // namespace zorvel::platform
