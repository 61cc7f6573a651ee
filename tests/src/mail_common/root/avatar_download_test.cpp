// The avatar miss cache: its 300-second window and its eviction order.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "src/mail_common/root/avatar_download.h"

namespace {

TEST(AvatarMissCache, AMissAnswersForLessThanThreeHundredSecondsAndFromTheFuture) {
    const struct {
        int64_t age;
        bool remembered;
    } cases[] = {{0, true}, {299, true}, {300, false}, {301, false}, {-40, true}};
    for (const auto& c : cases) {
        wan::AvatarMissCache cache;
        cache.RecordMiss("a@example.com", 1000);
        int64_t since = 0;
        EXPECT_EQ(cache.RecentMiss("a@example.com", 1000 + c.age, since), c.remembered) << c.age;
        if (c.remembered) EXPECT_EQ(since, 1000) << c.age;
    }
    wan::AvatarMissCache cache;
    int64_t since = 0;
    EXPECT_FALSE(cache.RecentMiss("never@example.com", 1000, since));
    // A new miss replaces the time of the old one.
    cache.RecordMiss("a@example.com", 1000);
    cache.RecordMiss("a@example.com", 1200);
    EXPECT_TRUE(cache.RecentMiss("a@example.com", 1450, since));
    EXPECT_EQ(since, 1200);
}

TEST(AvatarMissCache, AnExpiredLookupStillCountsAsUseForTheEvictionOrder) {
    wan::AvatarMissCache cache;
    for (int i = 0; i < 50; ++i) cache.RecordMiss("m" + std::to_string(i), 0);
    int64_t since = 0;
    EXPECT_FALSE(cache.RecentMiss("m0", 1000, since));  // too old, but looked up
    cache.RecordMiss("late", 1000);
    EXPECT_TRUE(cache.RecentMiss("m0", 299, since));
    EXPECT_FALSE(cache.RecentMiss("m1", 299, since));  // evicted
}

}  // namespace
