#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"

TEST(Holder, IsFilledAtLoad) {
    auto holder = zorvel::GlobalNativeImpHolder::sharedInstance();
    ASSERT_TRUE(holder->thread_factory);
    ASSERT_TRUE(holder->main_thread);
    EXPECT_EQ(holder->main_thread->name(), "main");
}
