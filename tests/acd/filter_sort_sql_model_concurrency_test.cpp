// A live window over a busy table: another thread commits random inserts,
// updates and deletes (NULL, integer and double sort values, single rows and
// bulk changes) while the main thread delivers deltas and asks for more
// rows. Once everything has settled, the list built only from delivered
// deltas equals the model, the model equals the first rows of an
// independent query, and no row is shown twice.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <set>
#include <thread>

#include "acd/filter_sort_sql_model.h"
#include "list_model_fixtures.h"
#include "sql_list_fixtures.h"

namespace acd {
namespace {

using test::ItemDatabase;
using test::ItemRow;
using ItemModel = FilterSortSQLModel<ItemRow, ItemRow>;

// Small ranges make ties likely, also between an integer and an equal double such as 7 and 7.0, so
// the rid tie-break is exercised. One draw in five gives NULL, and two in five spread over 0 to
// 19999.
ACDVariant randomDate(std::mt19937& random) {
    switch (random() % 5) {
        case 0:
            return ACDVariant();
        case 1:
            return ACDVariant(static_cast<int64_t>(random() % 50));
        case 2:
            return ACDVariant(static_cast<double>(random() % 50) + 0.25 * (random() % 4));
        default:
            return ACDVariant(static_cast<int64_t>(random() % 20000));
    }
}

std::vector<int64_t> shownRids(const Model& model) {
    std::vector<int64_t> out;
    for (uint32_t s = 0; s < model.numberOfSections(); ++s) {
        for (uint32_t r = 0; r < model.numberOfRowsInSection(s); ++r) {
            out.push_back(model.objectAtACDIP(makeACDIP(s, r)).valueForKey("rid").longLongValue());
        }
    }
    return out;
}

// The sort terms go to the model as they are; the test maps sendDate:0 to DESC and anything else
// to ascending when it builds its own query. A negative window means no limit.
struct Case {
    const char* what;
    std::string terms;
    std::string group;
    int64_t window;
};

// gtest allows only letters, digits and underscores in these names, so the descriptions in Case
// cannot serve. The index follows the order of the Values list below; a case added there needs a
// name here, or the index runs past the array.
std::string caseName(size_t index) {
    static const char* const names[] = {"NewestFirst", "OldestFirstGrouped", "Unlimited"};
    return names[index];
}

class LiveWindowUnderWrites : public ::testing::TestWithParam<Case> {};

TEST_P(LiveWindowUnderWrites, DeltasRebuildTheModelAndTheWindowIsAPrefix) {
    const Case c = GetParam();
    ItemDatabase db;
    std::mt19937 setup_random(11);
    // Once the setup write has returned, only the writer thread touches this counter; a use from
    // the main thread would need synchronization.
    int64_t next_rid = 1;
    ASSERT_TRUE(db.write([&](const std::shared_ptr<gem::ReadWriteConnection>& conn) {
        for (; next_rid <= 10000; ++next_rid) {
            ItemDatabase::insert(conn, next_rid, setup_random() % 2, randomDate(setup_random),
                                 std::string(1, static_cast<char>('a' + setup_random() % 3)));
        }
    }));

    auto model = std::make_shared<ItemModel>();
    auto seen = std::make_shared<test::RecordingDelegate>();
    model->addDelegate(seen);
    ASSERT_TRUE(model->setup(db.context, "folder = ?", c.terms, c.group, c.window,
                             [](const std::shared_ptr<gem::SQLQuery>& q) { q->bind(int64_t{1}); }, nullptr, false,
                             nullptr, ACDVariant(), true));
    auto connection = model->engine()->readConnection();
    // The first load does not block, so it must have arrived before the shadow copies the model.
    // The delta hook is set after the copy and before the writer starts, or the shadow would miss
    // changes.
    db.quiesce(connection);
    const bool grouped = !c.group.empty();
    test::Shadow shadow(*model, grouped);
    std::vector<std::string> errors;
    std::atomic<int> deltas{0};
    seen->onDid = [&](Model*, const IndexPathDelta& d) {
        const std::string error = shadow.apply(d, *model);
        if (!error.empty()) errors.push_back(error);
        ++deltas;
    };

    // rid ascending breaks ties in both sort directions, and the model is held to the same rule.
    // The writer uses this text to pick its targets, and the final check uses it to read the
    // expected rows.
    const std::string order = " ORDER BY sendDate" + std::string(c.terms == "sendDate:0" ? " DESC" : "") + ", rid";
    std::atomic<bool> done{false};
    std::thread writer([&] {
        std::mt19937 random(29);
        for (int t = 0; t < 250; ++t) {
            db.write([&](const std::shared_ptr<gem::ReadWriteConnection>& conn) {
                // Aim at the rows in and near the window.
                std::vector<int64_t> near;
                auto q = conn->query("SELECT rid FROM Item WHERE folder = 1" + order + " LIMIT 120");
                while (q && q->next()) near.push_back(q->int64ValueAtIndex(0));
                // Ten of the 250 commits (t = 0, 25, up to 225) carry 200 changes each; the others
                // carry one to five.
                const int ops = t % 25 == 0 ? 200 : 1 + static_cast<int>(random() % 5);
                for (int i = 0; i < ops; ++i) {
                    // Two draws in three aim at a row near the window. The others span 1 to
                    // next_rid, so the target may be deleted already or not yet inserted, and the
                    // statement then changes no row.
                    const int64_t target =
                        !near.empty() && random() % 3 != 0 ? near[random() % near.size()] : 1 + random() % next_rid;
                    switch (random() % 5) {
                        case 0:
                            ItemDatabase::insert(conn, next_rid++, random() % 2, randomDate(random), "n");
                            break;
                        case 1: {
                            // Flips the folder between 0 and 1, so a row enters or leaves the list
                            // while its sort value stays the same.
                            auto u = conn->query("UPDATE Item SET folder = 1 - folder WHERE rid = ?");
                            u->bind(target);
                            u->execute();
                            break;
                        }
                        case 2: {
                            auto d = conn->query("DELETE FROM Item WHERE rid = ?");
                            d->bind(target);
                            d->execute();
                            break;
                        }
                        default: {
                            auto u = conn->query("UPDATE Item SET sendDate = ? WHERE rid = ?");
                            test::bindValue(*u, randomDate(random));
                            u->bind(target);
                            u->execute();
                        }
                    }
                }
            });
        }
        done = true;
    });

    // Deliver while the writer runs, asking for more rows now and then.
    auto loop = zorvel::platform::MainLoop::instance();
    std::mt19937 main_random(5);
    int asked = 0;
    int answered = 0;
    while (!done) {
        const int before = deltas;
        loop->runUntil([&] { return done || deltas > before; }, std::chrono::milliseconds(200));
        if (main_random() % 8 == 0) {
            ++asked;
            model->engine()->loadMore([&](uint64_t) { ++answered; }, 1 + main_random() % 20);
        }
    }
    // The writer may finish with deltas still undelivered. After the join no further commit can
    // come, so quiescing brings the list to its final state, which the checks below depend on.
    writer.join();
    db.quiesce(connection);

    // gtest evaluates the streamed message only when the check fails, so front() is not called on
    // an empty vector.
    EXPECT_TRUE(errors.empty()) << errors.size() << " deltas did not fit, first: " << errors.front();
    EXPECT_GT(deltas.load(), 0);
    EXPECT_EQ(answered, asked);
    if (grouped) {
        EXPECT_EQ(shadow.contents(), test::readSections(*model));
    } else {
        EXPECT_EQ(shadow.contents(), (std::vector<test::ShadowSection>{{"", test::readFlat(*model)}}));
    }
    std::vector<int64_t> shown = shownRids(*model);
    const std::set<int64_t> distinct(shown.begin(), shown.end());
    EXPECT_EQ(distinct.size(), shown.size()) << "a row is shown twice";
    const std::vector<int64_t> all = db.rids("SELECT rowid FROM Item WHERE folder = 1" + order);
    const std::vector<int64_t> prefix(all.begin(), all.begin() + std::min(all.size(), shown.size()));
    if (grouped) {
        // Sections reorder the rows for display; the window is still a prefix.
        std::sort(shown.begin(), shown.end());
        std::vector<int64_t> sorted_prefix = prefix;
        std::sort(sorted_prefix.begin(), sorted_prefix.end());
        EXPECT_EQ(shown, sorted_prefix);
    } else {
        EXPECT_EQ(shown, prefix);
    }
    // The prefix check alone would pass if an unlimited list had lost its tail: 9 rows shown out
    // of 10 are still a prefix.
    if (c.window < 0) {
        EXPECT_EQ(shown.size(), all.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, LiveWindowUnderWrites,
                         ::testing::Values(Case{"newest first", "sendDate:0", "", 50},
                                           Case{"oldest first, grouped", "sendDate", "subject", 50},
                                           Case{"unlimited", "sendDate:0", "", -1}),
                         [](const auto& info) { return caseName(info.index); });

}  // namespace
}  // namespace acd
