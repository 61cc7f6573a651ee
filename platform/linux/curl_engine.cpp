#include "platform/linux/curl_engine.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <mutex>
#include <vector>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/util/log_line.h"
#include "platform/linux/curl_transfer.h"
#include "platform/linux/linux_thread.h"

namespace zorvel::platform {

namespace {

constexpr const char* kMonitorModule = "ZorvelSDK.RPC";
// The longest the network thread sleeps when nothing happens; libcurl's own
// timers and every command wake it sooner.
constexpr int kPollMillis = 1000;

void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string dimensionFor(const std::string& host, const MonitorSettings& settings) {
    auto startsWith = [](const std::string& text, const std::string& prefix) {
        return !prefix.empty() && text.compare(0, prefix.size(), prefix) == 0;
    };
    auto endsWith = [](const std::string& text, const std::string& suffix) {
        return !suffix.empty() && text.size() >= suffix.size() &&
               text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    if (startsWith(host, settings.gatewayHostPrefix)) return "By Vemb";
    if (endsWith(host, settings.serviceDomain)) return "By Host";
    return "By IP";
}

std::string hostOf(const std::string& logName) { return logName.substr(0, logName.find('/')); }

ReplyOutcome cancelledOutcome() {
    ReplyOutcome outcome;
    outcome.code = rpc_code::kCanceled;
    outcome.message = rpc_text::kCanceled;
    return outcome;
}

// A JSON reply up to this size is read on "main", where its tree is used
// and freed: a few microseconds there, taken off the network thread that
// every transfer waits for. A longer one is read on the network thread, so
// that "main" is never held up by a large reply.
constexpr size_t kJsonReadOnMainBytes = 4096;

// Logs a failed request; the message may carry the server's words (a reason
// phrase) and the path a web page's: escaped, so that neither can forge log
// lines.
void logFailure(const TransferPlan& plan, const ReplyOutcome& outcome, double costMillis) {
    char cost[32];
    std::snprintf(cost, sizeof cost, "%f", costMillis);
    const std::string message = wan::LogSafeText(outcome.message);
    zorvel::Logger::info("reuquest " + wan::LogSafeText(plan.logName) + " (cost " + cost + ") failed with: " + message);
    // The console line, on standard error.
    const std::string console = "request " + wan::LogSafeText(plan.baseLogName) + "/" +
                                wan::LogSafePath(plan.requestPath) + " error (" + std::to_string(outcome.code) + ", " +
                                message + ")\n";
    std::fputs(console.c_str(), stderr);
}

// One outcome on its way to "main", with everything its calls need.
struct Delivery {
    std::shared_ptr<zorvel_gen::RpcRequest> request;
    std::shared_ptr<zorvel_gen::DataCallback> data;
    // Freed on "main", the thread that made it: memory that goes back
    // to the thread it came from costs the allocator no lock shared with
    // the network thread.
    std::unique_ptr<TransferPlan> plan;
    bool toFile = false;
    ReplyOutcome outcome;
    std::string body;
    std::shared_ptr<const MonitorSettings> monitor;
    std::string monitorPoint;
    std::string host;
    double costMillis = 0;
    std::vector<ProgressReport> progress;

    // On "main": the progress still due, the monitor, then the outcome.
    void run() {
        for (const ProgressReport& report : progress) {
            if (report.upload) request->OnUpprogress(report.bytes, report.total);
            else request->OnDownprogress(report.bytes, report.total);
        }
        if (outcome.jsonToRead) {
            readJsonReply(outcome);
            if (!outcome.success && plan) logFailure(*plan, outcome, costMillis);
        }
        if (monitor) {
            if (outcome.success) {
                monitor->monitor->trackCostWithModule(kMonitorModule, monitorPoint, costMillis,
                                                      dimensionFor(host, *monitor));
            } else {
                monitor->monitor->trackFailWithModule(kMonitorModule, monitorPoint, std::to_string(outcome.code),
                                                      outcome.message);
            }
        }
        if (outcome.success) {
            if (outcome.binaryBody && data && !toFile) {
                const std::vector<uint8_t> bytes(body.begin(), body.end());
                body.clear();
                data->call(bytes, outcome.mimeType);
            }
            if (outcome.rangeFirst >= 0) request->OnContentRange(outcome.rangeFirst, outcome.rangeLast, outcome.rangeTotal);
            if (outcome.jsonRead) {
                request->OnSuccessWithJson(outcome.text, outcome.json);
            } else {
                request->OnSuccess(outcome.text);
            }
        } else {
            request->OnFailure(outcome.code, outcome.message);
        }
        // Released here, on "main".
        request.reset();
        data.reset();
        plan.reset();
    }
};

// Logs a failure and makes its delivery; none for a plan without a request.
std::shared_ptr<Delivery> makeDelivery(std::unique_ptr<TransferPlan> plan, ReplyOutcome outcome, std::string body,
                                       std::shared_ptr<const MonitorSettings> monitor,
                                       std::vector<ProgressReport> progress) {
    if (!plan || !plan->request) return nullptr;
    const double costMillis =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - plan->queuedAt).count();
    if (!outcome.success) logFailure(*plan, outcome, costMillis);
    auto delivery = std::make_shared<Delivery>();
    // The request leaves the network thread here: it is released on "main",
    // where the core expects its objects to go.
    delivery->request = std::move(plan->request);
    delivery->data = std::move(plan->dataCallback);
    delivery->toFile = !plan->outputPath.empty();
    delivery->outcome = std::move(outcome);
    delivery->body = std::move(body);
    if (monitor) {
        delivery->monitorPoint = "/" + plan->requestPath;
        delivery->host = hostOf(plan->logName);
        delivery->monitor = std::move(monitor);
    }
    delivery->costMillis = costMillis;
    delivery->progress = std::move(progress);
    delivery->plan = std::move(plan);
    return delivery;
}

}  // namespace

std::shared_ptr<CurlEngine> CurlEngine::create() {
    initialiseCurlOnce();
    std::shared_ptr<CurlEngine> engine(new CurlEngine());
    engine->thread_ = std::thread([raw = engine.get()] { raw->run(); });
    return engine;
}

CurlEngine::CurlEngine() {
    multi_ = curl_multi_init();
    share_ = curl_share_init();
    // Every handle is used on the network thread alone, so the share needs
    // no lock functions.
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    cookie_handle_ = curl_easy_init();
    curl_easy_setopt(cookie_handle_, CURLOPT_SHARE, share_);
    curl_easy_setopt(cookie_handle_, CURLOPT_COOKIEFILE, "");
}

CurlEngine::~CurlEngine() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    curl_multi_wakeup(multi_);
    // The network thread holds no reference to the engine, so the last one
    // is never dropped there and this join cannot wait for itself.
    if (thread_.joinable()) thread_.join();
    curl_easy_cleanup(cookie_handle_);
    curl_multi_cleanup(multi_);
    curl_share_cleanup(share_);
}

