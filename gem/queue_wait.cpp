#include "gem/queue_wait.h"

#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "ZorvelSDK-Depends/common/util/debug_check.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"

namespace gem {

namespace {

// Every main-thread object stands for the same OS thread.
const char kMainQueue = 0;

const void* keyOf(zorvel_gen::PlatformThread* queue) {
    if (queue == nullptr) return nullptr;
    return queue->type() == zorvel_gen::ThreadType::MAIN ? static_cast<const void*>(&kMainQueue) : queue;
}

struct WaitGraph {
    std::mutex mutex;
    // Waiting queue -> the queue it waits on. A queue blocked in a wait runs
    // nothing else, so it has at most one entry, and since no wait that
    // would close a cycle is ever entered, every chain ends.
    std::unordered_map<const void*, const void*> waiting;
    std::unordered_set<const void*> write_queues;

    // Under the lock.
    bool reaches(const void* from, const void* to) const {
        if (from == nullptr || to == nullptr) return false;
        const void* at = from;
        for (size_t steps = 0; steps <= waiting.size(); ++steps) {
            if (at == to) return true;
            auto next = waiting.find(at);
            if (next == waiting.end()) return false;
            at = next->second;
        }
        return false;
    }
};

WaitGraph& graph() {
    static WaitGraph* graph = new WaitGraph();  // outlives every queue
    return *graph;
}

// Removes the caller's wait when it ends, also by an exception.
class RecordedWait {
public:
    explicit RecordedWait(const void* from) : from_(from) {}
    ~RecordedWait() {
        if (from_ == nullptr) return;
        std::lock_guard<std::mutex> lock(graph().mutex);
        graph().waiting.erase(from_);
    }
    RecordedWait(const RecordedWait&) = delete;
    RecordedWait& operator=(const RecordedWait&) = delete;

private:
    const void* from_;
};

}  // namespace

std::shared_ptr<zorvel_gen::PlatformThread> callerQueue() {
    const auto& holder = zorvel::GlobalNativeImpHolder::sharedInstance();
    // One copy of the factory: every read of the holder takes its lock.
    auto factory = holder ? holder->thread_factory.load() : nullptr;
    return factory ? factory->current_thread() : nullptr;
}

namespace {

// `runAndWait` once it is known that `target` is not the caller's queue.
bool waitOn(const std::shared_ptr<zorvel_gen::PlatformThread>& target, const std::function<void()>& task,
            zorvel_gen::PlatformThread* caller) {
    const void* from = keyOf(caller);
    const void* to = keyOf(target.get());
    if (from != nullptr) {
        WaitGraph& waits = graph();
        std::lock_guard<std::mutex> lock(waits.mutex);
        ZORVEL_DCHECK(!(to == &kMainQueue && waits.write_queues.count(from) != 0),
                      "a database write job never waits on main");
        ZORVEL_DCHECK(from != to, "a queue never waits on itself");
        ZORVEL_DCHECK(waits.waiting.count(from) == 0, "a queue waits on one queue at a time");
        if (waits.reaches(to, from)) return false;
        waits.waiting[from] = to;
    }
    RecordedWait recorded(from);
    target->DispatchSync(task);
    return true;
}

}  // namespace

bool runAndWait(const std::shared_ptr<zorvel_gen::PlatformThread>& target, const std::function<void()>& task) {
    if (!target || !task) return false;
    if (target->IsCurrentThread()) {
        task();
        return true;
    }
    return waitOn(target, task, callerQueue().get());
}

bool runAndWait(const std::shared_ptr<zorvel_gen::PlatformThread>& target, const std::function<void()>& task,
                const std::shared_ptr<zorvel_gen::PlatformThread>& caller) {
    if (!target || !task) return false;
    if (target->IsCurrentThread()) {
        task();
        return true;
    }
    return waitOn(target, task, caller.get());
}

bool waitsOn(zorvel_gen::PlatformThread* queue, zorvel_gen::PlatformThread* on) {
    const void* from = keyOf(queue);
    const void* to = keyOf(on);
    if (from == nullptr || to == nullptr) return false;
    WaitGraph& waits = graph();
    std::lock_guard<std::mutex> lock(waits.mutex);
    return waits.reaches(from, to);
}

void registerWriteQueue(const zorvel_gen::PlatformThread* queue) {
    if (queue == nullptr) return;
    std::lock_guard<std::mutex> lock(graph().mutex);
    graph().write_queues.insert(queue);
}

void unregisterWriteQueue(const zorvel_gen::PlatformThread* queue) {
    if (queue == nullptr) return;
    std::lock_guard<std::mutex> lock(graph().mutex);
    graph().write_queues.erase(queue);
}

}  // namespace gem
