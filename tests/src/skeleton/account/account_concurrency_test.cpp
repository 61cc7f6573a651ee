// The accounts kit under threads: rows of the account table read on many
// queues while other databases of other column orders are set up, and the
// account module's list read from other threads while logins complete on
// "main", and the drive's creator names read on one thread while another
// stores new ones.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "account.h"
#include "src/skeleton/account/alias_name_cache.h"
#include "tests/gem/gem_test_support.h"
#include "tests/src/skeleton/account/account_world.h"

namespace quenrak::test {
namespace {

std::shared_ptr<gemtest::TestDatabase> accountDatabase(const std::string& before, const std::string& email) {
    auto db = std::make_shared<gemtest::TestDatabase>();
    if (!before.empty()) {
        EXPECT_TRUE(db->exec(before));
        EXPECT_TRUE(db->exec("PRAGMA user_version = 1"));
    }
    wan::Account::registerClass(db->context);
    db->context->setLatestVersion(1);
    db->context->setMinimumVersion(1);
    auto context = db->context;
    EXPECT_TRUE(db->context
                    ->setupWithTableMigrationCB([context](const std::shared_ptr<gem::ReadWriteConnection>& c) {
                        wan::Account::setupTable(context, c);
                    })
                    .committed());
    auto row = std::make_shared<wan::MutableAccount>(db->context);
    row->setEmail(email);
    row->setNickname("n-" + email);
    row->setRetrievalStatus(-1);
    db->context->executeReadWriteAndWait([&](const auto& c) { EXPECT_TRUE(row->insertObject(c)); });
    return db;
}

TEST(AccountConcurrency, RowsAreReadThroughTheirOwnDatabasesOrderWhileOthersAreSetUp) {
    const std::vector<std::string> orders = {
        "",
        "CREATE TABLE Account (email TEXT, rid INTEGER PRIMARY KEY AUTOINCREMENT)",
        "CREATE TABLE Account (nickname TEXT, retrievalStatus INTEGER, email TEXT, rid INTEGER PRIMARY KEY)",
    };
    std::vector<std::shared_ptr<gemtest::TestDatabase>> readers;
    for (size_t i = 0; i < orders.size(); ++i) {
        readers.push_back(accountDatabase(orders[i], "r" + std::to_string(i) + "@quenrak.test"));
    }
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::atomic<int> reads{0};
    std::vector<std::thread> threads;
    for (size_t t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            while (!stop.load()) {
                const size_t i = (t + reads.load()) % readers.size();
                const std::string email = "r" + std::to_string(i) + "@quenrak.test";
                readers[i]->context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
                    auto q = wan::Account::queryWithCondition("email = ?", c);
                    q->bind(email);
                    if (!q->next()) {
                        ++wrong;
                        return;
                    }
                    auto row = wan::Account::objectFromQuery(q, 0, false);
                    if (row->email() != email || row->nickname() != "n-" + email || row->retrievalStatus() != -1 ||
                        row->providerType() != 9) {
                        ++wrong;
                    }
                });
                ++reads;
            }
        });
    }
    // Meanwhile new databases of every order are set up, each publishing
    // its own column positions.
    for (int round = 0; round < 12; ++round) {
        accountDatabase(orders[static_cast<size_t>(round) % orders.size()], "w@quenrak.test");
    }
    while (reads.load() < 200) std::this_thread::yield();
    stop = true;
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(AccountConcurrency, TheAccountListIsReadFromOtherThreadsWhileLoginsComplete) {
    AccountWorld world;
    const std::vector<std::string> emails = {"ada@quenrak.test", "bob@quenrak.test", "cy@quenrak.test"};
    for (const auto& email : emails) world.seed(email);
    world.Start();
    auto module = world.module();
    std::atomic<bool> stop{false};
    std::atomic<size_t> largest{0};
    std::thread reader([&] {
        while (!stop.load()) {
            const auto accounts = module->getAllAccounts();
            for (const auto& account : accounts) {
                if (!account || !module->HasLogin(account)) continue;
                module->serviceLocated(account->email());
                module->UserDatabasePath(account->email());
            }
            size_t seen = largest.load();
            while (accounts.size() > seen && !largest.compare_exchange_weak(seen, accounts.size())) {
            }
        }
    });
    for (const auto& email : emails) EXPECT_TRUE(world.signIn(email)) << email;
    stop = true;
    reader.join();
    EXPECT_EQ(module->getAllAccounts().size(), emails.size());
    EXPECT_LE(largest.load(), emails.size());
}

// A listing reads creator names in its write job while another listing
// stores the names the service returned: every name read is empty or the
// address's own, and a name once found stays where it was as the cache grows.
TEST(AccountConcurrency, CreatorNamesAreReadWhileOthersAreStored) {
    wan::AliasNameMemCache cache;
    cache.AddAlias("first@quenrak.test", "First");
    const std::string& first = cache.GetAlias("first@quenrak.test");
    constexpr int kNames = 20000;
    std::atomic<bool> wrong{false};
    std::thread reader([&] {
        for (int round = 0; round < 4; ++round) {
            for (int i = 0; i < kNames; i += 7) {
                const std::string& name = cache.GetAlias("u" + std::to_string(i) + "@q");
                if (!name.empty() && name != "User " + std::to_string(i)) wrong = true;
            }
        }
    });
    for (int i = 0; i < kNames; ++i) cache.AddAlias("u" + std::to_string(i) + "@q", "User " + std::to_string(i));
    reader.join();
    EXPECT_FALSE(wrong.load());
    EXPECT_EQ(first, "First");
    EXPECT_EQ(cache.GetAlias("u19999@q"), "User 19999");
}

}  // namespace
}  // namespace quenrak::test
