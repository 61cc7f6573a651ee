/*
 * Exercises prepared statements from SQL text through binding and stepping to reading columns,
 * each time on a fresh test database. Most tests write in a write job and read back in a separate
 * read job, so what they compare has been through the table. Statements belong to the connection a
 * job is given, and the cache tests compare pointers to tell a reused statement from a new one.
 * Two tests capture the log as well, to pin down the error lines and what must stay out of them.
 */
#include "gem/sql_query.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gem_test_support.h"
#include "tests/support/capture_logger.h"

namespace {

using gemtest::TestDatabase;

TEST(SQLQueryTest, InvalidSqlGivesNullAndOneParseErrorLine) {
    // Declared before the database, so it captures from the opening on and is still there when the
    // database is destroyed.
    quenrak::test::ScopedCaptureLogger log;
    TestDatabase db;
    std::shared_ptr<gem::SQLQuery> query;
    // `query` starts out null, so the null check alone would also pass if the job never ran; the
    // log line counted below shows that it did.
    db.context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) { query = c->query("SELEC 1"); });
    EXPECT_EQ(query, nullptr);
    quenrak::test::CaptureLogger::flush();
    int lines = 0;
    for (const auto& line : log->lines()) {
        // Comparing with 0 demands that the line starts with this text. Code 1 is SQLite's general
        // SQL error.
        if (line.message.find("sql parse error sql = (SELEC 1) code = 1, extend code = 1, msg (") == 0) {
            EXPECT_EQ(line.level, zorvel::kLogError);
            ++lines;
        }
    }
    EXPECT_EQ(lines, 1);
}

TEST(SQLQueryTest, BindsLandInParameterOrderAndResetStartsAgainAtOne) {
    TestDatabase db;
    ASSERT_TRUE(db.exec("CREATE TABLE t (a, b, c)"));
    db.context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto insert = c->query("INSERT INTO t VALUES (?, ?, ?)");
        ASSERT_TRUE(insert);
        insert->bind(int64_t{1});
        insert->bind(std::string("two"));
        insert->bind(3.5);
        // The position counts the parameters bound so far, so three binds give 3. After reset it
        // is 0 and the next bind goes to parameter 1.
        EXPECT_EQ(insert->bindPosition(), 3);
        EXPECT_TRUE(insert->execute());
        EXPECT_TRUE(insert->reset());
        EXPECT_EQ(insert->bindPosition(), 0);
        // Resetting an SQLite statement does not clear its bindings, so this second row becomes
        // 10, "two", 3.5 with a single new bind.
        insert->bind(int64_t{10});  // parameters 2 and 3 keep their bound values
        EXPECT_TRUE(insert->execute());
    });
    db.context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto q = c->query("SELECT a, b, c FROM t ORDER BY a");
        ASSERT_TRUE(q && q->next());
        EXPECT_EQ(q->int64ValueAtIndex(0), 1);
        EXPECT_EQ(q->stringValueAtIndex(1), "two");
        EXPECT_DOUBLE_EQ(q->doubleValueAtIndex(2), 3.5);
        ASSERT_TRUE(q->next());
        EXPECT_EQ(q->int64ValueAtIndex(0), 10);
        EXPECT_EQ(q->stringValueAtIndex(1), "two");
        EXPECT_FALSE(q->next());
    });
}

TEST(SQLQueryTest, TextsBoundFromTemporariesStayBoundUntilTheirPositionIsBoundAgain) {
    TestDatabase db;
    ASSERT_TRUE(db.exec("CREATE TABLE t (n, a, b)"));
    // Much longer than the nine characters of "short one", so the copy kept for that position has
    // to grow when it is bound again.
    const std::string longer(300, 'x');
    db.context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto insert = gem::SQLQuery::prepare(c, "INSERT INTO t VALUES (?, ?, ?)", true);
        ASSERT_TRUE(insert);
        // Each text dies before the step: the statement must hold its own copy.
        insert->bind(int64_t{1});
        insert->bind(std::string("short one"));
        // The pointer is dead as soon as this statement ends, well before execute() reads the
        // parameter.
        insert->bind(std::string("b1").c_str());
        EXPECT_TRUE(insert->execute());
        insert->reset();
        // A position bound again with a longer text, the others kept.
        insert->bind(int64_t{2});
        // Only the first two parameters are bound this time. The third keeps "b1" from the first
        // row, whose source string is long gone.
        insert->bind(std::string(longer));
        EXPECT_TRUE(insert->execute());
        insert->reset();
        insert->bind(int64_t{3});
        insert->bind(std::string());
        // A null pointer binds NULL, while the empty string before it binds an empty text; the
        // typeof columns tell the two apart.
        insert->bind(static_cast<const char*>(nullptr));
        EXPECT_TRUE(insert->execute());
    });
    db.context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto q = c->query("SELECT a, typeof(a), b, typeof(b) FROM t ORDER BY n");
        const std::vector<std::vector<std::string>> expected = {
            {"short one", "text", "b1", "text"},
            {longer, "text", "b1", "text"},
            {"", "text", "", "null"},
        };
        for (const auto& row : expected) {
            ASSERT_TRUE(q && q->next());
            // Reading a NULL as a string gives "", which is why the last expected row has "" next
            // to "null".
            for (uint16_t i = 0; i < row.size(); ++i) EXPECT_EQ(q->stringValueAtIndex(i), row[i]);
        }
        EXPECT_FALSE(q->next());
    });
}

