// Cancel handles for composite work.
//
// CancelItems stands for several other handles, held weakly, so that the one
// handle returned to the user interface cancels every request of the
// operation. It is filled on the kit's thread and cancelled or asked from the
// user interface's: the list is guarded by a lock, held only to add and to
// copy; the items are called on the copy. An item whose work has ended (its
// last owner let it go) is dropped as later items are added, so that a
// long-lived handle holds about as many entries as there is work under way.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "driver/zorvel_gen/i_cancel.h"

namespace wan {

class CancelItems : public zorvel_gen::ICancel {
public:
    void Add(const std::weak_ptr<zorvel_gen::ICancel>& item);
    // Cancels every item still alive, in the order added.
    void cancel() override;
    // True as soon as a live item reports a cancel.
    bool isCancel() override;
    // How many entries are held, ended ones not yet dropped included.
    size_t heldCount();

private:
    static constexpr size_t kFirstPrune = 16;
    std::vector<std::shared_ptr<zorvel_gen::ICancel>> liveItems();

    std::mutex mutex_;
    std::vector<std::weak_ptr<zorvel_gen::ICancel>> items_;
    // The size at which ended entries are next dropped: twice what was left
    // the last time, so each addition costs a constant on average.
    size_t pruneAt_ = kFirstPrune;
};

// A plain cancel flag.
class Cancelable : public zorvel_gen::ICancel {
public:
    void cancel() override { canceled_.store(true); }
    bool isCancel() override { return canceled_.load(); }

private:
    std::atomic<bool> canceled_{false};
};

}  // namespace wan
