// The network thread of the platform RPC client: one libcurl multi handle
// driving every transfer, one FIFO queue per base URL with at most the set
// number of transfers running from it, a cookie jar shared by all of them,
// and the delivery of every outcome to "main".
//
// Every method may be called from any thread; the work happens on the
// network thread, which is woken at once. Each transfer handed in ends
// exactly once: with its reply, with -4 when cancelled (also when the engine
// is destroyed first), or with a local failure when it cannot be sent.
#pragma once

#include <curl/curl.h>

#include <chrono>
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
#include <vector>

#include "platform/linux/easy_handle_pool.h"
#include "platform/linux/header_list_cache.h"
#include "platform/linux/rpc_network_monitor.h"
#include "platform/linux/rpc_reply.h"
#include "platform/linux/rpc_transfer_plan.h"

namespace zorvel::platform {

class CurlTransfer;

struct MonitorSettings {
    std::shared_ptr<RpcNetworkMonitor> monitor;
    std::string gatewayHostPrefix;
    std::string serviceDomain;
};

class CurlEngine : public std::enable_shared_from_this<CurlEngine> {
public:
    static std::shared_ptr<CurlEngine> create();
    // Ends every transfer still waiting or running with -4 and stops the
    // network thread.
    ~CurlEngine();
    CurlEngine(const CurlEngine&) = delete;
    CurlEngine& operator=(const CurlEngine&) = delete;

    // A control block for a new transfer, with a fresh id.
    std::shared_ptr<TransferControl> newControl();
    // Queues the plan behind the others of its base URL.
    void enqueue(std::unique_ptr<TransferPlan> plan);
    // Ends the transfer with -4 if it has not ended yet.
    void cancel(uint64_t id);
    // A cookie in the Netscape cookie-file layout, for the shared jar.
    void addCookie(std::string line);
    void setMonitor(MonitorSettings settings);
    // Null while no monitor is attached.
    std::shared_ptr<const MonitorSettings> monitorSettings();

    // Ends `plan` with `outcome` on "main" (also for plans that never
    // reached the engine), after the progress calls still due, in one task.
    // `body` is the raw body of a binary reply.
    static void deliver(std::unique_ptr<TransferPlan> plan, ReplyOutcome outcome, std::string body,
                        std::shared_ptr<const MonitorSettings> monitor, std::vector<ProgressReport> progress = {});

private:
    CurlEngine();

    struct Cancel {
        uint64_t id;
    };
    struct Cookie {
        std::string line;
    };
    using Command = std::variant<std::unique_ptr<TransferPlan>, Cancel, Cookie>;

    struct Queue {
        std::deque<std::unique_ptr<TransferPlan>> waiting;
        int32_t running = 0;
        int32_t limit = 1;
    };

    void post(Command command);
    void run();
    // Whether a command came in since the network thread last took them;
    // when none did, a command from now on wakes the thread from its poll.
    bool commandsWaitingElsePoll();
    void handle(Command& command);
    bool startWaiting();
    bool collectFinished();
    void finishRunning(CurlTransfer* transfer, CURLcode result);
    // Sends the progress of the transfers still running to "main", but for
    // that of transfers too young, which waits (see `progressDue_`).
    void postProgress();
    // How long the network thread may sleep: no longer than until held
    // progress is due.
    int pollMillis() const;
    // Sends the outcomes of the transfers that ended in this pass to "main",
    // in the order they ended.
    void postOutcomes();
    void endPlan(std::unique_ptr<TransferPlan> plan, ReplyOutcome outcome, std::string body = {},
                 std::vector<ProgressReport> progress = {});
    void shutDown();

    CURLM* multi_ = nullptr;
    CURLSH* share_ = nullptr;
    CURL* cookie_handle_ = nullptr;
    std::thread thread_;

    std::mutex mutex_;
    std::deque<Command> commands_;
    // Set while the network thread sleeps (or is about to) in its poll with
    // no command waiting: only then does a new command need to wake it.
    bool polling_ = false;
    bool stopping_ = false;
    std::shared_ptr<const MonitorSettings> monitor_;
    uint64_t next_id_ = 1;

    // Network thread only. The pool outlives the transfers, whose handles
    // go back to it.
    EasyHandlePool handles_;
    HeaderListCache header_lists_;
    std::map<std::string, Queue> queues_;
    std::unordered_map<uint64_t, std::unique_ptr<CurlTransfer>> running_;
    // The commands being handled, kept between passes so that a pass costs
    // no allocation for them.
    std::deque<Command> taken_;
    // Outcomes of this pass, sent to "main" once the transfers that took
    // the freed slots are on their way.
    struct Ended {
        std::unique_ptr<TransferPlan> plan;
        ReplyOutcome outcome;
        std::string body;
        std::vector<ProgressReport> progress;
    };
    std::vector<Ended> ended_;
    // When the earliest progress held back becomes due; none while no
    // progress waits.
    std::optional<std::chrono::steady_clock::time_point> progressDue_;
};

}  // namespace zorvel::platform