// In place, a text keeps its every byte and an empty one, even without a
// buffer, is an empty text rather than NULL.
TEST(SQLQueryTest, TextsBoundInPlaceAreTextsAlsoWhenEmpty) {
    TestDatabase db;
    ASSERT_TRUE(db.exec("CREATE TABLE t (a, b, c)"));
    // The length is given because construction from the literal alone would stop at the zero byte
    // and keep just "ab".
    const std::string withZero("ab\0cd", 5);
    const std::string empty;
    db.context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto q = gem::SQLQuery::prepare(c, "INSERT INTO t VALUES (?, ?, ?)", true);
        ASSERT_TRUE(q);
        // Both strings are declared outside the job, so their bytes are still there when execute()
        // reads them; a temporary would not do for a bind in place.
        q->bindTextInPlace(withZero);
        q->bindTextInPlace(empty);
        // This view has a null data pointer, which SQLite itself would bind as NULL, so the method
        // has to handle that case to store an empty text.
        q->bindTextInPlace(std::string_view());
        EXPECT_EQ(q->bindPosition(), 3);
        EXPECT_TRUE(q->execute());
    });
    db.context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto q = c->query("SELECT a, typeof(a), b, typeof(b), c, typeof(c) FROM t");
        ASSERT_TRUE(q && q->next());
        EXPECT_EQ(q->stringValueAtIndex(0), withZero);
        // Columns 1, 3 and 5 are the typeof results for a, b and c.
        for (uint16_t i : {1, 3, 5}) EXPECT_EQ(q->stringValueAtIndex(i), "text") << i;
        EXPECT_EQ(q->stringValueAtIndex(2), "");
        EXPECT_EQ(q->stringValueAtIndex(4), "");
    });
}

TEST(SQLQueryTest, ColumnReadersHandleNullEmbeddedZerosAndEmptyBlobs) {
    TestDatabase db;
    ASSERT_TRUE(db.exec("CREATE TABLE t (s, b, n)"));
    const std::string withZero("ab\0cd", 5);
    db.context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto q = c->query("INSERT INTO t VALUES (?, ?, ?)");
        q->bind(withZero);
        q->bindBlob(nullptr, 0);  // an empty BLOB, not NULL
        q->bindNull();
        EXPECT_TRUE(q->execute());
    });
    db.context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto q = c->query("SELECT s, b, n, typeof(b) FROM t");
        ASSERT_TRUE(q && q->next());
        EXPECT_EQ(q->stringValueAtIndex(0), withZero);
        EXPECT_EQ(q->stringValueAtIndex(3), "blob");
        EXPECT_EQ(q->blobValueAtIndex(1).size, 0u);
        // The column type is what identifies a NULL here: the readers below return "", 0 and
        // false, the same as for a real empty or zero value.
        EXPECT_EQ(q->columnTypeAtIndex(2), SQLITE_NULL);
        EXPECT_EQ(q->stringValueAtIndex(2), "");
        EXPECT_EQ(q->int64ValueAtIndex(2), 0);
        EXPECT_FALSE(q->boolValueAtIndex(2));
        // A result column without an alias is named after its expression, hence "typeof(b)".
        EXPECT_EQ(q->columnNames(), (std::vector<std::string>{"s", "b", "n", "typeof(b)"}));
    });
}