std::shared_ptr<TransferControl> CurlEngine::newControl() {
    auto control = std::make_shared<TransferControl>();
    {
        std::lock_guard lock(mutex_);
        control->id = next_id_++;
    }
    control->engine = weak_from_this();
    return control;
}

void CurlEngine::enqueue(std::unique_ptr<TransferPlan> plan) { post(std::move(plan)); }

void CurlEngine::cancel(uint64_t id) { post(Cancel{id}); }

void CurlEngine::addCookie(std::string line) { post(Cookie{std::move(line)}); }

void CurlEngine::setMonitor(MonitorSettings settings) {
    // Kept unchanged once made, so that every outcome shares it.
    std::shared_ptr<const MonitorSettings> shared;
    if (settings.monitor) shared = std::make_shared<const MonitorSettings>(std::move(settings));
    std::lock_guard lock(mutex_);
    monitor_.swap(shared);
}

std::shared_ptr<const MonitorSettings> CurlEngine::monitorSettings() {
    std::lock_guard lock(mutex_);
    return monitor_;
}

void CurlEngine::post(Command command) {
    bool wake = true;
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            // The network thread looks at the commands before every poll, so
            // only one that comes while it polls needs to wake it, and only
            // the first such: the thread takes them all at once.
            wake = polling_;
            polling_ = false;
            commands_.push_back(std::move(command));
            command = Cancel{0};
        }
    }
    if (wake) curl_multi_wakeup(multi_);
    // Refused while stopping: a plan still ends, as cancelled.
    if (auto* plan = std::get_if<std::unique_ptr<TransferPlan>>(&command); plan && *plan) {
        deliver(std::move(*plan), cancelledOutcome(), {}, monitorSettings());
    }
}

