/*
 * Checks the list models by changing them and comparing both the resulting content and the
 * notifications that a recording delegate collected. One test runs a table of single changes,
 * accepted and refused, against a fresh model for each. Another makes random changes and replays
 * the announced deltas on a shadow list, which must end up equal to the model. The shadow has to
 * see the deltas in order and without gaps, because each one is expressed against the list left by
 * the one before.
 */
#include "acd/manual_list_model.h"

#include <gtest/gtest.h>

#include <random>

#include "list_model_fixtures.h"

namespace acd {
namespace {

using test::RecordingDelegate;

std::vector<ACDVariant> texts(std::initializer_list<const char*> items) {
    std::vector<ACDVariant> out;
    for (const char* t : items) out.emplace_back(t);
    return out;
}

std::vector<std::string> strings(const ListModel& model) {
    std::vector<std::string> out;
    for (const auto& v : model.objects()) out.push_back(v.stringValue());
    return out;
}

// Paths in section 0, in the order given. Nothing is sorted or made unique here, so the cases can
// pass descending or repeated rows on purpose.
std::vector<ACDIP> rows(std::initializer_list<uint32_t> items) {
    std::vector<ACDIP> out;
    for (uint32_t r : items) out.push_back(makeACDIP(0, r));
    return out;
}

// A wholesale replacement is announced as a reset pair with no delta. A list has no sections until
// it is filled, then one, and it ignores the section part of a path: section 3 reports the same 4
// rows, and path (2, 1) reads "b". Row 4 is one past the end and gives a Null value.
TEST(ListModelTest, SetObjectsResetsWithoutDelta) {
    ListModel model;
    auto seen = std::make_shared<RecordingDelegate>();
    model.addDelegate(seen);
    EXPECT_EQ(model.numberOfSections(), 0u);
    model.setObjects(texts({"a", "b", "c", "d"}));
    EXPECT_EQ(seen->kinds(), (std::vector<std::string>{"willReset", "reset"}));
    EXPECT_EQ(model.numberOfSections(), 1u);
    EXPECT_EQ(model.numberOfRowsInSection(3), 4u);
    EXPECT_EQ(model.lastObject().stringValue(), "d");
    EXPECT_EQ(model.objectAtACDIP(makeACDIP(2, 1)).stringValue(), "b");
    EXPECT_EQ(model.objectAtACDIP(makeACDIP(0, 4)).type(), ACDVariant::Null);
}

// One row of the table: `change` runs on a model holding `start`, and its return value must equal
// `applied`. For a refused change, `after` repeats `start` and `delta` stays empty, since it is
// not compared.
struct ChangeCase {
    const char* what;
    std::vector<ACDVariant> start;
    std::function<bool(ManualListModel&)> change;
    bool applied;
    std::vector<std::string> after;
    IndexPathDelta delta;  // what the delegates hear when applied
};

// Insert paths are rows of the final list, ascending: x and y at 0 and 2 in a,b give x,a,y,b,
// because x has already moved a to row 1. Removal and update paths are rows of the old list.
// Removal drops rows past the end and announces the rest (1, 3, 9 of three rows becomes 1), while
// updates and inserts are refused whole if one path does not fit.
TEST(ManualListModelTest, ChangesAndTheirDeltas) {
    // Edits the value in place by appending "!". The table's lambdas capture it by reference, so
    // it has to be declared before the table and outlive the loop.
    auto upper = [](ACDIP, ACDVariant& v) { v = v.stringValue() + "!"; };
    const std::vector<ChangeCase> cases = {
        {"insert x,y at 0,2 into a,b", texts({"a", "b"}),
         [](ManualListModel& m) { return m.insertObjects(texts({"x", "y"}), rows({0, 2})); }, true,
         {"x", "a", "y", "b"}, {{}, {}, rows({0, 2}), {}, {}}},
        {"insert at the end", texts({"a", "b"}),
         [](ManualListModel& m) { return m.insertObjects(texts({"x", "y"}), rows({2, 3})); }, true,
         {"a", "b", "x", "y"}, {{}, {}, rows({2, 3}), {}, {}}},
        {"insert at 0,5 into two objects is rejected", texts({"a", "b"}),
         [](ManualListModel& m) { return m.insertObjects(texts({"x", "y"}), rows({0, 5})); }, false, {"a", "b"}, {}},
        {"insert with fewer paths than objects is rejected", texts({"a"}),
         [](ManualListModel& m) { return m.insertObjects(texts({"x", "y"}), rows({0})); }, false, {"a"}, {}},
        {"insert with descending paths is rejected", texts({"a"}),
         [](ManualListModel& m) { return m.insertObjects(texts({"x", "y"}), rows({1, 0})); }, false, {"a"}, {}},
        {"insert nothing", texts({"a"}), [](ManualListModel& m) { return m.insertObjects({}, {}); }, false, {"a"}, {}},
        {"append to empty", {}, [](ManualListModel& m) { return m.appendObjects(texts({"x"})); }, true, {"x"},
         {{}, {}, rows({0}), {}, {}}},
        {"append x,y to a", texts({"a"}), [](ManualListModel& m) { return m.appendObjects(texts({"x", "y"})); }, true,
         {"a", "x", "y"}, {{}, {}, rows({1, 2}), {}, {}}},
        {"remove 1 and 3 from a..e", texts({"a", "b", "c", "d", "e"}),
         [](ManualListModel& m) { return m.removeObjects(rows({1, 3})); }, true, {"a", "c", "e"},
         {{}, rows({1, 3}), {}, {}, {}}},
        {"remove 7 from three objects", texts({"a", "c", "e"}),
         [](ManualListModel& m) { return m.removeObjects(rows({7})); }, false, {"a", "c", "e"}, {}},
        {"remove past the end announces only real rows", texts({"a", "b", "c"}),
         [](ManualListModel& m) { return m.removeObjects(rows({1, 3, 9})); }, true, {"a", "c"},
         {{}, rows({1}), {}, {}, {}}},
        {"remove unsorted is rejected", texts({"a", "b", "c"}),
         [](ManualListModel& m) { return m.removeObjects(rows({2, 0})); }, false, {"a", "b", "c"}, {}},
        {"remove repeated is rejected", texts({"a", "b", "c"}),
         [](ManualListModel& m) { return m.removeObjects(rows({1, 1})); }, false, {"a", "b", "c"}, {}},
        {"replace two", texts({"a", "b", "c"}),
         [](ManualListModel& m) { return m.updateObjects(texts({"C", "A"}), rows({2, 0})); }, true, {"A", "b", "C"},
         {rows({2, 0}), {}, {}, {}, {}}},
        {"replace with differing counts is rejected", texts({"a", "b"}),
         [](ManualListModel& m) { return m.updateObjects(texts({"x"}), rows({0, 1})); }, false, {"a", "b"}, {}},
        {"replace past the end is rejected", texts({"a", "b"}),
         [](ManualListModel& m) { return m.updateObjects(texts({"x"}), rows({2})); }, false, {"a", "b"}, {}},
        {"update in place", texts({"a", "b"}),
         [&](ManualListModel& m) { return m.updateObjects(rows({1}), upper); }, true, {"a", "b!"},
         {rows({1}), {}, {}, {}, {}}},
        {"update in place past the end is rejected", texts({"a"}),
         [&](ManualListModel& m) { return m.updateObjects(rows({0, 1}), upper); }, false, {"a"}, {}},
    };
    for (const auto& c : cases) {
        ManualListModel model(c.start);
        auto seen = std::make_shared<RecordingDelegate>();
        model.addDelegate(seen);
        EXPECT_EQ(c.change(model), c.applied) << c.what;
        EXPECT_EQ(strings(model), c.after) << c.what;
        // A refused change must leave the delegate silent, so there is no recorded delta to look
        // at and the remaining checks are skipped.
        if (!c.applied) {
            EXPECT_TRUE(seen->events.empty()) << c.what << ": a rejected change was announced";
            continue;
        }
        // Asserted rather than expected, because the next step indexes into the events and needs
        // all four to be there.
        ASSERT_EQ(seen->kinds(), (std::vector<std::string>{"willContent", "willDelta", "didDelta", "didContent"}))
            << c.what;
        // Index 2 is "didDelta", the delta as announced after the change was made.
        const IndexPathDelta& d = seen->events[2].delta;
        EXPECT_EQ(d.updated, c.delta.updated) << c.what;
        EXPECT_EQ(d.removed, c.delta.removed) << c.what;
        EXPECT_EQ(d.inserted, c.delta.inserted) << c.what;
        EXPECT_TRUE(d.removedSections.empty() && d.insertedSections.empty()) << c.what;
    }
}

// The will-change callback reads the model through the delta's old path. Row 1 still gives "b"
// there; if the removal had already happened, the same path would give "c".
TEST(ManualListModelTest, WillChangeStillSeesTheOldContent) {
    ManualListModel model(texts({"a", "b", "c"}));
    auto seen = std::make_shared<RecordingDelegate>();
    std::string at_will;
    seen->onWill = [&](Model* m, const IndexPathDelta& d) { at_will = m->objectAtACDIP(d.removed[0]).stringValue(); };
    model.addDelegate(seen);
    model.removeObjects(rows({1}));
    EXPECT_EQ(at_will, "b");
}

// Random insertions, removals and updates; a shadow list changed only by the
// delivered deltas must equal the model after each.
TEST(ManualListModelTest, DeltasReproduceTheModel) {
    // The seed starts the generator afresh, so a failure can be replayed from the seed and step
    // printed with it.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        std::mt19937 random(seed);
        ManualListModel model;
        auto seen = std::make_shared<RecordingDelegate>();
        model.addDelegate(seen);
        // Taken while the model is empty. Ungrouped, the shadow keeps one flat section even though
        // the model reports none yet.
        test::Shadow shadow(model, false);
        // Numbers are never reused within a seed, so every new text is unique and a row the shadow
        // failed to refresh cannot match by accident.
        int next_id = 0;
        for (int step = 0; step < 300; ++step) {
            const uint32_t n = static_cast<uint32_t>(model.objects().size());
            // 0 and 1 insert, 2 removes, 3 updates and 4 appends. With an empty list, 2 and 3 fall
            // through to the append, as there is no row to pick.
            const int op = static_cast<int>(random() % 5);
            // Keeps only this step's events; a delta left from an earlier step would be applied to
            // the shadow twice.
            seen->events.clear();
            if (op <= 1) {
                const uint32_t k = 1 + random() % 4;
                std::vector<uint32_t> picks;
                // Candidates are the n + k rows of the final list, and k distinct ones are kept.
                // Once sorted, such picks always fit: with n = 2 and k = 2, picks 0 and 3 insert
                // at the front, then at the end of the three rows there are by then.
                for (uint32_t i = 0; i < n + k; ++i) picks.push_back(i);
                std::shuffle(picks.begin(), picks.end(), random);
                picks.resize(k);
                // The shuffle leaves the picks in random order, and insertObjects refuses paths
                // that are not ascending.
                std::sort(picks.begin(), picks.end());
                std::vector<ACDVariant> objects;
                std::vector<ACDIP> ips;
                for (uint32_t p : picks) {
                    objects.emplace_back(test::label("o", next_id++));
                    ips.push_back(makeACDIP(0, p));
                }
                ASSERT_TRUE(model.insertObjects(objects, ips));
            } else if (op == 2 && n > 0) {
                std::vector<ACDIP> ips;
                for (uint32_t r = 0; r < n; ++r) {
                    // Takes about a quarter of the rows. Walking r upwards yields the ascending,
                    // unrepeated paths that removeObjects requires.
                    if (random() % 4 == 0) ips.push_back(makeACDIP(0, r));
                }
                // Falls back to one random row when the draw chose none, so there is something to
                // remove.
                if (ips.empty()) ips.push_back(makeACDIP(0, random() % n));
                ASSERT_TRUE(model.removeObjects(ips));
            } else if (op == 3 && n > 0) {
                std::vector<ACDIP> ips{makeACDIP(0, random() % n)};
                ASSERT_TRUE(model.updateObjects({ACDVariant(test::label("u", next_id++))}, ips));
            } else {
                ASSERT_TRUE(model.appendObjects({ACDVariant(test::label("a", next_id++))}));
            }
            // The model is already in its final state here, which apply needs because it reads the
            // new texts from it. An empty string means that the shadow matched.
            for (const auto& d : seen->didDeltas()) {
                const std::string error = shadow.apply(d, model);
                ASSERT_EQ(error, "") << "seed " << seed << " step " << step;
            }
        }
    }
}

}  // namespace
}  // namespace acd
