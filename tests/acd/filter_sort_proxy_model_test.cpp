#include "acd/filter_sort_proxy_model.h"

#include <gtest/gtest.h>

#include "acd/manual_list_model.h"
#include "list_model_fixtures.h"
#include "tests/support/capture_logger.h"

namespace acd {
namespace {

using test::BatchListModel;
using test::RecordingDelegate;
using test::row;

// Rows with an id, a group value g, sort values a and b.
ACDVariant item(int id, ACDVariant g, ACDVariant a, ACDVariant b = ACDVariant()) {
    return row({{"id", int32_t{id}}, {"g", g}, {"a", a}, {"b", b}});
}

std::vector<int> ids(const Model& model) {
    std::vector<int> out;
    for (uint32_t s = 0; s < model.numberOfSections(); ++s) {
        for (uint32_t r = 0; r < model.numberOfRowsInSection(s); ++r) {
            out.push_back(model.objectAtACDIP(makeACDIP(s, r)).valueForKey("id").intValue());
        }
    }
    return out;
}

std::vector<std::pair<std::string, uint32_t>> sections(const Model& model) {
    std::vector<std::pair<std::string, uint32_t>> out;
    for (uint32_t s = 0; s < model.numberOfSections(); ++s) {
        std::ostringstream g;
        g << model.groupValueForSection(s);
        out.emplace_back(g.str(), model.numberOfRowsInSection(s));
    }
    return out;
}

struct Fixture {
    explicit Fixture(std::vector<ACDVariant> rows) : source(std::make_shared<BatchListModel>(std::move(rows))) {
        proxy = FilterSortProxyModel::create(source);
        proxy->addDelegate(seen);
    }
    std::shared_ptr<BatchListModel> source;
    std::shared_ptr<FilterSortProxyModel> proxy;
    std::shared_ptr<RecordingDelegate> seen = std::make_shared<RecordingDelegate>();
};

TEST(FilterSortProxyModelTest, SortTermsParse) {
    struct Case {
        const char* terms;
        std::vector<std::string> keys;
        std::vector<bool> ascending;
        bool complete;
    };
    const std::vector<Case> cases = {
        {"a:0;b", {"a", "b"}, {false, true}, true},
        {"sendDate:0", {"sendDate"}, {false}, true},
        {"pinYinName:1,displayName:1", {"pinYinName", "displayName"}, {true, true}, true},
        {"calculatedOrder", {"calculatedOrder"}, {true}, true},
        {"a: 0", {"a"}, {false}, true},
        {"a:-3x", {"a"}, {true}, true},
        {";;,,", {}, {}, true},
        {"", {}, {}, true},
        {"a:1:0", {}, {}, false},
        {"a;b:1:0;c", {"a"}, {true}, false},
        {"a;b:x;c", {"a"}, {true}, false},
        {"a;b:99999999999;c", {"a"}, {true}, false},
        {"a;:::;c", {"a"}, {true}, false},
    };
    for (const auto& c : cases) {
        quenrak::test::ScopedCaptureLogger log;
        FilterSortProxyModel proxy;
        bool complete = true;
        EXPECT_NO_THROW(complete = proxy.setSortTerms(c.terms)) << c.terms;
        EXPECT_EQ(complete, c.complete) << c.terms;
        EXPECT_EQ(proxy.sortKeys(), c.keys) << c.terms;
        EXPECT_EQ(proxy.sortAscending(), c.ascending) << c.terms;
    }
}

TEST(FilterSortProxyModelTest, GroupKeyParse) {
    quenrak::test::ScopedCaptureLogger log;
    FilterSortProxyModel proxy;
    EXPECT_TRUE(proxy.setGroupKey("g:0"));
    EXPECT_EQ(proxy.groupKey(), "g");
    EXPECT_FALSE(proxy.groupAscending());
    EXPECT_FALSE(proxy.setGroupKey("g:1:2"));
    EXPECT_EQ(proxy.groupKey(), "");
    EXPECT_FALSE(proxy.groupAscending()) << "a malformed key leaves the direction as it was";
    EXPECT_FALSE(proxy.setGroupKey("g:up"));
    EXPECT_EQ(proxy.groupKey(), "");
    EXPECT_TRUE(proxy.setGroupKey("h"));
    EXPECT_TRUE(proxy.groupAscending());
    EXPECT_TRUE(proxy.setGroupKey(""));
    EXPECT_EQ(proxy.groupKey(), "");
}

TEST(FilterSortProxyModelTest, SortsFiltersAndCountsSections) {
    Fixture f({item(1, 0, 2, "b"), item(2, 0, 3, "z"), item(3, 0, 2, "a"), item(4, 0, 1, "q")});
    f.proxy->setSortTerms("a:0;b");
    f.proxy->reindex();
    EXPECT_EQ(ids(*f.proxy), (std::vector<int>{2, 3, 1, 4}));
    EXPECT_EQ(f.proxy->mapToSource(makeACDIP(0, 1)), makeACDIP(0, 2));
    EXPECT_TRUE(f.seen->events.empty());

    f.proxy->setFilterFunc([](const std::shared_ptr<Model>&, const ACDVariant&) { return false; });
    f.proxy->reindex();
    EXPECT_EQ(f.proxy->numberOfSections(), 1u) << "a source with rows keeps one section";
    EXPECT_EQ(f.proxy->numberOfRowsInSection(0), 0u);

    auto empty = FilterSortProxyModel::create(std::make_shared<ManualListModel>());
    empty->reindex();
    EXPECT_EQ(empty->numberOfSections(), 0u);
}

TEST(FilterSortProxyModelTest, ModePrecedence) {
    Fixture f({item(1, 1, 2), item(2, 0, 1), item(3, 1, 0)});
    int sort_calls = 0;
    f.proxy->setSortFunc([&](const std::shared_ptr<Model>&, const ACDVariant& x, const ACDVariant& y) {
        ++sort_calls;
        return y.valueForKey("id").compare(x.valueForKey("id"));
    });
    f.proxy->setSortTerms("a");
    f.proxy->setGroupKey("g");
    f.proxy->setGroupFunc([](const std::shared_ptr<Model>&, const ACDVariant&) { return ACDVariant("one"); });
    f.proxy->reindex();
    EXPECT_EQ(f.proxy->orderingFlags(), FilterSortProxyModel::kSortBySortKeys | FilterSortProxyModel::kGroupByKey);
    EXPECT_EQ(sections(*f.proxy), (std::vector<std::pair<std::string, uint32_t>>{{"0", 1}, {"1", 2}}));
    EXPECT_EQ(ids(*f.proxy), (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(sort_calls, 0);

    // Separators only: terms off, the sort function takes over at reindex.
    f.proxy->setSortTerms(";,");
    f.proxy->setGroupKey("");
    EXPECT_EQ(ids(*f.proxy), (std::vector<int>{2, 3, 1})) << "nothing changes before reindex";
    f.proxy->reindex();
    EXPECT_EQ(f.proxy->orderingFlags(), FilterSortProxyModel::kSortByFunc | FilterSortProxyModel::kGroupByFunc);
    EXPECT_EQ(ids(*f.proxy), (std::vector<int>{3, 2, 1}));
    EXPECT_GT(sort_calls, 0);
}

TEST(FilterSortProxyModelTest, EmptiedFunctionInForceDoesNotThrow) {
    Fixture f({item(1, 0, 1), item(2, 0, 2)});
    f.proxy->setFilterFunc([](const std::shared_ptr<Model>&, const ACDVariant& o) {
        return o.valueForKey("id").intValue() == 1;
    });
    f.proxy->setSortFunc([](const std::shared_ptr<Model>&, const ACDVariant&, const ACDVariant&) { return 0; });
    f.proxy->reindex();
    f.proxy->setFilterFunc(nullptr);
    f.proxy->setSortFunc(nullptr);
    EXPECT_NO_THROW(f.source->applyBatch({}, {{1, item(2, 0, 5)}}, {{0, item(3, 0, 0)}}));
    EXPECT_TRUE(f.proxy->rebuildIndexAndCompare());
}

TEST(FilterSortProxyModelTest, GroupsWithReservedValues) {
    struct Case {
        const char* what;
        std::vector<ACDVariant> rows;
        std::set<ACDVariant> reserved;
        const char* groupKey;
        std::vector<std::pair<std::string, uint32_t>> sections;
    };
    const std::vector<Case> cases = {
        {"reserved 1-4 with values 2 and 5",
         {item(1, 5, 0), item(2, 2, 0), item(3, 2, 1)},
         {int32_t{1}, int32_t{2}, int32_t{3}, int32_t{4}},
         "g",
         {{"1", 0}, {"2", 2}, {"3", 0}, {"4", 0}, {"5", 1}}},
        {"reserved and no rows", {}, {int32_t{1}, int32_t{2}}, "g", {{"1", 0}, {"2", 0}}},
        {"neither rows nor reserved", {}, {}, "g", {}},
        {"descending key", {item(1, 1, 0), item(2, 3, 0), item(3, 2, 0)}, {}, "g:0", {{"3", 1}, {"2", 1}, {"1", 1}}},
        {"descending key with reserved", {item(1, 1, 0), item(2, 3, 0)}, {int32_t{2}, int32_t{4}}, "g:0",
         {{"4", 0}, {"3", 1}, {"2", 0}, {"1", 1}}},
        {"null and mixed kinds", {item(1, "x", 0), item(2, ACDVariant(), 0), item(3, int32_t{7}, 0)}, {}, "g",
         {{"(null)", 1}, {"7", 1}, {"x", 1}}},
    };
    for (const auto& c : cases) {
        Fixture f(c.rows);
        f.proxy->setGroupKey(c.groupKey);
        f.proxy->setReservedGroupValues(c.reserved);
        f.proxy->reindex();
        EXPECT_EQ(sections(*f.proxy), c.sections) << c.what;
        EXPECT_TRUE(FilterSortProxyModel::isGroupedModel(f.proxy.get())) << c.what;
    }
    EXPECT_FALSE(FilterSortProxyModel::isGroupedModel(nullptr));
    ManualListModel plain;
    EXPECT_FALSE(FilterSortProxyModel::isGroupedModel(&plain));
}

TEST(FilterSortProxyModelTest, GroupRowMapping) {
    // Sections of 3, 0 and 5 rows (the middle one reserved).
    std::vector<ACDVariant> rows;
    for (int i = 0; i < 3; ++i) rows.push_back(item(i, 1, i));
    for (int i = 0; i < 5; ++i) rows.push_back(item(10 + i, 3, i));
    Fixture f(rows);
    f.proxy->setGroupKey("g");
    f.proxy->setReservedGroupValues({int32_t{2}});
    f.proxy->reindex();
    ASSERT_EQ(sections(*f.proxy), (std::vector<std::pair<std::string, uint32_t>>{{"1", 3}, {"2", 0}, {"3", 5}}));

    EXPECT_EQ(f.proxy->rowForACDIP(makeACDIP(2, 0), true, true), 5u);
    EXPECT_EQ(f.proxy->rowForACDIP(makeACDIP(2, 0), false, true), 5u);
    EXPECT_EQ(f.proxy->rowForACDIP(makeACDIP(2, 1), true, false), 3u + 1 + 2 + 1);
    EXPECT_EQ(f.proxy->rowForACDIP(makeACDIP(2, 1), false, false), 4u);

    // Table with group rows: G0 r r r G1 G2 r r r r r.
    struct Case {
        uint32_t row;
        bool groupRows;
        ACDIP ip;
        bool isGroupRow;
    };
    const std::vector<Case> cases = {
        {0, true, makeACDIP(0, 0), true},  {1, true, makeACDIP(0, 0), false}, {3, true, makeACDIP(0, 2), false},
        {4, true, makeACDIP(1, 0), true},  {5, true, makeACDIP(2, 0), true},  {6, true, makeACDIP(2, 0), false},
        {10, true, makeACDIP(2, 4), false}, {11, true, kInvalidACDIP, false}, {0, false, makeACDIP(0, 0), false},
        {3, false, makeACDIP(2, 0), false}, {7, false, makeACDIP(2, 4), false},
    };
    for (const auto& c : cases) {
        bool group = !c.isGroupRow;
        EXPECT_EQ(f.proxy->acdipForRow(c.row, c.groupRows, group), c.ip) << c.row << " " << c.groupRows;
        EXPECT_EQ(group, c.isGroupRow) << c.row << " " << c.groupRows;
        if (c.ip != kInvalidACDIP) {
            EXPECT_EQ(f.proxy->rowForACDIP(c.ip, c.groupRows, c.isGroupRow), c.row) << c.row << " " << c.groupRows;
        }
    }

    // Row 1 is the group row of section 1 when section 0 is empty.
    Fixture g({item(1, 5, 0)});
    g.proxy->setGroupKey("g");
    g.proxy->setReservedGroupValues({int32_t{1}});
    g.proxy->reindex();
    bool group = false;
    EXPECT_EQ(g.proxy->acdipForRow(1, true, group), makeACDIP(1, 0));
    EXPECT_TRUE(group);
}

TEST(FilterSortProxyModelTest, SourceResetRebuildsAndForwards) {
    Fixture f({item(1, 0, 2), item(2, 0, 1)});
    f.proxy->setSortTerms("a");
    f.source->setObjects({item(3, 0, 9), item(4, 0, 0), item(5, 0, 4)});
    EXPECT_EQ(ids(*f.proxy), (std::vector<int>{4, 5, 3}));
    EXPECT_EQ(f.seen->kinds(), (std::vector<std::string>{"willReset", "reset"}));
    EXPECT_EQ(f.seen->events[1].model, f.proxy.get());
}

// One change of the source, seen through the proxy's did-change delta.
struct TranslationCase {
    const char* what;
    std::vector<ACDVariant> rows;
    std::function<void(FilterSortProxyModel&)> configure;
    std::vector<uint32_t> removed;
    std::map<uint32_t, ACDVariant> updated;
    std::map<uint32_t, ACDVariant> inserted;
    IndexPathDelta expected;
    std::vector<int> after;
};

auto sortByA = [](FilterSortProxyModel& p) { p.setSortTerms("a"); };
auto groupByG = [](FilterSortProxyModel& p) {
    p.setGroupKey("g");
    p.setSortTerms("a");
};
auto evenIdsOnly = [](FilterSortProxyModel& p) {
    p.setFilterFunc([](const std::shared_ptr<Model>&, const ACDVariant& o) { return o.valueForKey("id").intValue() % 2 == 0; });
    p.setSortTerms("a");
};

TEST(FilterSortProxyModelTest, TranslatesSourceChanges) {
    const std::vector<TranslationCase> cases = {
        {"update keeping its keys is one update at its old place", {item(1, 0, 1, "x"), item(2, 0, 2)}, sortByA, {},
         {{0, item(1, 0, 1, "changed")}}, {}, {{0}, {}, {}, {}, {}}, {1, 2}},
        {"sort value change is a removal and an insertion", {item(1, 0, 1), item(2, 0, 2), item(3, 0, 3)}, sortByA, {},
         {{0, item(1, 0, 9)}}, {}, {{}, {0}, {2}, {}, {}}, {2, 3, 1}},
        {"group change empties and creates sections", {item(1, 0, 1), item(2, 1, 2)}, groupByG, {},
         {{0, item(1, 2, 1)}}, {}, {{}, {0}, {makeACDIP(1, 0)}, {0}, {1}}, {2, 1}},
        {"sort function moves every visible updated row", {item(1, 0, 1), item(2, 0, 2)},
         [](FilterSortProxyModel& p) {
             p.setSortFunc([](const std::shared_ptr<Model>&, const ACDVariant& x, const ACDVariant& y) {
                 return x.valueForKey("a").compare(y.valueForKey("a"));
             });
         },
         {}, {{1, item(2, 0, 2, "same place")}}, {}, {{}, {1}, {1}, {}, {}}, {1, 2}},
        {"hidden before and after is not reported", {item(1, 0, 1), item(2, 0, 2)}, evenIdsOnly, {},
         {{0, item(1, 0, 0)}}, {}, {}, {2}},
        {"update that shows a row only inserts", {item(2, 0, 1), item(3, 0, 2)}, evenIdsOnly, {},
         {{1, item(4, 0, 0)}}, {}, {{}, {}, {0}, {}, {}}, {4, 2}},
        {"update that hides a row only removes", {item(2, 0, 1), item(4, 0, 2)}, evenIdsOnly, {},
         {{0, item(3, 0, 1)}}, {}, {{}, {0}, {}, {}, {}}, {4}},
        {"last row of a section removes it", {item(1, 0, 1), item(2, 1, 2)}, groupByG, {1}, {}, {},
         {{}, {makeACDIP(1, 0)}, {}, {1}, {}}, {1}},
        {"last row of a reserved section keeps it",
         {item(1, 0, 1), item(2, 1, 2)},
         [](FilterSortProxyModel& p) {
             groupByG(p);
             p.setReservedGroupValues({int32_t{1}});
         },
         {1}, {}, {}, {{}, {makeACDIP(1, 0)}, {}, {}, {}}, {1}},
        {"insert into an empty reserved section lists the row only",
         {item(1, 0, 1)},
         [](FilterSortProxyModel& p) {
             groupByG(p);
             p.setReservedGroupValues({int32_t{1}});
         },
         {}, {}, {{1, item(2, 1, 5)}}, {{}, {}, {makeACDIP(1, 0)}, {}, {}}, {1, 2}},
        {"a new row goes before the rows equal to it", {item(1, 0, 5), item(2, 0, 5)}, sortByA, {}, {},
         {{1, item(3, 0, 5)}}, {{}, {}, {0}, {}, {}}, {3, 1, 2}},
        {"a new row appended goes before the rows equal to it", {item(1, 0, 4), item(2, 0, 5)}, sortByA, {}, {},
         {{2, item(3, 0, 5)}}, {{}, {}, {1}, {}, {}}, {1, 3, 2}},
        {"equal row inserted first goes first", {item(1, 0, 5), item(2, 0, 5)}, sortByA, {}, {},
         {{0, item(3, 0, 5)}}, {{}, {}, {0}, {}, {}}, {3, 1, 2}},
        {"source order: before the next visible row", {item(2, 0, 0), item(3, 0, 0), item(4, 0, 0)},
         [](FilterSortProxyModel& p) {
             p.setFilterFunc([](const std::shared_ptr<Model>&, const ACDVariant& o) {
                 return o.valueForKey("id").intValue() % 2 == 0;
             });
         },
         {}, {}, {{2, item(6, 0, 0)}}, {{}, {}, {1}, {}, {}}, {2, 6, 4}},
        {"source order: at the end", {item(2, 0, 0)}, [](FilterSortProxyModel&) {}, {}, {},
         {{1, item(6, 0, 0)}, {2, item(8, 0, 0)}}, {{}, {}, {1, 2}, {}, {}}, {2, 6, 8}},
        {"removed, inserted and updated together", {item(0, 0, 0), item(1, 0, 1), item(2, 0, 2), item(3, 0, 3), item(4, 0, 4)},
         [](FilterSortProxyModel&) {}, {1, 3}, {{4, item(4, 0, 40)}}, {{2, item(9, 0, 9)}},
         {{4}, {1, 3}, {2}, {}, {}}, {0, 2, 9, 4}},
    };
    for (const auto& c : cases) {
        Fixture f(c.rows);
        c.configure(*f.proxy);
        f.proxy->reindex();
        f.source->applyBatch(c.removed, c.updated, c.inserted);
        const auto dids = f.seen->didDeltas();
        if (c.expected.empty()) {
            // Sent, but says nothing.
            ASSERT_EQ(dids.size(), 1u) << c.what;
            EXPECT_TRUE(dids[0].empty()) << c.what;
        } else {
            ASSERT_EQ(dids.size(), 1u) << c.what;
            EXPECT_EQ(dids[0].updated, c.expected.updated) << c.what;
            EXPECT_EQ(dids[0].removed, c.expected.removed) << c.what;
            EXPECT_EQ(dids[0].inserted, c.expected.inserted) << c.what;
            EXPECT_EQ(dids[0].removedSections, c.expected.removedSections) << c.what;
            EXPECT_EQ(dids[0].insertedSections, c.expected.insertedSections) << c.what;
        }
        EXPECT_EQ(ids(*f.proxy), c.after) << c.what;
        EXPECT_TRUE(f.proxy->rebuildIndexAndCompare()) << c.what;
    }
}

TEST(FilterSortProxyModelTest, WillChangeListsUpdatedRowAtItsOldPlace) {
    Fixture f({item(1, 0, 1), item(2, 0, 2), item(3, 0, 3)});
    f.proxy->setSortTerms("a");
    f.proxy->reindex();
    f.source->applyBatch({}, {{0, item(1, 0, 9)}}, {});
    ASSERT_EQ(f.seen->kinds(), (std::vector<std::string>{"willContent", "willDelta", "didDelta", "didContent"}));
    EXPECT_EQ(f.seen->events[1].delta.updated, (std::vector<ACDIP>{0}));
    EXPECT_TRUE(f.seen->events[2].delta.updated.empty());
}

TEST(FilterSortProxyModelTest, UngroupedKeepsOneSectionWhileTheSourceHasRows) {
    Fixture f({item(2, 0, 0), item(3, 0, 0)});
    evenIdsOnly(*f.proxy);
    f.proxy->reindex();
    f.source->applyBatch({0}, {}, {});
    EXPECT_EQ(f.proxy->numberOfSections(), 1u);
    EXPECT_EQ(f.proxy->numberOfObjects(), 0u);
    f.source->applyBatch({0}, {}, {});
    EXPECT_EQ(f.proxy->numberOfSections(), 0u);
    for (const auto& d : f.seen->didDeltas()) EXPECT_TRUE(d.removedSections.empty() && d.insertedSections.empty());
}

TEST(FilterSortProxyModelTest, UpdateFilterFuncAnnouncesOnlyVisibilityChanges) {
    Fixture f({item(1, 0, 3), item(2, 0, 1), item(3, 0, 2)});
    f.proxy->setSortTerms("a");
    f.proxy->reindex();
    f.proxy->updateFilterFunc([](const std::shared_ptr<Model>&, const ACDVariant&) { return true; });
    EXPECT_TRUE(f.seen->events.empty());

    f.proxy->updateFilterFunc([](const std::shared_ptr<Model>&, const ACDVariant& o) {
        return o.valueForKey("id").intValue() != 3;
    });
    ASSERT_EQ(f.seen->didDeltas().size(), 1u);
    EXPECT_EQ(f.seen->didDeltas()[0].removed, (std::vector<ACDIP>{1}));
    EXPECT_TRUE(f.seen->didDeltas()[0].inserted.empty());
    EXPECT_EQ(ids(*f.proxy), (std::vector<int>{2, 1}));

    f.seen->events.clear();
    f.proxy->updateFilterFunc(nullptr);
    EXPECT_EQ(f.seen->kinds(), (std::vector<std::string>{"willContent", "willDelta", "didDelta", "didContent"}));
    EXPECT_EQ(f.seen->didDeltas()[0].inserted, (std::vector<ACDIP>{1}));
    EXPECT_EQ(ids(*f.proxy), (std::vector<int>{2, 3, 1}));
}

TEST(FilterSortProxyModelTest, DeltaThatDoesNotFitIsReplacedByAFullChange) {
    struct Liar : ListModel {
        using ListModel::ListModel;
        void send(const IndexPathDelta& d) { notifyChange(d, nullptr); }
    };
    auto source = std::make_shared<Liar>(std::vector<ACDVariant>{item(1, 0, 1), item(2, 0, 2)});
    auto proxy = FilterSortProxyModel::create(source);
    proxy->setSortTerms("a:0");
    proxy->reindex();
    auto seen = std::make_shared<RecordingDelegate>();
    proxy->addDelegate(seen);
    quenrak::test::ScopedCaptureLogger log;
    test::Shadow shadow(*proxy, false);
    source->send({{makeACDIP(0, 7)}, {makeACDIP(0, 1)}, {}, {}, {}});  // row 7 does not exist; count is off
    ASSERT_EQ(seen->didDeltas().size(), 1u);
    EXPECT_EQ(shadow.apply(seen->didDeltas()[0], *proxy), "");
    EXPECT_TRUE(proxy->rebuildIndexAndCompare());
}

TEST(FilterSortProxyModelTest, NaNSortValuesKeepATotalOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Fixture f({item(1, 0, 2.0), item(2, 0, nan), item(3, 0, 1.0), item(4, 0, nan)});
    f.proxy->setSortTerms("a");
    f.proxy->reindex();
    EXPECT_EQ(ids(*f.proxy), (std::vector<int>{2, 4, 3, 1}));
    f.source->applyBatch({}, {{0, item(1, 0, nan)}}, {{0, item(5, 0, nan)}});
    EXPECT_TRUE(f.proxy->rebuildIndexAndCompare());
    EXPECT_EQ(ids(*f.proxy), (std::vector<int>{5, 1, 2, 4, 3}));
}

}  // namespace
}  // namespace acd
