// The process-wide publish point of sync increments.
//
// When the folder sync has applied an answer for one parent it knows which
// rows it created, changed and deleted; it fills one `IncrementDataGroup`
// per parent and publishes it here once the answer has committed. Objects
// implementing `IncrementConsumer` subscribe by item kind ("mail", ...) and
// receive every group of that kind, on the thread they chose ("main" when
// they chose none): synchronously when the publisher already runs there,
// else posted to it.
//
// The producer sits in slot 23 of the SDK root's object pool, made by the
// mail-common service factory when the account-independent services load.
//
// Threads: every operation may be called from any thread. The subscription
// map is guarded by a lock that is never held while a consumer runs
// (deliveries work on a copy of the list), so a consumer may subscribe,
// unsubscribe or publish from `OnIncrement`. Deliveries to one consumer
// follow publish order when all publishes come from one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ZorvelSDK-Depends/zorvel_gen/platform_thread.h"
#include "acd/values/iacd_kv.h"
#include "src/skeleton/pool/object_pool.h"

namespace wan {

// One group of increments. Built with its names and kind and three empty
// lists; filled by the batch step of the kind's sync entity, then handed
// to every consumer as the same read-only object.
class IncrementDataGroup {
public:
    using Row = std::shared_ptr<acd::IACDKV>;

    // 0: a normal pass of a parent that had a sync key; 1: the parent's
    // first sync; 2: a load-more pass.
    enum Kind : int32_t { kNormal = 0, kFirstSync = 1, kLoadMore = 2 };

    IncrementDataGroup(std::string serviceName, std::string itemType, int32_t kind)
        : serviceName(std::move(serviceName)), itemType(std::move(itemType)), kind(kind) {}

    void AddCreated(const Row& row) { created.push_back(row); }
    void AddModified(const Row& row) { modified.push_back(row); }
    void AddDeleted(const Row& row) { deleted.push_back(row); }
    bool IsEmpty() const { return created.empty() && modified.empty() && deleted.empty(); }

    std::vector<Row> created;
    std::vector<Row> modified;
    std::vector<Row> deleted;
    // The sync service's name: the account's e-mail address.
    const std::string serviceName;
    const std::string itemType;
    const int32_t kind;
};

class IncrementConsumer {
public:
    // Virtual: held and let go of through this interface (shared pointers).
    virtual ~IncrementConsumer() = default;
    virtual void OnIncrement(const std::shared_ptr<const IncrementDataGroup>& group) = 0;
};

class IncrementProducer final : public BaseObject {
public:
    // The producer in slot 23 of `pool` (the SDK root's pool when null), or
    // null when the slot holds none. Never makes one.
    static std::shared_ptr<IncrementProducer> GetInstance(ObjectPool* pool = nullptr);

    int32_t GetObjectID() override { return kRootSlotIncrementProducer; }

    // Appends the pair to the item type's list (no duplicate check). An
    // empty thread means "main".
    void AddConsumer(const std::shared_ptr<IncrementConsumer>& consumer, const std::string& itemType,
                     const std::shared_ptr<zorvel_gen::PlatformThread>& thread);
    // Removes the first entry of the item type whose consumer is `consumer`.
    void RemoveConsumer(const IncrementConsumer* consumer, const std::string& itemType);
    void RemoveConsumer(const std::shared_ptr<IncrementConsumer>& consumer, const std::string& itemType) {
        RemoveConsumer(consumer.get(), itemType);
    }
    // Drops every subscription of the item type.
    void RemoveConsumers(const std::string& itemType);
    // Hands the group to every consumer of its item type, in registration
    // order; a group of a type nobody subscribed to is dropped.
    void PublishIncrement(const std::shared_ptr<IncrementDataGroup>& group);

private:
    struct Subscription {
        std::shared_ptr<IncrementConsumer> consumer;
        std::shared_ptr<zorvel_gen::PlatformThread> thread;
    };

    std::mutex mutex_;
    std::unordered_map<std::string, std::vector<Subscription>> consumers_;
};

}  // namespace wan
