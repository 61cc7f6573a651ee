// The fingerprint of the work running now, kept per platform thread.
#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <thread>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/rpc/thread_finger_print.h"

namespace {

TEST(ThreadFingerPrint, IsEmptyUntilSetAndEmptyAgainAfterItsScope) {
    EXPECT_EQ(wan::GetThreadFingerPrint(), "");
    wan::SetThreadFingerPrint("outer");
    {
        wan::ThreadFingerPrintScope scope("crawl_attachment_1");
        EXPECT_EQ(wan::GetThreadFingerPrint(), "crawl_attachment_1");
    }
    // Not the value from before the scope.
    EXPECT_EQ(wan::GetThreadFingerPrint(), "");

    try {
        wan::ThreadFingerPrintScope scope("thrown");
        throw std::runtime_error("leave");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(wan::GetThreadFingerPrint(), "");
}

TEST(ThreadFingerPrint, BelongsToItsThread) {
    auto factory = zorvel::GlobalNativeImpHolder::sharedInstance()->thread_factory;
    auto worker = factory->CreateThread("fingerprint_test", zorvel_gen::ThreadType::SERIAL);
    wan::SetThreadFingerPrint("main-fp");

    std::string seenBefore;
    std::string seenAfter;
    worker->DispatchSync([&] {
        seenBefore = wan::GetThreadFingerPrint();
        wan::SetThreadFingerPrint("worker-fp");
        seenAfter = wan::GetThreadFingerPrint();
    });
    EXPECT_EQ(seenBefore, "");
    EXPECT_EQ(seenAfter, "worker-fp");
    EXPECT_EQ(wan::GetThreadFingerPrint(), "main-fp");
    wan::ClearThreadFingerPrint();
    EXPECT_EQ(wan::GetThreadFingerPrint(), "");
}

TEST(ThreadFingerPrint, OnAThreadThatIsNoPlatformThreadNothingHappens) {
    auto result = std::async(std::launch::async, [] {
        wan::SetThreadFingerPrint("ignored");
        { wan::ThreadFingerPrintScope scope("ignored too"); }
        return wan::GetThreadFingerPrint();
    });
    EXPECT_EQ(result.get(), "");
}

}  // namespace
