// The favourites registry under threads: callers on several threads asking
// for the caches of two signed-in addresses (one without a database) while
// another drops and asks again get one cache per address and database, and
// the lists still load on "main". Run under ThreadSanitizer too.
#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "src/mail/favorites/favorites_globle_cache.h"
#include "tests/src/mail/module/module_world.h"

namespace {

using moduleworld::ModuleWorld;
using moduleworld::runMainUntil;

TEST(FavoritesRegistry, ThreadsShareOneCachePerAddressWhileOthersDropIt) {
    ModuleWorld w;
    auto sdk = wan::SDKContext::sharedInstance();
    auto stranger = std::make_shared<wan::MutableAccount>();
    stranger->setEmail("nobody@example.com");

    constexpr int kThreads = 6;
    constexpr int kRounds = 40;
    std::vector<std::vector<std::shared_ptr<wan::FavoritesGlobleCache>>> seen(kThreads);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            for (int r = 0; r < kRounds; ++r) {
                if (t == 0) {
                    // One thread keeps dropping the stranger's cache.
                    wan::FavoritesGlobleCache::Drop(stranger->email());
                    wan::FavoritesGlobleCache::GetInstance(sdk, stranger)->isSqlModelReady();
                } else {
                    auto cache = wan::FavoritesGlobleCache::GetInstance(sdk, w.world.account);
                    (void)cache->isSqlModelReady();
                    seen[t].push_back(std::move(cache));
                }
            }
        });
    }
    go = true;
    for (auto& thread : threads) thread.join();

    std::set<wan::FavoritesGlobleCache*> distinct;
    for (const auto& caches : seen) {
        for (const auto& cache : caches) distinct.insert(cache.get());
    }
    ASSERT_EQ(distinct.size(), 1u) << "one cache for the signed-in address and its database";
    auto cache = wan::FavoritesGlobleCache::GetInstance(sdk, w.world.account);
    EXPECT_EQ(cache.get(), *distinct.begin());
    EXPECT_EQ(cache->database(), w.world.database);
    EXPECT_TRUE(runMainUntil([&] { return cache->isSqlModelReady(); }));
    EXPECT_FALSE(wan::FavoritesGlobleCache::GetInstance(sdk, stranger)->isSqlModelReady()) << "no database, no list";

    seen.clear();
    wan::FavoritesGlobleCache::Drop(stranger->email());
    wan::FavoritesGlobleCache::Drop(mailworld::kEmail);
    quenrak::test::drainMain();
}

}  // namespace