void CurlEngine::run() {
    // Whether libcurl has looked at every transfer since the poll last
    // returned, with none added since.
    bool upToDate = false;
    for (;;) {
        bool stopping = false;
        {
            std::lock_guard lock(mutex_);
            taken_.swap(commands_);
            stopping = stopping_;
        }
        for (Command& command : taken_) handle(command);
        taken_.clear();
        if (stopping) break;

        // A pass for commands alone (requests queued behind full slots, the
        // usual case while "main" hands over a burst) gives libcurl nothing
        // new: a perform would only look at each running transfer's socket,
        // a system call each, to find what the poll below finds anyway. The
        // next pass performs in any case, so that commands coming without a
        // pause never keep libcurl from its sockets.
        const bool started = startWaiting();
        int active = 0;
        if (!started && upToDate) {
            upToDate = false;
        } else {
            curl_multi_perform(multi_, &active);
            upToDate = true;
        }
        // A finished transfer frees a slot: the next request goes out before
        // the outcomes wake "main", which would otherwise hold up the
        // network thread that woke it.
        while (collectFinished() && startWaiting()) curl_multi_perform(multi_, &active);
        postOutcomes();
        postProgress();
        if (commandsWaitingElsePoll()) continue;
        curl_multi_poll(multi_, nullptr, 0, pollMillis(), nullptr);
        upToDate = false;
        std::lock_guard lock(mutex_);
        polling_ = false;
    }
    shutDown();
}

bool CurlEngine::commandsWaitingElsePoll() {
    std::lock_guard lock(mutex_);
    if (!commands_.empty() || stopping_) return true;
    polling_ = true;
    return false;
}

void CurlEngine::handle(Command& command) {
    if (auto* plan = std::get_if<std::unique_ptr<TransferPlan>>(&command)) {
        std::unique_ptr<TransferPlan> owned = std::move(*plan);
        if (owned->control->cancelled.load()) {
            endPlan(std::move(owned), cancelledOutcome());
            return;
        }
        Queue& queue = queues_[owned->queueKey];
        queue.limit = std::max<int32_t>(1, owned->concurrency);
        queue.waiting.push_back(std::move(owned));
        return;
    }
    if (auto* cancel = std::get_if<Cancel>(&command)) {
        ReplyOutcome cancelled = cancelledOutcome();
        if (auto it = running_.find(cancel->id); it != running_.end()) {
            std::unique_ptr<CurlTransfer> transfer = std::move(it->second);
            running_.erase(it);
            curl_multi_remove_handle(multi_, transfer->handle());
            queues_[transfer->plan().queueKey].running--;
            auto plan = transfer->releasePlan();
            std::vector<ProgressReport> progress = transfer->takeProgress();
            transfer.reset();  // its temporary download file goes before the answer
            endPlan(std::move(plan), std::move(cancelled), {}, std::move(progress));
            return;
        }
        for (auto& [key, queue] : queues_) {
            for (auto it = queue.waiting.begin(); it != queue.waiting.end(); ++it) {
                if ((*it)->control->id != cancel->id) continue;
                std::unique_ptr<TransferPlan> plan = std::move(*it);
                queue.waiting.erase(it);
                endPlan(std::move(plan), std::move(cancelled));
                return;
            }
        }
        // Already ended: its outcome is on its way, and stays the only one.
        return;
    }
    if (auto* cookie = std::get_if<Cookie>(&command)) {
        if (curl_easy_setopt(cookie_handle_, CURLOPT_COOKIELIST, cookie->line.c_str()) != CURLE_OK) {
            zorvel::Logger::warning("<ZorvelHTTPClient> a cookie was not stored");
        }
    }
}

