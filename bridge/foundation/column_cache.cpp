#include "bridge/foundation/column_cache.h"

#include <cstring>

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

const QString& ColumnCache::emptyText() {
    static const QString* const empty = new QString(QStringLiteral(""));
    return *empty;
}

void ColumnCache::retire(Entry* entry) const {
    entry->retired = retired_.load(std::memory_order_relaxed);
    while (!retired_.compare_exchange_weak(entry->retired, entry, std::memory_order_release,
                                           std::memory_order_relaxed)) {
    }
}

bool ColumnCache::publish(size_t slot, const Entry* seen, Entry* made) const {
    const Entry* expected = seen;
    if (!slots_[slot].compare_exchange_strong(expected, made, std::memory_order_acq_rel)) return false;
    if (seen) retire(const_cast<Entry*>(seen));
    return true;
}

const QString& ColumnCache::publishText(size_t slot, const Entry* seen, const std::string& source) const {
    auto* made = new Entry;
    made->sourceSize = source.size();
    if (source.size() <= kShortSource) {
        std::memcpy(made->shortSource, source.data(), source.size());
    } else {
        made->longSource = source;
    }
    made->text = columnToQString(source);
    // Another reader published first: the text handed out is still ours,
    // so the entry stays with the cache.
    if (!publish(slot, seen, made)) retire(made);
    return made->text;
}

QVariant ColumnCache::publishObject(size_t slot, const Entry* seen, const void* source, QVariant value) const {
    auto* made = new Entry;
    made->object = source;
    made->value = value;
    // Another reader published first; ours was never seen by anyone.
    if (!publish(slot, seen, made)) delete made;
    return value;
}

}  // namespace bridge
