/*
 * Checks the SQL text that SQLMaker writes and the values it hands back for binding, without
 * opening a database. A maker is built from a table name, a filter condition and sort terms, and
 * its queries, position predicates and parsed sort order are compared with literal expectations.
 * Text and parameters are checked as a pair, because a placeholder finds its value by position
 * alone. Placeholders inside the filter condition stay in the text but add nothing to the
 * parameters, so their values have to be bound separately.
 */
#include "acd/sql_maker.h"

#include <gtest/gtest.h>

#include "list_model_fixtures.h"
#include "tests/support/capture_logger.h"

namespace acd {
namespace {

std::string printed(const std::vector<ACDVariant>& values) {
    std::string out;
    for (const auto& v : values) out += test::describe(v) + " ";
    return out;
}

TEST(SQLMakerTest, WindowAndRefreshTexts) {
    // 42 is the tie-breaker: rows that share a = 7 are ordered by rid, so a position needs both
    // values.
    const ACDVariant anchor = test::row({{"a", int64_t{7}}, {"rid", int64_t{42}}});
    struct Case {
        const char* what;
        std::string condition;
        std::string terms;
        std::function<std::string(SQLMaker&, std::vector<ACDVariant>&)> build;
        std::string sql;
        std::vector<ACDVariant> parameters;
    };
    // Descending from a = 7, the next rows have a smaller a or NULL, which SQLite sorts lowest, or
    // the same a and a rid above 42; hence 7, 7, 42. The refresh of {5, 3, 9} binds 3, 5, 9 and
    // repeats 9 to fill a fourth place, which changes nothing in an IN list. Spacing counts too:
    // two spaces follow that list.
    const std::vector<Case> cases = {
        {"first window", "c = ?", "a:0",
         [](SQLMaker& m, auto& p) { return m.windowSQL(nullptr, 50, nullptr, p); },
         "SELECT rowid, * FROM T WHERE (c = ?) ORDER BY a DESC, rid LIMIT 50", {}},
        {"no condition, no anchor: no WHERE", "", "a",
         [](SQLMaker& m, auto& p) { return m.windowSQL(nullptr, -1, nullptr, p); },
         "SELECT rowid, * FROM T ORDER BY a, rid", {}},
        {"limit 0 is written", "", "", [](SQLMaker& m, auto& p) { return m.windowSQL(nullptr, 0, nullptr, p); },
         "SELECT rowid, * FROM T ORDER BY rid LIMIT 0", {}},
        {"anchor without condition", "", "a:0",
         [&](SQLMaker& m, auto& p) { return m.windowSQL(nullptr, 10, &anchor, p); },
         "SELECT rowid, * FROM T WHERE (((T.a<? OR T.a IS NULL)) OR (T.a=? AND T.rid>?)) ORDER BY a DESC, rid LIMIT 10",
         {int64_t{7}, int64_t{7}, int64_t{42}}},
        {"anchor with an OR condition", "c = ? OR d = ?", "",
         [&](SQLMaker& m, auto& p) { return m.windowSQL(nullptr, 10, &anchor, p); },
         "SELECT rowid, * FROM T WHERE (c = ? OR d = ?) AND ((T.rid>?)) ORDER BY rid LIMIT 10", {int64_t{42}}},
        {"refresh without condition or anchor", "", "a:0",
         [](SQLMaker& m, auto& p) { return m.refreshSQL({5, 3, 9}, nullptr, nullptr, p); },
         "SELECT rowid, * FROM T NOT INDEXED WHERE rowid IN (?,?,?,?)  ORDER BY a DESC, rid",
         {int64_t{3}, int64_t{5}, int64_t{9}, int64_t{9}}},
        {"refresh with condition and anchor", "c = ? OR d = ?", "a:0",
         [&](SQLMaker& m, auto& p) { return m.refreshSQL({1}, nullptr, &anchor, p); },
         "SELECT rowid, * FROM T NOT INDEXED WHERE (c = ? OR d = ?) AND rowid IN (?)  AND ((T.a>?) OR (T.a=? AND T.rid<=?)) "
         "ORDER BY a DESC, rid",
         {int64_t{1}, int64_t{7}, int64_t{7}, int64_t{42}}},
    };
    for (const auto& c : cases) {
        SQLMaker maker("T", c.condition, c.terms);
        std::vector<ACDVariant> parameters;
        // The build fills the parameters, so it has to run before they are compared.
        EXPECT_EQ(c.build(maker, parameters), c.sql) << c.what;
        EXPECT_EQ(printed(parameters), printed(c.parameters)) << c.what;
    }
}

TEST(SQLMakerTest, PredicatesFollowNullOrderAndNeverInlineValues) {
    const ACDVariant nulls = test::row({{"a", ACDVariant()}, {"rid", int64_t{3}}});
    const ACDVariant quoted = test::row({{"a", "it's'; DROP TABLE T; --"}, {"b", 2.5}, {"rid", int64_t{3}}});
    struct Case {
        const char* what;
        std::string terms;
        const ACDVariant* anchor;
        // True asks for rows strictly after the anchor (rid>?), false for rows up to and including
        // it (rid<=?).
        bool after;
        std::string text;
        std::vector<ACDVariant> parameters;
    };
    // With n sort columns, each OR branch fixes the columns before it as equal and moves on in the
    // next one. For a, b and rid that takes 1 + 2 + 3 = 6 values. Comparing with NULL by = or < is
    // never true in SQL, so a NULL anchor needs IS NULL tests, and (0) stands for a branch that no
    // row can meet.
    const std::vector<Case> cases = {
        {"ascending after NULL: every value", "a", &nulls, true, "(T.a IS NOT NULL) OR (T.a IS NULL AND T.rid>?)",
         {int64_t{3}}},
        {"ascending before NULL: only NULLs", "a", &nulls, false, "(0) OR (T.a IS NULL AND T.rid<=?)", {int64_t{3}}},
        {"descending after NULL: only NULLs", "a:0", &nulls, true, "(0) OR (T.a IS NULL AND T.rid>?)", {int64_t{3}}},
        {"descending before NULL: every value", "a:0", &nulls, false,
         "(T.a IS NOT NULL) OR (T.a IS NULL AND T.rid<=?)", {int64_t{3}}},
        {"text and double are bound", "a;b:0", &quoted, true,
         "(T.a>?) OR (T.a=? AND (T.b<? OR T.b IS NULL)) OR (T.a=? AND T.b=? AND T.rid>?)",
         {"it's'; DROP TABLE T; --", "it's'; DROP TABLE T; --", 2.5, "it's'; DROP TABLE T; --", 2.5, int64_t{3}}},
    };
    for (const auto& c : cases) {
        SQLMaker maker("T", "", c.terms);
        std::vector<ACDVariant> parameters;
        const std::string text = c.after ? maker.positionPredicateAfter(*c.anchor, "", parameters)
                                         : maker.positionPredicateBefore(*c.anchor, "", parameters);
        EXPECT_EQ(text, c.text) << c.what;
        EXPECT_EQ(printed(parameters), printed(c.parameters)) << c.what;
        // The quoted text may appear in the parameters but not in the statement.
        EXPECT_EQ(text.find("DROP"), std::string::npos) << c.what;
    }
    // A prefix names a join's alias.
    SQLMaker maker("Mail", "", "date:0");
    std::vector<ACDVariant> parameters;
    const ACDVariant anchor = test::row({{"date", int64_t{1}}, {"rid", int64_t{2}}});
    EXPECT_EQ(maker.positionPredicateAfter(anchor, "M", parameters), "((M.date<? OR M.date IS NULL)) OR (M.date=? AND M.rid>?)");
    // Here the prefix carries its own dot, while the predicate above takes the bare alias and adds
    // the dot itself.
    EXPECT_EQ(maker.orderByClause("M."), "M.date DESC, M.rid");
}

TEST(SQLMakerTest, SortTermsParse) {
    quenrak::test::ScopedCaptureLogger log;
    struct Case {
        const char* terms;
        bool complete;
        std::vector<std::string> columns;
        std::vector<bool> ascending;
    };
    // A comma separates terms as a semicolon does, but the space after it stays in the column
    // name. Terms read before a malformed one are kept.
    const std::vector<Case> cases = {
        {"a:0;b", true, {"a", "b", "rid"}, {false, true, true}},
        {"", true, {"rid"}, {true}},
        {"a, b", true, {"a", " b", "rid"}, {true, true, true}},
        {"rid:0", true, {"rid", "rid"}, {false, true}},
        // A malformed term ends the parse; rid still closes the order so
        // that queries with an anchor stay valid.
        {"a:1:0", false, {"rid"}, {true}},
        {"a;b:1:0", false, {"a", "rid"}, {true, true}},
        {"a;b:x", false, {"a", "rid"}, {true, true}},
    };
    for (const auto& c : cases) {
        SQLMaker maker("T", "", "");
        // The constructor has already parsed an empty list. The single closing rid expected here
        // shows that a second parse replaces the earlier order.
        EXPECT_EQ(maker.parseSortTerms(c.terms), c.complete) << c.terms;
        EXPECT_EQ(maker.sortColumns(), c.columns) << c.terms;
        EXPECT_EQ(maker.ascendingFlags(), c.ascending) << c.terms;
    }
}

TEST(SQLMakerTest, RidListAndCondition) {
    EXPECT_EQ(SQLMaker::ridListString({}), "()");
    LoadedRidMap one{{7, 7}};
    EXPECT_EQ(SQLMaker::ridListString(one), "(7)");
    SQLMaker maker("T", "", "");
    EXPECT_EQ(maker.filterCondition(), "");
    maker.setFilterCondition("a = ? OR b = ?");
    // The parentheses keep an OR inside the condition from splitting apart once AND is added after
    // it.
    EXPECT_EQ(maker.filterCondition(), "(a = ? OR b = ?)");
    maker.setLoadedRidMap(&one);
    // The maker hands back the same address, so the map must outlive its use there.
    EXPECT_EQ(maker.loadedRidMap(), &one);
}

}  // namespace
}  // namespace acd
