// The account tag caches reached from many threads: one cache per account
// whoever asks first, and look-ups off "main" while the list takes deltas.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "account.h"
#include "src/mail/tag/tags_globle_cache.h"
#include "tests/src/mail/mail_world.h"

namespace {

using mailworld::MailWorld;
using quenrak::test::runMainUntil;

class TagCacheThreads : public ::testing::Test {
protected:
    MailWorld world;
};

TEST_F(TagCacheThreads, EightThreadsAskingForTwoAccountsGetTwoCaches) {
    // A second account over the same database file is enough here: caches
    // are kept by address.
    auto other = world.account->mutableCopy();
    other->setEmail("ben@example.com");
    auto sdk = wan::SDKContext::sharedInstance();
    sdk->SetDataContext("ben@example.com", world.database);
    const std::shared_ptr<wan::Account> accounts[] = {world.account, other};

    std::vector<std::shared_ptr<wan::TagsGlobleCache>> got(8);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            ready++;
            while (ready.load() < 8) std::this_thread::yield();
            got[static_cast<size_t>(i)] = wan::TagsGlobleCache::GetInstance(sdk, accounts[i % 2]);
        });
    }
    for (auto& t : threads) t.join();
    std::set<wan::TagsGlobleCache*> distinct;
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(got[static_cast<size_t>(i)]);
        EXPECT_EQ(got[static_cast<size_t>(i)], got[static_cast<size_t>(i % 2)]) << i;
        distinct.insert(got[static_cast<size_t>(i)].get());
    }
    EXPECT_EQ(distinct.size(), 2u);

    // After a logout the address gets a new cache.
    wan::TagsGlobleCache::Drop("ben@example.com");
    EXPECT_NE(wan::TagsGlobleCache::GetInstance(sdk, other), got[1]);
    wan::TagsGlobleCache::Drop("ben@example.com");
    sdk->RemoveDataContext("ben@example.com");
    quenrak::test::drainMain();
}

TEST_F(TagCacheThreads, LookUpsOffMainSeeWholeListsWhileDeltasArrive) {
    auto cache = wan::TagsGlobleCache::GetInstance(wan::SDKContext::sharedInstance(), world.account);
    ASSERT_TRUE(cache);
    constexpr int kTags = 12;
    std::atomic<bool> stop{false};
    std::atomic<int> sawLast{0};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r) {
        readers.emplace_back([&] {
            auto mail = std::make_shared<wan::MutableMail>();
            mail->setTags({"1", "t0", "t5"});
            while (!stop.load()) {
                const auto all = cache->allTags();
                // Tags only ever arrive in order: a list holding t<k> holds
                // every tag before it.
                for (const auto& [value, tag] : all) {
                    const int k = std::stoi(value.substr(1));
                    for (int j = 0; j < k; ++j) {
                        if (!all.count("t" + std::to_string(j))) torn++;
                    }
                    if (!tag || tag->tagValue() != value) torn++;
                }
                cache->splitMailTags(mail, {"t1"});
                if (cache->hasTag("t" + std::to_string(kTags - 1))) sawLast++;
            }
        });
    }
    for (int k = 0; k < kTags; ++k) {
        const std::string value = "t" + std::to_string(k);
        world.exec("INSERT INTO Tag (tagValue, tagName, tagType) VALUES ('" + value + "', 'x', 0)");
        ASSERT_TRUE(runMainUntil([&] { return cache->hasTag(value); })) << value;
    }
    // The last delta's copy reaches the other threads.
    EXPECT_TRUE(runMainUntil([&] { return sawLast.load() > 0; }));
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(torn.load(), 0);
}

}  // namespace
