#include "src/skeleton/pool/object_pool.h"

#include <utility>

namespace wan {

ObjectPool::ObjectPool(int32_t slotCount)
    : slotCount_(slotCount < 0 ? 0 : slotCount), slots_(static_cast<size_t>(slotCount_)) {}

ObjectPool::~ObjectPool() = default;

void ObjectPool::Set(const std::shared_ptr<BaseObject>& object) {
    if (!object) return;
    const int32_t slot = object->GetObjectID();
    if (slot < 0 || slot >= slotCount_) return;
    std::shared_ptr<BaseObject> previous;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        previous = std::exchange(slots_[static_cast<size_t>(slot)], object);
    }
    // `previous` is released here, outside the lock: its destructor may use
    // the pool.
}

std::shared_ptr<BaseObject> ObjectPool::Get(int32_t slot) {
    if (slot < 0 || slot >= slotCount_) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    return slots_[static_cast<size_t>(slot)];
}

void ObjectPool::Clear() {
    std::vector<std::shared_ptr<BaseObject>> old(static_cast<size_t>(slotCount_));
    {
        std::lock_guard<std::mutex> lock(mutex_);
        old.swap(slots_);
    }
    // The objects are released outside the lock, in slot order.
    for (auto& object : old) object.reset();
}

}  // namespace wan
