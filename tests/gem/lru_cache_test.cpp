#include "gem/lru_cache.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LRUCacheTest, EvictsTheLeastRecentlyUsedEntryBeyondCapacity) {
    gem::LRUCache<uint64_t, std::string> cache(3);
    cache.put(1, "a");
    cache.put(2, "b");
    cache.put(3, "c");
    std::string value;
    ASSERT_TRUE(cache.get(1, value));  // 1 becomes the most recent; 2 is now the oldest
    cache.put(4, "d");
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_FALSE(cache.get(2, value));
    EXPECT_TRUE(cache.get(1, value));
    EXPECT_EQ(value, "a");
    EXPECT_TRUE(cache.get(3, value));
    EXPECT_TRUE(cache.get(4, value));
}

TEST(LRUCacheTest, RePuttingAKeyReplacesItAndMakesItMostRecent) {
    gem::LRUCache<uint64_t, std::string> cache(2);
    cache.put(1, "a");
    cache.put(2, "b");
    cache.put(1, "a2");
    cache.put(3, "c");  // evicts 2, not 1
    std::string value;
    EXPECT_TRUE(cache.get(1, value));
    EXPECT_EQ(value, "a2");
    EXPECT_FALSE(cache.get(2, value));
    EXPECT_EQ(cache.size(), 2u);
}

TEST(LRUCacheTest, RemoveAnswersWhetherTheKeyWasThere) {
    gem::LRUCache<std::string, int64_t> cache(1000);
    cache.put("x", 7);
    EXPECT_TRUE(cache.remove("x"));
    EXPECT_FALSE(cache.remove("x"));
    int64_t value = -1;
    EXPECT_FALSE(cache.get("x", value));
    EXPECT_EQ(value, -1);
    EXPECT_EQ(cache.size(), 0u);
}

TEST(LRUCacheTest, ThousandAndFirstPutEvictsOnlyTheOldest) {
    gem::LRUCache<uint64_t, int> cache(1000);
    for (uint64_t i = 1; i <= 1001; ++i) cache.put(i, static_cast<int>(i));
    int value = 0;
    EXPECT_EQ(cache.size(), 1000u);
    EXPECT_FALSE(cache.get(1, value));
    EXPECT_TRUE(cache.get(2, value));
    EXPECT_TRUE(cache.get(1001, value));
}

}  // namespace
