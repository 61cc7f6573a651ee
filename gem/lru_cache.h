// A least-recently-used cache of a fixed capacity.
//
// Used for the per-connection row caches (row id -> shared row object) and
// elsewhere with other key and value types. It has no lock of its own: each
// instance is touched by one thread at a time (a connection's row caches only
// on that connection's queue).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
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
        if (capacity_ > 0 && entries_.size() >= capacity_) {
            // A full cache evicts its oldest entry for the new one: its list
            // and index nodes carry the new entry, so that a read streaming
            // rows through a full cache allocates nothing here. The evicted
            // value goes at the end of the put, as it did when it was popped.
            entries_.splice(entries_.begin(), entries_, std::prev(entries_.end()));
            auto node = index_.extract(entries_.front().first);
            [[maybe_unused]] Value evicted = std::exchange(entries_.front().second, std::move(value));
            entries_.front().first = key;
            node.key() = key;
            node.mapped() = entries_.begin();
            index_.insert(std::move(node));
            return;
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
