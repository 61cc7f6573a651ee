// A signature's row is shared by its getters and setters (the caller's
// thread) and by the write jobs of `Save` (the user database's write queue):
// edits while saves run must neither race nor leave a row other than one
// the setters made. Alongside, builders of one account's addresses asked
// for from several threads are one object.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "src/mail_common/attachment/preview_service.h"
#include "tests/src/mail_common/signature/signature_world.h"

namespace {

using namespace signaturetest;

// One thread edits, another saves, and the test ends on a state it can predict: the last pass of
// the editor.
TEST(SignatureConcurrency, EditsWhileSavesWriteKeepOneWholeRow) {
    SignatureWorld world;
    auto signatures = world.makeSignatures(false);
    auto signature = std::dynamic_pointer_cast<wan::Signature>(signatures->CreateSignature("Busy"));
    ASSERT_TRUE(signature);
    flushWrites(world.database);

    std::atomic<bool> stop{false};
    std::thread editor([&] {
        for (int i = 0; i < 400; ++i) {
            // Body and flag are set by two calls, so a save may fall between them and store body 7
            // with the flag of pass 6. Such a row is still a state the setters made.
            signature->setBody("<p>body " + std::to_string(i) + "</p>");
            signature->setIsForNew(i % 2 == 0);
            (void)signature->body();
            (void)signature->isForNew();
        }
        // Set after the last edit, so saves overlap the whole run of edits. The saver's loop ends
        // only on this flag.
        stop = true;
    });
    std::thread saver([&] {
        while (!stop.load()) signature->Save();
    });
    editor.join();
    saver.join();
    // The saver's last save may have come before edit 399, so one more is needed once both threads
    // are done.
    signature->Save();
    auto row = world.rowTitled("Busy");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->body, "<p>body 399</p>");
    // Pass 399 is odd, so the last call was `setIsForNew(false)` and no tag is left.
    EXPECT_EQ(row->tagType, 0);
    EXPECT_EQ(world.rows().size(), 1u);
}

TEST(SignatureConcurrency, OneAccountsAddressBuilderIsSharedAcrossThreads) {
    constexpr int kThreads = 6;
    // Sized in advance: each thread writes its own element, so the vector needs no lock.
    std::vector<std::shared_ptr<wan::PreviewService>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // `t` is copied because the loop changes it while the threads start.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                auto service = wan::PreviewService::CreateForAccount("shared@example.com");
                (void)service->GetPreviewUrlFromWebmailByFileExtension("pdf");
                (void)wan::PreviewService::CreateForAccount("other" + std::to_string(i % 5) + "@example.com");
                seen[t] = service;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& service : seen) EXPECT_EQ(service, seen[0]);
}

TEST(SignatureConcurrency, ReadyAskedFromManyThreadsWhileTheListLoadsAnswersEachOnce) {
    SignatureWorld world;
    auto signatures = world.makeSignatures(false);
    struct Counting final : zorvel_gen::BaseCallback {
        // Atomic because a `Ready` asked after the load calls back at once, on the asking thread.
        std::atomic<int> calls{0};
        void call() override { ++calls; }
    };
    constexpr int kThreads = 4;
    constexpr int kEach = 25;
    std::vector<std::shared_ptr<Counting>> waiting;
    for (int i = 0; i < kThreads * kEach; ++i) waiting.push_back(std::make_shared<Counting>());
    // The load starts before the askers, so their calls may fall before or after its end.
    signatures->Init();
    std::vector<std::thread> askers;
    for (int t = 0; t < kThreads; ++t) {
        askers.emplace_back([&, t] {
            // Gives each call its own callback: thread 3 at pass 24 takes index 99, the last of
            // 100.
            for (int i = 0; i < kEach; ++i) signatures->Ready(waiting[static_cast<size_t>(t * kEach + i)]);
        });
    }
    for (auto& asker : askers) asker.join();
    ASSERT_TRUE(runMainUntil([&] {
        for (const auto& w : waiting) {
            if (w->calls.load() == 0) return false;
        }
        return true;
    }));
    // Lets a surplus second call arrive before the counts are compared.
    drainMain();
    for (const auto& w : waiting) EXPECT_EQ(w->calls.load(), 1);
}

}  // namespace
