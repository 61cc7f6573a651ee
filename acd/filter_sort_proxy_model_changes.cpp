// How the filter-sort proxy follows a change of its source without
// rebuilding its index. The will-change half remembers the ordering keys of
// the updated rows while the source still holds its old content; the
// did-change half decides which updated rows move, takes every removed or
// moving row out of the index, places every inserted or moving row by a
// binary search, keeps the sections in step and builds the proxy's own delta.
#include <algorithm>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "acd/filter_sort_proxy_model.h"
#include "acd/ordering_compare.h"

namespace acd {

namespace {

std::vector<uint32_t> rowsOf(const std::vector<ACDIP>& ips) {
    std::vector<uint32_t> rows;
    rows.reserve(ips.size());
    for (ACDIP ip : ips) rows.push_back(rowOfACDIP(ip));
    return rows;
}

bool strictlyAscending(const std::vector<uint32_t>& rows) {
    return std::adjacent_find(rows.begin(), rows.end(), std::greater_equal<uint32_t>()) == rows.end();
}

std::vector<uint32_t> mergeSorted(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    std::vector<uint32_t> merged;
    merged.reserve(a.size() + b.size());
    std::merge(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(merged));
    return merged;
}

}  // namespace

FilterSortProxyModel::Snapshot FilterSortProxyModel::orderingSnapshot(uint32_t row) const {
    const uint32_t sort_kind = sortKind();
    if (sort_kind == kSortByProvider || sort_kind == kSortByFunc) return nullptr;
    auto snapshot = std::make_shared<std::vector<ACDVariant>>();
    const ACDVariant object = sourceObject(row);
    if (grouped()) snapshot->push_back(groupValueOf(object));
    if (sort_kind == kSortByOrderKey) {
        snapshot->push_back(orderKeyFunc_ ? orderKeyFunc_(source_, object) : ACDVariant());
    }
    for (const std::string& key : sortKeys_) snapshot->push_back(object.valueForKey(key));
    return snapshot;
}

void FilterSortProxyModel::rememberOrdering(uint32_t oldRow) { orderingSnapshots_[oldRow] = orderingSnapshot(oldRow); }

bool FilterSortProxyModel::orderingChanged(uint32_t oldRow, uint32_t newRow) const {
    const uint32_t sort_kind = sortKind();
    if (sort_kind == kSortByProvider || sort_kind == kSortByFunc) return true;
    const auto remembered = orderingSnapshots_.find(oldRow);
    if (remembered == orderingSnapshots_.end() || !remembered->second) return true;
    const Snapshot now = orderingSnapshot(newRow);
    if (!now || now->size() != remembered->second->size()) return true;
    for (size_t i = 0; i < now->size(); ++i) {
        if (orderingCompare((*now)[i], (*remembered->second)[i]) != 0) return true;
    }
    return false;
}

void FilterSortProxyModel::acdModelWillChangeWithDelta(Model*, const IndexPathDelta& delta) {
    const IndexPathDelta will = translateWillChange(delta);
    forEachDelegate([&](ModelDelegate& d) { d.acdModelWillChangeWithDelta(this, will); });
}

void FilterSortProxyModel::acdModelDidChangeWithDelta(Model*, const IndexPathDelta& delta) {
    const IndexPathDelta did = translateDidChange(delta);
    forEachDelegate([&](ModelDelegate& d) { d.acdModelDidChangeWithDelta(this, did); });
}

void FilterSortProxyModel::updateFilterFunc(FilterFunc filter) {
    filterMode_ = kFilterByFunc;
    filterFunc_ = filter ? std::move(filter) : FilterFunc([](const std::shared_ptr<Model>&, const ACDVariant&) {
        return true;
    });
    IndexPathDelta changed;
    const uint32_t n = static_cast<uint32_t>(sourceToProxy_.size());
    for (uint32_t r = 0; r < n; ++r) {
        const bool visible = sourceToProxy_[r] != kHidden;
        if (visible != filterAccepts(r)) changed.updated.push_back(makeACDIP(0, r));
    }
    if (changed.updated.empty()) return;
    forEachDelegate([&](ModelDelegate& d) { d.acdModelWillChangeContent(this); });
    acdModelWillChangeWithDelta(source_.get(), changed);
    acdModelDidChangeWithDelta(source_.get(), changed);
    forEachDelegate([&](ModelDelegate& d) { d.acdModelDidChangeContent(this); });
}

IndexPathDelta FilterSortProxyModel::translateWillChange(const IndexPathDelta& source_delta) {
    IndexPathDelta will;
    orderingSnapshots_.clear();
    const uint32_t n = static_cast<uint32_t>(sourceToProxy_.size());
    if (orderingFlags_ != 0) {
        for (ACDIP ip : source_delta.updated) {
            if (rowOfACDIP(ip) < n) rememberOrdering(rowOfACDIP(ip));
        }
    }
    auto visible = [&](const std::vector<ACDIP>& from, std::vector<ACDIP>& to) {
        for (ACDIP ip : from) {
            const uint32_t r = rowOfACDIP(ip);
            if (r < n && sourceToProxy_[r] != kHidden) to.push_back(proxyIndexPath(sourceToProxy_[r]));
        }
    };
    visible(source_delta.updated, will.updated);
    visible(source_delta.removed, will.removed);
    return will;
}

// A delta that does not fit the index (unsorted or repeated rows, rows
// outside the source, counts that do not add up) cannot be followed row by
// row; reading it anyway would index past the ends of the maps.
bool FilterSortProxyModel::deltaFitsIndex(const IndexPathDelta& source_delta) const {
    const std::vector<uint32_t> updated = rowsOf(source_delta.updated);
    const std::vector<uint32_t> removed = rowsOf(source_delta.removed);
    const std::vector<uint32_t> inserted = rowsOf(source_delta.inserted);
    const uint64_t n_old = sourceToProxy_.size();
    const uint64_t n_new = sourceRowCount();
    if (!strictlyAscending(updated) || !strictlyAscending(removed) || !strictlyAscending(inserted)) return false;
    if (!updated.empty() && updated.back() >= n_old) return false;
    if (!removed.empty() && removed.back() >= n_old) return false;
    if (!inserted.empty() && inserted.back() >= n_new) return false;
    if (removed.size() > n_old || n_old - removed.size() + inserted.size() != n_new) return false;
    std::vector<uint32_t> both;
    std::set_intersection(updated.begin(), updated.end(), removed.begin(), removed.end(), std::back_inserter(both));
    return both.empty();
}

IndexPathDelta FilterSortProxyModel::replaceEverything() {
    IndexPathDelta did;
    for (uint32_t p = 0; p < proxyToSource_.size(); ++p) did.removed.push_back(proxyIndexPath(p));
    if (grouped()) {
        for (uint32_t s = 0; s < sectionEnds_.size(); ++s) did.removedSections.push_back(s);
    }
    rebuildIndex();
    if (grouped()) {
        for (uint32_t s = 0; s < sectionEnds_.size(); ++s) did.insertedSections.push_back(s);
    }
    for (uint32_t p = 0; p < proxyToSource_.size(); ++p) did.inserted.push_back(proxyIndexPath(p));
    return did;
}

IndexPathDelta FilterSortProxyModel::translateDidChange(const IndexPathDelta& source_delta) {
    if (!deltaFitsIndex(source_delta)) {
        zorvel::Logger::error(zorvel::GenerateLogPrefix("FilterSortProxyModel", "acdModelDidChangeWithDelta",
                                                        "source delta does not fit the index; rebuilding"));
        orderingSnapshots_.clear();
        return replaceEverything();
    }
    IndexPathDelta did;
    const std::vector<uint32_t> updated = rowsOf(source_delta.updated);
    std::vector<uint32_t> removed = rowsOf(source_delta.removed);
    std::vector<uint32_t> inserted = rowsOf(source_delta.inserted);
    const uint32_t n_old = static_cast<uint32_t>(sourceToProxy_.size());
    const uint32_t n_new = sourceRowCount();

    // New positions of the updated rows: first without the removed rows
    // below them, then skipping the positions the insertions take. Both
    // walks move forward only, as the updated rows ascend.
    std::vector<uint32_t> moved_old;
    std::vector<uint32_t> moved_new;
    std::vector<uint32_t> staying;  // old rows of updated rows that stay in place
    size_t below_removed = 0;
    size_t before_inserted = 0;
    for (uint32_t o : updated) {
        while (below_removed < removed.size() && removed[below_removed] < o) ++below_removed;
        const uint32_t v = o - static_cast<uint32_t>(below_removed);
        while (before_inserted < inserted.size() && inserted[before_inserted] <= v + before_inserted) {
            ++before_inserted;
        }
        const uint32_t n = v + static_cast<uint32_t>(before_inserted);

        const bool was_visible = sourceToProxy_[o] != kHidden;
        bool moves = false;
        if (filterMode_ != kNoFilter) {
            const bool now_visible = filterAccepts(n);
            if (was_visible != now_visible) {
                moves = true;
            } else if (!was_visible) {
                continue;  // hidden before and after: nothing to report
            }
        }
        if (!moves && orderingFlags_ != 0 && orderingChanged(o, n)) moves = true;
        if (moves) {
            moved_old.push_back(o);
            moved_new.push_back(n);
        } else {
            staying.push_back(o);
        }
    }
    orderingSnapshots_.clear();
    if (!moved_old.empty()) {
        removed = mergeSorted(removed, moved_old);
        std::sort(moved_new.begin(), moved_new.end());
        inserted = mergeSorted(inserted, moved_new);
    }

    for (uint32_t o : staying) {
        if (sourceToProxy_[o] != kHidden) did.updated.push_back(proxyIndexPath(sourceToProxy_[o]));
    }
    std::sort(did.updated.begin(), did.updated.end());

    // Removals: the source rows leave the row map, and the proxy rows they
    // were shown at leave the proxy.
    if (!removed.empty()) {
        std::vector<uint32_t> gone_proxy_rows;
        std::vector<uint32_t> kept;
        kept.reserve(n_old - removed.size());
        size_t next = 0;
        for (uint32_t s = 0; s < n_old; ++s) {
            if (next < removed.size() && removed[next] == s) {
                ++next;
                if (sourceToProxy_[s] != kHidden) gone_proxy_rows.push_back(sourceToProxy_[s]);
                continue;
            }
            if (sourceToProxy_[s] != kHidden) proxyToSource_[sourceToProxy_[s]] = static_cast<uint32_t>(kept.size());
            kept.push_back(sourceToProxy_[s]);
        }
        sourceToProxy_ = std::move(kept);
        if (!gone_proxy_rows.empty()) {
            std::sort(gone_proxy_rows.begin(), gone_proxy_rows.end());
            removeProxyRows(gone_proxy_rows, did);
        }
    }

    // Insertions: the new source rows open hidden entries in the row map;
    // those that pass the filter enter the proxy.
    if (!inserted.empty()) {
        std::vector<uint32_t> widened(n_new, kHidden);
        size_t next = 0;
        uint32_t from = 0;
        for (uint32_t j = 0; j < n_new; ++j) {
            if (next < inserted.size() && inserted[next] == j) {
                ++next;
                continue;
            }
            const uint32_t p = sourceToProxy_[from++];
            widened[j] = p;
            if (p != kHidden) proxyToSource_[p] = j;
        }
        sourceToProxy_ = std::move(widened);
        if (filterMode_ != kNoFilter) {
            std::erase_if(inserted, [this](uint32_t x) { return !filterAccepts(x); });
        }
        if (!inserted.empty()) insertProxyRows(inserted, did);
    }
    return did;
}

void FilterSortProxyModel::removeProxyRows(const std::vector<uint32_t>& flat_rows, IndexPathDelta& out) {
    for (uint32_t p : flat_rows) out.removed.push_back(proxyIndexPath(p));

    std::vector<uint32_t> counts;
    if (grouped()) {
        counts.resize(sectionEnds_.size());
        for (size_t s = 0; s < counts.size(); ++s) counts[s] = rowsInSection(static_cast<uint32_t>(s));
        std::vector<bool> touched(counts.size(), false);
        for (uint32_t p : flat_rows) {
            --counts[rowSection_[p]];
            touched[rowSection_[p]] = true;
        }
        // A section whose rows all went disappears, unless its value is
        // reserved: then it stays, empty.
        std::vector<uint32_t> kept_counts;
        std::vector<ACDVariant> kept_values;
        for (uint32_t s = 0; s < counts.size(); ++s) {
            if (touched[s] && counts[s] == 0 && reservedGroupValues_.count(groupValues_[s]) == 0) {
                out.removedSections.push_back(s);
                continue;
            }
            kept_counts.push_back(counts[s]);
            kept_values.push_back(std::move(groupValues_[s]));
        }
        counts = std::move(kept_counts);
        groupValues_ = std::move(kept_values);
    }

    size_t next = 0;
    uint32_t write = flat_rows.front();
    const uint32_t k = static_cast<uint32_t>(proxyToSource_.size());
    for (uint32_t read = flat_rows.front(); read < k; ++read) {
        if (next < flat_rows.size() && flat_rows[next] == read) {
            ++next;
            continue;
        }
        proxyToSource_[write] = proxyToSource_[read];
        sourceToProxy_[proxyToSource_[write]] = write;
        ++write;
    }
    proxyToSource_.resize(write);

    if (grouped()) {
        recomputeSectionEnds(counts);
        recomputeRowSections(flat_rows.front());
    }
}

void FilterSortProxyModel::insertProxyRows(const std::vector<uint32_t>& source_rows, IndexPathDelta& out) {
    // Each new row goes where a search over the rows already shown puts it:
    // before the first one that does not compare before it, so before the
    // rows that compare equal to it (after them with `tiesInSourceOrder_`).
    // New rows among themselves are ordered by `rowBefore` (equal ones in
    // source order) and shift each other by their rank.
    const auto before = [this](uint32_t a, uint32_t b) { return rowBefore(a, b); };
    std::vector<uint32_t> ordered = source_rows;
    // A loaded window arrives in order already.
    if (!std::is_sorted(ordered.begin(), ordered.end(), before)) std::sort(ordered.begin(), ordered.end(), before);
    std::vector<uint32_t> positions;
    positions.reserve(ordered.size());
    // The new rows are in order, so each one's place is at or after the
    // place of the one before it: the search gallops on from there. A window
    // appended after the shown rows costs a few comparisons in all, not a
    // binary search over every shown row for each new one.
    const size_t shown_count = proxyToSource_.size();
    size_t from = 0;
    for (size_t rank = 0; rank < ordered.size(); ++rank) {
        const uint32_t x = ordered[rank];
        // Unsorted, the source's order is the order.
        const auto shownBefore = [&](uint32_t shown) {
            return orderingFlags_ != 0 && !tiesInSourceOrder_ ? compareSourceRows(shown, x) < 0 : rowBefore(shown, x);
        };
        // Every shown row before `from` sorts before x.
        size_t step = 1;
        while (from + step - 1 < shown_count && shownBefore(proxyToSource_[from + step - 1])) {
            from += step;
            step *= 2;
        }
        const size_t last = std::min(from + step - 1, shown_count);
        const auto at = std::partition_point(proxyToSource_.begin() + static_cast<std::ptrdiff_t>(from),
                                             proxyToSource_.begin() + static_cast<std::ptrdiff_t>(last), shownBefore);
        from = static_cast<size_t>(at - proxyToSource_.begin());
        positions.push_back(static_cast<uint32_t>(from + rank));
    }

    const uint32_t old_k = static_cast<uint32_t>(proxyToSource_.size());
    const uint32_t new_k = old_k + static_cast<uint32_t>(ordered.size());
    std::vector<uint32_t> merged(new_k);
    size_t next_new = 0;
    uint32_t next_old = 0;
    for (uint32_t p = 0; p < new_k; ++p) {
        const uint32_t src = (next_new < positions.size() && positions[next_new] == p) ? ordered[next_new++]
                                                                                        : proxyToSource_[next_old++];
        merged[p] = src;
        sourceToProxy_[src] = p;
    }
    proxyToSource_ = std::move(merged);

    if (grouped()) {
        std::vector<uint32_t> counts(sectionEnds_.size());
        for (size_t s = 0; s < counts.size(); ++s) counts[s] = rowsInSection(static_cast<uint32_t>(s));
        std::vector<bool> created(counts.size(), false);
        size_t section = 0;
        ACDVariant previous;
        for (size_t i = 0; i < ordered.size(); ++i) {
            const ACDVariant g = groupValueOf(sourceObject(ordered[i]));
            if (i == 0 || compareGroupValues(g, previous) != 0) {
                section = static_cast<size_t>(
                    std::partition_point(groupValues_.begin(), groupValues_.end(),
                                         [&](const ACDVariant& v) { return compareGroupValues(v, g) < 0; }) -
                    groupValues_.begin());
                if (section == groupValues_.size() || compareGroupValues(groupValues_[section], g) != 0) {
                    groupValues_.insert(groupValues_.begin() + section, g);
                    counts.insert(counts.begin() + section, 0);
                    created.insert(created.begin() + section, true);
                }
                previous = g;
            }
            ++counts[section];
        }
        for (uint32_t s = 0; s < created.size(); ++s) {
            if (created[s]) out.insertedSections.push_back(s);
        }
        recomputeSectionEnds(counts);
        recomputeRowSections(positions.front());
    }
    for (uint32_t p : positions) out.inserted.push_back(proxyIndexPath(p));
}

}  // namespace acd
