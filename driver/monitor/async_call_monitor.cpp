/*
 * Keeps each open chain spread over several maps keyed by its root callback, and a flat map from
 * linked callbacks to their root. StartChain and AddToChain fill them, EndChain finds the root and
 * drops the whole chain, and Tick reports what stays open. The root maps must hold the same keys,
 * so roots are added only in StartChain and removed only in forgetChain. A separate lock guards
 * the process-wide pointer to the newest monitor.
 */
#include "driver/monitor/async_call_monitor.h"

#include <algorithm>

#include "ZorvelSDK-Depends/common/util/uuid.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/util/clock.h"
#include "driver/util/log_line.h"

namespace wan {

namespace {

constexpr const char* kAsyncCallMonitorModule = "AsyncCallMonitor";
constexpr int64_t kReportAfterSeconds = 20;

// Allocated once and never freed, like the slot below, so a monitor destroyed during process exit
// still finds them valid.
std::mutex& currentMutex() {
    static auto* mutex = new std::mutex();
    return *mutex;
}

// The monitor made last; weak, so that it goes with its owner.
std::weak_ptr<AsyncCallMonitor>& currentSlot() {
    static auto* slot = new std::weak_ptr<AsyncCallMonitor>();
    return *slot;
}

const AsyncCallMonitor*& currentRaw() {
    static const AsyncCallMonitor* raw = nullptr;
    return raw;
}

}  // namespace

// The bound is at least 1, since makeRoom runs before an insertion and every new chain would pass
// a bound of 0. With a bound of 1 no link is kept: the root alone fills it, so linking drops the
// chain.
AsyncCallMonitor::AsyncCallMonitor(size_t maxWatchedCallbacks) : maxWatched_(std::max<size_t>(1, maxWatchedCallbacks)) {
    std::lock_guard<std::mutex> lock(currentMutex());
    currentRaw() = this;
    currentSlot().reset();
}

AsyncCallMonitor::~AsyncCallMonitor() {
    Stop();
    std::lock_guard<std::mutex> lock(currentMutex());
    // An older monitor going away must not unregister a newer one.
    if (currentRaw() == this) {
        currentRaw() = nullptr;
        currentSlot().reset();
    }
}

std::shared_ptr<AsyncCallMonitor> AsyncCallMonitor::current() {
    std::lock_guard<std::mutex> lock(currentMutex());
    auto strong = currentSlot().lock();
    if (strong) return strong;
    // The constructor cannot take a weak pointer to itself yet; the first
    // lookup after the owner's shared pointer exists can.
    if (currentRaw()) {
        // The raw pointer is valid here because the destructor clears it under this same lock; if
        // the last owner has already let go, lock() gives null instead of reviving the object.
        auto* raw = const_cast<AsyncCallMonitor*>(currentRaw());
        strong = raw->weak_from_this().lock();
        currentSlot() = strong;
    }
    return strong;
}

void AsyncCallMonitor::SetLogChains(bool logChains) {
    std::lock_guard<std::mutex> lock(mutex_);
    logChains_ = logChains;
}

void AsyncCallMonitor::Start(double seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (timerId_ != 0) return;
    auto timer = zorvel::GlobalNativeImpHolder::sharedInstance()->timer.load();
    if (!timer) return;
    std::weak_ptr<AsyncCallMonitor> weak = weak_from_this();
    // The callback captures a weak pointer, so the timer does not keep the monitor alive. Off the
    // main thread the check is posted there; without a main thread service that check is skipped.
    timerId_ = timer->CreateTimer(seconds, true, [weak] {
        const auto& holder = zorvel::GlobalNativeImpHolder::sharedInstance();
        auto factory = holder->thread_factory.load();
        if (factory && factory->IsMainThread()) {
            if (auto monitor = weak.lock()) monitor->Tick();
        } else if (auto main = holder->main_thread.load()) {
            main->DispatchAsync([weak] {
                if (auto monitor = weak.lock()) monitor->Tick();
            });
        }
    });
}

void AsyncCallMonitor::Stop() {
    int64_t id;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        id = timerId_;
        timerId_ = 0;
    }
    if (id == 0) return;
    if (auto timer = zorvel::GlobalNativeImpHolder::sharedInstance()->timer.load()) {
        timer->InvalidateTimer(static_cast<int32_t>(id));
    }
}

