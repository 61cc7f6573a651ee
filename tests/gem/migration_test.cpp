/*
 * Checks how a Context brings a database file to the latest schema: creating a new one, wiping one
 * that is too old, rebuilding a changed table, running numbered steps and syncing indexes. A test
 * first shapes the file, often with createOldMailTable, then calls setup and inspects the result
 * through names, scalar and the steps that were recorded. The stored version is SQLite's
 * user_version, and the tests compare it with the latest and minimum versions set on the context.
 * Later tests trace the SQL itself to show what a set-up does not run.
 */
#include <gtest/gtest.h>

#include <set>

#include "folder.h"
#include "gem_test_support.h"
#include "mail.h"

namespace {

using gemtest::TestDatabase;

// Registers Mail and steps 2 to 5 on a fresh database for each test. A step does nothing but
// record its number, unless it is the one chosen to fail.
struct MigrationTest : ::testing::Test {
    void SetUp() override {
        gemtest::Mail::registerClass(db.context);
        db.context->setLatestVersion(5);
        db.context->setMinimumVersion(1);
        for (int version = 2; version <= 5; ++version) {
            // version is captured by value because the loop variable is gone when the steps run.
            // failing_step is read through this at that time, so a test can still set it after
            // SetUp.
            db.context->addMigration(version, [this, version](const std::shared_ptr<gem::ReadWriteConnection>& c) {
                steps.push_back(version);
                // The table does not exist, so SQLite already rejects the statement when compiling
                // it. The step ignores the result; the failure has to reach the transaction by
                // itself.
                if (version == failing_step) c->query("INSERT INTO no_such_table VALUES (1)");
            });
        }
    }

    // Runs the whole set-up in one write transaction; tests may call it again to act as the next
    // start on the same file.
    gem::TransactionResult setup() {
        return db.context->setupWithTableMigrationCB([this](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            gemtest::Mail::setupTable(db.context, c);
        });
    }

    // Lists the schema entries of one type, such as "table" or "index". SQLite's own entries, such
    // as automatic indexes, are filtered out so that results can be compared exactly.
    std::set<std::string> names(const std::string& type) {
        std::set<std::string> out;
        db.context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto q = c->query("SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite_%'");
            q->bind(type);
            while (q->next()) out.insert(q->stringValueAtIndex(0));
        });
        return out;
    }

    // The Mail table of an older schema: "senderDate" where "sendDate" is now.
    void createOldMailTable(int version) {
        std::string old = gemtest::Mail::tableSchema();
        // The 10 characters replaced are sendDate with its two quotes. Searching for the quoted
        // name relies on the schema text quoting its columns that way.
        old.replace(old.find("'sendDate'"), 10, "'senderDate'");
        ASSERT_TRUE(db.exec(old));
        ASSERT_TRUE(db.exec("INSERT INTO Mail (rid, itemID, isRead, senderDate) VALUES (1, 'a', 0, 1700000000)"));
        // Without this the file would stay at version 0, which is below the minimum of 1, and the
        // set-up would drop the row just inserted.
        ASSERT_TRUE(db.exec("PRAGMA user_version = " + std::to_string(version)));
    }

    TestDatabase db;
    std::vector<int> steps;
    // 0 matches no step, since the lowest registered one is 2.
    int failing_step = 0;
};

TEST_F(MigrationTest, NewFileGetsTablesAndIndexesAndTheLatestVersionWithoutSteps) {
    auto result = setup();
    ASSERT_TRUE(result.committed()) << result.message;
    // Steps 2 to 5 are registered, but a new file starts from the current description and has
    // nothing to step through.
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(db.scalar("PRAGMA user_version"), 5);
    EXPECT_TRUE(db.context->versionWritten());
    const std::set<std::string> expected = {"Mail_itemID_idx", "Mail_localID_idx",   "Mail_sendDate_idx",
                                            "Mail_isRead_idx", "Mail_sessionID_idx", "Mail_folderRID_idx",
                                            "Mail_folderRID_isRead_sendDate_rid_idx"};
    EXPECT_EQ(names("index"), expected);
}

TEST_F(MigrationTest, StoredVersionBelowTheMinimumDropsEverything) {
    // No version is written here, so user_version stays 0 and falls below the minimum of 1,
    // although the file already has tables.
    ASSERT_TRUE(db.exec("CREATE TABLE Old (a)"));
    ASSERT_TRUE(db.exec("CREATE INDEX Old_a ON Old (a)"));
    ASSERT_TRUE(db.exec(gemtest::Mail::tableSchema()));
    ASSERT_TRUE(db.exec("INSERT INTO Mail (rid, itemID) VALUES (1, 'x')"));
    auto result = setup();
    ASSERT_TRUE(result.committed()) << result.message;
    // Old is gone for good, while Mail is there again but empty: it was dropped with the rest and
    // then created anew.
    EXPECT_EQ(names("table"), (std::set<std::string>{"Mail"}));
    EXPECT_EQ(db.scalar("SELECT count(*) FROM Mail"), 0);
    EXPECT_TRUE(steps.empty());
}

