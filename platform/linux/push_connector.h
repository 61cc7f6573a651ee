// The network thread of the push client: one libcurl multi handle carrying
// every push stream, one queue per base URL with at most one stream running
// from it (a second subscription waits until the first has ended), and the
// end of each stream reported to "main".
//
// Every method may be called from any thread; the work happens on the
// network thread, which is woken at once, so a cancel takes effect without
// waiting for the stream's next bytes. Each subscription handed in ends
// exactly once: with the cause the stream gave, with 8 when cancelled (also
// when the connector is destroyed first), with the timeout once its cap has
// passed.
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <variant>

#include "driver/zorvel_gen/logger.h"
#include "platform/linux/push_stream.h"

namespace zorvel::platform {

class PushConnector : public std::enable_shared_from_this<PushConnector> {
public:
    static std::shared_ptr<PushConnector> create();
    // Ends every stream still waiting or running with 8 and stops the
    // network thread.
    ~PushConnector();
    PushConnector(const PushConnector&) = delete;
    PushConnector& operator=(const PushConnector&) = delete;

    // A control block for a new subscription, with a fresh id.
    std::shared_ptr<PushControl> newControl();
    // Queues the subscription behind the others of its base URL.
    void sendRequest(std::unique_ptr<PushPlan> plan);
    // Ends the subscription with 8 if it has not ended yet.
    void cancel(uint64_t id);
    void setLogger(std::shared_ptr<zorvel_gen::Logger> logger);

    // Reports `end` to the plan's caller on "main", then lets the request
    // and the caller's closure go there (also for plans that never reached
    // the connector).
    static void deliver(std::unique_ptr<PushPlan> plan, PushEnd end);

private:
    PushConnector();

    struct Cancel {
        uint64_t id;
    };
    using Command = std::variant<std::unique_ptr<PushPlan>, Cancel>;

    struct Queue {
        std::deque<std::unique_ptr<PushPlan>> waiting;
        bool running = false;
    };

    void post(Command command);
    void run();
    void handle(Command& command);
    void startWaiting();
    bool collectFinished();
    void endRunning(uint64_t id, std::optional<PushEnd> cause, CURLcode result);
    void endPlan(std::unique_ptr<PushPlan> plan, const PushEnd& end);
    void shutDown();

    CURLM* multi_ = nullptr;
    std::thread thread_;
    PushPlatformLog platform_log_;

    std::mutex mutex_;
    std::deque<Command> commands_;
    bool stopping_ = false;
    uint64_t next_id_ = 1;

    // Network thread only.
    std::map<std::string, Queue> queues_;
    std::unordered_map<uint64_t, std::unique_ptr<PushStream>> running_;
};

}  // namespace zorvel::platform
