#include "bridge/foundation/column_cache.h"

#include "bridge/foundation/border.h"

namespace bridge {

void ColumnCache::release() {
    for (size_t s = 0; s < count_; ++s) delete slots_[s].exchange(nullptr, std::memory_order_acquire);
    for (Entry* e = retired_.exchange(nullptr, std::memory_order_acquire); e;) {
        Entry* next = e->retired;
        delete e;
        e = next;
    }
}

void ColumnCache::publish(size_t slot, const Entry* seen, Entry* made) const {
    const Entry* expected = seen;
    if (!slots_[slot].compare_exchange_strong(expected, made, std::memory_order_acq_rel)) {
        // Another reader published first; ours was never seen by anyone.
        delete made;
        return;
    }
    if (!seen) return;
    auto* old = const_cast<Entry*>(seen);
    old->retired = retired_.load(std::memory_order_relaxed);
    while (!retired_.compare_exchange_weak(old->retired, old, std::memory_order_release, std::memory_order_relaxed)) {
    }
}

QString ColumnCache::publishText(size_t slot, const Entry* seen, const std::string& source) const {
    auto* made = new Entry;
    made->source = source;
    made->text = toQString(source);
    QString text = made->text;
    publish(slot, seen, made);
    return text;
}

QVariant ColumnCache::publishObject(size_t slot, const Entry* seen, const void* source, QVariant value) const {
    auto* made = new Entry;
    made->object = source;
    made->value = value;
    publish(slot, seen, made);
    return value;
}

}  // namespace bridge