TEST_F(MigrationTest, RenamedColumnIsCarriedOverAndViewsAndTriggersSurviveTheRebuild) {
    createOldMailTable(3);
    // The old table has no sendDate yet. SQLite does not resolve a view's columns when creating
    // it, so this succeeds and the view becomes usable only after the migration.
    ASSERT_TRUE(db.exec("CREATE VIEW UnreadMail AS SELECT rid, sendDate FROM Mail WHERE isRead = 0"));
    ASSERT_TRUE(db.exec("CREATE TABLE Inbox (itemID TEXT)"));
    // This trigger belongs to Inbox and merely writes to Mail, whereas mail_audit below sits on
    // Mail itself. A rebuild of Mail affects the two differently, so both are checked.
    ASSERT_TRUE(db.exec("CREATE TRIGGER inbox_to_mail AFTER INSERT ON Inbox BEGIN "
                        "INSERT INTO Mail (rid, itemID) VALUES (100, NEW.itemID); END"));
    ASSERT_TRUE(db.exec("CREATE TABLE Audit (rid INTEGER)"));
    ASSERT_TRUE(db.exec("CREATE TRIGGER mail_audit AFTER UPDATE ON Mail BEGIN "
                        "INSERT INTO Audit VALUES (NEW.rid); END"));
    auto result = setup();
    ASSERT_TRUE(result.committed()) << result.message;
    // The file is at version 3, so steps 2 and 3 are skipped.
    EXPECT_EQ(steps, (std::vector<int>{4, 5}));
    EXPECT_EQ(db.scalar("SELECT sendDate FROM Mail WHERE rid = 1"), 1700000000);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM pragma_table_info('Mail') WHERE name = 'senderDate'"), 0);
    EXPECT_EQ(db.scalar("SELECT sendDate FROM UnreadMail WHERE rid = 1"), 1700000000);
    ASSERT_TRUE(db.exec("INSERT INTO Inbox VALUES ('pushed')"));
    EXPECT_EQ(db.scalar("SELECT count(*) FROM Mail WHERE itemID = 'pushed'"), 1);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"), 2);
    // The table's own trigger is back on the rebuilt table.
    const int64_t audited = db.scalar("SELECT count(*) FROM Audit WHERE rid = 1");
    // The count is taken just before this update and compared as a difference, so audit rows
    // written during the migration do not matter.
    ASSERT_TRUE(db.exec("UPDATE Mail SET isRead = 1 WHERE rid = 1"));
    EXPECT_EQ(db.scalar("SELECT count(*) FROM Audit WHERE rid = 1"), audited + 1);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM sqlite_master WHERE name = 'Mail_bkp'"), 0);
    EXPECT_EQ(db.scalar("PRAGMA user_version"), 5);
}

TEST_F(MigrationTest, FailingStepRollsEverythingBackAndKeepsTheStoredVersion) {
    createOldMailTable(3);
    // From version 3 the first step due is 4, so the failure comes before step 5 is reached.
    failing_step = 4;
    auto result = setup();
    EXPECT_FALSE(result.committed());
    EXPECT_EQ(result.outcome, gem::TransactionOutcome::kRolledBack);
    EXPECT_EQ(steps, (std::vector<int>{4}));  // stopped at the failure
    EXPECT_EQ(db.scalar("PRAGMA user_version"), 3);
    // The context must not report a version as written when the transaction that wrote it was
    // undone.
    EXPECT_FALSE(db.context->versionWritten());
    // The table migration of the same job was rolled back too.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM pragma_table_info('Mail') WHERE name = 'senderDate'"), 1);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM pragma_table_info('Mail') WHERE name = 'sendDate'"), 0);
}

TEST_F(MigrationTest, SecondRunWithAnUnchangedDescriptionOnlyReads) {
    ASSERT_TRUE(setup().committed());
    std::vector<std::string> statements;
    bool migrated = false;
    int changes_before = 0;
    int changes_after = 0;
    db.context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        // SQLite takes a plain C function here, so the lambda captures nothing and gets the vector
        // through the context pointer.
        sqlite3_trace_v2(
            c->handle(), SQLITE_TRACE_STMT,
            [](unsigned, void* out, void* stmt, void*) {
                // sqlite3_sql returns the text as prepared, with placeholders unfilled, which is
                // why the expected statement below contains a question mark.
                static_cast<std::vector<std::string>*>(out)->push_back(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)));
                return 0;
            },
            &statements);
        changes_before = sqlite3_total_changes(c->handle());
        migrated = db.context->migrateTable("Mail", gemtest::Mail::tableColumns(), gemtest::Mail::tableSchema(),
                                            gemtest::Mail::tableIndexes(), c);
        changes_after = sqlite3_total_changes(c->handle());
        // Tracing is switched off before the job ends because the connection outlives the local
        // vector the callback writes to.
        sqlite3_trace_v2(c->handle(), 0, nullptr, nullptr);
    });
    EXPECT_TRUE(migrated);
    // The total counts rows inserted, changed or deleted on this connection, so equality means no
    // row was touched.
    EXPECT_EQ(changes_after, changes_before);
    // "SELECT * FROM Mail LIMIT 0" is only compiled (for its column names),
    // never stepped, so the trace does not show it.
    EXPECT_EQ(statements, (std::vector<std::string>{
                              "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE",
                              "PRAGMA INDEX_LIST('Mail')"}));
}

