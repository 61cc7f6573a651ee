/*
 * Checks gem::LRUCache: which entry leaves when the cache is full, what counts as a use, and what
 * get and remove answer for a missing key. Four short tests pin single rules with hand-picked
 * keys. The last one drives the cache and a plain reference list through the same random steps and
 * compares them after each step.
 */
#include "gem/lru_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(LRUCacheTest, EvictsTheLeastRecentlyUsedEntryBeyondCapacity) {
    gem::LRUCache<uint64_t, std::string> cache(3);
    cache.put(1, "a");
    cache.put(2, "b");
    cache.put(3, "c");
    std::string value;
    ASSERT_TRUE(cache.get(1, value));  // 1 becomes the most recent; 2 is now the oldest
    // From most to least recent the keys are 1, 3, 2, so this put drops 2 and leaves 4, 1, 3.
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
    // The key is already present, so the size stays 2 while the order turns from 2, 1 into 1, 2.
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
    // A miss leaves the caller's variable as it was.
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

TEST(LRUCacheTest, AFullCacheAgreesWithAPlainListThroughLongMixedUse) {
    // A full cache moves its oldest entry's nodes over to the new one; the
    // reference here is a plain most-recent-first list. Values are shared
    // pointers so that a value kept after its eviction shows as a leak or a
    // use after free (ASan) rather than passing silently.
    for (const uint64_t capacity : {uint64_t{0}, uint64_t{1}, uint64_t{3}, uint64_t{16}}) {
        gem::LRUCache<uint64_t, std::shared_ptr<uint64_t>> cache(capacity);
        std::vector<std::pair<uint64_t, uint64_t>> reference;  // most recent first
        // The seed depends only on the capacity, so a failing step number can be reproduced.
        std::mt19937 random(static_cast<uint32_t>(capacity) + 7);
        for (int step = 0; step < 4000; ++step) {
            // The key range is about twice the capacity, which mixes hits, misses and evictions:
            // capacity 3 draws from keys 0 to 8. The added 3 keeps the range above zero for
            // capacity 0.
            const uint64_t key = random() % (2 * capacity + 3);
            const int action = static_cast<int>(random() % 3);
            auto found = std::find_if(reference.begin(), reference.end(), [&](const auto& e) { return e.first == key; });
            if (action == 0) {
                const uint64_t value = static_cast<uint64_t>(step);
                cache.put(key, std::make_shared<uint64_t>(value));
                // The erase must come before the insert, which would invalidate found.
                if (found != reference.end()) reference.erase(found);
                reference.insert(reference.begin(), {key, value});
                // With capacity 0 this removes the entry just inserted, so the cache is expected
                // to keep nothing.
                if (reference.size() > capacity) reference.resize(capacity);
            } else if (action == 1) {
                std::shared_ptr<uint64_t> out;
                const bool hit = cache.get(key, out);
                // Fatal on a mismatch, because found is dereferenced below and must not be the end
                // iterator.
                ASSERT_EQ(hit, found != reference.end()) << capacity << " step " << step;
                if (hit) {
                    EXPECT_EQ(*out, found->second) << capacity << " step " << step;
                    // Moves the found entry to the front and shifts those before it back by one:
                    // A, B, C with C found becomes C, A, B. The value is compared first because
                    // found then points at another entry.
                    std::rotate(reference.begin(), found, found + 1);
                }
            } else {
                EXPECT_EQ(cache.remove(key), found != reference.end()) << capacity << " step " << step;
                if (found != reference.end()) reference.erase(found);
            }
            ASSERT_EQ(cache.size(), reference.size()) << capacity << " step " << step;
        }
    }
}

}  // namespace
