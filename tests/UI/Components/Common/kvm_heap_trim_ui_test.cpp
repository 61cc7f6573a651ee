// The heap is trimmed once the interface has rested after the last of a
// run of releases, not at each.
#include <gtest/gtest.h>

#include <memory>

#include "UI/Components/Common/kvm_heap_trim.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "tests/UI/ui_test_app.h"

TEST(HeapTrim, OneTrimAfterTheRestFollowingTheLastRelease) {
    quenrak::test::uiApp();
    auto clock = std::make_shared<kvm::ManualUiClock>();
    kvm::setUiClock(clock);
    const int before = kvm::heapTrimCount();
    // Releases a second apart: the rest starts again at each.
    for (int i = 0; i < 5; ++i) {
        kvm::trimHeapAfterRest();
        clock->advance(1000);
    }
    EXPECT_EQ(kvm::heapTrimCount(), before);
    clock->advance(kvm::kHeapTrimRestMs - 1000 - 1);
    EXPECT_EQ(kvm::heapTrimCount(), before);
    clock->advance(1);
    EXPECT_EQ(kvm::heapTrimCount(), before + 1);
    // Nothing released since: no trim more.
    clock->advance(10 * kvm::kHeapTrimRestMs);
    EXPECT_EQ(kvm::heapTrimCount(), before + 1);
    kvm::trimHeapAfterRest();
    clock->advance(kvm::kHeapTrimRestMs);
    EXPECT_EQ(kvm::heapTrimCount(), before + 2);
    kvm::setUiClock(nullptr);
}

