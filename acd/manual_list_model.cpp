/*
 * Applies inserts, updates and removals to the in-memory list. Each operation checks its input,
 * builds one delta and hands the edit to notifyChange as a callback, so delegates hear will-change
 * while the old objects are still in place and did-change once the edit is done. Only rows are
 * compared; sections pass through into the delta unread.
 */
#include "acd/manual_list_model.h"

namespace acd {

namespace {

// Equal neighbours fail, so duplicates are refused; an empty or one-element list passes.
bool strictlyAscendingRows(const std::vector<ACDIP>& ips) {
    for (size_t i = 1; i < ips.size(); ++i) {
        if (rowOfACDIP(ips[i]) <= rowOfACDIP(ips[i - 1])) return false;
    }
    return true;
}

bool allRowsBelow(const std::vector<ACDIP>& ips, size_t count) {
    for (ACDIP ip : ips) {
        if (rowOfACDIP(ip) >= count) return false;
    }
    return true;
}

}  // namespace

bool ManualListModel::insertObjects(const std::vector<ACDVariant>& objects, const std::vector<ACDIP>& ips) {
    const size_t n = objects_.size();
    const size_t k = objects.size();
    // The size tests come first because back() on an empty vector is undefined. With strict
    // ascent, checking the last row bounds all the others.
    if (k == 0 || ips.size() != k || rowOfACDIP(ips.back()) >= n + k || !strictlyAscendingRows(ips)) return false;

    IndexPathDelta delta;
    delta.inserted = ips;
    notifyChange(delta, [&] {
        objects_.resize(n + k);
        // Fill from the back so that every old object moves at most once.
        size_t next_new = k;   // new objects not yet placed: [0, next_new)
        size_t next_old = n;   // old objects not yet moved: [0, next_old)
        // Inserting X, Y at rows 1, 3 into A, B, C: C goes to 4, Y to 3, B to 2, X to 1. The loop
        // then ends, as A is already in place.
        for (size_t pos = n + k; next_new > 0; --pos) {
            const size_t target = pos - 1;
            if (rowOfACDIP(ips[next_new - 1]) == target) {
                objects_[target] = objects[--next_new];
            } else {
                objects_[target] = std::move(objects_[--next_old]);
            }
        }
    });
    return true;
}

bool ManualListModel::updateObjects(const std::vector<ACDVariant>& objects, const std::vector<ACDIP>& ips) {
    // Order is free here, since no row shifts; for a row named twice the later object wins.
    if (objects.empty() || objects.size() != ips.size() || !allRowsBelow(ips, objects_.size())) return false;
    IndexPathDelta delta;
    delta.updated = ips;
    notifyChange(delta, [&] {
        for (size_t i = 0; i < ips.size(); ++i) objects_[rowOfACDIP(ips[i])] = objects[i];
    });
    return true;
}

bool ManualListModel::updateObjects(const std::vector<ACDIP>& ips,
                                    const std::function<void(ACDIP, ACDVariant&)>& update) {
    if (ips.empty() || !update || !allRowsBelow(ips, objects_.size())) return false;
    IndexPathDelta delta;
    delta.updated = ips;
    notifyChange(delta, [&] {
        for (ACDIP ip : ips) update(ip, objects_[rowOfACDIP(ip)]);
    });
    return true;
}

bool ManualListModel::removeObjects(const std::vector<ACDIP>& ips) {
    const size_t n = objects_.size();
    // Checking the first row is enough: under strict ascent, if it is in range, the delta has at
    // least one removal.
    if (ips.empty() || rowOfACDIP(ips.front()) >= n || !strictlyAscendingRows(ips)) return false;

    IndexPathDelta delta;
    for (ACDIP ip : ips) {
        if (rowOfACDIP(ip) < n) delta.removed.push_back(ip);
    }
    notifyChange(delta, [&] {
        // One compaction pass from the first removed row.
        size_t consumed = 0;
        // Removing rows 1 and 3 of five: row 2 moves to 1, row 4 to 2, and the list is cut to
        // three.
        size_t write = rowOfACDIP(ips.front());
        for (size_t read = write; read < n; ++read) {
            if (consumed < delta.removed.size() && rowOfACDIP(delta.removed[consumed]) == read) {
                ++consumed;
                continue;
            }
            if (write != read) objects_[write] = std::move(objects_[read]);
            ++write;
        }
        objects_.resize(write);
    });
    return true;
}

bool ManualListModel::appendObjects(const std::vector<ACDVariant>& objects) {
    std::vector<ACDIP> ips;
    ips.reserve(objects.size());
    const uint32_t n = static_cast<uint32_t>(objects_.size());
    for (uint32_t i = 0; i < objects.size(); ++i) ips.push_back(makeACDIP(0, n + i));
    // An empty `objects` gives empty `ips`, which insertObjects refuses with false.
    return insertObjects(objects, ips);
}

}  // namespace acd