TEST(SQLQueryTest, ConstraintViolationLogsTheTemplateWithCode19AndNoBoundValue) {
    quenrak::test::ScopedCaptureLogger log;
    TestDatabase db;
    ASSERT_TRUE(db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, secret TEXT)"));
    db.context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        // The first pass stores id 1 and the second collides with it, so execute() must succeed
        // for i = 0 and fail for i = 1.
        for (int i = 0; i < 2; ++i) {
            auto q = c->query("INSERT INTO t VALUES (?, ?)");
            q->bind(int64_t{1});
            q->bind(std::string("user-secret-value"));
            EXPECT_EQ(q->execute(), i == 0);
        }
    });
    quenrak::test::CaptureLogger::flush();
    bool found = false;
    for (const auto& line : log->lines()) {
        // Checked on every captured line, not just the error line, so the bound value may not turn
        // up anywhere in the log.
        EXPECT_EQ(line.message.find("user-secret-value"), std::string::npos);
        // 19 is SQLite's constraint error; 1555 is its primary key variant, 19 + 6 * 256. The
        // statement is logged with its question marks in place of values.
        if (line.message.find("sql execute error sql = (INSERT INTO t VALUES (?, ?)) code = 19, extend code = 1555") ==
            0) {
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

TEST(SQLQueryTest, NextOnAnEmptyResultIsFalseAtOnce) {
    TestDatabase db;
    ASSERT_TRUE(db.exec("CREATE TABLE t (a)"));
    db.context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto q = c->query("SELECT a FROM t");
        ASSERT_TRUE(q);
        // An empty result ends on the first step, so callers can loop on next() without checking
        // for rows first.
        EXPECT_FALSE(q->next());
    });
}

// Texts of one length told apart, and more of them in turn than the few
// found last that are tried before the cache's index.
TEST(SQLQueryTest, StatementCacheFindsEachTextsOwnStatementInAnyOrder) {
    TestDatabase db;
    db.context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        std::vector<std::shared_ptr<gem::SQLQuery>> made;
        // The seven texts differ only in their last digit, so a lookup that compared just the
        // lengths would return the wrong statement.
        for (int i = 0; i < 7; ++i) made.push_back(gem::SQLQuery::prepare(c, "SELECT " + std::to_string(i), true));
        for (int round = 0; round < 3; ++round) {
            // Starts with a direct repeat, then jumps about until all seven have been asked for,
            // so both recently found and older statements are looked up.
            for (int i : {3, 3, 0, 6, 1, 5, 2, 4, 0}) {
                auto found = gem::SQLQuery::prepare(c, "SELECT " + std::to_string(i), true);
                ASSERT_EQ(found, made[static_cast<size_t>(i)]) << i;
                // The previous use left the statement on its only row. next() can give that row
                // again only if prepare() hands the statement back reset.
                ASSERT_TRUE(found->next());
                EXPECT_EQ(found->int64ValueAtIndex(0), i);
            }
        }
    });
}

TEST(SQLQueryTest, StatementCacheReusesWithinOneTransactionOnly) {
    TestDatabase db;
    ASSERT_TRUE(db.exec("CREATE TABLE t (a)"));
    std::shared_ptr<gem::SQLQuery> first;
    std::shared_ptr<gem::SQLQuery> second;
    std::shared_ptr<gem::SQLQuery> later;
    const std::string sql = "INSERT INTO t VALUES (?)";
    db.context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        first = gem::SQLQuery::prepare(c, sql, true);
        first->bind(int64_t{1});
        first->execute();
        second = gem::SQLQuery::prepare(c, sql, true);
        // The first use had moved the position to 1, so 0 shows that a cached statement comes back
        // ready for binding from the start.
        EXPECT_EQ(second->bindPosition(), 0);
        // The same text given as a constant finds the same statement.
        EXPECT_EQ(gem::SQLQuery::prepare(c, "INSERT INTO t VALUES (?)", true), first);
    });
    EXPECT_EQ(first, second);
    db.context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        later = gem::SQLQuery::prepare(c, sql, true);
    });
    // `first` still holds the earlier statement, so a new one cannot happen to get the same
    // address and the comparison is meaningful.
    EXPECT_NE(later, first);
    // Read connections never cache.
    db.context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        // Caching is asked for in both calls, and both results are held while they are compared,
        // so differing pointers mean two separate statements.
        auto a = gem::SQLQuery::prepare(c, "SELECT 1", true);
        auto b = gem::SQLQuery::prepare(c, "SELECT 1", true);
        EXPECT_NE(a, b);
    });
}

}  // namespace
