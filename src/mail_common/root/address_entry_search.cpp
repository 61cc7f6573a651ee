#include "src/mail_common/root/address_entry_search.h"

#include <unordered_set>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "src/skeleton/sdk/cb_wrapper.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

namespace throttle_detail {

bool onMainThread() { return wan::onMainThread(); }

void postToMainThread(std::function<void()> work) { postToMain(std::move(work)); }

int32_t createTimer(double seconds, std::function<void()> fire) {
    auto timer = zorvel::GlobalNativeImpHolder::sharedInstance()->timer.load();
    return timer ? timer->CreateTimer(seconds, false, fire) : 0;
}

void invalidateTimer(int32_t timerId) {
    if (auto timer = zorvel::GlobalNativeImpHolder::sharedInstance()->timer.load()) timer->InvalidateTimer(timerId);
}

}  // namespace throttle_detail

void SearchCancelItems::Add(const std::weak_ptr<zorvel_gen::ICancel>& item) {
    CancelItems::Add(item);
    // A cancel that raced with asking the source still reaches its handle.
    if (cancelled_.load()) {
        if (auto live = item.lock()) live->cancel();
    }
}

void SearchCancelItems::cancel() {
    cancelled_.store(true);
    CancelItems::cancel();
}

bool SearchCancelItems::isCancel() { return cancelled_.load() || CancelItems::isCancel(); }

namespace {

using SourceCallback = _cbwrapper<zorvel_gen::AddressEntryCallback, void, const std::string&, const AddressEntryList&>;

}  // namespace

AddressEntrySearch::AddressEntrySearch() : hasOwner_(false) {}

AddressEntrySearch::AddressEntrySearch(std::weak_ptr<void> owner) : hasOwner_(true), owner_(std::move(owner)) {}

bool AddressEntrySearch::OwnerAlive() const { return !hasOwner_ || !owner_.expired(); }

void AddressEntrySearch::AddAddressEntrySearchSource(const SourcePtr& source) {
    if (!source) return;
    const int32_t priority = source->GetPriority();
    std::lock_guard<std::mutex> lock(sourcesMutex_);
    auto at = sources_.begin();
    while (at != sources_.end() && (*at)->GetPriority() <= priority) ++at;
    sources_.insert(at, source);
}

std::vector<AddressEntrySearch::SourcePtr> AddressEntrySearch::Sources() {
    std::lock_guard<std::mutex> lock(sourcesMutex_);
    return sources_;
}

std::shared_ptr<zorvel_gen::ICancel> AddressEntrySearch::SearchAddressEntries(const std::string& key,
                                                                              const AddressExcludeSet& exclude,
                                                                              const CallbackPtr& callback) {
    auto cancelItems = std::make_shared<SearchCancelItems>();
    if (key.empty()) {
        if (callback) callback->call("", {});
        return nullptr;
    }
    std::weak_ptr<AddressEntrySearch> weak = weak_from_this();
    throttle_.Input(key, [weak, cancelItems, callback, exclude](const std::string& throttledKey) {
        auto self = weak.lock();
        if (!self || !self->OwnerAlive()) return;
        self->DoSearchAddressEntry(throttledKey, exclude, 0, {}, callback, cancelItems);
    });
    return cancelItems;
}

void AddressEntrySearch::DoSearchAddressEntry(const std::string& key, const AddressExcludeSet& exclude,
                                              size_t index, AddressEntryList entries, const CallbackPtr& callback,
                                              const std::shared_ptr<SearchCancelItems>& cancelItems) {
    // Cancelled inside the throttle's window, or between two sources: no
    // source is asked and nobody is answered.
    if (cancelItems && cancelItems->isCancel()) return;
    SourcePtr source;
    {
        std::lock_guard<std::mutex> lock(sourcesMutex_);
        if (index < sources_.size()) source = sources_[index];
    }
    if (!source) {
        if (callback) callback->call(key, entries);
        return;
    }
    std::weak_ptr<AddressEntrySearch> weak = weak_from_this();
    // A source that answers twice must not ask the next source, or answer
    // the caller, twice.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    auto step = std::make_shared<SourceCallback>(
        [weak, answered, key, exclude, index, entries, callback, cancelItems](const std::string&,
                                                                             const AddressEntryList& results) {
            if (answered->exchange(true)) return;
            if (cancelItems && cancelItems->isCancel()) return;
            auto self = weak.lock();
            if (!self || !self->OwnerAlive()) return;
            self->OnSourceAnswered(key, exclude, index, entries, results, callback, cancelItems);
        });
    auto handle = source->SearchAddressEntries(key, exclude, step);
    if (handle && cancelItems) cancelItems->Add(handle);
}

void AddressEntrySearch::OnSourceAnswered(const std::string& key, const AddressExcludeSet& exclude, size_t index,
                                          const AddressEntryList& entries, const AddressEntryList& results,
                                          const CallbackPtr& callback,
                                          const std::shared_ptr<SearchCancelItems>& cancelItems) {
    std::unordered_set<std::string> taken;
    for (const auto& entry : entries) taken.insert(entry->email());
    // Only addresses of earlier sources are left out: a source's own list is
    // taken as it comes.
    AddressEntryList merged = entries;
    for (const auto& result : results) {
        if (result && !taken.count(result->email())) merged.push_back(result);
    }
    if (merged.size() <= kEnoughEntries) {
        DoSearchAddressEntry(key, exclude, index + 1, std::move(merged), callback, cancelItems);
        return;
    }
    if (callback) callback->call(key, merged);
}

}  // namespace wan
