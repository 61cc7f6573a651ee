// The Qt faces of the database layer over a real database file: jobs run
// with connection wrappers, statements bind and read Qt values, and a
// statement that did not compile answers safely.
#include <gtest/gtest.h>

#include <QDateTime>

#include "bridge/foundation/gem_handles.h"
#include "gem/context.h"
#include "tests/support/temp_dir.h"

namespace {

struct Database {
    quenrak::test::TempDir dir;
    GemContext context;
    Database() {
        EXPECT_TRUE(context.setDBPath(QString::fromStdString(dir.file("ui.sqlite"))));
        EXPECT_TRUE(context.executeReadWriteAndWait([](const GemReadWriteConnection& c) {
            EXPECT_TRUE(c.queryWithSQL("CREATE TABLE t (n INTEGER, s TEXT)").execute());
        }));
    }
};

TEST(GemUi, ValuesBindByKindAndReadBack) {
    Database db;
    ASSERT_FALSE(db.context.isNull());
    EXPECT_TRUE(db.context.executeReadWriteAndWait([](const GemReadWriteConnection& c) {
        ASSERT_FALSE(c.isNull());
        // A date binds nothing, so the text takes its place; 2.7 binds 2.
        EXPECT_TRUE(c.queryWithSQL("INSERT INTO t (n, s) VALUES (?, ?)")
                        .bindValue(2.7)
                        .bindValue(QDateTime::currentDateTime())
                        .bindValue(QString::fromUtf8("收件箱"))
                        .execute());
        EXPECT_TRUE(c.queryWithSQL("INSERT INTO t (n, s) VALUES (?, ?)").bindValue(true).bindValue(QVariant()).execute());
        EXPECT_TRUE(c.queryWithSQL("INSERT INTO t (n, s) VALUES (?, ?)")
                        .bindValue(qlonglong{1} << 40)
                        .bindValue(QString::fromUtf8("a\0b", 3))
                        .execute());
    }));
    struct Row {
        qint64 n;
        QString s;
    };
    std::vector<Row> rows;
    EXPECT_TRUE(db.context.executeReadAndWait([&](const GemReadConnection& c) {
        GemSQLQuery query = c.queryWithSQL("SELECT n, s, n * 1.5 FROM t ORDER BY rowid");
        while (query.next()) {
            rows.push_back({query.int64ValueAtIndex(0), query.stringValueAtIndex(1)});
            EXPECT_DOUBLE_EQ(query.doubleValueAtIndex(2), 1.5 * query.int64ValueAtIndex(0));
            EXPECT_TRUE(query.boolValueAtIndex(0));  // 1 << 40 too
        }
    }));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].n, 2);
    EXPECT_EQ(rows[0].s, QString::fromUtf8("收件箱"));
    EXPECT_EQ(rows[1].n, 1);
    // NULL reads as "", never as a null text.
    EXPECT_FALSE(rows[1].s.isNull());
    EXPECT_EQ(rows[1].s, "");
    EXPECT_EQ(rows[2].n, qint64{1} << 40);
    EXPECT_EQ(rows[2].s, "a");  // up to its first zero byte
}

TEST(GemUi, BytesThatAreNotUtf8ReadAsANullText) {
    Database db;
    EXPECT_TRUE(db.context.executeReadWriteAndWait([](const GemReadWriteConnection& c) {
        EXPECT_TRUE(c.queryWithSQL("INSERT INTO t (n, s) VALUES (1, CAST(x'ff41' AS TEXT))").execute());
    }));
    EXPECT_TRUE(db.context.executeReadAndWait([](const GemReadConnection& c) {
        GemSQLQuery query = c.queryWithSQL("SELECT s FROM t");
        ASSERT_TRUE(query.next());
        EXPECT_TRUE(query.stringValueAtIndex(0).isNull());
    }));
}

TEST(GemUi, AStatementThatDoesNotCompileAnswersSafely) {
    Database db;
    EXPECT_TRUE(db.context.executeReadAndWait([](const GemReadConnection& c) {
        GemSQLQuery query = c.queryWithSQL("SELEKT nothing");
        EXPECT_TRUE(query.isNull());
        query.bindValue(1).bindValue("x");
        EXPECT_FALSE(query.next());
        EXPECT_FALSE(query.execute());
        EXPECT_EQ(query.int64ValueAtIndex(0), 0);
        EXPECT_EQ(query.doubleValueAtIndex(0), 0.0);
        EXPECT_FALSE(query.boolValueAtIndex(0));
        EXPECT_EQ(query.stringValueAtIndex(0), "");
    }));
    GemSQLQuery empty;
    EXPECT_FALSE(empty.next());
    EXPECT_EQ(empty.int32ValueAtIndex(3), 0);
}

TEST(GemUi, EmptyBlocksRunJobsThatDoNothingAndQueuedJobsRun) {
    Database db;
    EXPECT_TRUE(db.context.executeReadAndWait({}));
    EXPECT_TRUE(db.context.executeReadWriteAndWait({}));
    EXPECT_TRUE(db.context.executeRead({}));
    db.context.executeReadWrite([](const GemReadWriteConnection& c) {
        EXPECT_TRUE(c.queryWithSQL("INSERT INTO t (n) VALUES (5)").execute());
    });
    // A waiting write runs after the queued one on the same queue.
    EXPECT_TRUE(db.context.executeReadWriteAndWait({}));
    qint64 count = -1;
    EXPECT_TRUE(db.context.executeReadAndWait([&](const GemReadConnection& c) {
        GemSQLQuery query = c.queryWithSQL("SELECT count(*) FROM t WHERE n = 5");
        if (query.next()) count = query.int64ValueAtIndex(0);
    }));
    EXPECT_EQ(count, 1);
    // A context without a database runs nothing and says so.
    GemContext idle{std::shared_ptr<gem::Context>()};
    EXPECT_FALSE(idle.executeReadAndWait([](const GemReadConnection&) { ADD_FAILURE(); }));
}

}  // namespace