TEST_F(MigrationTest, IndexSyncDropsUnwantedOwnIndexesOnly) {
    ASSERT_TRUE(setup().committed());
    ASSERT_TRUE(db.exec("CREATE INDEX Mail_subject_idx ON Mail (subject)"));
    ASSERT_TRUE(db.exec("CREATE INDEX foreign_brief ON Mail (brief)"));
    ASSERT_TRUE(db.exec("DROP INDEX Mail_isRead_idx"));
    // The file is at version 5 after the first set-up; raising the latest version makes the next
    // one meet an older file.
    db.context->setLatestVersion(6);
    ASSERT_TRUE(setup().committed());
    const auto indexes = names("index");
    // Mail_subject_idx has the table's prefix and the _idx ending but is not in the description,
    // so it goes. foreign_brief lacks that form and stays, and the described Mail_isRead_idx is
    // built again.
    EXPECT_EQ(indexes.count("Mail_subject_idx"), 0u);
    EXPECT_EQ(indexes.count("foreign_brief"), 1u);
    EXPECT_EQ(indexes.count("Mail_isRead_idx"), 1u);
}

// A kit may add indexes of its own after its tables are set up, as the
// calendar does; the set-up at the next sign-in leaves them alone instead of
// dropping them for the kit to build again.
TEST_F(MigrationTest, KitIndexOutsideTheDescriptionSurvivesTheNextSetUpUntouched) {
    std::vector<std::string> statements;
    // Off for the first set-up, so the statements that create the tables are not recorded; only
    // the repeat is examined.
    bool tracing = false;
    auto kit_setup = [&] {
        return db.context->setupWithTableMigrationCB([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            if (tracing) {
                sqlite3_trace_v2(
                    c->handle(), SQLITE_TRACE_STMT,
                    [](unsigned, void* out, void* stmt, void*) {
                        static_cast<std::vector<std::string>*>(out)->push_back(
                            sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)));
                        return 0;
                    },
                    &statements);
            }
            gemtest::Mail::setupTable(db.context, c);
            // The name has the Mail_ prefix but no _idx ending. IF NOT EXISTS leaves an existing
            // index alone and would also rebuild a dropped one.
            c->query("CREATE INDEX IF NOT EXISTS Mail_folderRID_subject ON Mail (folderRID, subject)")->execute();
            if (tracing) sqlite3_trace_v2(c->handle(), 0, nullptr, nullptr);
        });
    };
    ASSERT_TRUE(kit_setup().committed());
    db.context->setLatestVersion(6);
    tracing = true;
    ASSERT_TRUE(kit_setup().committed());
    EXPECT_EQ(names("index").count("Mail_folderRID_subject"), 1u);
    // Finding the index afterwards is not enough, since the callback would have recreated it; the
    // recorded statements show whether it was dropped in between.
    for (const auto& statement : statements) EXPECT_EQ(statement.find("DROP INDEX"), std::string::npos) << statement;
}

TEST_F(MigrationTest, IndexNamesReadFromTheFileNameOnlyThemselves) {
    ASSERT_TRUE(setup().committed());
    // Own (by prefix), unwanted, and each a different way to bend a statement
    // built from it: a space, quotes, and a comment that would leave a wanted
    // index's name behind.
    const std::vector<std::string> odd = {"Mail_a b_idx", "Mail_it's_idx", "Mail_\"quoted\"_idx",
                                          "Mail_sendDate_idx --x_idx"};
    for (const std::string& name : odd) {
        // Builds a quoted SQL identifier by doubling each inner double quote: Mail_"quoted"_idx
        // becomes "Mail_""quoted""_idx". The closing quote is added in the statement below.
        std::string quoted = "\"";
        for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        ASSERT_TRUE(db.exec("CREATE INDEX " + quoted + "\" ON Mail (subject)")) << name;
    }
    db.context->setLatestVersion(6);
    const auto result = setup();
    ASSERT_TRUE(result.committed()) << result.message;
    const auto indexes = names("index");
    for (const std::string& name : odd) EXPECT_EQ(indexes.count(name), 0u) << name;
    EXPECT_EQ(indexes.count("Mail_sendDate_idx"), 1u) << "only the odd index was dropped";
}

TEST_F(MigrationTest, LatestBelowMinimumLowersTheMinimum) {
    db.context->setLatestVersion(1);
    db.context->setMinimumVersion(4);
    // The stored version 2 lies between the latest, 1, and the requested minimum, 4, so the
    // outcome depends on which minimum is applied.
    createOldMailTable(2);
    ASSERT_TRUE(setup().committed());
    EXPECT_EQ(db.context->minimumVersion(), 1);
    // Version 2 is not below the lowered minimum: the rows are kept.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM Mail"), 1);
    // The stored number goes down from 2 to 1: the file takes the latest version even when its own
    // was higher.
    EXPECT_EQ(db.scalar("PRAGMA user_version"), 1);
}

}  // namespace
