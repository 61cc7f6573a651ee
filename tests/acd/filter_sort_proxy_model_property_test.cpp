// Random sources (duplicates, nulls, doubles and mixed kinds included),
// random configurations and random mixed changes: after every change the
// proxy's incremental index equals a full rebuild, and its delta turns the
// previous visible list (rows and sections) into the new one.
#include <gtest/gtest.h>

#include <random>

#include "acd/composite_model.h"
#include "acd/filter_sort_proxy_model.h"
#include "list_model_fixtures.h"

namespace acd {
namespace {

using test::BatchListModel;
using test::RecordingDelegate;

class RandomRows {
public:
    explicit RandomRows(std::mt19937& random) : random_(random) {}

    ACDVariant pick(const std::vector<ACDVariant>& from) { return from[random_() % from.size()]; }

    ACDVariant make() {
        static const std::vector<ACDVariant> sorts = {ACDVariant(), int32_t{0}, int32_t{1}, int32_t{2}, 2.5,
                                                      int64_t{3},   3.0,        "s",        true};
        static const std::vector<ACDVariant> names = {"x", "y", "z", ACDVariant(), ""};
        static const std::vector<ACDVariant> groups = {ACDVariant(), int32_t{0}, int32_t{1}, int32_t{2},
                                                       int64_t{3},   "x",        1.0};
        return test::row({{"id", int32_t{next_id_++}},
                          {"a", pick(sorts)},
                          {"b", pick(names)},
                          {"g", pick(groups)},
                          {"h", random_() % 3 != 0}});
    }