bool CurlEngine::startWaiting() {
    bool started = false;
    for (auto& [key, queue] : queues_) {
        while (queue.running < queue.limit && !queue.waiting.empty()) {
            std::unique_ptr<TransferPlan> plan = std::move(queue.waiting.front());
            queue.waiting.pop_front();
            if (plan->control->cancelled.load()) {
                // Its cancel is still on the way: it ends here, unsent, and
                // the cancel then finds nothing left to end.
                endPlan(std::move(plan), cancelledOutcome());
                continue;
            }
            auto transfer = std::make_unique<CurlTransfer>(std::move(plan), handles_);
            std::string error;
            if (!transfer->prepare(share_, header_lists_, error)) {
                ReplyOutcome refused;
                refused.code = rpc_code::kRefusedLocally;
                refused.message = error;
                auto refusedPlan = transfer->releasePlan();
                transfer.reset();
                endPlan(std::move(refusedPlan), std::move(refused));
                continue;
            }
            if (curl_multi_add_handle(multi_, transfer->handle()) != CURLM_OK) {
                ReplyOutcome refused;
                refused.code = rpc_code::kRefusedLocally;
                refused.message = "cannot start the transfer";
                auto refusedPlan = transfer->releasePlan();
                transfer.reset();
                endPlan(std::move(refusedPlan), std::move(refused));
                continue;
            }
            queue.running++;
            const uint64_t id = transfer->plan().control->id;
            running_.emplace(id, std::move(transfer));
            started = true;
        }
    }
    return started;
}

bool CurlEngine::collectFinished() {
    bool any = false;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        CurlTransfer* transfer = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
        // Read the result before the handle leaves the multi handle, which
        // invalidates the message.
        const CURLcode result = message->data.result;
        if (transfer) finishRunning(transfer, result);
        any = true;
    }
    return any;
}

void CurlEngine::finishRunning(CurlTransfer* transfer, CURLcode result) {
    const uint64_t id = transfer->plan().control->id;
    auto it = running_.find(id);
    if (it == running_.end()) return;
    std::unique_ptr<CurlTransfer> owned = std::move(it->second);
    running_.erase(it);
    curl_multi_remove_handle(multi_, owned->handle());
    queues_[owned->plan().queueKey].running--;

    ReplyFacts facts = owned->facts(result);
    // A text reply's body moves into the outcome: a second buffer of the
    // whole answer, and its copy, would cost the network thread a large
    // allocation for every reply.
    ReplyOutcome outcome = classifyReplyTakingBody(facts, kJsonReadOnMainBytes);
    std::string error;
    if (!facts.cancelled && owned->downloadFailed(error)) {
        outcome = ReplyOutcome{};
        outcome.code = rpc_code::kRefusedLocally;
        outcome.message = error;
    } else if (outcome.success && !owned->commitDownload(facts.status, error)) {
        outcome = ReplyOutcome{};
        outcome.code = rpc_code::kRefusedLocally;
        outcome.message = error;
    } else if (outcome.success) {
        owned->noteContentRange(facts.status, outcome);
    }
    std::string body = outcome.success && outcome.binaryBody ? std::move(facts.body) : std::string();
    // The transfer (and an uncommitted download's temporary file) goes before
    // the answer does, so that whoever hears the answer finds no leftovers.
    auto plan = owned->releasePlan();
    std::vector<ProgressReport> progress = owned->takeProgress();
    owned.reset();
    endPlan(std::move(plan), std::move(outcome), std::move(body), std::move(progress));
}

int CurlEngine::pollMillis() const {
    if (!progressDue_) return kPollMillis;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*progressDue_ - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<int64_t>(wait.count(), 0, kPollMillis));
}

void CurlEngine::postProgress() {
    std::shared_ptr<zorvel_gen::PlatformThread> main;
    const auto now = std::chrono::steady_clock::now();
    progressDue_.reset();
    for (auto& [id, transfer] : running_) {
        if (!transfer->hasProgress()) continue;
        // Held while the transfer is young: a short request's progress goes
        // with its outcome, in the same task on "main".
        if (const auto heldUntil = transfer->progressHeldUntil(); now < heldUntil) {
            if (!progressDue_ || heldUntil < *progressDue_) progressDue_ = heldUntil;
            continue;
        }
        if (!main) main = zorvel::GlobalNativeImpHolder::sharedInstance()->main_thread.load();
        std::vector<ProgressReport> progress = transfer->takeProgress();
        if (!main) continue;
        dispatchMoved(main, [request = transfer->plan().request, progress = std::move(progress)] {
            for (const ProgressReport& report : progress) {
                if (report.upload) request->OnUpprogress(report.bytes, report.total);
                else request->OnDownprogress(report.bytes, report.total);
            }
        });
    }
}

