// Watches callbacks that must be called exactly once.
//
// A chain is opened when a callback object is made, further callbacks may be
// linked to it, and calling any callback of the chain closes it. A periodic
// check reports, at error level, every chain open longer than 20 seconds, at
// every check until it closes, so that callbacks nobody calls show up in the
// log. Callbacks are identified by address only; the monitor never calls or
// keeps them.
//
// The monitor watches a bounded number of callbacks (roots and linked ones
// together): when a new one would pass the bound, the oldest chain is let go
// with an error line, so that callbacks nobody ever calls cannot make it grow
// without end. A link to a callback of no open chain is not kept.
//
// Chains are opened and closed on many threads: one lock guards all the
// maps for the whole of each operation. The periodic check runs on "main".
// The monitor must be owned by a shared pointer (its timer holds it weakly).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace wan {

class AsyncCallMonitor : public std::enable_shared_from_this<AsyncCallMonitor> {
public:
    using CallbackId = uintptr_t;

    static constexpr size_t kMaxWatchedCallbacks = 10000;

    explicit AsyncCallMonitor(size_t maxWatchedCallbacks = kMaxWatchedCallbacks);
    ~AsyncCallMonitor();

    AsyncCallMonitor(const AsyncCallMonitor&) = delete;
    AsyncCallMonitor& operator=(const AsyncCallMonitor&) = delete;

    // The monitor made last (null once it is gone).
    static std::shared_ptr<AsyncCallMonitor> current();

    void SetLogChains(bool logChains);
    // A repeating check every `seconds`; a second Start does nothing until
    // Stop.
    void Start(double seconds);
    void Stop();

    // Opening a chain for a callback that already roots one keeps the first.
    void StartChain(CallbackId callback, const std::string& description);
    void AddToChain(CallbackId callback, CallbackId parent);
    void Record(CallbackId callback, const std::string& text);
    void EndChain(CallbackId callback);
    void Tick();
    // Roots of open chains and callbacks linked to them.
    size_t watchedCount() const;

    template <class T>
    static CallbackId idOf(const T* callback) {
        return reinterpret_cast<CallbackId>(callback);
    }

private:
    // The root of a callback's chain and that chain's id, or {0, ""}.
    std::pair<CallbackId, std::string> rootOf(CallbackId callback) const;
    // Forgets the chain of `root` with its linked callbacks.
    void forgetChain(CallbackId root);
    // Lets the oldest chains go until one more callback fits.
    void makeRoom(const char* point);

    const size_t maxWatched_;
    mutable std::mutex mutex_;
    std::unordered_map<CallbackId, std::string> chainIds_;
    std::unordered_map<CallbackId, int64_t> startTimes_;
    std::unordered_map<CallbackId, std::string> descriptions_;
    std::unordered_map<CallbackId, CallbackId> roots_;
    std::unordered_map<CallbackId, std::vector<CallbackId>> members_;
    // Open chains by age: the order they were opened in, and each root's place.
    std::map<uint64_t, CallbackId> byAge_;
    std::unordered_map<CallbackId, uint64_t> ages_;
    uint64_t nextAge_ = 0;
    int64_t timerId_ = 0;
    bool logChains_ = false;
};

}  // namespace wan
