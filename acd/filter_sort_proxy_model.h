// `acd::FilterSortProxyModel`: turns one flat source model (read as its
// section 0) into the list a screen shows. It hides the rows a filter
// rejects, orders the rest, and optionally cuts them into sections, one per
// group value; reserved group values always have a section, even an empty
// one. It keeps an index of the source's rows and follows the source's
// deltas incrementally, so its delegates receive precise row and section
// changes rather than reloads.
//
// Configuration takes effect at the next `reindex`, `reset` or source reset
// (except `updateFilterFunc`, which applies itself). Everything, the source's
// notifications included, runs on the thread the source notifies on; there
// is no lock.
//
// Order of rows: the group part (sections in ascending group-value order, or
// descending for a group key with direction 0), then the sort part (sort
// terms, provider, sort function or order key). Rows that still tie keep
// their source order, so the order is total: an incremental update and a
// full rebuild always agree.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "acd/filter_sort_provider.h"
#include "acd/proxy_model.h"

namespace acd {

class FilterSortProxyModel : public ProxyModel {
public:
    using FilterFunc = std::function<bool(const std::shared_ptr<Model>& source, const ACDVariant& object)>;
    using SortFunc =
        std::function<int(const std::shared_ptr<Model>& source, const ACDVariant& a, const ACDVariant& b)>;
    using GroupFunc = std::function<ACDVariant(const std::shared_ptr<Model>& source, const ACDVariant& object)>;

    // Values of `orderingFlags`: one sort kind and one group kind.
    enum OrderingFlag : uint32_t {
        kSortBySortKeys = 1,
        kSortByProvider = 2,
        kSortByFunc = 4,
        kGroupByKey = 8,
        kGroupByProvider = 0x10,
        kGroupByFunc = 0x20,
        kSortByOrderKey = 0x40,
    };
    enum FilterMode : uint32_t { kNoFilter = 0, kFilterByProvider = 2, kFilterByFunc = 4 };
    enum GroupMode : uint32_t { kNotGrouped = 0, kGroupedByKey = 1, kGroupedByProvider = 2, kGroupedByFunc = 4 };

    static constexpr uint32_t kHidden = 0xFFFFFFFFu;

    FilterSortProxyModel() = default;
    ~FilterSortProxyModel() override = default;

    static std::shared_ptr<FilterSortProxyModel> create(const std::shared_ptr<Model>& source);

    void setFilterFunc(FilterFunc filter) { filterFunc_ = std::move(filter); }
    // Installs the filter (an empty one accepts every row) and applies it at
    // once: rows that appear are announced as insertions, rows that vanish as
    // removals; nothing is sent when no row changes its visibility.
    void updateFilterFunc(FilterFunc filter);
    // Terms separated by ';' or ',', each a key optionally followed by ':'
    // and a direction (0 descending, any other number ascending). A malformed
    // term ends the parse (the terms before it stay) and is logged; returns
    // false then.
    bool setSortTerms(const std::string& terms);
    void setSortFunc(SortFunc sort) { sortFunc_ = std::move(sort); }
    void setGroupOrderFunc(GroupFunc orderKey) { orderKeyFunc_ = std::move(orderKey); }
    // "key" or "key:direction"; empty text turns grouping by key off. A
    // malformed text leaves no group key and is logged; returns false then.
    bool setGroupKey(const std::string& key);
    void setGroupFunc(GroupFunc group) { groupFunc_ = std::move(group); }
    void setReservedGroupValues(const std::set<ACDVariant>& values) { reservedGroupValues_ = values; }
    // A new row goes before the shown rows that compare equal to it; with
    // this set it goes after them instead, keeping equal rows in source
    // order, as a rebuild does.
    void setTiesInSourceOrder(bool sourceOrder) { tiesInSourceOrder_ = sourceOrder; }
    void setFilterSortProvider(const std::shared_ptr<FilterSortProvider>& provider) { provider_ = provider; }
    // Chooses the modes and rebuilds the whole index, notifying nobody.
    void reindex();

