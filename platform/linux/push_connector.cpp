/*
 * Runs push streams over libcurl on one network thread. Callers post plans and cancels into a
 * command queue and wake the thread, which sorts plans into queues by key and runs one stream at a
 * time per queue, with different queues side by side. Once started, that thread alone works on
 * queues_, running_ and the transfers, so the mutex has to cover just the command queue, the ids
 * and the stop flag. A plan has one owner as it moves from command to queue to stream, and its end
 * is handed to "main" through deliver.
 */
#include "platform/linux/push_connector.h"

#include <cstdio>
#include <optional>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"

namespace zorvel::platform {

namespace {

// The longest the network thread sleeps when nothing happens; libcurl's own
// timers (the caps among them) and every command wake it sooner.
constexpr int kPushConnectorPollMillis = 1000;

void pushConnectorInitialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string pointerText(const void* pointer) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", pointer);
    return text;
}

PushEnd cancelledEnd() { return PushEnd{push_end::kChunkedPushError, push_end::kCancelled}; }

}  // namespace

std::shared_ptr<PushConnector> PushConnector::create() {
    pushConnectorInitialiseCurlOnce();
    std::shared_ptr<PushConnector> connector(new PushConnector());
    // Started once the object is built and multi_ exists. The raw pointer stays valid because the
    // destructor joins the thread.
    connector->thread_ = std::thread([raw = connector.get()] { raw->run(); });
    return connector;
}

PushConnector::PushConnector() { multi_ = curl_multi_init(); }

PushConnector::~PushConnector() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    curl_multi_wakeup(multi_);
    // The network thread holds no reference to the connector, so the last
    // one is never dropped there and this join cannot wait for itself.
    if (thread_.joinable()) thread_.join();
    // After the join, since shutDown on the network thread has to take the running transfers off
    // this handle first.
    curl_multi_cleanup(multi_);
}

std::shared_ptr<PushControl> PushConnector::newControl() {
    auto control = std::make_shared<PushControl>();
    {
        std::lock_guard lock(mutex_);
        control->id = next_id_++;
    }
    // Works only because create() puts the connector under a shared_ptr. Being weak, the control
    // does not keep the connector alive.
    control->connector = weak_from_this();
    return control;
}

void PushConnector::sendRequest(std::unique_ptr<PushPlan> plan) { post(std::move(plan)); }

void PushConnector::cancel(uint64_t id) { post(Cancel{id}); }

void PushConnector::setLogger(std::shared_ptr<zorvel_gen::Logger> logger) { platform_log_.set(std::move(logger)); }

void PushConnector::post(Command command) {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            commands_.push_back(std::move(command));
            // Overwritten once queued, so the check after the lock finds a plan only if it was
            // refused.
            command = Cancel{0};
        }
    }
    // libcurl remembers a wake-up given before the poll begins, so a command posted just before
    // the thread sleeps is not left for the full second.
    curl_multi_wakeup(multi_);
    // Refused while stopping: the subscription still ends, as cancelled.
    if (auto* plan = std::get_if<std::unique_ptr<PushPlan>>(&command); plan && *plan) {
        deliver(std::move(*plan), cancelledEnd());
    }
}

void PushConnector::run() {
    for (;;) {
        std::deque<Command> commands;
        bool stopping = false;
        {
            std::lock_guard lock(mutex_);
            // Taken in one go with the flag, so commands are handled without the lock and callers
            // do not wait for them.
            commands.swap(commands_);
            stopping = stopping_;
        }
        for (Command& command : commands) handle(command);
        // Plans handled in this last pass are in the queues by now, and shutDown ends them.
        if (stopping) break;

        startWaiting();
        int active = 0;
        curl_multi_perform(multi_, &active);
        // An ended stream frees its queue: start the next one before sleeping.
        if (collectFinished()) continue;
        curl_multi_poll(multi_, nullptr, 0, kPushConnectorPollMillis, nullptr);
    }
    shutDown();
}

void PushConnector::handle(Command& command) {
    if (auto* plan = std::get_if<std::unique_ptr<PushPlan>>(&command)) {
        std::unique_ptr<PushPlan> owned = std::move(*plan);
        // A Cancel handled ahead of its plan finds nothing and is dropped; this flag then ends the
        // plan.
        if (owned->control->cancelled.load()) {
            // Cancelled before it could start.
            endPlan(std::move(owned), cancelledEnd());
            return;
        }
        Queue& queue = queues_[owned->queueKey];
        const size_t ahead = queue.waiting.size() + (queue.running ? 1 : 0);
        if (ahead > 0) zorvel::Logger::debug("<Push> " + std::to_string(ahead) + " chunk operation in the queue");
        queue.waiting.push_back(std::move(owned));
        return;
    }
    const uint64_t id = std::get<Cancel>(command).id;
    if (running_.count(id)) {
        zorvel::Logger::debug("<Push> " + pointerText(running_[id].get()) + " chunk opetarion canceled");
        endRunning(id, cancelledEnd(), CURLE_OK);
        return;
    }
    for (auto& [key, queue] : queues_) {
        for (auto it = queue.waiting.begin(); it != queue.waiting.end(); ++it) {
            if ((*it)->control->id != id) continue;
            std::unique_ptr<PushPlan> plan = std::move(*it);
            queue.waiting.erase(it);
            endPlan(std::move(plan), cancelledEnd());
            return;
        }
    }
    // Already ended: its end is on its way, and stays the only one.
}

