#include "platform/linux/reachability_base.h"

#include <algorithm>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"

namespace zorvel::platform {

using zorvel_gen::NetworkStatus;

bool ReachabilityBase::isReachable() {
    // Until the first report everything counts as reachable, so that
    // nothing waits for a watcher that has not spoken yet.
    if (!status_changed_.load()) return true;
    const auto status = static_cast<NetworkStatus>(status_.load());
    return status == NetworkStatus::kReachableViaWWAN || status == NetworkStatus::kReachableViaWiFi;
}

int32_t ReachabilityBase::currentRadioAccessTechnology() { return isReachable() ? 12 : 0; }

void ReachabilityBase::addObserver(const std::shared_ptr<zorvel_gen::NetworkReachableObserver>& observer) {
    if (!observer) return;
    std::lock_guard lock(observers_mutex_);
    observers_.push_back(observer);
}

void ReachabilityBase::removeObserver(const std::shared_ptr<zorvel_gen::NetworkReachableObserver>& observer) {
    if (!observer) return;
    std::lock_guard lock(observers_mutex_);
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void ReachabilityBase::report(NetworkStatus status) {
    auto main = zorvel::GlobalNativeImpHolder::sharedInstance()->main_thread.load();
    if (!main) return;
    if (main->IsCurrentThread()) {
        deliver(status);
        return;
    }
    std::weak_ptr<ReachabilityBase> weak = weak_from_this();
    main->DispatchAsync([weak, status] {
        if (auto self = weak.lock()) self->deliver(status);
    });
}

void ReachabilityBase::deliver(NetworkStatus status) {
    status_.store(static_cast<int32_t>(status));
    status_changed_.store(true);
    // A copy, so that an observer may add or remove observers while told.
    std::vector<std::shared_ptr<zorvel_gen::NetworkReachableObserver>> observers;
    {
        std::lock_guard lock(observers_mutex_);
        observers = observers_;
    }
    for (const auto& observer : observers) observer->onNetworkStatusChanged(status);
}

}  // namespace zorvel::platform
