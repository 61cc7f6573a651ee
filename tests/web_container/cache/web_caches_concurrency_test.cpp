// The directory and navigation-data caches called from many threads at
// once while their replies arrive on "main": one request, every callback
// answered exactly once, and reads that never see a half-stored entry.
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/web_container/web_world.h"
#include "web_container/cache/company_contact_query_impl.h"
#include "web_container/cache/nav_data_query_impl.h"

namespace {

using namespace webworld;
using testservice::WebDirectoryStore;

// 6 threads with 20 rounds each make 120 rounds. A round asks for two numbers and one map, so the
// first test waits for 240 numbers and 120 maps.
constexpr int kThreads = 6;
constexpr int kCallsPerThread = 20;

TEST(WebCachesConcurrency, ManyThreadsShareOneDirectoryRequestAndEveryCallbackIsAnsweredOnce) {
    WebWorld w;
    w.state([](testservice::StateData& d) {
        d.webDirectory.setDirectory(kEmail, {{WebDirectoryStore::department("t", "0", "t", "Top"),
                                              WebDirectoryStore::department("c", "t", "t", "Child")},
                                             7,
                                             2});
    });
    auto cache = std::make_shared<wan::CompanyContactQueryImpl>(kEmail);
    IntAnswers ints;
    auto page = std::make_shared<RecordingPage>();
    const std::string recipients = R"({"dataList": [{"departmentId": "c"}]})";
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCallsPerThread; ++i) {
                cache->GetAccountNum(ints.make("a"));
                cache->GetMailGroupNum(ints.make("g"));
                cache->GetDepartmentMap(page);
                // Even threads add recipients and odd threads replace them, so both ways of
                // changing the min map run against each other and against GetDepartmentMap.
                // Whether a map comes out full, min or empty depends on timing, which is why the
                // pages are only counted.
                if (t % 2 == 0) {
                    cache->OnRecipientSearchFinish(recipients);
                } else {
                    cache->OnRecentRecipientsLoad(recipients);
                }
            }
        });
    }
    // "main" runs the replies while the threads call.
    ASSERT_TRUE(runMainUntil([&] {
        return ints.count() == 2u * kThreads * kCallsPerThread && page->count() == size_t(kThreads) * kCallsPerThread;
    }));
    // Join before draining, so that anything the last calls posted to main has run when the counts
    // are read again. A callback answered twice would push them above the expected totals.
    for (auto& thread : threads) thread.join();
    drainMain();
    EXPECT_EQ(ints.count(), 2u * kThreads * kCallsPerThread);
    EXPECT_EQ(page->count(), size_t(kThreads) * kCallsPerThread);
    // 7 accounts and 2 groups come from the directory set above; a 0 would mean that a caller got
    // the empty value of a failed warm-up.
    for (const auto& [label, value] : ints.all()) EXPECT_EQ(value, label == "a" ? 7 : 2);
    EXPECT_EQ(w.state([](testservice::StateData& d) { return d.webDirectory.directoryRequests(kEmail); }), 1);
}

TEST(WebCachesConcurrency, ReadsFromManyThreadsWhileTheReplyIsStored) {
    WebWorld w;
    w.state([](testservice::StateData& d) {
        d.webDirectory.setCommonReply(kEmail, "type", "func", {{"resultCode", "success"}, {"data", {1, 2, 3}}});
    });
    auto cache = std::make_shared<wan::NavDataQueryImpl>("owner@example.com", kEmail);
    std::atomic<bool> stop{false};
    std::atomic<int> seen{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < kThreads; ++t) {
        readers.emplace_back([&] {
            while (!stop) {
                // The reference is used while the reply may be stored on main. It has to be either
                // null or the complete object with its three numbers.
                const json11::Json& value = cache->Query("type", "func");
                if (value.is_object()) {
                    EXPECT_EQ(value["data"].array_items().size(), 3u);
                    seen++;
                }
            }
        });
    }
    // Sent after the readers have been started, so that reads can overlap the moment the entry
    // appears.
    cache->Warmup("type", "func");
    // This counts complete reads, from whichever threads made them, and not one per thread.
    ASSERT_TRUE(runMainUntil([&] { return seen.load() >= kThreads; }));
    // The readers loop until this is set, so it must come before the joins.
    stop = true;
    for (auto& reader : readers) reader.join();
}

}  // namespace
