// The SDK's shared containers are used from the main thread, the database
// queues and the task threads at once: the context's slots and databases,
// the user cache and the object pools must stay consistent under that.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "src/skeleton/pool/object_pool.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"
#include "tests/src/skeleton/skeleton_test_support.h"

namespace quenrak::test {
namespace {

// Runs the same body on eight threads against one shared container and checks afterwards, or
// through atomic counters, that no thread saw a broken state. The context test looks for values
// mixed from two writers, the cache test for differing users under one account, and the pool test
// for an object in the wrong slot. Expectations on these results are made after the threads are
// joined.
constexpr int kThreads = 8;

// Joins every thread before returning, so the body and the locals it refers to stay alive. The
// index is captured by value because the loop goes on changing it.
template <typename Body>
void onThreads(Body body) {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back([&, t] { body(t); });
    for (auto& thread : threads) thread.join();
}

class Pooled : public wan::BaseObject {
public:
    explicit Pooled(int32_t slot) : slot_(slot) {}
    int32_t GetObjectID() override { return slot_; }

private:
    const int32_t slot_;
};

TEST(SdkContainersConcurrency, ContextSlotsAndDatabasesFromManyThreads) {
    auto context = wan::SDKContext::sharedInstance();
    std::atomic<int> torn{0};
    onThreads([&](int t) {
        // Eight threads share three names, so threads 0, 3 and 6 all work on "db-0" and
        // registering collides with removing.
        const std::string name = "db-" + std::to_string(t % 3);
        for (int i = 0; i < 500; ++i) {
            // Each thread writes 40 copies of its own letter, so a mixed value shows as a second
            // letter or a wrong length.
            const std::string value = std::string(40, static_cast<char>('a' + t));
            context->SetConfigValue(wan::kConfigLanguage, value);
            const std::string seen = context->GetConfigValue(wan::kConfigLanguage);
            // Some thread's whole value, never a mixture of two.
            if (seen.size() != 40 || seen.find_first_not_of(seen[0]) != std::string::npos) ++torn;
            if (i % 2) context->SetDataContext(name, std::make_shared<gem::Context>());
            else context->RemoveDataContext(name);
            (void)context->HasDataContext(name);
            (void)context->GetContext(name);
            (void)context->MakeTaskIdentifier();
        }
    });
    EXPECT_EQ(torn, 0);
    // The context is the process-wide one, so databases left registered would reach later tests.
    for (int d = 0; d < 3; ++d) context->RemoveDataContext("db-" + std::to_string(d));
}

TEST(SdkContainersConcurrency, TheUserCacheGivesEveryThreadTheSameUser) {
    wan::UserCache cache;
    const int kAccounts = 16;
    std::vector<std::shared_ptr<wan::Account>> accounts;
    for (int a = 0; a < kAccounts; ++a) accounts.push_back(makeAccount("user" + std::to_string(a) + "@example.com"));
    std::vector<std::vector<std::shared_ptr<wan::User>>> seen(kThreads, std::vector<std::shared_ptr<wan::User>>(kAccounts));
    onThreads([&](int t) {
        for (int round = 0; round < 50; ++round) {
            for (int a = 0; a < kAccounts; ++a) {
                auto user = cache.AddUserIfNotExist(accounts[a], nullptr);
                // Each thread writes only its own row of seen, so the vectors need no lock.
                if (round == 0) seen[t][a] = user;
                (void)cache.GetUser(accounts[a]->email(), true);
                int visited = 0;
                cache.ForEachUser([&](const std::shared_ptr<wan::User>&) { ++visited; });
            }
        }
    });
    for (int a = 0; a < kAccounts; ++a) {
        for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t][a], seen[0][a]) << "account " << a;
    }
    // Removal from many threads unloads each user once.
    onThreads([&](int t) {
        // Thread t takes accounts t and t + 8, so each account is removed by name once while Clear
        // runs against it from all threads.
        for (int a = t; a < kAccounts; a += kThreads) cache.RemoveUser(accounts[a]->email());
        cache.Clear();
    });
    for (int a = 0; a < kAccounts; ++a) {
        EXPECT_TRUE(seen[0][a]->unloaded());
        EXPECT_EQ(cache.GetUser(accounts[a]->email(), false), nullptr);
    }
}

TEST(SdkContainersConcurrency, PoolSlotsAreReadWhileTheyAreReplaced) {
    wan::ObjectPool pool(wan::kUserPoolSize);
    std::atomic<int> wrong{0};
    onThreads([&](int t) {
        for (int i = 0; i < 2000; ++i) {
            const int32_t slot = (t + i) % wan::kUserPoolSize;
            // Odd threads replace objects and even ones read. An empty slot is skipped, as nothing
            // may have been stored there yet.
            if (t % 2) {
                pool.Set(std::make_shared<Pooled>(slot));
            } else if (auto object = pool.Get(slot)) {
                if (object->GetObjectID() != slot) ++wrong;
            }
        }
    });
    EXPECT_EQ(wrong, 0);
    pool.Clear();
}

}  // namespace
}  // namespace quenrak::test
