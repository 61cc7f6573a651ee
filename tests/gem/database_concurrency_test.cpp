/*
 * Runs jobs against a real gem context from several threads and checks what others see of each
 * commit: readers the table sums, a change responder the row ids, read connections their cached
 * rows. Writes go through the context's write jobs, and a test waits for the last of them, or
 * drains notices and readers, before it compares anything. Random work uses fixed seeds, so the
 * same sequence of operations comes back on every run. The cache tests start from one committed
 * folder row and look it up by rid inside read jobs of the connection under test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "folder.h"
#include "gem_test_support.h"

namespace {

using gemtest::Recorder;
using gemtest::TestDatabase;

TEST(DatabaseConcurrencyTest, ReadersNeverSeeAPartialTransfer) {
    TestDatabase db;
    constexpr int kAccounts = 10;
    constexpr int64_t kStart = 1000;
    ASSERT_TRUE(db.exec("CREATE TABLE accounts (id INTEGER PRIMARY KEY, balance INTEGER)"));
    db.context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        for (int i = 0; i < kAccounts; ++i) {
            auto q = c->query("INSERT INTO accounts VALUES (?, ?)");
            q->bind(int64_t{i});
            q->bind(kStart);
            q->execute();
        }
    });

    std::atomic<bool> done{false};
    std::atomic<int> violations{0};
    std::atomic<int64_t> reads{0};
    // Nothing between here and the joins may return early: destroying a thread that is still
    // joinable ends the process, so this stretch has no ASSERT.
    std::vector<std::thread> readers;
    for (int r = 0; r < 8; ++r) {
        readers.emplace_back([&] {
            while (!done.load()) {
                db.context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
                    auto q = c->query("SELECT sum(balance), count(*) FROM accounts");
                    // A transfer moves 1 to 50 between two rows, so a reader that saw just the
                    // debit would get a sum between 9950 and 9999 instead of 10000.
                    if (!q || !q->next() || q->int64ValueAtIndex(0) != kAccounts * kStart ||
                        q->int64ValueAtIndex(1) != kAccounts) {
                        ++violations;
                    }
                });
                ++reads;
            }
        });
    }
    // The generator is used only on the test's own thread, while jobs are being posted, so it
    // needs no lock although readers are running.
    std::mt19937 random(7);
    std::atomic<int> committed{0};
    for (int t = 0; t < 1000; ++t) {
        const int64_t from = random() % kAccounts;
        // Adds an offset of 1 to 9 modulo 10, so the two accounts always differ: from 7 with a
        // remainder of 4 gives (7 + 1 + 4) % 10 = 2.
        const int64_t to = (from + 1 + random() % (kAccounts - 1)) % kAccounts;
        const int64_t amount = 1 + random() % 50;
        // The amounts and ids are captured by value because the job may run after this loop pass
        // has ended; only the counter is shared, and it lives until the test returns.
        db.context->executeReadWriteInTransaction2(
            [=, &committed](const std::shared_ptr<gem::ReadWriteConnection>& c, bool&,
                             gem::TransactionCompletion& completion) {
                auto debit = c->query("UPDATE accounts SET balance = balance - ? WHERE id = ?");
                debit->bind(amount);
                debit->bind(from);
                debit->execute();
                auto credit = c->query("UPDATE accounts SET balance = balance + ? WHERE id = ?");
                credit->bind(amount);
                credit->bind(to);
                credit->execute();
                // Counting from the transaction's result rather than in the job body leaves out a
                // transfer whose statements ran but did not commit.
                completion = [&committed](const gem::TransactionResult& r) {
                    if (r.committed()) ++committed;
                };
            });
    }
    // Write jobs run in order: once this one ran, all of them have.
    db.context->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>&) {});
    // Set only after the last write job, so the readers keep querying during all the transfers.
    // Joining them next makes the counters final and ends their use of the locals they captured.
    done = true;
    for (auto& reader : readers) reader.join();
    EXPECT_EQ(committed.load(), 1000);
    EXPECT_EQ(violations.load(), 0);
    // With no reads at all, zero violations would prove nothing.
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(db.scalar("SELECT sum(balance) FROM accounts"), kAccounts * kStart);
}

TEST(DatabaseConcurrencyTest, NoticesMatchTheRowsTriggersSawChangeInCommitOrder) {
    TestDatabase db;
    ASSERT_TRUE(db.exec("CREATE TABLE items (rid INTEGER PRIMARY KEY, v INTEGER)"));
    ASSERT_TRUE(db.exec("CREATE TABLE audit (seq INTEGER PRIMARY KEY AUTOINCREMENT, rid INTEGER)"));
    for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
        // A DELETE trigger has no NEW row, so the deleted rid has to come from OLD.
        const std::string row = std::string(event) == "DELETE" ? "OLD" : "NEW";
        ASSERT_TRUE(db.exec(std::string("CREATE TRIGGER audit_") + event + " AFTER " + event +
                            " ON items BEGIN INSERT INTO audit (rid) VALUES (" + row + ".rid); END"));
    }
    // Notices caused by the setup are delivered before the recorder is added, so it starts with
    // none of them.
    db.drainNotices();
    auto recorder = std::make_shared<Recorder>();
    db.context->addChangeResponder(recorder);

    std::mt19937 random(11);
    std::vector<int64_t> live;
    int64_t next_rid = 1;
    int64_t seen_seq = 0;
    std::vector<gem::RowIdSet> expected;
    for (int t = 0; t < 1000; ++t) {
        const bool wants_rollback = random() % 10 == 0;
        // The job edits copies of the model, which replace the originals only on commit. After a
        // rollback the next round starts from the old rows and hands out the same rids again.
        std::vector<int64_t> after = live;
        int64_t after_next = next_rid;
        gem::RowIdSet audited;
        int64_t audited_to = seen_seq;
        auto result = db.context->executeReadWriteAndWaitInTransaction(
            [&](const std::shared_ptr<gem::ReadWriteConnection>& c, bool& rollback) {
                const int ops = 1 + static_cast<int>(random() % 4);
                for (int i = 0; i < ops; ++i) {
                    // With no rows left only an insert is possible; this also keeps the pick below
                    // from taking a remainder by zero.
                    const int kind = after.empty() ? 0 : static_cast<int>(random() % 3);
                    if (kind == 0) {
                        auto q = c->query("INSERT INTO items VALUES (?, ?)");
                        q->bind(after_next);
                        q->bind(int64_t{t});
                        q->execute();
                        after.push_back(after_next++);
                    } else {
                        const size_t pick = random() % after.size();
                        auto q = c->query(kind == 1 ? "UPDATE items SET v = v + 1 WHERE rid = ?"
                                                    : "DELETE FROM items WHERE rid = ?");
                        q->bind(after[pick]);
                        q->execute();
                        if (kind == 2) after.erase(after.begin() + static_cast<long>(pick));
                    }
                }
                // Read inside the transaction, since a rollback takes the audit rows away too.
                // Rows past seen_seq are this transaction's own, and the set folds repeats:
                // inserting rid 5 and then updating it writes two audit rows but one entry.
                auto q = c->query("SELECT seq, rid FROM audit WHERE seq > ? ORDER BY seq");
                q->bind(seen_seq);
                while (q->next()) {
                    audited_to = q->int64ValueAtIndex(0);
                    audited.insert(q->int64ValueAtIndex(1));
                }
                rollback = wants_rollback;
            });
        if (result.committed()) {
            live = after;
            next_rid = after_next;
            seen_seq = audited_to;
            // One set for each commit, in commit order. A rolled back round adds none, so a notice
            // sent for it would make the two lists differ.
            expected.push_back(audited);
        } else {
            ASSERT_EQ(result.outcome, gem::TransactionOutcome::kRolledBack);
        }
    }
    db.drainNotices();
    std::vector<gem::RowIdSet> told;
    // The triggers write to audit as well, so notices for other tables are passed over.
    for (const auto& [table, rids] : recorder->notices()) {
        if (table == "items") told.push_back(rids);
    }
    EXPECT_EQ(told, expected);
}

// The folder table made, with one row ("Inbox") inserted; null when either
// failed.
std::shared_ptr<gemtest::MutableFolder> insertedFolder(TestDatabase& db) {
    // The class is registered with the context before the migration callback sets up its table.
    gemtest::Folder::registerClass(db.context);
    const bool made = db.context
                          ->setupWithTableMigrationCB([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
                              gemtest::Folder::setupTable(db.context, c);
                          })
                          .committed();
    if (!made) return nullptr;
    auto row = std::make_shared<gemtest::MutableFolder>(db.context);
    row->setName("Inbox");
    bool inserted = false;
    db.context->executeReadWriteAndWait([&](const auto& c) { inserted = row->insertObject(c); });
    return inserted ? row : nullptr;
}

TEST(DatabaseConcurrencyTest, ChangedRowMissesTheCacheOnEveryReadConnection) {
    TestDatabase db;
    db.context->database()->setPoolLimit(4);
    auto row = insertedFolder(db);
    ASSERT_TRUE(row);
    // Work left over from the insert is finished first, so that it cannot empty the caches filled
    // below.
    db.drainNotices();
    db.drainReaders();
    std::vector<std::shared_ptr<gem::ReadConnection>> connections;
    for (int i = 0; i < 4; ++i) connections.push_back(db.context->readConn());
    connections.push_back(db.context->database()->readConnWithIdentifier("betweenMails", nullptr));
    for (const auto& c : connections) {
        c->executeReadAndWait([&] {
            // Loading the row puts it in this connection's cache, and the next line proves it.
            // Without that, the miss checked after the update could come from a cache that never
            // held the row.
            ASSERT_TRUE(gemtest::Folder::objectWithRID(row->rid(), c));
            EXPECT_TRUE(c->getCachedObject(gemtest::Folder::kClassID, row->rid()));
        });
    }
    row->setUnreadCount(3);
    db.context->executeReadWriteAndWait([&](const auto& c) { ASSERT_TRUE(row->updateObject(c)); });
    for (const auto& c : connections) {
        c->executeReadAndWait([&] { EXPECT_FALSE(c->getCachedObject(gemtest::Folder::kClassID, row->rid())); });
    }
}

// An idle connection is not woken by commits: it drops their rows before its
// next job. Past what it keeps track of (many commits, or more rows than its
// cache holds) it drops the whole cache of the changed tables instead; a row
// changed in either way must still miss the cache.
TEST(DatabaseConcurrencyTest, IdleConnectionDropsRowsOfManyOrLargeCommitsBeforeItsNextJob) {
    TestDatabase db;
    auto row = insertedFolder(db);
    ASSERT_TRUE(row);
    db.drainReaders();
    auto reader = db.context->readConn();
    auto cache = [&] {
        reader->executeReadAndWait([&] { ASSERT_TRUE(gemtest::Folder::objectWithRID(row->rid(), reader)); });
    };
    // Starts as true, so a job that did not run counts as a row still cached and fails the checks
    // for a miss.
    auto cached = [&] {
        bool found = true;
        reader->executeReadAndWait(
            [&] { found = reader->getCachedObject(gemtest::Folder::kClassID, row->rid()) != nullptr; });
        return found;
    };

    // A second row takes the filler commits, so that none of them touches the row being watched.
    auto other = std::make_shared<gemtest::MutableFolder>(db.context);
    other->setName("Other");
    db.context->executeReadWriteAndWait([&](const auto& c) { ASSERT_TRUE(other->insertObject(c)); });

    // The row changes only in the last of many commits.
    cache();
    ASSERT_TRUE(cached());
    for (int i = 0; i < 40; ++i) {
        other->setUnreadCount(i + 1);
        db.context->executeReadWriteAndWait([&](const auto& c) { ASSERT_TRUE(other->updateObject(c)); });
    }
    row->setUnreadCount(50);
    db.context->executeReadWriteAndWait([&](const auto& c) { ASSERT_TRUE(row->updateObject(c)); });
    EXPECT_FALSE(cached());

    // The first case emptied the cache, so the row is loaded again before the second case: one
    // commit with 1500 new rows, in which the watched row changes last.
    cache();
    ASSERT_TRUE(cached());
    db.context->executeReadWriteAndWait([&](const auto& c) {
        for (int i = 0; i < 1500; ++i) {
            auto added = std::make_shared<gemtest::MutableFolder>(db.context);
            added->setName("Folder " + std::to_string(i));
            ASSERT_TRUE(added->insertObject(c));
        }
        row->setUnreadCount(100);
        ASSERT_TRUE(row->updateObject(c));
    });
    EXPECT_FALSE(cached());
    // The row read again is the committed one.
    std::shared_ptr<gemtest::Folder> read;
    reader->executeReadAndWait([&] { read = gemtest::Folder::objectWithRID(row->rid(), reader); });
    ASSERT_TRUE(read);
    // The first case committed 50, so 100 can only come from the second commit.
    EXPECT_EQ(read->unreadCount(), 100);
}

}  // namespace
