#include "platform/linux/linux_thread.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <exception>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/common/util/debug_check.h"
#include "platform/linux/main_loop.h"

namespace zorvel::platform {

namespace {

// The platform thread whose task the calling OS thread is running.
thread_local std::weak_ptr<zorvel_gen::PlatformThread> tls_current;

class CurrentScope {
public:
    explicit CurrentScope(std::weak_ptr<zorvel_gen::PlatformThread> thread) : saved_(std::move(tls_current)) {
        tls_current = std::move(thread);
    }
    ~CurrentScope() { tls_current = std::move(saved_); }

private:
    std::weak_ptr<zorvel_gen::PlatformThread> saved_;
};

// A task that escapes with an exception must not take the whole queue down;
// what it threw goes to the error log, masked like every other line.
void runGuarded(const std::function<void()>& task, const std::string& thread_name) {
    try {
        task();
    } catch (const std::exception& e) {
        ReportError(GenerateLogPrefix("Platform", "runTask",
                                      "task on thread \"" + thread_name + "\" threw: " + e.what()));
    } catch (...) {
        ReportError(GenerateLogPrefix("Platform", "runTask",
                                      "task on thread \"" + thread_name + "\" threw a non-standard exception"));
    }
}

// Work for "main" with nothing behind "main" would be lost without a trace.
void refuseWithoutDispatcher(const std::string& thread_name) {
    ReportError(GenerateLogPrefix("Platform", "main",
                                  "no main dispatcher is installed: a task for \"" + thread_name + "\" is refused"));
    ZORVEL_DCHECK(false, "work for the main thread with no main dispatcher installed");
}

// Workers whose thread object ended on the worker itself, which cannot join
// itself. Each such worker has nothing left to do but return, yet left
// detached it could still be running when the process exits, with its stack
// and thread-local values half torn down while exit's last checks (a leak
// check among them) look at memory. They are joined instead: an ended one
// whenever another comes, and all of them at exit.
class EndedWorkers {
public:
    static EndedWorkers& instance() {
        // Never destroyed: workers can end during static destruction.
        static EndedWorkers* const workers = new EndedWorkers;
        return *workers;
    }

    void adopt(std::thread worker, std::shared_ptr<std::atomic<bool>> returned) {
        std::vector<std::thread> finished;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!exit_hook_) exit_hook_ = std::atexit([] { instance().joinAll(); }) == 0;
            for (auto it = workers_.begin(); it != workers_.end();) {
                if (it->returned->load(std::memory_order_acquire)) {
                    finished.push_back(std::move(it->thread));
                    it = workers_.erase(it);
                } else {
                    ++it;
                }
            }
            workers_.push_back(Ended{std::move(worker), std::move(returned)});
        }
        for (auto& thread : finished) thread.join();
    }

    void joinAll() {
        std::vector<Ended> workers;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            workers.swap(workers_);
        }
        for (auto& ended : workers) {
            if (ended.thread.get_id() != std::this_thread::get_id()) ended.thread.join();
        }
    }

private:
    struct Ended {
        std::thread thread;
        // Set by the worker as it returns: joining it then hardly waits.
        std::shared_ptr<std::atomic<bool>> returned;
    };
    std::mutex mutex_;
    std::vector<Ended> workers_;
    bool exit_hook_ = false;
};

// Debug builds keep, for every OS thread blocked in DispatchSync, what it
// waits for, so that a wait that closes a cycle (A waits for B while B waits
// for A, through any number of threads) is caught before it hangs.
#if !defined(NDEBUG)
struct WaitTarget {
    bool is_main = false;
    std::thread::id worker;  // of a serial thread
};

class WaitGraph {
public:
    // Records that the calling thread (`on_main` when it is the main
    // thread) waits for `target`; false when that wait could never end.
    bool enter(WaitTarget target, bool on_main) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto self = std::this_thread::get_id();
        WaitTarget at = target;
        for (size_t steps = 0; steps <= waits_.size(); ++steps) {
            std::optional<std::thread::id> worker;
            if (!at.is_main) {
                worker = at.worker;
            } else {
                for (const auto& [id, wait] : waits_) {
                    if (wait.waiter_is_main) worker = id;
                }
            }
            if (!worker) break;
            if (*worker == self) return false;
            auto next = waits_.find(*worker);
            if (next == waits_.end()) break;
            at = next->second.target;
        }
        waits_[self] = Wait{target, on_main};
        return true;
    }
    void leave() {
        std::lock_guard<std::mutex> lock(mutex_);
        waits_.erase(std::this_thread::get_id());
    }

