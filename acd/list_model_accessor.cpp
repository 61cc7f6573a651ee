#include "acd/list_model_accessor.h"

namespace acd {

namespace {

bool ascendingBelow(const std::vector<ACDIP>& ips, size_t count) {
    for (size_t i = 0; i < ips.size(); ++i) {
        if (rowOfACDIP(ips[i]) >= count) return false;
        if (i > 0 && rowOfACDIP(ips[i]) <= rowOfACDIP(ips[i - 1])) return false;
    }
    return true;
}

}  // namespace

bool ListModelAccessor::applyChange(const IndexPathDelta& delta, const std::vector<ACDVariant>& updatedItems,
                                    const std::vector<ACDVariant>& insertedItems) {
    const size_t n = objects_.size();
    if (updatedItems.size() != delta.updated.size() || insertedItems.size() != delta.inserted.size() ||
        !ascendingBelow(delta.updated, n) || !ascendingBelow(delta.removed, n) ||
        !ascendingBelow(delta.inserted, n - delta.removed.size() + delta.inserted.size())) {
        return false;
    }
    notifyChange(delta, [&] {
        for (size_t i = 0; i < delta.updated.size(); ++i) objects_[rowOfACDIP(delta.updated[i])] = updatedItems[i];
        // Most changes only update rows: the list keeps its places, and is
        // not moved item by item into a new one.
        if (delta.removed.empty() && delta.inserted.empty()) return;
        std::vector<ACDVariant> next;
        next.reserve(n - delta.removed.size() + delta.inserted.size());
        size_t removed = 0;
        size_t inserted = 0;
        for (size_t old = 0; old <= n; ++old) {
            // Every insertion whose final position is the next free place
            // goes in before the next kept old object.
            while (inserted < delta.inserted.size() && rowOfACDIP(delta.inserted[inserted]) == next.size()) {
                next.push_back(insertedItems[inserted++]);
            }
            if (old == n) break;
            if (removed < delta.removed.size() && rowOfACDIP(delta.removed[removed]) == old) {
                ++removed;
                continue;
            }
            next.push_back(std::move(objects_[old]));
        }
        objects_ = std::move(next);
    });
    return true;
}

}  // namespace acd
