// The window queries against SQLite itself: paging through a table with
// NULL, integer, double and text sort values, each page anchored at the last
// row of the one before, reads every row exactly once and in order; the
// refresh bound keeps exactly the rows up to its anchor.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "acd/sql_maker.h"
#include "list_model_fixtures.h"
#include "sql_list_fixtures.h"

namespace acd {
namespace {

using test::ItemDatabase;

struct Read {
    std::vector<int64_t> rids;
    std::vector<ACDVariant> anchors;  // per row: its sort values as a row object
};

Read run(ItemDatabase& db, const std::string& sql, const std::vector<ACDVariant>& parameters) {
    Read out;
    db.context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto q = c->query(sql);
        ASSERT_TRUE(q) << sql;
        SQLMaker::bindParameters(*q, parameters);
        while (q->next()) {
            auto row = test::ItemRow::objectFromQuery(q, 1, false);
            out.rids.push_back(q->int64ValueAtIndex(0));
            out.anchors.push_back(ACDVariant(std::static_pointer_cast<IACDKV>(row)));
        }
    });
    return out;
}

TEST(SQLMakerIntegrationTest, PagesNeitherSkipNorRepeatRows) {
    ItemDatabase db;
    std::mt19937 random(7);
    const std::vector<ACDVariant> dates = {ACDVariant(), int64_t{1}, 1.0000001, 1.0000002, 1.00000015, int64_t{2},
                                           -0.5,         1e15 + 0.5, "x",       "x'y",     2.0};
    ASSERT_TRUE(db.write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        for (int64_t rid = 1; rid <= 300; ++rid) {
            ItemDatabase::insert(c, rid, rid % 3, dates[random() % dates.size()], test::label("s", random() % 4));
        }
    }));

    for (const std::string terms : {"sendDate", "sendDate:0", "sendDate:0;subject", "subject;sendDate:0", ""}) {
        for (const std::string condition : {"", "folder = 1 OR folder = 2"}) {
            SCOPED_TRACE(terms + " / " + condition);
            SQLMaker maker("Item", condition, terms);
            std::vector<ACDVariant> none;
            const Read full = run(db, maker.windowSQL(nullptr, -1, nullptr, none), none);
            ASSERT_FALSE(full.rids.empty());

            std::vector<int64_t> paged;
            std::optional<ACDVariant> anchor;
            for (int page = 0; page < 200; ++page) {
                std::vector<ACDVariant> parameters;
                const Read r = run(db, maker.windowSQL(nullptr, 7, anchor ? &*anchor : nullptr, parameters), parameters);
                paged.insert(paged.end(), r.rids.begin(), r.rids.end());
                if (r.rids.size() < 7) break;
                anchor = r.anchors.back();
            }
            EXPECT_EQ(paged, full.rids);

            // The refresh bound of row k keeps exactly rows 0..k.
            std::set<int64_t> all(full.rids.begin(), full.rids.end());
            for (size_t k : {size_t{0}, full.rids.size() / 3, full.rids.size() / 2, full.rids.size() - 1}) {
                std::vector<ACDVariant> parameters;
                const Read r = run(db, maker.refreshSQL(all, nullptr, &full.anchors[k], parameters), parameters);
                EXPECT_EQ(r.rids, std::vector<int64_t>(full.rids.begin(), full.rids.begin() + k + 1)) << k;
            }
        }
    }
}

// A refresh names its rows in bound places up to a limit and in the text
// beyond it; either way it reads exactly the named rows that exist, match
// the condition and sort no later than the anchor, in order.
TEST(SQLMakerIntegrationTest, RefreshReadsExactlyTheNamedRowsThatQualify) {
    ItemDatabase db;
    ASSERT_TRUE(db.write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        for (int64_t rid = 1; rid <= 600; ++rid) ItemDatabase::insert(c, rid, rid % 3, rid, "s");
    }));
    SQLMaker maker("Item", "folder = 1 OR folder = 2", "sendDate:0");
    const ACDVariant anchor = test::row({{"sendDate", int64_t{300}}, {"rid", int64_t{300}}});
    const auto range = [](int64_t from, int64_t to) {
        std::set<int64_t> rids;
        for (int64_t rid = from; rid <= to; ++rid) rids.insert(rid);
        return rids;
    };
    std::set<int64_t> past_the_table = range(1, 600);
    past_the_table.insert(700);
    const size_t limit = SQLMaker::kMaxBoundRids;
    struct Case {
        const char* what;
        std::set<int64_t> rids;
    };
    const std::vector<Case> cases = {
        {"one row", {5}},
        {"three rows in four places", {5, 6, 9}},
        {"a row that does not match and one that does not exist", {3, 4, 900}},
        {"as many as are bound", range(1, static_cast<int64_t>(limit))},
        {"one more than are bound", range(1, static_cast<int64_t>(limit) + 1)},
        {"every row and one past the table", past_the_table},
    };
    for (const auto& c : cases) {
        for (const bool bounded : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (bounded ? ", bounded" : ""));
            std::vector<int64_t> expected;
            for (auto it = c.rids.rbegin(); it != c.rids.rend(); ++it) {
                if (*it <= 600 && *it % 3 != 0 && (!bounded || *it >= 300)) expected.push_back(*it);
            }
            std::vector<ACDVariant> parameters;
            const std::string sql = maker.refreshSQL(c.rids, nullptr, bounded ? &anchor : nullptr, parameters);
            EXPECT_EQ(run(db, sql, parameters).rids, expected);
        }
    }
}

}  // namespace
}  // namespace acd