void AsyncCallMonitor::StartChain(CallbackId callback, const std::string& description) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!chainIds_.count(callback)) {
        // Room is made first, so the new chain cannot be the one dropped.
        makeRoom("StartChain");
        chainIds_.emplace(callback, zorvel::random_uuid());
        descriptions_.emplace(callback, description);
        startTimes_.emplace(callback, NowSeconds());
        byAge_.emplace(nextAge_, callback);
        ages_.emplace(callback, nextAge_++);
    }
    if (logChains_) {
        LogDebug(kAsyncCallMonitorModule, "StartChain", chainIds_[callback], "call<desc:%s> start", descriptions_[callback].c_str());
    }
}

size_t AsyncCallMonitor::watchedCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return chainIds_.size() + roots_.size();
}

void AsyncCallMonitor::makeRoom(const char* point) {
    // With a bound of 3, a root with two links fills it; the next StartChain drops that chain and
    // frees all three places at once.
    while (!byAge_.empty() && chainIds_.size() + roots_.size() >= maxWatched_) {
        const CallbackId oldest = byAge_.begin()->second;
        LogError(kAsyncCallMonitorModule, point, chainIds_[oldest], "call<desc:%s> not callback, no longer watched",
                 descriptions_[oldest].c_str());
        forgetChain(oldest);
    }
}

void AsyncCallMonitor::forgetChain(CallbackId root) {
    chainIds_.erase(root);
    startTimes_.erase(root);
    descriptions_.erase(root);
    if (auto age = ages_.find(root); age != ages_.end()) {
        byAge_.erase(age->second);
        ages_.erase(age);
    }
    if (auto members = members_.find(root); members != members_.end()) {
        for (CallbackId member : members->second) roots_.erase(member);
        members_.erase(members);
    }
}

// A callback that roots its own chain resolves to that chain even if it is also linked to another.
// The caller must hold mutex_.
std::pair<AsyncCallMonitor::CallbackId, std::string> AsyncCallMonitor::rootOf(CallbackId callback) const {
    if (auto own = chainIds_.find(callback); own != chainIds_.end()) return {callback, own->second};
    auto root = roots_.find(callback);
    if (root == roots_.end() || root->second == 0) return {0, std::string()};
    auto chain = chainIds_.find(root->second);
    return {root->second, chain == chainIds_.end() ? std::string() : chain->second};
}

void AsyncCallMonitor::AddToChain(CallbackId callback, CallbackId parent) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A callback linked already stays with its first chain.
    if (roots_.count(callback)) return;
    CallbackId root = 0;
    if (chainIds_.count(parent)) {
        root = parent;
    } else if (auto it = roots_.find(parent); it != roots_.end()) {
        // Links store the root, not the parent: with B linked to A, linking C to B stores A, so a
        // lookup takes one step.
        root = it->second;
    }
    // A link to no open chain (its chain already closed, or never opened)
    // has nothing to close and is not kept.
    if (root == 0) return;
    if (chainIds_.size() + roots_.size() >= maxWatched_) {
        // The chain being linked to may be the oldest and go too.
        makeRoom("AddToChain");
        if (!chainIds_.count(root)) return;
    }
    roots_.emplace(callback, root);
    members_[root].push_back(callback);
}

void AsyncCallMonitor::Record(CallbackId callback, const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto [root, chain] = rootOf(callback);
    if (!chain.empty() && logChains_) LogDebug(kAsyncCallMonitorModule, "Record", chain, "call<desc:%s> pass", text.c_str());
}

// The chain closed is the one rootOf finds, together with its links; a callback in no open chain
// changes nothing.
void AsyncCallMonitor::EndChain(CallbackId callback) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto [root, chain] = rootOf(callback);
    if (!chain.empty() && logChains_) {
        LogDebug(kAsyncCallMonitorModule, "EndChain", chain, "call<desc:%s> end", descriptions_[root].c_str());
    }
    if (root == 0) return;
    forgetChain(root);
}

void AsyncCallMonitor::Tick() {
    std::lock_guard<std::mutex> lock(mutex_);
    const int64_t now = NowSeconds();
    for (const auto& [callback, start] : startTimes_) {
        // More than 20 whole seconds: a chain started at 100 is silent at 120 and reported at 121.
        if (now - start > kReportAfterSeconds) {
            LogError(kAsyncCallMonitorModule, "Tick", chainIds_[callback], "call<desc:%s> not callback",
                     descriptions_[callback].c_str());
        }
    }
}

}  // namespace wan
