#include "acd/composite_model.h"

#include <gtest/gtest.h>

#include <random>

#include "acd/manual_list_model.h"
#include "acd/proxy_model.h"
#include "list_model_fixtures.h"

namespace acd {
namespace {

using test::RecordingDelegate;

std::shared_ptr<ManualListModel> list(std::initializer_list<const char*> items) {
    std::vector<ACDVariant> objects;
    for (const char* t : items) objects.emplace_back(t);
    return std::make_shared<ManualListModel>(objects);
}

TEST(CompositeModelTest, RowsRunThroughTheSourcesInOrder) {
    auto first = list({"a", "b", "c"});
    auto second = list({"d", "e"});
    auto composite = CompositeModel::create({first, second});
    EXPECT_EQ(composite->numberOfSections(), 1u);
    EXPECT_EQ(composite->numberOfRowsInSection(7), 5u);
    EXPECT_EQ(composite->objectAtACDIP(4).stringValue(), "e");
    EXPECT_EQ(composite->objectAtACDIP(5).type(), ACDVariant::Number);
    EXPECT_EQ(composite->objectAtACDIP(5).intValue(), 0);
    EXPECT_EQ(composite->lastObject().stringValue(), "e");

    bool group = true;
    EXPECT_EQ(composite->acdipForRow(2, true, group), 2u);
    EXPECT_FALSE(group);
    EXPECT_EQ(composite->rowForACDIP(3, true, true), 3u);

    auto empty = CompositeModel::create({list({}), list({})});
    EXPECT_EQ(empty->numberOfSections(), 0u);
    EXPECT_FALSE(empty->hasObjects());
    EXPECT_EQ(empty->lastObject().type(), ACDVariant::Null);
}

TEST(CompositeModelTest, DeltasAreShiftedBySourcesBefore) {
    auto first = list({"a", "b", "c"});
    auto second = list({"d", "e"});
    auto composite = CompositeModel::create({first, second});
    auto seen = std::make_shared<RecordingDelegate>();
    composite->addDelegate(seen);

    const IndexPathDelta* passed = nullptr;
    const IndexPathDelta* sent = nullptr;
    auto spy = std::make_shared<RecordingDelegate>();
    spy->onDid = [&](Model*, const IndexPathDelta& d) { sent = &d; };
    seen->onDid = [&](Model* m, const IndexPathDelta& d) {
        EXPECT_EQ(m, composite.get());
        passed = &d;
    };
    second->addDelegate(spy);
    second->insertObjects({ACDVariant("x")}, {0});
    ASSERT_EQ(seen->didDeltas().size(), 1u);
    EXPECT_EQ(seen->didDeltas()[0].inserted, (std::vector<ACDIP>{3}));
    EXPECT_NE(passed, sent);

    first->addDelegate(spy);
    first->removeObjects({1});
    EXPECT_EQ(seen->didDeltas()[1].removed, (std::vector<ACDIP>{1}));
    EXPECT_EQ(passed, sent) << "an unshifted delta is passed on as it is";
}

TEST(CompositeModelTest, SectionListsPassUnchanged) {
    // A grouped-looking source: sends a removed section with its delta.
    struct Sender : ListModel {
        using ListModel::ListModel;
        void send(const IndexPathDelta& d) { notifyChange(d, nullptr); }
    };
    auto first = list({"a"});
    auto sender = std::make_shared<Sender>(std::vector<ACDVariant>{"x"});
    auto composite = CompositeModel::create({first, sender});
    auto seen = std::make_shared<RecordingDelegate>();
    composite->addDelegate(seen);
    sender->send({{}, {0}, {}, {2}, {}});
    ASSERT_EQ(seen->didDeltas().size(), 1u);
    EXPECT_EQ(seen->didDeltas()[0].removed, (std::vector<ACDIP>{1}));
    EXPECT_EQ(seen->didDeltas()[0].removedSections, (std::vector<uint32_t>{2}));
}

TEST(CompositeModelTest, UpdateDirectlyGoesToTheSourceThatHoldsTheRows) {
    auto first = list({"a", "b", "c"});
    auto second = list({"d", "e"});
    auto composite = CompositeModel::create({first, second});
    auto first_seen = std::make_shared<RecordingDelegate>();
    auto second_seen = std::make_shared<RecordingDelegate>();
    auto top = std::make_shared<RecordingDelegate>();
    first->addDelegate(first_seen);
    second->addDelegate(second_seen);
    composite->addDelegate(top);

    composite->updateACDIPsDirectly({1, 4}, second);
    EXPECT_TRUE(first_seen->events.empty());
    ASSERT_EQ(second_seen->didDeltas().size(), 1u);
    EXPECT_EQ(second_seen->didDeltas()[0].updated, (std::vector<ACDIP>{1}));
    ASSERT_EQ(top->didDeltas().size(), 1u);
    EXPECT_EQ(top->didDeltas()[0].updated, (std::vector<ACDIP>{4}));

    composite->updateACDIPsDirectly({0, 9}, nullptr);
    EXPECT_EQ(top->didDeltas().back().updated, (std::vector<ACDIP>{0, 9}));
}

TEST(CompositeModelTest, ReplacingSourcesMovesTheRegistration) {
    auto first = list({"a"});
    auto composite = CompositeModel::create({first});
    EXPECT_EQ(first->delegateEntryCount(), 1u);
    composite->setSourceModels({});
    EXPECT_EQ(first->delegateEntryCount(), 0u);
    EXPECT_TRUE(composite->sourceModels().empty());
    EXPECT_EQ(composite->numberOfObjects(), 0u);

    CompositeModel unowned;
    EXPECT_NO_THROW(unowned.setSourceModels({first}));
    EXPECT_EQ(first->delegateEntryCount(), 0u);
}

// Random changes in any of three sources; a shadow of the composite changed
// only by its deltas must equal it after each change.
TEST(CompositeModelTest, DeltasReproduceTheComposite) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        std::mt19937 random(seed);
        std::vector<std::shared_ptr<ManualListModel>> sources = {list({}), list({"s1"}), list({})};
        auto composite = CompositeModel::create({sources[0], sources[1], sources[2]});
        auto seen = std::make_shared<RecordingDelegate>();
        composite->addDelegate(seen);
        test::Shadow shadow(*composite, false);
        int next_id = 0;
        for (int step = 0; step < 200; ++step) {
            auto& source = *sources[random() % sources.size()];
            const uint32_t n = static_cast<uint32_t>(source.objects().size());
            seen->events.clear();
            const int op = static_cast<int>(random() % 3);
            if (op == 0 || n == 0) {
                source.insertObjects({ACDVariant(test::label("o", next_id++))}, {makeACDIP(0, random() % (n + 1))});
            } else if (op == 1) {
                source.removeObjects({makeACDIP(0, random() % n)});
            } else {
                source.updateObjects({ACDVariant(test::label("u", next_id++))}, {makeACDIP(0, random() % n)});
            }
            ASSERT_EQ(seen->didDeltas().size(), 1u);
            ASSERT_EQ(shadow.apply(seen->didDeltas()[0], *composite), "") << "seed " << seed << " step " << step;
        }
    }
}

}  // namespace
}  // namespace acd