void CurlEngine::endPlan(std::unique_ptr<TransferPlan> plan, ReplyOutcome outcome, std::string body,
                         std::vector<ProgressReport> progress) {
    ended_.push_back(Ended{std::move(plan), std::move(outcome), std::move(body), std::move(progress)});
}

void CurlEngine::postOutcomes() {
    if (ended_.empty()) return;
    const std::shared_ptr<const MonitorSettings> monitor = monitorSettings();
    if (ended_.size() == 1) {
        // The usual pass: one answer, handed over without a batch around it.
        Ended& ended = ended_.front();
        auto delivery = makeDelivery(std::move(ended.plan), std::move(ended.outcome), std::move(ended.body), monitor,
                                     std::move(ended.progress));
        ended_.clear();
        if (!delivery) return;
        auto main = zorvel::GlobalNativeImpHolder::sharedInstance()->main_thread.load();
        if (main) dispatchMoved(main, [delivery = std::move(delivery)] { delivery->run(); });
        return;
    }
    std::vector<std::shared_ptr<Delivery>> batch;
    batch.reserve(ended_.size());
    for (Ended& ended : ended_) {
        if (auto delivery = makeDelivery(std::move(ended.plan), std::move(ended.outcome), std::move(ended.body), monitor,
                                         std::move(ended.progress))) {
            batch.push_back(std::move(delivery));
        }
    }
    ended_.clear();
    if (batch.empty()) return;
    auto main = zorvel::GlobalNativeImpHolder::sharedInstance()->main_thread.load();
    if (!main) return;
    if (batch.size() == 1) {
        dispatchMoved(main, [delivery = std::move(batch.front())] { delivery->run(); });
        return;
    }
    // The answers that came in one pass reach "main" in one task, in the
    // order they ended: one wake of "main" rather than one for each. Each
    // is guarded on its own, so that a handler that throws costs no other
    // request its answer.
    dispatchMoved(main, [batch = std::move(batch)] {
        for (const std::shared_ptr<Delivery>& delivery : batch) {
            try {
                delivery->run();
            } catch (const std::exception& e) {
                zorvel::ReportError(std::string("<ZorvelHTTPClient> an answer's handler threw: ") + e.what());
            } catch (...) {
                zorvel::ReportError("<ZorvelHTTPClient> an answer's handler threw a non-standard exception");
            }
        }
    });
}

void CurlEngine::shutDown() {
    const ReplyOutcome cancelled = cancelledOutcome();
    for (auto& [id, transfer] : running_) {
        curl_multi_remove_handle(multi_, transfer->handle());
        endPlan(transfer->releasePlan(), cancelled, {}, transfer->takeProgress());
    }
    running_.clear();
    // Before the share they point at goes.
    handles_.clear();
    for (auto& [key, queue] : queues_) {
        for (auto& plan : queue.waiting) endPlan(std::move(plan), cancelled);
        queue.waiting.clear();
    }
    std::deque<Command> late;
    {
        std::lock_guard lock(mutex_);
        late.swap(commands_);
    }
    for (Command& command : late) {
        if (auto* plan = std::get_if<std::unique_ptr<TransferPlan>>(&command)) {
            endPlan(std::move(*plan), cancelled);
        }
    }
    postOutcomes();
}

void CurlEngine::deliver(std::unique_ptr<TransferPlan> plan, ReplyOutcome outcome, std::string body,
                         std::shared_ptr<const MonitorSettings> monitor, std::vector<ProgressReport> progress) {
    auto delivery = makeDelivery(std::move(plan), std::move(outcome), std::move(body), std::move(monitor),
                                 std::move(progress));
    if (!delivery) return;
    auto main = zorvel::GlobalNativeImpHolder::sharedInstance()->main_thread.load();
    if (!main) return;
    dispatchMoved(main, [delivery = std::move(delivery)] { delivery->run(); });
}

}  // namespace zorvel::platform