private:
    struct Wait {
        WaitTarget target;
        bool waiter_is_main = false;
    };
    std::mutex mutex_;
    std::map<std::thread::id, Wait> waits_;
};

WaitGraph& waitGraph() {
    static auto* graph = new WaitGraph();  // used until the process ends
    return *graph;
}

bool callerIsMain() {
    auto dispatcher = mainDispatcher();
    return dispatcher && dispatcher->isCurrentThread();
}
#endif

// Brackets the blocking wait of a DispatchSync.
class SyncWait {
public:
    explicit SyncWait([[maybe_unused]] bool target_is_main, [[maybe_unused]] std::thread::id worker = {}) {
#if !defined(NDEBUG)
        const bool ok = waitGraph().enter(WaitTarget{target_is_main, worker}, callerIsMain());
        ZORVEL_DCHECK(ok, "DispatchSync onto a thread that is waiting for the caller: a deadlock");
#endif
    }
    ~SyncWait() {
#if !defined(NDEBUG)
        waitGraph().leave();
#endif
    }
    SyncWait(const SyncWait&) = delete;
    SyncWait& operator=(const SyncWait&) = delete;
};

// One step of a busy wait: lets the core's other hardware thread run.
void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// The end of one DispatchSync, reused by every DispatchSync of the thread
// that waits: a thread blocked in DispatchSync starts no other, so one per
// OS thread is never in use twice at a time, and a wait costs no allocation.
//
// One word holds both the end and whether the waiter sleeps on it, so that the
// signalling side learns in the same atomic step that publishes the end
// whether it must wake anyone. The standard library's wait and notify keep the
// sleepers' count apart from the value, and its notify may read that count
// before the value's store is seen: a waiter that went to sleep in between
// then sleeps for good (seen as a caller stuck in DispatchSync long after its
// task had run).
class SyncCompletion {
public:
    // Before the task is queued.
    void arm() { state_.store(kPending, std::memory_order_relaxed); }

    // On the thread that ran the task, after everything the task wrote: the
    // waiter may return, and start its next wait, as soon as it sees this.
    // After the exchange nothing of the object is read or written; the wake-up
    // reaches the address only, so a waiter that already left is unharmed.
    void signal() {
        if (state_.exchange(kDone, std::memory_order_acq_rel) == kSleeping) wake(&state_);
    }

    // Most tasks a caller waits for are short: looking for the end a little
    // while before sleeping spares both sides the sleep and the wake-up,
    // which cost more than such a task itself.
    void wait() {
        const auto spinUntil = std::chrono::steady_clock::now() + kSpin;
        for (uint32_t round = 1;; ++round) {
            if (state_.load(std::memory_order_acquire) == kDone) return;
            cpuRelax();
            if (round % 64 == 0 && std::chrono::steady_clock::now() >= spinUntil) break;
        }
        uint32_t expected = kPending;
        if (!state_.compare_exchange_strong(expected, kSleeping, std::memory_order_acq_rel,
                                            std::memory_order_acquire)) {
            return;  // the end came meanwhile
        }
        // A wake-up, a signal or a changed word all end the sleep; only the
        // end ends the wait.
        while (state_.load(std::memory_order_acquire) != kDone) sleepWhile(&state_, kSleeping);
    }

private:
    static constexpr uint32_t kPending = 0;
    static constexpr uint32_t kDone = 1;
    static constexpr uint32_t kSleeping = 2;
    static constexpr std::chrono::microseconds kSpin{50};

    static void sleepWhile(std::atomic<uint32_t>* word, uint32_t value) {
        syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
    }
    static void wake(std::atomic<uint32_t>* word) {
        syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
    }

    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free,
                  "the kernel waits on the atomic's own word");
    std::atomic<uint32_t> state_{kDone};
};

SyncCompletion& threadCompletion() {
    thread_local SyncCompletion completion;
    return completion;
}

// What the queued half of a DispatchSync needs, on the waiter's stack. The
// queued function holds only a pointer to it, so it fits in the function
// object itself, and reads nothing of it after signalling.
struct SyncCall {
    const std::function<void()>* task;
    const std::string* thread_name;
    SyncCompletion* done;
};

void runSyncCall(SyncCall* call) {
    SyncCompletion* done = call->done;
    runGuarded(*call->task, *call->thread_name);
    done->signal();
}

// Per-thread texts. Written only from the thread itself; the lock makes the
// rare read from elsewhere safe.
class ValueMap {
public:
    void set(const std::string& value, const std::string& key) {
        std::lock_guard<std::mutex> lock(mutex_);
        values_[key] = value;
    }
    void append(const std::string& value, const std::string& key) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = values_.find(key);
        if (it == values_.end()) {
            values_.emplace(key, value);
        } else {
            it->second += "\n";
            it->second += value;
        }
    }
    std::string get(const std::string& key) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = values_.find(key);
        return it == values_.end() ? std::string() : it->second;
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::string> values_;
};