    uint32_t groupMode() const { return groupMode_; }
    uint32_t orderingFlags() const { return orderingFlags_; }
    uint32_t filterMode() const { return filterMode_; }
    const std::vector<std::string>& sortKeys() const { return sortKeys_; }
    const std::vector<bool>& sortAscending() const { return sortAscending_; }
    const std::string& groupKey() const { return groupKey_; }
    bool groupAscending() const { return groupAscending_; }
    static bool isGroupedModel(const Model* model);
    uint32_t sectionStart(uint32_t section) const;
    uint32_t rowsInSection(uint32_t section) const;
    // Rebuilds the index from scratch and tells whether it equals the index
    // kept so far, up to the order of rows that compare equal (the
    // incremental updates' self-check); the index kept so far stays.
    bool rebuildIndexAndCompare();

    void reset() override;
    uint32_t numberOfSections() const override;
    uint32_t numberOfRowsInSection(uint32_t section) const override;
    uint32_t numberOfObjects() const override;
    ACDIP acdipForRow(uint32_t row, bool withGroupRows, bool& isGroupRow) const override;
    uint32_t rowForACDIP(ACDIP ip, bool withGroupRows, bool groupRowOfSection) const override;
    ACDVariant groupValueForSection(uint32_t section) const override;
    // The invalid index path for a row this proxy does not show.
    ACDIP mapToSource(ACDIP ip) const override;

    void acdModelWillReset(Model* model) override;
    void acdModelReset(Model* model) override;
    void acdModelWillChangeWithDelta(Model* model, const IndexPathDelta& delta) override;
    void acdModelDidChangeWithDelta(Model* model, const IndexPathDelta& delta) override;

private:
    using Snapshot = std::shared_ptr<std::vector<ACDVariant>>;

    bool grouped() const { return groupMode_ != kNotGrouped; }
    uint32_t sortKind() const { return orderingFlags_ & (kSortBySortKeys | kSortByProvider | kSortByFunc | kSortByOrderKey); }
    uint32_t groupKind() const { return orderingFlags_ & (kGroupByKey | kGroupByProvider | kGroupByFunc); }
    uint32_t sourceRowCount() const;
    ACDVariant sourceObject(uint32_t row) const;
    bool filterAccepts(uint32_t row) const;
    ACDVariant groupValueOf(const ACDVariant& object) const;
    // The order of two group values as the sections are laid out.
    int compareGroupValues(const ACDVariant& a, const ACDVariant& b) const;
    // Group part then sort part; 0 when they tie.
    int compareSourceRows(uint32_t a, uint32_t b) const;
    // compareSourceRows with source order as the final tie-break.
    bool rowBefore(uint32_t a, uint32_t b) const;
    void chooseModes();
    void rebuildIndex();
    ACDIP proxyIndexPath(uint32_t flat) const;

    Snapshot orderingSnapshot(uint32_t row) const;
    void rememberOrdering(uint32_t oldRow);
    bool orderingChanged(uint32_t oldRow, uint32_t newRow) const;

    IndexPathDelta translateWillChange(const IndexPathDelta& source_delta);
    IndexPathDelta translateDidChange(const IndexPathDelta& source_delta);
    bool deltaFitsIndex(const IndexPathDelta& source_delta) const;
    IndexPathDelta replaceEverything();
    void removeProxyRows(const std::vector<uint32_t>& flat_rows, IndexPathDelta& out);
    void insertProxyRows(const std::vector<uint32_t>& source_rows, IndexPathDelta& out);
    void recomputeSectionEnds(const std::vector<uint32_t>& counts);
    void recomputeRowSections(uint32_t from);

    FilterFunc filterFunc_;
    SortFunc sortFunc_;
    GroupFunc groupFunc_;
    GroupFunc orderKeyFunc_;
    std::string groupKey_;
    std::weak_ptr<FilterSortProvider> provider_;
    std::vector<uint32_t> sourceToProxy_;
    std::vector<uint32_t> proxyToSource_;
    std::vector<uint32_t> rowSection_;
    std::vector<uint32_t> sectionEnds_;
    uint32_t filterMode_ = kNoFilter;
    uint32_t orderingFlags_ = 0;
    uint32_t groupMode_ = kNotGrouped;
    std::vector<bool> sortAscending_;
    bool groupAscending_ = true;
    std::unordered_map<uint32_t, Snapshot> orderingSnapshots_;
    std::vector<std::string> sortKeys_;
    std::vector<ACDVariant> groupValues_;
    std::set<ACDVariant> reservedGroupValues_;
    bool tiesInSourceOrder_ = false;
};

}  // namespace acd
