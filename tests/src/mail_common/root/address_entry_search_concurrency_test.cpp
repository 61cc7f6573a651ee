// The address search and the avatar miss cache across threads: keys typed
// on other threads go through "main", sources answering on their own threads
// race a cancel, and the miss cache is read and written at once.
#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/linux/main_loop.h"
#include "src/mail_common/root/address_entry_search.h"
#include "src/mail_common/root/avatar_download.h"
#include "tests/src/mail_common/root/address_search_test_support.h"

namespace address_entry_search_concurrency_test {

using namespace std::chrono_literals;
using addresstest::Answers;
using addresstest::FakeSource;

using AddressSearchThreads = addresstest::ManualMainLoopTest;

TEST_F(AddressSearchThreads, KeysTypedOnManyThreadsGiveOneSearchThroughMain) {
    auto search = std::make_shared<wan::AddressEntrySearch>();
    auto contacts = std::make_shared<FakeSource>(1, std::vector<std::string>{"c@example.com"});
    search->AddAddressEntrySearchSource(contacts);
    Answers answers;
    std::vector<std::thread> typists;
    std::atomic<bool> go{false};
    for (int i = 0; i < 8; ++i) {
        typists.emplace_back([&, i] {
            while (!go.load()) std::this_thread::yield();
            for (int k = 0; k < 20; ++k) {
                const std::string key = "t" + std::to_string(i) + "-" + std::to_string(k);
                search->SearchAddressEntries(key, {}, answers.make(key));
            }
        });
    }
    go = true;
    // "main" takes the inputs while they arrive.
    for (int round = 0; round < 50; ++round) loop()->runUntilIdle();
    for (auto& t : typists) t.join();
    loop()->runUntilIdle();
    loop()->runFor(500ms);
    loop()->runUntilIdle();

    // Each window delivers once, to the callback of its own newest key.
    const auto heard = answers.all();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.size(), contacts->keys().size());
    for (const auto& answer : heard) EXPECT_EQ(answer.label, answer.key);
    EXPECT_EQ(contacts->keys().back(), heard.back().key);
}

TEST_F(AddressSearchThreads, ASourceAnsweringOnItsThreadRacesACancelAndAnswersAtMostOnce) {
    int answered = 0;
    for (int round = 0; round < 40; ++round) {
        auto search = std::make_shared<wan::AddressEntrySearch>();
        auto contacts = std::make_shared<FakeSource>(1, std::vector<std::string>{"c@example.com"}, true);
        // Answers at once, on whichever thread asked it.
        auto mails = std::make_shared<FakeSource>(10, std::vector<std::string>{"m@example.com"});
        search->AddAddressEntrySearchSource(contacts);
        search->AddAddressEntrySearchSource(mails);
        Answers answers;
        auto handle = search->SearchAddressEntries("k", {}, answers.make("k"));
        loop()->runFor(500ms);
        ASSERT_EQ(contacts->keys().size(), 1u);

        std::atomic<bool> go{false};
        std::thread source([&] {
            while (!go.load()) std::this_thread::yield();
            contacts->answer();
        });
        std::thread user([&] {
            while (!go.load()) std::this_thread::yield();
            handle->cancel();
        });
        go = true;
        source.join();
        user.join();
        const auto heard = answers.all();
        ASSERT_LE(heard.size(), 1u);
        if (!heard.empty()) {
            ++answered;
            EXPECT_EQ(heard[0].emails, (std::vector<std::string>{"c@example.com", "m@example.com"}));
        }
        // Once cancelled, a late repeat of the answer changes nothing.
        contacts->answer();
        EXPECT_EQ(answers.all().size(), heard.size());
    }
    RecordProperty("answered", answered);
}

TEST(AvatarMissCacheThreads, TheLoaderReadsWhileMainRecords) {
    wan::AvatarMissCache cache;
    std::atomic<bool> stop{false};
    std::atomic<int> hits{0};
    std::thread loader([&] {
        while (!stop.load()) {
            for (int i = 0; i < 60; ++i) {
                int64_t since = 0;
                if (cache.RecentMiss("m" + std::to_string(i) + "@example.com", 1000, since)) hits++;
            }
        }
    });
    // On a loaded machine the loader may start late: main records on (for
    // at most ten seconds) until the loader has read a remembered miss.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int round = 0; round < 200 || (hits.load() == 0 && std::chrono::steady_clock::now() < deadline); ++round) {
        for (int i = 0; i < 60; ++i) cache.RecordMiss("m" + std::to_string(i) + "@example.com", 1000);
    }
    stop = true;
    loader.join();
    // The last 50 recorded are remembered; the first 10 were evicted.
    int remembered = 0;
    for (int i = 0; i < 60; ++i) {
        int64_t since = 0;
        if (cache.RecentMiss("m" + std::to_string(i) + "@example.com", 1000, since)) remembered++;
    }
    EXPECT_EQ(remembered, 50);
    EXPECT_GT(hits.load(), 0);
}

}  // namespace address_entry_search_concurrency_test