// A private serial context. Every queued task holds a strong reference to the
// context, so work posted keeps it alive; the worker owns only the queue
// state. When the last reference goes away on the worker itself (a task that
// dropped it), the worker is detached instead of joined.
class SerialThread final : public zorvel_gen::PlatformThread,
                           public std::enable_shared_from_this<SerialThread> {
public:
    SerialThread(std::string name, zorvel_gen::ThreadType type)
        : name_(std::move(name)), type_(type), state_(std::make_shared<State>()) {
        state_->name = name_;
        worker_ = std::thread([state = state_, returned = returned_] {
            workerLoop(state);
            returned->store(true, std::memory_order_release);
        });
        worker_id_ = worker_.get_id();
    }

    ~SerialThread() override {
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            state_->stop = true;
        }
        state_->wake.notify_all();
        if (std::this_thread::get_id() == worker_id_) {
            EndedWorkers::instance().adopt(std::move(worker_), returned_);
        } else if (worker_.joinable()) {
            worker_.join();
        }
    }

    void DispatchSync(const std::function<void()>& task) override {
        if (!task) return;
        if (IsCurrentThread()) {
            task();
            return;
        }
        SyncWait wait(false, worker_id_);
        SyncCall call{&task, &name_, &threadCompletion()};
        call.done->arm();
        enqueue([call = &call] { runSyncCall(call); }, true);
        // The one blocking wait of the platform layer: DispatchSync's contract.
        call.done->wait();
    }

    int32_t DispatchAsync(const std::function<void()>& task) override {
        if (task) enqueue(task);
        return 0;
    }

    void CancelTask(int32_t) override {}
    zorvel_gen::ThreadType type() override { return type_; }
    std::string name() override { return name_; }
    bool IsCurrentThread() override { return std::this_thread::get_id() == worker_id_; }

    void set_value(const std::string& value, const std::string& key) override {
        if (IsCurrentThread()) values_.set(value, key);
    }
    void append_value(const std::string& value, const std::string& key) override {
        if (IsCurrentThread()) values_.append(value, key);
    }
    std::string value_for_key(const std::string& key) override { return values_.get(key); }

private:
    struct Item {
        std::shared_ptr<SerialThread> self;
        std::function<void()> task;
        // A caller is blocked until this task has run.
        bool waited_for = false;
    };
    struct State {
        std::string name;
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<Item> queue;
        // Whether the queue holds anything, readable without the lock by a
        // worker that lingers (written under it).
        std::atomic<bool> has_work{false};
        bool stop = false;
    };

    void enqueue(std::function<void()> task, bool waited_for = false) {
        bool was_empty;
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            was_empty = state_->queue.empty();
            state_->queue.push_back(Item{shared_from_this(), std::move(task), waited_for});
            state_->has_work.store(true, std::memory_order_relaxed);
        }
        // The worker looks at the queue before it sleeps, so only a push into
        // an empty queue can find it asleep.
        if (was_empty) state_->wake.notify_one();
    }

    // After a task that a caller waited for, the worker looks for new work a
    // short while before it sleeps: a caller that waits once usually waits
    // again right away (a read after a read), and catching that task awake
    // spares the wake-up, which costs more than a short task. Threads that
    // only ever get posted tasks never linger.
    static void linger(State& state) {
        const auto until = std::chrono::steady_clock::now() + kLinger;
        for (uint32_t round = 1; !state.has_work.load(std::memory_order_relaxed); ++round) {
            cpuRelax();
            if (round % 64 == 0 && std::chrono::steady_clock::now() >= until) return;
        }
    }

    static void workerLoop(const std::shared_ptr<State>& state) {
        // Linux keeps 15 bytes of a thread name; the full name stays in the object.
        pthread_setname_np(pthread_self(), state->name.substr(0, 15).c_str());
        std::deque<Item> batch;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(state->mutex);
                state->wake.wait(lock, [&] { return state->stop || !state->queue.empty(); });
                if (state->queue.empty()) return;  // stopped and drained
                // Taking everything queued at once keeps producers and the
                // worker from fighting over the lock task by task.
                batch.swap(state->queue);
                state->has_work.store(false, std::memory_order_relaxed);
            }
            bool waited_for = false;
            while (!batch.empty()) {
                waited_for = waited_for || batch.front().waited_for;
                {
                    CurrentScope scope(batch.front().self);
                    runGuarded(batch.front().task, state->name);
                }
                // May drop the last reference to the context, here on its own
                // worker; then nothing else is queued (every item holds one).
                batch.pop_front();
            }
            if (waited_for) linger(*state);
        }
    }

    static constexpr std::chrono::microseconds kLinger{50};

    const std::string name_;
    const zorvel_gen::ThreadType type_;
    std::shared_ptr<State> state_;
    std::shared_ptr<std::atomic<bool>> returned_ = std::make_shared<std::atomic<bool>>(false);
    std::thread worker_;
    std::thread::id worker_id_;
    ValueMap values_;
};

