// Address suggestions for a typed key, as the mail root offers them.
//
// `wan::Throttle` delivers only the last of rapid inputs: the first input of
// a burst opens a window of a fixed length on the platform timer; when it
// closes, the newest input goes to the newest handler on "main", and the
// superseded handlers are never called. Its state lives on "main" only: an
// input given on another thread is handed to "main" first, so the timer
// step and `Input` never overlap.
//
// `wan::AddressEntrySearch` is the mail root's search: the root owns it (the
// throttle "search" with a window of 0.5 s is made with it), registers the
// sources with it and forwards `SearchAddressEntries` to it. A search asks
// the sources one after another in ascending priority, each on the thread
// the previous one answered on, merges their entries without repeating an
// address, stops once more than ten are collected, and answers the caller
// once. A search that was cancelled, before or after the throttle's window
// closed, or whose search object (and so its mail root) is gone, is never
// answered: a caller that cancelled has let go of what the answer would fill. Any thread may call; the source list is locked.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "driver/queue/cancel_items.h"
#include "src/mail_common/root/address_entry.h"

namespace wan {

namespace throttle_detail {
bool onMainThread();
void postToMainThread(std::function<void()> work);
// 0 when the platform has no timer.
int32_t createTimer(double seconds, std::function<void()> fire);
void invalidateTimer(int32_t timerId);
}  // namespace throttle_detail

template <class T>
class Throttle {
public:
    using Handler = std::function<void(const T&)>;

    Throttle(std::string name, double window) : state_(std::make_shared<State>(std::move(name), window)) {}

    // Destroying the throttle drops a pending delivery and stops its timer.
    ~Throttle() {
        state_->released = true;
        std::shared_ptr<State> state = state_;
        auto stop = [state] {
            if (state->timerId > 0) throttle_detail::invalidateTimer(state->timerId);
            state->timerId = 0;
        };
        if (throttle_detail::onMainThread()) {
            stop();
        } else {
            throttle_detail::postToMainThread(stop);
        }
    }
    Throttle(const Throttle&) = delete;
    Throttle& operator=(const Throttle&) = delete;

    // Any thread.
    void Input(T input, Handler handler) {
        if (throttle_detail::onMainThread()) {
            state_->Input(state_, std::move(input), std::move(handler));
            return;
        }
        std::weak_ptr<State> weak = state_;
        throttle_detail::postToMainThread([weak, input = std::move(input), handler = std::move(handler)]() mutable {
            if (auto state = weak.lock()) state->Input(state, std::move(input), std::move(handler));
        });
    }

    const std::string& name() const { return state_->name; }

private:
    // Touched on "main" only. Timer callbacks and posted inputs hold it
    // weakly, so a delivery due after the throttle is gone does nothing.
    struct State {
        State(std::string n, double w) : window(w), name(std::move(n)) {}

        static void Input(const std::shared_ptr<State>& self, T input, Handler handler) {
            self->latestInput = std::move(input);
            self->latestHandler = std::move(handler);
            if (!self->idle) return;  // the open window delivers the newest input
            if (self->timerId > 0) throttle_detail::invalidateTimer(self->timerId);
            std::weak_ptr<State> weak = self;
            auto fire = [weak] {
                if (throttle_detail::onMainThread()) {
                    if (auto state = weak.lock()) state->Fire();
                    return;
                }
                throttle_detail::postToMainThread([weak] {
                    if (auto state = weak.lock()) state->Fire();
                });
            };
            self->idle = false;
            self->timerId = throttle_detail::createTimer(self->window, fire);
            // Without a timer the input is delivered as soon as "main" gets
            // to it rather than never.
            if (self->timerId <= 0) throttle_detail::postToMainThread(fire);
        }

        void Fire() {
            if (released) return;
            idle = true;
            // Moved out so that a handler runs at most once and its captures
            // are not kept alive until the next input.
            auto handler = std::move(latestHandler);
            latestHandler = nullptr;
            if (handler) handler(latestInput);
        }

        T latestInput{};
        Handler latestHandler;
        const double window;
        const std::string name;
        int32_t timerId = 0;
        bool idle = true;
        // Set by the throttle's destructor, on any thread.
        std::atomic<bool> released{false};
    };

    const std::shared_ptr<State> state_;
};

// The handle of one search. Unlike a plain `CancelItems`, it remembers a
// cancel by itself: cancelled while no source has been asked (inside the
// throttle's window) it still reports cancelled, and a source handle added
// afterwards is cancelled at once.
class SearchCancelItems final : public CancelItems {
public:
    void Add(const std::weak_ptr<zorvel_gen::ICancel>& item);
    void cancel() override;
    bool isCancel() override;

private:
    std::atomic<bool> cancelled_{false};
};

// The root's search steps live here, not on the mail root, which forwards
// to this object: the sources, their lock and the throttle are all it needs.
class AddressEntrySearch : public std::enable_shared_from_this<AddressEntrySearch> {
public:
    using SourcePtr = std::shared_ptr<AddressEntrySearchSource>;
    using CallbackPtr = std::shared_ptr<zorvel_gen::AddressEntryCallback>;

    static constexpr const char* kThrottleName = "search";
    static constexpr double kThrottleWindowSeconds = 0.5;
    // A search that has collected more entries than this asks no further
    // source.
    static constexpr size_t kEnoughEntries = 10;

    // Always owned by a shared pointer (its steps hold it weakly). With an
    // owner (the mail root), searches also stop once the owner is gone.
    AddressEntrySearch();
    explicit AddressEntrySearch(std::weak_ptr<void> owner);

    // Inserts the source before the first one of greater priority, so that
    // equal priorities keep their registration order.
    void AddAddressEntrySearchSource(const SourcePtr& source);
    std::vector<SourcePtr> Sources();

    // Answers at once. An empty key calls the callback at once with an empty
    // key and list and answers null; otherwise the key goes through the
    // throttle and the search's cancel handle is answered; the result
    // arrives later, at most once.
    std::shared_ptr<zorvel_gen::ICancel> SearchAddressEntries(const std::string& key,
                                                              const AddressExcludeSet& exclude,
                                                              const CallbackPtr& callback);

    // One step: asks the source at `index`, or answers once all were asked.
    void DoSearchAddressEntry(const std::string& key, const AddressExcludeSet& exclude, size_t index,
                              AddressEntryList entries, const CallbackPtr& callback,
                              const std::shared_ptr<SearchCancelItems>& cancelItems);

private:
    bool OwnerAlive() const;
    // A source's answer: merge and go on, or answer.
    void OnSourceAnswered(const std::string& key, const AddressExcludeSet& exclude, size_t index,
                          const AddressEntryList& entries, const AddressEntryList& results,
                          const CallbackPtr& callback, const std::shared_ptr<SearchCancelItems>& cancelItems);

    const bool hasOwner_;
    const std::weak_ptr<void> owner_;
    std::mutex sourcesMutex_;
    std::vector<SourcePtr> sources_;
    Throttle<std::string> throttle_{kThrottleName, kThrottleWindowSeconds};
};

}  // namespace wan
