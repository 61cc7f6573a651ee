// A least-recently-used cache of a fixed capacity.
//
// Used for the per-connection row caches (row id -> shared row object) and
// elsewhere with other key and value types. It has no lock of its own: each
// instance is touched by one thread at a time (a connection's row caches only
// on that connection's queue).
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <utility>

namespace gem {

template <class Key, class Value>
class LRUCache {
public:
    explicit LRUCache(uint64_t capacity) : capacity_(capacity) { index_.max_load_factor(1.0f); }

    LRUCache(const LRUCache&) = delete;
    LRUCache& operator=(const LRUCache&) = delete;

    // Stores `value` as the most recently used entry; a key already present
    // is replaced. Evicts the least recently used entry when the cache would
    // otherwise hold more than its capacity.
    void put(const Key& key, Value value) {
        auto found = index_.find(key);
        if (found != index_.end()) {
            entries_.erase(found->second);
            index_.erase(found);
        }
        entries_.emplace_front(key, std::move(value));
        index_.emplace(key, entries_.begin());
        while (entries_.size() > capacity_) {
            index_.erase(entries_.back().first);
            entries_.pop_back();
        }
    }

    // On a hit copies the value into `out`, makes the entry the most recent
    // and returns true; on a miss leaves `out` alone and returns false.
    bool get(const Key& key, Value& out) {
        auto found = index_.find(key);
        if (found == index_.end()) return false;
        entries_.splice(entries_.begin(), entries_, found->second);
        out = found->second->second;
        return true;
    }

    bool remove(const Key& key) {
        auto found = index_.find(key);
        if (found == index_.end()) return false;
        entries_.erase(found->second);
        index_.erase(found);
        return true;
    }

    size_t size() const { return entries_.size(); }
    uint64_t capacity() const { return capacity_; }

private:
    using Entries = std::list<std::pair<Key, Value>>;

    const uint64_t capacity_;
    // Most recently used first. `index_` always holds exactly the keys of
    // `entries_`.
    Entries entries_;
    std::unordered_map<Key, typename Entries::iterator> index_;
};

}  // namespace gem
