#include "ZorvelSDK-Depends/json11/json11.h"

#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace {

using json11::Json;

constexpr int kJsonThreads = 8;

// Must run first in this program: nothing has touched the shared constants
// yet, so the threads race to make them.
TEST(JsonConcurrency, SharedConstantsMadeByManyThreadsAtOnce) {
    std::latch start(kJsonThreads);
    std::vector<std::string> dumps(kJsonThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kJsonThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            std::string err;
            const Json value = Json::parse(R"({"missing": null, "flag": true, "list": []})", err);
            dumps[t] = value.dump() + value["absent"].dump() + Json(false).dump() + err;
        });
    }
    for (auto& thread : threads) thread.join();
    for (const std::string& dump : dumps) EXPECT_EQ(dump, R"({"flag": true, "list": [], "missing": null}nullfalse)");
}

// Readers copy, compare and dump one value while the last owner changes
// hands; the final release happens on whichever thread lets go last.
TEST(JsonConcurrency, OneValueReadCopiedAndReleasedFromManyThreads) {
    std::string err;
    Json shared = Json::parse(
        R"({"items": [{"id": 123456789012345, "subject": "caf\u00e9", "to": [{"a": 1}, {"b": [2, 3]}]}],
            "more": [[[[["deep"]]]]], "n": 0.5})",
        err);
    ASSERT_EQ(err, "");
    const std::string expected = shared.dump();

    std::latch start(kJsonThreads);
    std::vector<int> bad(kJsonThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kJsonThreads; ++t) {
        // Each thread holds its own reference; the main thread drops its own
        // below, so the last reader destroys the value.
        threads.emplace_back([&bad, &start, &expected, t, mine = shared] {
            start.arrive_and_wait();
            for (int i = 0; i < 2000; ++i) {
                const Json copy = mine;
                const Json items = copy["items"];
                if (copy.dump() != expected) ++bad[t];
                if (!(copy == mine) || copy < mine) ++bad[t];
                if (items[0]["id"].longLong_value() != 123456789012345) ++bad[t];
                if (Json(Json::array{copy["more"], items}).dump().size() < 20) ++bad[t];
            }
        });
    }
    shared = Json();
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kJsonThreads; ++t) EXPECT_EQ(bad[t], 0) << "thread " << t;
}

// An object's map is made on the first object_items(): threads asking at
// once must all get the one map, complete, and none may be leaked.
TEST(JsonConcurrency, MapOfAnObjectAskedForByManyThreadsAtOnce) {
    for (int round = 0; round < 50; ++round) {
        std::string err;
        const Json object = Json::parse(R"({"b": [1, 2], "a": "x", "c": {"d": null}, "e": 123456789012})", err);
        ASSERT_EQ(err, "");
        std::latch start(kJsonThreads);
        std::vector<const Json::object*> maps(kJsonThreads);
        std::vector<std::string> keys(kJsonThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kJsonThreads; ++t) {
            threads.emplace_back([&, t, mine = object] {
                start.arrive_and_wait();
                maps[t] = &mine.object_items();
                for (const auto& [key, value] : *maps[t]) keys[t] += key + "=" + value.dump() + ";";
            });
        }
        for (auto& thread : threads) thread.join();
        for (int t = 0; t < kJsonThreads; ++t) {
            EXPECT_EQ(maps[t], &object.object_items()) << "thread " << t;
            EXPECT_EQ(keys[t], R"(a="x";b=[1, 2];c={"d": null};e=123456789012;)") << "thread " << t;
        }
    }
}

}  // namespace
