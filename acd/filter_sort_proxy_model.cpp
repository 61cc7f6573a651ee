/*
 * Keeps a filtered, sorted and grouped view of section 0 of a source model as index vectors,
 * without copying its rows. `chooseModes` turns the provider, functions and keys into modes;
 * `rebuildIndex` then filters the source rows, sorts those left and cuts them into sections.
 * Setting sort terms or a group key does not rebuild anything: modes and index follow when
 * `reindex` runs, which `reset` and `acdModelReset` do before calling the base class.
 * `sourceToProxy_` and `proxyToSource_` map rows in opposite directions, while `groupValues_` and
 * `sectionEnds_` hold one element per section, in section order.
 */
#include "acd/filter_sort_proxy_model.h"

#include <algorithm>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "acd/ordering_compare.h"
#include "acd/sort_terms.h"
#include "acd/values/iacd_kv.h"

namespace acd {

std::shared_ptr<FilterSortProxyModel> FilterSortProxyModel::create(const std::shared_ptr<Model>& source) {
    auto proxy = std::make_shared<FilterSortProxyModel>();
    proxy->setSourceModel(source);
    return proxy;
}

// --- configuration ----------------------------------------------------------

// A malformed term is logged and answered false rather than raised: the
// terms come from screens' settings, and an exception from a setter would end
// the program.
bool FilterSortProxyModel::setSortTerms(const std::string& text) {
    SortTerms terms = parseSortTerms(text);
    // Whatever was parsed replaces the old keys even when the answer is false, so the previous
    // order does not survive a malformed text. The two vectors run in parallel:
    // `compareSourceRows` reads both with one index.
    sortKeys_ = std::move(terms.keys);
    sortAscending_ = std::move(terms.ascending);
    if (!terms.complete) {
        zorvel::Logger::error(zorvel::GenerateLogPrefix("FilterSortProxyModel", "setSortTerms",
                                                        "malformed sort term \"" + terms.badTerm +
                                                            "\"; later terms ignored"));
    }
    return terms.complete;
}

bool FilterSortProxyModel::setGroupKey(const std::string& text) {
    // Cleared first, so both an empty and a malformed text leave no key, and `chooseModes` then
    // falls back to the group function if there is one. A key without a direction sorts its groups
    // ascending; a direction of 0 makes them descending.
    groupKey_.clear();
    if (text.empty()) return true;
    const std::vector<std::string> parts = zorvel::StringUtils::string_split(text, ":");
    if (parts.size() == 1) {
        groupKey_ = parts[0];
        groupAscending_ = true;
        return true;
    }
    if (parts.size() == 2) {
        if (const std::optional<int> direction = parseDirection(parts[1])) {
            groupKey_ = parts[0];
            groupAscending_ = *direction != 0;
            return true;
        }
    }
    zorvel::Logger::error(
        zorvel::GenerateLogPrefix("FilterSortProxyModel", "setGroupKey", "malformed group key \"" + text + "\""));
    return false;
}

void FilterSortProxyModel::chooseModes() {
    // Filter, sort and group are chosen independently: a provider that only filters leaves sorting
    // to the keys. For each role the provider wins, then keys where the role has them, then
    // functions. Capabilities are read here once, so a provider that changes them is not noticed
    // until the next `reindex`.
    uint32_t capabilities = 0;
    if (auto provider = provider_.lock()) capabilities = provider->capabilities();

    if (capabilities & FilterSortProvider::kFilters) {
        filterMode_ = kFilterByProvider;
    } else if (filterFunc_) {
        filterMode_ = kFilterByFunc;
    } else {
        filterMode_ = kNoFilter;
    }

    // Sort and group choices share this one word; zero means that rows keep source order and
    // `rebuildIndex` skips the sort.
    orderingFlags_ = 0;
    if (capabilities & FilterSortProvider::kCompares) {
        orderingFlags_ |= kSortByProvider;
    } else if (!sortKeys_.empty()) {
        orderingFlags_ |= kSortBySortKeys;
    } else if (sortFunc_) {
        orderingFlags_ |= kSortByFunc;
    } else if (orderKeyFunc_) {
        orderingFlags_ |= kSortByOrderKey;
    }

    if (capabilities & FilterSortProvider::kGroups) {
        orderingFlags_ |= kGroupByProvider;
        groupMode_ = kGroupedByProvider;
    } else if (!groupKey_.empty()) {
        orderingFlags_ |= kGroupByKey;
        groupMode_ = kGroupedByKey;
    } else if (groupFunc_) {
        orderingFlags_ |= kGroupByFunc;
        groupMode_ = kGroupedByFunc;
    } else {
        groupMode_ = kNotGrouped;
    }
}

void FilterSortProxyModel::reindex() {
    // The modes come first because `rebuildIndex` filters, sorts and groups by them. Delegates are
    // not told; that is left to the caller.
    chooseModes();
    rebuildIndex();
}

// --- reading rows -----------------------------------------------------------

uint32_t FilterSortProxyModel::sourceRowCount() const { return source_ ? source_->numberOfRowsInSection(0) : 0; }

ACDVariant FilterSortProxyModel::sourceObject(uint32_t row) const {
    return source_ ? source_->objectAtACDIP(makeACDIP(0, row)) : ACDVariant();
}

// A function emptied, or a provider released, while its mode is in force
// counts as absent: every row passes, compares equal, groups under null.
// (Not a bad_function_call raised in the middle of a change, which would end
// the program with the index half updated.)
bool FilterSortProxyModel::filterAccepts(uint32_t row) const {
    switch (filterMode_) {
        case kFilterByFunc:
            return !filterFunc_ || filterFunc_(source_, sourceObject(row));
        case kFilterByProvider:
            if (auto provider = provider_.lock()) return provider->filter(source_, sourceObject(row));
            return true;
        default:
            return true;
    }
}

ACDVariant FilterSortProxyModel::groupValueOf(const ACDVariant& object) const {
    switch (groupMode_) {
        case kGroupedByKey:
            return object.valueForKey(groupKey_);
        case kGroupedByProvider:
            if (auto provider = provider_.lock()) return provider->groupValue(source_, object);
            return ACDVariant();
        case kGroupedByFunc:
            return groupFunc_ ? groupFunc_(source_, object) : ACDVariant();
        default:
            return ACDVariant();
    }
}

int FilterSortProxyModel::compareGroupValues(const ACDVariant& a, const ACDVariant& b) const {
    // A descending direction applies only to grouping by key; groups from a provider or a function
    // stay in the order of `orderingCompare`. Negation leaves 0 as it is, so the test for equal
    // groups is the same either way.
    const int c = orderingCompare(a, b);
    return (groupKind() == kGroupByKey && !groupAscending_) ? -c : c;
}

int FilterSortProxyModel::compareSourceRows(uint32_t a, uint32_t b) const {
    if (orderingFlags_ == 0) return 0;
    const ACDVariant oa = sourceObject(a);
    const ACDVariant ob = sourceObject(b);
    // Groups are compared before the sort criterion so that rows of one group end up next to each
    // other; `rebuildIndex` relies on this when it cuts the sorted rows into runs.
    if (groupKind() != 0) {
        const int c = compareGroupValues(groupValueOf(oa), groupValueOf(ob));
        if (c != 0) return c;
    }
    switch (sortKind()) {
        case kSortByOrderKey:
            if (!orderKeyFunc_) return 0;
            return orderingCompare(orderKeyFunc_(source_, oa), orderKeyFunc_(source_, ob));
        case kSortByProvider:
            if (auto provider = provider_.lock()) return provider->compare(source_, oa, ob);
            return 0;
        case kSortBySortKeys:
            // The first key that differs decides. With a first key ascending and a second
            // descending, two rows equal in the first and holding 30 and 40 in the second compare
            // negative, which is negated, so 40 comes first.
            for (size_t i = 0; i < sortKeys_.size(); ++i) {
                const int c = orderingCompare(oa.valueForKey(sortKeys_[i]), ob.valueForKey(sortKeys_[i]));
                if (c != 0) return sortAscending_[i] ? c : -c;
            }
            return 0;
        case kSortByFunc:
            return sortFunc_ ? sortFunc_(source_, oa, ob) : 0;
        default:
            return 0;
    }
}

bool FilterSortProxyModel::rowBefore(uint32_t a, uint32_t b) const {
    // Equal rows are ordered by source row, so two different rows never tie: of equal rows 4 and
    // 7, row 4 is before 7 and not the reverse. A row is never before itself.
    if (a == b) return false;
    const int c = compareSourceRows(a, b);
    if (c != 0) return c < 0;
    return a < b;
}

// --- the index --------------------------------------------------------------

void FilterSortProxyModel::rebuildIndex() {
    // Expects the modes to be chosen already. With four source rows and row 1 filtered out, the
    // first pass leaves `proxyToSource_` as {0, 2, 3} and `sourceToProxy_` as {0, kHidden, 1, 2}.
    const uint32_t n = sourceRowCount();
    sourceToProxy_.assign(n, kHidden);
    proxyToSource_.clear();
    proxyToSource_.reserve(n);
    for (uint32_t r = 0; r < n; ++r) {
        if (filterMode_ == kNoFilter || filterAccepts(r)) {
            sourceToProxy_[r] = static_cast<uint32_t>(proxyToSource_.size());
            proxyToSource_.push_back(r);
        }
    }
    const uint32_t k = static_cast<uint32_t>(proxyToSource_.size());

    if (orderingFlags_ != 0) {
        // The rows enter in source order and the sort is stable, so rows that
        // compare equal stay in source order (`rowBefore`); incremental
        // insertion puts a new row before its equals instead, which leaves
        // the order of equal rows open between the two.
        std::stable_sort(proxyToSource_.begin(), proxyToSource_.end(),
                         [this](uint32_t a, uint32_t b) { return compareSourceRows(a, b) < 0; });
        // Sorting made the positions from the first pass stale, so they are written again from the
        // sorted list: {3, 0, 2} gives {1, kHidden, 2, 0}.
        std::fill(sourceToProxy_.begin(), sourceToProxy_.end(), kHidden);
        for (uint32_t p = 0; p < k; ++p) sourceToProxy_[proxyToSource_[p]] = p;
    }

    // Without grouping the section vectors are left as they were, possibly from an earlier
    // grouping, so the queries ask `grouped()` before using them.
    if (!grouped()) return;
    groupValues_.clear();
    rowSection_.clear();
    sectionEnds_.clear();
    if (k == 0 && reservedGroupValues_.empty()) return;

    // The reserved values in the order the sections are laid out.
    std::vector<ACDVariant> reserved(reservedGroupValues_.begin(), reservedGroupValues_.end());
    std::stable_sort(reserved.begin(), reserved.end(),
                     [this](const ACDVariant& a, const ACDVariant& b) { return compareGroupValues(a, b) < 0; });

    rowSection_.resize(k);
    std::vector<uint32_t> counts;
    counts.reserve(k + reserved.size());
    size_t next_reserved = 0;
    uint32_t j = 0;
    // Merges the sorted reserved values with the runs of equal group value among the rows.
    // Reserved A and C with rows in B, B, C give sections A, B, C with counts 0, 2, 1 and so ends
    // 0, 2, 3.
    while (j < k) {
        const ACDVariant g = groupValueOf(sourceObject(proxyToSource_[j]));
        while (next_reserved < reserved.size() && compareGroupValues(reserved[next_reserved], g) < 0) {
            groupValues_.push_back(reserved[next_reserved++]);
            counts.push_back(0);
        }
        // A reserved value that has rows is used up here; otherwise it would appear a second time
        // as an empty section.
        if (next_reserved < reserved.size() && compareGroupValues(reserved[next_reserved], g) == 0) ++next_reserved;
        const uint32_t section = static_cast<uint32_t>(groupValues_.size());
        uint32_t end = j;
        while (end < k) {
            // The first row joins its own run untested. If its value compared unequal to itself,
            // `end` would stay at `j` and the outer loop would never advance.
            if (end != j && compareGroupValues(groupValueOf(sourceObject(proxyToSource_[end])), g) != 0) break;
            rowSection_[end] = section;
            ++end;
        }
        groupValues_.push_back(g);
        counts.push_back(end - j);
        j = end;
    }
    // Reserved values that sort after the last row's group still get their empty sections.
    while (next_reserved < reserved.size()) {
        groupValues_.push_back(reserved[next_reserved++]);
        counts.push_back(0);
    }
    recomputeSectionEnds(counts);
}

// Running totals: counts 2, 0, 3 give ends 2, 2, 5. An empty section repeats the end before it, so
// the ends never decrease, as the binary searches over them require.
void FilterSortProxyModel::recomputeSectionEnds(const std::vector<uint32_t>& counts) {
    sectionEnds_.resize(counts.size());
    uint32_t total = 0;
    for (size_t s = 0; s < counts.size(); ++s) {
        total += counts[s];
        sectionEnds_[s] = total;
    }
}

void FilterSortProxyModel::recomputeRowSections(uint32_t from) {
    // Needs `sectionEnds_` and `proxyToSource_` to be up to date. Entries before `from` are kept,
    // so they must still be right.
    const uint32_t k = static_cast<uint32_t>(proxyToSource_.size());
    rowSection_.resize(k);
    if (from >= k) return;
    // Finds the first section ending after `from`, which passes over empty ones: with ends 2, 2,
    // 5, row 2 belongs to section 2, not to the empty section 1.
    uint32_t s = static_cast<uint32_t>(std::upper_bound(sectionEnds_.begin(), sectionEnds_.end(), from) -
                                       sectionEnds_.begin());
    for (uint32_t p = from; p < k; ++p) {
        while (s < sectionEnds_.size() && sectionEnds_[s] <= p) ++s;
        rowSection_[p] = s;
    }
}

bool FilterSortProxyModel::rebuildIndexAndCompare() {
    // Checks the index in use against a full rebuild under the current modes. The vectors are
    // copied rather than moved out, because an ungrouped rebuild leaves the section vectors alone
    // and the comparison below still reads them.
    auto source_to_proxy = sourceToProxy_;
    auto proxy_to_source = proxyToSource_;
    auto row_section = rowSection_;
    auto section_ends = sectionEnds_;
    auto group_values = groupValues_;
    rebuildIndex();
    const auto equal = [&] {
        if (source_to_proxy.size() != sourceToProxy_.size() || proxy_to_source.size() != proxyToSource_.size() ||
            row_section != rowSection_ || section_ends != sectionEnds_ || group_values.size() != groupValues_.size()) {
            return false;
        }
        // The same rows shown, each place holding a row equal to the
        // rebuild's: the order among equal rows is open.
        for (size_t r = 0; r < source_to_proxy.size(); ++r) {
            if ((source_to_proxy[r] == kHidden) != (sourceToProxy_[r] == kHidden)) return false;
        }
        for (size_t p = 0; p < proxy_to_source.size(); ++p) {
            // With no ordering in force `compareSourceRows` answers 0 for any pair, so a different
            // row at a place has to count as a mismatch without asking it.
            if (proxy_to_source[p] != proxyToSource_[p] &&
                (orderingFlags_ == 0 || compareSourceRows(proxy_to_source[p], proxyToSource_[p]) != 0)) {
                return false;
            }
        }
        for (size_t i = 0; i < group_values.size(); ++i) {
            if (orderingCompare(group_values[i], groupValues_[i]) != 0) return false;
        }
        return true;
    }();
    // The index kept so far stays: what the delegates were told addresses it.
    sourceToProxy_ = std::move(source_to_proxy);
    proxyToSource_ = std::move(proxy_to_source);
    rowSection_ = std::move(row_section);
    sectionEnds_ = std::move(section_ends);
    groupValues_ = std::move(group_values);
    return equal;
}

// --- queries ----------------------------------------------------------------

bool FilterSortProxyModel::isGroupedModel(const Model* model) {
    // A null pointer or a model of another type fails the cast and answers false.
    const auto* proxy = dynamic_cast<const FilterSortProxyModel*>(model);
    return proxy && proxy->groupMode_ != kNotGrouped;
}

uint32_t FilterSortProxyModel::sectionStart(uint32_t section) const {
    // A section starts where the one before it ends. A number past the last section is clamped and
    // gives the total row count: with ends 2, 2, 5, section 2 starts at 2 and section 9 at 5.
    if (section == 0 || sectionEnds_.empty()) return 0;
    return sectionEnds_[std::min<size_t>(section, sectionEnds_.size()) - 1];
}

uint32_t FilterSortProxyModel::rowsInSection(uint32_t section) const {
    if (section >= sectionEnds_.size()) return 0;
    return sectionEnds_[section] - sectionStart(section);
}

ACDIP FilterSortProxyModel::proxyIndexPath(uint32_t flat) const {
    // When grouped, `flat` must be below the number of shown rows, as `rowSection_` is read
    // unchecked. With ends 2, 2, 5, flat row 3 is row 1 of section 2.
    if (!grouped()) return makeACDIP(0, flat);
    const uint32_t section = rowSection_[flat];
    return makeACDIP(section, flat - sectionStart(section));
}

void FilterSortProxyModel::reset() {
    // The index is rebuilt before the base class resets, so that anyone reading rows in response
    // finds the new ones.
    reindex();
    Model::reset();
}

uint32_t FilterSortProxyModel::numberOfSections() const {
    if (!source_) return 0;
    if (grouped()) return static_cast<uint32_t>(sectionEnds_.size());
    // Ungrouped, this looks at the source's rows and not at those shown: a filter that hides every
    // row still leaves one section, with no rows in it.
    return source_->numberOfRowsInSection(0) > 0 ? 1 : 0;
}

uint32_t FilterSortProxyModel::numberOfRowsInSection(uint32_t section) const {
    if (!source_) return 0;
    if (grouped()) return rowsInSection(section);
    return static_cast<uint32_t>(proxyToSource_.size());
}

uint32_t FilterSortProxyModel::numberOfObjects() const {
    return source_ ? static_cast<uint32_t>(proxyToSource_.size()) : 0;
}

ACDIP FilterSortProxyModel::acdipForRow(uint32_t row, bool withGroupRows, bool& isGroupRow) const {
    if (!grouped()) return ProxyModel::acdipForRow(row, withGroupRows, isGroupRow);
    isGroupRow = false;
    const uint32_t sections = static_cast<uint32_t>(sectionEnds_.size());
    if (!withGroupRows) {
        const uint32_t s = static_cast<uint32_t>(std::upper_bound(sectionEnds_.begin(), sectionEnds_.end(), row) -
                                                 sectionEnds_.begin());
        if (s >= sections) return kInvalidACDIP;
        return makeACDIP(s, row - sectionStart(s));
    }
    // Section s takes table rows start(s) + s (its group row) up to
    // sectionEnds[s] + s; the bound grows with s, so halving finds it.
    uint32_t lo = 0;
    uint32_t hi = sections;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        // With ends 2, 2, 5 the bounds are 3, 4 and 8. Table row 3 is the group row of the empty
        // section 1; table row 5 falls in section 2, where 5 - 2 - 2 leaves 1, its first object.
        // The sum is 64-bit so that it cannot wrap.
        if (static_cast<uint64_t>(sectionEnds_[mid]) + mid + 1 > row) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    if (lo >= sections) return kInvalidACDIP;
    const uint32_t k = row - sectionStart(lo) - lo;
    if (k == 0) {
        isGroupRow = true;
        return makeACDIP(lo, 0);
    }
    return makeACDIP(lo, k - 1);
}

uint32_t FilterSortProxyModel::rowForACDIP(ACDIP ip, bool withGroupRows, bool groupRowOfSection) const {
    if (!grouped()) return ProxyModel::rowForACDIP(ip, withGroupRows, groupRowOfSection);
    // The inverse of `acdipForRow`: every section up to and including this one adds a group row.
    // With ends 2, 2, 5, row 0 of section 2 is table row 2 + 0 + 3 = 5, and its group row is 4.
    // The section is not checked here.
    const uint32_t s = sectionOfACDIP(ip);
    if (groupRowOfSection) return sectionStart(s) + s;
    return sectionStart(s) + rowOfACDIP(ip) + (withGroupRows ? s + 1 : 0);
}

ACDVariant FilterSortProxyModel::groupValueForSection(uint32_t section) const {
    if (!grouped()) return ProxyModel::groupValueForSection(section);
    if (section >= groupValues_.size()) return ACDVariant();
    return groupValues_[section];
}

ACDIP FilterSortProxyModel::mapToSource(ACDIP ip) const {
    uint64_t flat = rowOfACDIP(ip);
    if (grouped()) {
        const uint32_t s = sectionOfACDIP(ip);
        // The row is checked against its own section, since a row too large would otherwise run on
        // into a later one: with ends 2, 2, 5, row 3 of section 0 would land on a row of section
        // 2.
        if (s >= sectionEnds_.size() || rowOfACDIP(ip) >= rowsInSection(s)) return kInvalidACDIP;
        flat += sectionStart(s);
    }
    if (flat >= proxyToSource_.size()) return kInvalidACDIP;
    return makeACDIP(0, proxyToSource_[flat]);
}

// --- source resets ----------------------------------------------------------

void FilterSortProxyModel::acdModelWillReset(Model* model) { ProxyModel::acdModelWillReset(model); }

void FilterSortProxyModel::acdModelReset(Model* model) {
    const uint32_t n = sourceRowCount();
    if (sourceToProxy_.capacity() < n) sourceToProxy_.reserve(n);
    if (proxyToSource_.capacity() < n) proxyToSource_.reserve(n);
    // Must precede the base class call: the old index refers to rows the source held before its
    // reset, and delegates that read rows on the notice would be mapped through it.
    reindex();
    ProxyModel::acdModelReset(model);
}

}  // namespace acd