// A context that stands for the main thread: work goes to the installed main
// dispatcher (the headless loop or the application's event loop).
class MainThread final : public zorvel_gen::PlatformThread, public std::enable_shared_from_this<MainThread> {
public:
    explicit MainThread(std::string name) : name_(std::move(name)) {}

    void DispatchSync(const std::function<void()>& task) override {
        if (!task) return;
        auto dispatcher = mainDispatcher();
        if (!dispatcher) {
            refuseWithoutDispatcher(name_);
            return;
        }
        if (dispatcher->isCurrentThread()) {
            task();
            return;
        }
        SyncWait wait(true);
        SyncCall call{&task, &name_, &threadCompletion()};
        call.done->arm();
        dispatcher->post([this, call = &call] {
            CurrentScope scope(weak_from_this());
            runSyncCall(call);
        });
        // The caller is not the main thread, which runs the task and wakes it.
        call.done->wait();
    }

    int32_t DispatchAsync(const std::function<void()>& task) override {
        if (!task) return 0;
        auto dispatcher = mainDispatcher();
        if (!dispatcher) {
            refuseWithoutDispatcher(name_);
            return 0;
        }
        post(std::function<void()>(task));
        return 0;
    }

    // DispatchAsync for a caller that gives its task away: the task is moved
    // into what "main" runs rather than copied, one heap object fewer for
    // every answer the network thread hands over.
    void post(std::function<void()>&& task) {
        if (!task) return;
        auto dispatcher = mainDispatcher();
        if (!dispatcher) {
            refuseWithoutDispatcher(name_);
            return;
        }
        dispatcher->post([self = shared_from_this(), task = std::move(task)] {
            CurrentScope scope(self);
            runGuarded(task, self->name_);
        });
    }

    void CancelTask(int32_t) override {}
    zorvel_gen::ThreadType type() override { return zorvel_gen::ThreadType::MAIN; }
    std::string name() override { return name_; }
    bool IsCurrentThread() override {
        auto dispatcher = mainDispatcher();
        return dispatcher && dispatcher->isCurrentThread();
    }

    void set_value(const std::string& value, const std::string& key) override {
        if (IsCurrentThread()) values_.set(value, key);
    }
    void append_value(const std::string& value, const std::string& key) override {
        if (IsCurrentThread()) values_.append(value, key);
    }
    std::string value_for_key(const std::string& key) override { return values_.get(key); }

private:
    const std::string name_;
    ValueMap values_;
};

}  // namespace

std::shared_ptr<zorvel_gen::PlatformThread> LinuxThreadFactory::CreateThread(const std::string& name,
                                                                             zorvel_gen::ThreadType type) {
    if (type == zorvel_gen::ThreadType::MAIN) {
        auto thread = std::make_shared<MainThread>(name);
        std::lock_guard<std::mutex> lock(mutex_);
        std::erase_if(mains_, [](const auto& weak) { return weak.expired(); });
        mains_.push_back(thread);
        return thread;
    }
    return std::make_shared<SerialThread>(name, type);
}

void dispatchMoved(const std::shared_ptr<zorvel_gen::PlatformThread>& thread, std::function<void()> task) {
    if (!thread) return;
    if (auto* main = dynamic_cast<MainThread*>(thread.get())) {
        main->post(std::move(task));
        return;
    }
    thread->DispatchAsync(task);
}

bool LinuxThreadFactory::IsMainThread() {
    auto dispatcher = mainDispatcher();
    return dispatcher && dispatcher->isCurrentThread();
}

std::shared_ptr<zorvel_gen::PlatformThread> LinuxThreadFactory::current_thread() {
    // A serial thread's task runs only on that thread's own worker, which is
    // never the main thread: its answer needs no look at the main dispatcher
    // (a lock taken on every statement a job prepares).
    auto current = tls_current.lock();
    if (current && current->type() != zorvel_gen::ThreadType::MAIN) return current;
    if (IsMainThread()) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = mains_.rbegin(); it != mains_.rend(); ++it) {
            if (auto thread = it->lock()) return thread;
        }
        return nullptr;
    }
    return current;
}

}  // namespace zorvel::platform