    // The same row (same id) with some values changed, or none.
    ACDVariant change(const ACDVariant& old) {
        auto fields = dynamic_cast<const test::TestRow*>(old.objectValue().get())->fields();
        const ACDVariant fresh = make();
        --next_id_;
        for (const char* key : {"a", "b", "g", "h"}) {
            if (random_() % 3 == 0) fields[key] = fresh.valueForKey(key);
        }
        return test::row(fields);
    }

private:
    std::mt19937& random_;
    int next_id_ = 0;
};

class RandomProvider : public FilterSortProvider {
public:
    explicit RandomProvider(uint32_t caps) : caps_(caps) {}
    uint32_t capabilities() const override { return caps_; }
    bool filter(const std::shared_ptr<Model>&, const ACDVariant& o) override { return o.valueForKey("h").boolValue(); }
    int compare(const std::shared_ptr<Model>&, const ACDVariant& a, const ACDVariant& b) override {
        return b.valueForKey("b").compare(a.valueForKey("b"));
    }
    ACDVariant groupValue(const std::shared_ptr<Model>&, const ACDVariant& o) override {
        return o.valueForKey("b");
    }

private:
    uint32_t caps_;
};

struct Configuration {
    std::string description;
    bool grouped = false;
    std::shared_ptr<RandomProvider> provider;
};

Configuration configure(FilterSortProxyModel& proxy, std::mt19937& random) {
    Configuration c;
    static const std::vector<std::string> terms = {"", "a", "a:0", "a:0;b", "b,a:1", "g:0;a", "b:0"};
    const std::string t = terms[random() % terms.size()];
    proxy.setSortTerms(t);
    c.description += "terms=" + t;
    switch (random() % 4) {
        case 0:
            proxy.setSortFunc([](const std::shared_ptr<Model>&, const ACDVariant& x, const ACDVariant& y) {
                return x.valueForKey("b").compare(y.valueForKey("b"));
            });
            c.description += " sortFunc";
            break;
        case 1:
            proxy.setGroupOrderFunc(
                [](const std::shared_ptr<Model>&, const ACDVariant& o) { return o.valueForKey("a"); });
            c.description += " orderKey";
            break;
        default:
            break;
    }
    switch (random() % 5) {
        case 0:
            proxy.setGroupKey("g");
            c.description += " group=g";
            c.grouped = true;
            break;
        case 1:
            proxy.setGroupKey("g:0");
            c.description += " group=g:0";
            c.grouped = true;
            break;
        case 2:
            proxy.setGroupFunc([](const std::shared_ptr<Model>&, const ACDVariant& o) { return o.valueForKey("b"); });
            c.description += " groupFunc";
            c.grouped = true;
            break;
        default:
            break;
    }
    std::set<ACDVariant> reserved;
    static const std::vector<ACDVariant> candidates = {int32_t{0}, int32_t{2}, int32_t{5}, ACDVariant(), "x", "y"};
    for (const auto& v : candidates) {
        if (random() % 3 == 0) reserved.insert(v);
    }
    proxy.setReservedGroupValues(reserved);
    c.description += " reserved=" + std::to_string(reserved.size());
    if (random() % 2 == 0) {
        proxy.setFilterFunc([](const std::shared_ptr<Model>&, const ACDVariant& o) {
            return o.valueForKey("h").boolValue();
        });
        c.description += " filter";
    }
    if (random() % 6 == 0) {
        const uint32_t caps = 1 + random() % 7;
        c.provider = std::make_shared<RandomProvider>(caps);
        proxy.setFilterSortProvider(c.provider);
        if (caps & FilterSortProvider::kGroups) c.grouped = true;
        c.description += " provider=" + std::to_string(caps);
    }
    return c;
}

void randomBatch(BatchListModel& source, RandomRows& rows, std::mt19937& random) {
    const uint32_t n = static_cast<uint32_t>(source.objects().size());
    std::vector<uint32_t> removed;
    std::map<uint32_t, ACDVariant> updated;
    const int shape = static_cast<int>(random() % 4);
    for (uint32_t r = 0; r < n; ++r) {
        const uint32_t dice = random() % 10;
        if (shape != 1 && dice == 0) {
            removed.push_back(r);
        } else if (shape != 2 && dice < 3) {
            updated[r] = rows.change(source.objects()[r]);
        }
    }
    const uint32_t kept = n - static_cast<uint32_t>(removed.size());
    const uint32_t k = shape == 3 ? 0 : static_cast<uint32_t>(random() % 4);
    std::vector<uint32_t> slots(kept + k);
    std::iota(slots.begin(), slots.end(), 0);
    std::shuffle(slots.begin(), slots.end(), random);
    slots.resize(k);
    std::map<uint32_t, ACDVariant> inserted;
    for (uint32_t s : slots) inserted[s] = rows.make();
    source.applyBatch(removed, updated, inserted);
}

TEST(FilterSortProxyModelPropertyTest, IncrementalIndexAndDeltasMatchARebuild) {
    for (uint32_t seed = 1; seed <= 150; ++seed) {
        std::mt19937 random(seed);
        RandomRows rows(random);
        std::vector<ACDVariant> initial;
        for (uint32_t i = random() % 30; i > 0; --i) initial.push_back(rows.make());
        auto source = std::make_shared<BatchListModel>(initial);
        auto proxy = FilterSortProxyModel::create(source);
        const Configuration config = configure(*proxy, random);
        proxy->reindex();
        auto seen = std::make_shared<RecordingDelegate>();
        proxy->addDelegate(seen);
        test::Shadow shadow(*proxy, config.grouped);

        // At will-change the proxy's delta must address its old content.
        seen->onWill = [&](Model*, const IndexPathDelta& d) {
            for (const auto* list : {&d.updated, &d.removed}) {
                for (ACDIP ip : *list) {
                    ASSERT_LT(sectionOfACDIP(ip), proxy->numberOfSections());
                    ASSERT_LT(rowOfACDIP(ip), proxy->numberOfRowsInSection(sectionOfACDIP(ip)));
                }
            }
        };

        for (int step = 0; step < 60; ++step) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step) + " " +
                         config.description);
            seen->events.clear();
            if (random() % 12 == 0) {
                const int threshold = static_cast<int>(random() % 3);
                proxy->updateFilterFunc(threshold == 0 ? FilterSortProxyModel::FilterFunc()
                                                       : [threshold](const std::shared_ptr<Model>&, const ACDVariant& o) {
                                                             return o.valueForKey("id").intValue() % 3 != threshold;
                                                         });
            } else {
                randomBatch(*source, rows, random);
            }
            ASSERT_TRUE(proxy->rebuildIndexAndCompare());
            for (const auto& d : seen->didDeltas()) ASSERT_EQ(shadow.apply(d, *proxy), "");
            if (config.grouped) {
                ASSERT_EQ(shadow.contents(), test::readSections(*proxy));
            }
        }
    }
}

// The same property over a composite of two lists, the way several live
// lists are joined under one proxy.
TEST(FilterSortProxyModelPropertyTest, OverACompositeSource) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        std::mt19937 random(seed);
        RandomRows rows(random);
        auto first = std::make_shared<BatchListModel>();
        auto second = std::make_shared<BatchListModel>();
        auto composite = CompositeModel::create({first, second});
        auto proxy = FilterSortProxyModel::create(composite);
        proxy->setSortTerms("a:0;b");
        proxy->setGroupKey("g");
        proxy->reindex();
        auto seen = std::make_shared<RecordingDelegate>();
        proxy->addDelegate(seen);
        test::Shadow shadow(*proxy, true);
        for (int step = 0; step < 80; ++step) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
            seen->events.clear();
            randomBatch(random() % 2 ? *first : *second, rows, random);
            ASSERT_TRUE(proxy->rebuildIndexAndCompare());
            for (const auto& d : seen->didDeltas()) ASSERT_EQ(shadow.apply(d, *proxy), "");
        }
    }
}

}  // namespace
}  // namespace acd
