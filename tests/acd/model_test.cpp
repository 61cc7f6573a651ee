/*
 * Checks the base model, its delegate list and the proxies that stack on top of other models.
 * Index paths and section counts are tested on plain values and on a small model with fixed
 * section sizes. The delegate tests compare which callbacks arrive and in what order. The proxy
 * tests build chains of up to three models, where a path is mapped downwards to the model that
 * announces a change and the notification then travels up to the delegates of the top one.
 */
#include "acd/model.h"

#include <gtest/gtest.h>

#include "acd/list_model.h"
#include "acd/manual_list_model.h"
#include "acd/proxy_model.h"
#include "list_model_fixtures.h"

namespace acd {
namespace {

using test::RecordingDelegate;

// A model with any number of sections of given sizes; objects are "s.r".
class SectionedModel : public Model {
public:
    explicit SectionedModel(std::vector<uint32_t> sizes) : sizes_(std::move(sizes)) {}
    uint32_t numberOfSections() const override { return static_cast<uint32_t>(sizes_.size()); }
    // A section past the end counts as empty instead of reading outside the vector.
    uint32_t numberOfRowsInSection(uint32_t s) const override { return s < sizes_.size() ? sizes_[s] : 0; }
    // Builds text for any path without checking the range, so a Null from lastObject has to come
    // from the walk over the section sizes and not from here.
    ACDVariant objectAtACDIP(ACDIP ip) const override {
        return std::to_string(sectionOfACDIP(ip)) + "." + std::to_string(rowOfACDIP(ip));
    }

private:
    std::vector<uint32_t> sizes_;
};

// A proxy that shows its source in reverse, to make mapping visible.
class ReversingProxy : public ProxyModel {
public:
    // Counts from the end: with 4 source rows, row 0 maps to 3 and row 2 to 1. It needs a source
    // and a row below the count, as the unsigned subtraction would wrap otherwise. Only the
    // downward mapping is overridden.
    ACDIP mapToSource(ACDIP ip) const override {
        return makeACDIP(0, source_->numberOfRowsInSection(0) - 1 - rowOfACDIP(ip));
    }
};

// The section fills the upper 32 bits and the row the lower 32, so comparing paths as plain
// integers orders them by section, then row. Even the largest row of section 0 sorts before the
// first row of section 1.
TEST(ModelTest, IndexPathsPackSectionAboveRow) {
    EXPECT_EQ(makeACDIP(1, 2), (uint64_t{1} << 32) | 2);
    EXPECT_LT(makeACDIP(0, 0xFFFFFFFFu), makeACDIP(1, 0));
    EXPECT_EQ(sectionOfACDIP(makeACDIP(7, 9)), 7u);
    EXPECT_EQ(rowOfACDIP(makeACDIP(7, 9)), 9u);
    EXPECT_EQ(kInvalidACDIP, ~uint64_t{0});
}

// With group rows shown, table row 0 is the section's header and objects move down by one, so
// table row 3 is path (0, 2). Without them, the table row is the object row.
TEST(ModelTest, OneSectionTableRows) {
    Model model;
    struct Case {
        uint32_t row;
        bool groupRows;
        ACDIP ip;
        bool isGroupRow;
    };
    for (const Case& c : std::vector<Case>{{0, true, makeACDIP(0, 0), true},
                                           {3, true, makeACDIP(0, 2), false},
                                           {3, false, makeACDIP(0, 3), false},
                                           {0, false, makeACDIP(0, 0), false}}) {
        // Starts as the opposite of the expected answer, so the check fails if the call leaves the
        // flag unset.
        bool group = !c.isGroupRow;
        EXPECT_EQ(model.acdipForRow(c.row, c.groupRows, group), c.ip) << c.row << " " << c.groupRows;
        EXPECT_EQ(group, c.isGroupRow) << c.row << " " << c.groupRows;
    }
    EXPECT_EQ(model.rowForACDIP(makeACDIP(0, 2), true, false), 3u);
    EXPECT_EQ(model.rowForACDIP(makeACDIP(0, 2), false, false), 2u);
    // The last argument asks for the group row itself, so the row in the path does not matter and
    // the answer is 0.
    EXPECT_EQ(model.rowForACDIP(makeACDIP(0, 2), true, true), 0u);
}

// Empty sections must be stepped over from both ends: {0, 0, 5} has objects although it starts
// empty, and {3, 0} ends at "0.2" although its last section is empty.
TEST(ModelTest, CountsAndLastObjectWalkSections) {
    EXPECT_TRUE(SectionedModel({0, 0, 5}).hasObjects());
    EXPECT_EQ(SectionedModel({0, 0, 5}).numberOfObjects(), 5u);
    EXPECT_FALSE(SectionedModel({}).hasObjects());
    EXPECT_FALSE(SectionedModel({0, 0}).hasObjects());
    EXPECT_EQ(SectionedModel({3, 0}).lastObject().stringValue(), "0.2");
    EXPECT_EQ(SectionedModel({0, 0}).lastObject().type(), ACDVariant::Null);
    EXPECT_EQ(Model().groupValueForSection(0).intValue(), 0);
    EXPECT_EQ(Model().groupValueForSection(0).type(), ACDVariant::Number);
}

// The second registration of the same delegate adds no entry. The model does not keep delegates
// alive: the dropped one leaves a dead entry behind, which the next reset clears, taking the count
// from 2 to 1.
TEST(ModelTest, DelegatesRegisterOnceAndDeadOnesArePrunedAtReset) {
    ListModel model;
    auto kept = std::make_shared<RecordingDelegate>();
    auto dropped = std::make_shared<RecordingDelegate>();
    model.addDelegate(kept);
    model.addDelegate(kept);
    model.addDelegate(dropped);
    EXPECT_EQ(model.delegateEntryCount(), 2u);

    dropped.reset();
    model.setObjects({"a"});
    EXPECT_EQ(kept->kinds(), (std::vector<std::string>{"willReset", "reset"}));
    EXPECT_EQ(model.delegateEntryCount(), 1u);

    // Removing null is accepted and leaves the live entry alone.
    model.removeDelegate(nullptr);
    EXPECT_EQ(model.delegateEntryCount(), 1u);
    model.removeDelegate(kept);
    EXPECT_EQ(model.delegateEntryCount(), 0u);
}

// Delegates are served one after the other, not callback by callback: a gets both of its will
// calls before b gets its first. After the change, the delta comes before the closing content
// call.
TEST(ModelTest, ChangeNotificationOrderAcrossDelegates) {
    ManualListModel model;
    std::vector<std::string> order;
    // Writes to one list shared by both delegates, since separate event lists could not show how
    // their calls interleave. It holds a reference, so `order` must outlive it.
    struct Named : RecordingDelegate {
        Named(std::string n, std::vector<std::string>& o) : name(std::move(n)), order(o) {}
        void acdModelWillChangeContent(Model*) override { order.push_back(name + ":willContent"); }
        void acdModelWillChangeWithDelta(Model*, const IndexPathDelta&) override { order.push_back(name + ":willDelta"); }
        void acdModelDidChangeWithDelta(Model*, const IndexPathDelta&) override { order.push_back(name + ":didDelta"); }
        void acdModelDidChangeContent(Model*) override { order.push_back(name + ":didContent"); }
        std::string name;
        std::vector<std::string>& order;
    };
    auto a = std::make_shared<Named>("a", order);
    auto b = std::make_shared<Named>("b", order);
    model.addDelegate(a);
    model.addDelegate(b);
    model.appendObjects({"x"});
    EXPECT_EQ(order, (std::vector<std::string>{"a:willContent", "a:willDelta", "b:willContent", "b:willDelta",
                                               "a:didDelta", "a:didContent", "b:didDelta", "b:didContent"}));
}

TEST(ModelTest, ProxyWithoutSourceIsEmpty) {
    auto proxy = std::make_shared<ProxyModel>();
    EXPECT_EQ(proxy->numberOfSections(), 0u);
    EXPECT_EQ(proxy->numberOfObjects(), 0u);
    EXPECT_EQ(proxy->objectAtACDIP(makeACDIP(0, 0)).type(), ACDVariant::Null);
    EXPECT_EQ(proxy->lastObject().type(), ACDVariant::Null);
    // Asked for itself, the proxy returns the path unchanged even without a source. A model that
    // is not in its chain gives the invalid path.
    EXPECT_EQ(proxy->acdipInSourceModel(makeACDIP(0, 4), proxy), makeACDIP(0, 4));
    EXPECT_EQ(proxy->acdipInSourceModel(makeACDIP(0, 4), std::make_shared<ListModel>()), kInvalidACDIP);
}

// The proxy lives on the stack, so no shared pointer owns it. Setting a source is then refused
// quietly: the proxy stays without one, and the source gains no delegate entry.
TEST(ModelTest, ProxyNotOwnedBySharedPointerRefusesSourceWithoutThrowing) {
    ProxyModel unowned;
    auto source = std::make_shared<ListModel>(std::vector<ACDVariant>{"a"});
    EXPECT_NO_THROW(unowned.setSourceModel(source));
    EXPECT_EQ(unowned.sourceModel(), nullptr);
    EXPECT_EQ(source->delegateEntryCount(), 0u);
}

TEST(ModelTest, ProxySwitchesSourcesAndForwardsTheSameDelta) {
    auto first = std::make_shared<ManualListModel>(std::vector<ACDVariant>{"a"});
    auto second = std::make_shared<ManualListModel>(std::vector<ACDVariant>{"b", "c"});
    auto proxy = std::make_shared<ProxyModel>();
    auto top = std::make_shared<RecordingDelegate>();
    proxy->addDelegate(top);
    proxy->setSourceModel(first);
    proxy->setSourceModel(second);
    // Switching must unregister the proxy from the old source, otherwise the change made to
    // `first` below would still reach `top`.
    EXPECT_EQ(first->delegateEntryCount(), 0u);
    EXPECT_EQ(proxy->numberOfObjects(), 2u);

    const IndexPathDelta* seen_by_proxy = nullptr;
    top->onDid = [&](Model* m, const IndexPathDelta& d) {
        // The proxy passes itself as the model, not its source, so listeners can read through the
        // object they registered with.
        EXPECT_EQ(m, proxy.get());
        seen_by_proxy = &d;
    };
    first->appendObjects({"ignored"});
    EXPECT_TRUE(top->events.empty());
    second->appendObjects({"d"});
    EXPECT_EQ(top->kinds(), (std::vector<std::string>{"willContent", "willDelta", "didDelta", "didContent"}));
    // In section 0 a path equals its row number, so 2 is the row after b and c.
    EXPECT_EQ(top->events[2].delta.inserted, (std::vector<ACDIP>{2}));
    EXPECT_NE(seen_by_proxy, nullptr);
}

// Three models in a chain: a plain proxy over the reversing one over the list. The update is
// requested at the top in the top's rows but announced by the bottom.
TEST(ModelTest, UpdateDirectlyMapsDownTheChainAndClimbsBack) {
    auto bottom = std::make_shared<ManualListModel>(std::vector<ACDVariant>{"a", "b", "c", "d"});
    auto middle = std::make_shared<ReversingProxy>();
    middle->setSourceModel(bottom);
    auto top = std::make_shared<ProxyModel>();
    top->setSourceModel(middle);
    auto bottom_seen = std::make_shared<RecordingDelegate>();
    auto top_seen = std::make_shared<RecordingDelegate>();
    bottom->addDelegate(bottom_seen);
    top->addDelegate(top_seen);

    top->updateACDIPsDirectly({makeACDIP(0, 0), makeACDIP(0, 2)}, bottom);
    // Reversed: top rows 0 and 2 are bottom rows 3 and 1, sent ascending.
    ASSERT_EQ(bottom_seen->didDeltas().size(), 1u);
    EXPECT_EQ(bottom_seen->didDeltas()[0].updated, (std::vector<ACDIP>{1, 3}));
    ASSERT_EQ(top_seen->didDeltas().size(), 1u);
    // The delta climbs unchanged: the top hears the bottom's rows 1 and 3, not its own 2 and 0.
    EXPECT_EQ(top_seen->didDeltas()[0].updated, (std::vector<ACDIP>{1, 3}));
    EXPECT_EQ(top_seen->events[0].model, top.get());

    // Mapping stops at the model asked for. Row 0 becomes 3 only once it passes through the
    // reversing proxy; asking for `middle` ends before that step.
    EXPECT_EQ(top->acdipInSourceModel(makeACDIP(0, 0), bottom), makeACDIP(0, 3));
    EXPECT_EQ(top->acdipInSourceModel(makeACDIP(0, 0), middle), makeACDIP(0, 0));
    EXPECT_EQ(top->acdipInSourceModel(makeACDIP(0, 0), std::make_shared<ListModel>()), kInvalidACDIP);

    // Announced on the top itself: only its own delegates hear it, unmapped.
    top->updateACDIPsDirectly({makeACDIP(0, 2)}, nullptr);
    EXPECT_EQ(bottom_seen->didDeltas().size(), 1u);
    EXPECT_EQ(top_seen->didDeltas().back().updated, (std::vector<ACDIP>{2}));

    // A plain model asked for another model does nothing.
    bottom->updateACDIPsDirectly({0}, top);
    EXPECT_EQ(bottom_seen->didDeltas().size(), 1u);
}

}  // namespace
}  // namespace acd