void PushConnector::startWaiting() {
    for (auto& [key, queue] : queues_) {
        // A plan that cannot start is ended and the next one tried, so it does not hold up its
        // queue. Once a stream runs, the loop stops for this key until endRunning clears the flag.
        while (!queue.running && !queue.waiting.empty()) {
            std::unique_ptr<PushPlan> plan = std::move(queue.waiting.front());
            queue.waiting.pop_front();
            auto stream = std::make_unique<PushStream>(std::move(plan), platform_log_);
            if (!stream->prepare()) {
                endPlan(stream->releasePlan(), PushEnd{push_end::kStreamOpenDomain, push_end::kOpenFailed});
                continue;
            }
            if (curl_multi_add_handle(multi_, stream->handle()) != CURLM_OK) {
                platform_log_.error("WTF, not support async?!");
                endPlan(stream->releasePlan(), PushEnd{push_end::kStreamClientDomain, push_end::kClientFailed});
                continue;
            }
            const std::string self = pointerText(stream.get());
            char cap[32];
            // A count of 1500 is logged as 1.500000.
            std::snprintf(cap, sizeof cap, "%f", static_cast<double>(stream->plan().cap.count()) / 1000.0);
            zorvel::Logger::debug("<Push> " + self + " reset timeout to " + cap + "(s)");
            zorvel::Logger::debug("<Push> " + self + " chunk opetarion begin to run...");
            queue.running = true;
            // The id is the key under which a Cancel and collectFinished find the stream again.
            const uint64_t id = stream->plan().control->id;
            running_.emplace(id, std::move(stream));
        }
    }
}

bool PushConnector::collectFinished() {
    bool any = false;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        PushStream* stream = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &stream);
        // Read the result before the handle leaves the multi handle, which
        // invalidates the message.
        const CURLcode result = message->data.result;
        // No cause is passed, so the stream works out the end from libcurl's result.
        if (stream) endRunning(stream->plan().control->id, std::nullopt, result);
        any = true;
    }
    return any;
}

void PushConnector::endRunning(uint64_t id, std::optional<PushEnd> cause, CURLcode result) {
    auto it = running_.find(id);
    if (it == running_.end()) return;
    // Taken out of the map first, so a second call for the same id returns above and the end is
    // reported once. The stream lives until this function returns, after its handle has left the
    // multi handle.
    std::unique_ptr<PushStream> stream = std::move(it->second);
    running_.erase(it);
    zorvel::Logger::debug("<Push> chunk operation will finish");
    curl_multi_remove_handle(multi_, stream->handle());
    // Done before releasePlan, since the plan holds the key. The next stream is started by
    // startWaiting, not here.
    queues_[stream->plan().queueKey].running = false;
    const PushEnd end = cause ? *cause : stream->end(result);
    const std::string self = pointerText(stream.get());
    zorvel::Logger::debug("<Push> " + self + " chunk opetarion finished with error : " + end.description() + "(" +
                          std::to_string(end.code) + ")");
    zorvel::Logger::debug("<Push> releaseAndUnScheduleStream: " + self);
    endPlan(stream->releasePlan(), end);
}

void PushConnector::endPlan(std::unique_ptr<PushPlan> plan, const PushEnd& end) { deliver(std::move(plan), end); }

void PushConnector::shutDown() {
    for (auto& [id, stream] : running_) {
        curl_multi_remove_handle(multi_, stream->handle());
        endPlan(stream->releasePlan(), cancelledEnd());
    }
    running_.clear();
    for (auto& [key, queue] : queues_) {
        for (auto& plan : queue.waiting) endPlan(std::move(plan), cancelledEnd());
        queue.waiting.clear();
    }
    std::deque<Command> late;
    {
        std::lock_guard lock(mutex_);
        late.swap(commands_);
    }
    for (Command& command : late) {
        if (auto* plan = std::get_if<std::unique_ptr<PushPlan>>(&command)) endPlan(std::move(*plan), cancelledEnd());
    }
}

void PushConnector::deliver(std::unique_ptr<PushPlan> plan, PushEnd end) {
    if (!plan) return;
    auto main = zorvel::GlobalNativeImpHolder::sharedInstance()->main_thread.load();
    if (!main) return;
    // The plan leaves the network thread here: the request and the caller's
    // closures are released on "main", where the core expects its objects
    // to go.
    std::shared_ptr<PushPlan> shared(std::move(plan));
    // The plan is shared because a closure holding a unique_ptr could not be copied, as
    // std::function requires.
    main->DispatchAsync([shared, end] {
        if (shared->failure) shared->failure(end.code, end.description());
        // Emptied here rather than left to the destructor: the posting thread may drop the last
        // reference to the plan after this task has run.
        shared->request.reset();
        shared->failure = nullptr;
    });
}

}  // namespace zorvel::platform
