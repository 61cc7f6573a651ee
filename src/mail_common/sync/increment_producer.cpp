#include "src/mail_common/sync/increment_producer.h"

#include <algorithm>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

std::shared_ptr<IncrementProducer> IncrementProducer::GetInstance(ObjectPool* pool) {
    std::shared_ptr<SDKRoot> root;
    if (!pool) {
        root = SDKRoot::Process();
        pool = root.get();
    }
    if (!pool) return nullptr;
    return std::dynamic_pointer_cast<IncrementProducer>(pool->Get(kRootSlotIncrementProducer));
}

void IncrementProducer::AddConsumer(const std::shared_ptr<IncrementConsumer>& consumer, const std::string& itemType,
                                    const std::shared_ptr<zorvel_gen::PlatformThread>& thread) {
    if (!consumer) return;
    std::lock_guard<std::mutex> lock(mutex_);
    consumers_[itemType].push_back(Subscription{consumer, thread});
}

void IncrementProducer::RemoveConsumer(const IncrementConsumer* consumer, const std::string& itemType) {
    std::shared_ptr<IncrementConsumer> released;  // destroyed outside the lock
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = consumers_.find(itemType);
    if (it == consumers_.end()) return;
    auto& list = it->second;
    auto entry = std::find_if(list.begin(), list.end(),
                              [consumer](const Subscription& s) { return s.consumer.get() == consumer; });
    if (entry == list.end()) return;
    released = std::move(entry->consumer);
    list.erase(entry);
}

void IncrementProducer::RemoveConsumers(const std::string& itemType) {
    std::vector<Subscription> released;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = consumers_.find(itemType);
        if (it == consumers_.end()) return;
        released = std::move(it->second);
        consumers_.erase(it);
    }
}

void IncrementProducer::PublishIncrement(const std::shared_ptr<IncrementDataGroup>& group) {
    if (!group) return;
    // A copy, so that a consumer may call back into the producer and no
    // consumer runs under the lock.
    std::vector<Subscription> targets;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = consumers_.find(group->itemType);
        if (it == consumers_.end()) return;
        targets = it->second;
    }
    std::shared_ptr<const IncrementDataGroup> shared = group;
    std::shared_ptr<zorvel_gen::PlatformThread> mainThread;
    for (const auto& target : targets) {
        std::shared_ptr<zorvel_gen::PlatformThread> thread = target.thread;
        if (!thread) {
            if (!mainThread) mainThread = zorvel::GlobalNativeImpHolder::sharedInstance()->main_thread.load();
            thread = mainThread;
        }
        if (!thread || thread->IsCurrentThread()) {
            target.consumer->OnIncrement(shared);
            continue;
        }
        auto consumer = target.consumer;
        thread->DispatchAsync([consumer, shared] { consumer->OnIncrement(shared); });
    }
}

}  // namespace wan
