// The entrance's bootstrap runs before the first class operation of the
// entrance, in a process where nothing has run it yet: what that first
// operation injects is not undone when the entrance is made later.
#include <gtest/gtest.h>

#include "bridge/sdk/wan_sdk_entrance.h"
#include "driver/platform/platform_imp_holder.h"
#include "tests/bridge/qt_test_app.h"

namespace sdk_entrance_bootstrap {

TEST(SDKEntranceBootstrap, AMonitorInjectedBeforeTheEntranceIsMadeStays) {
    quenrak::test::qtApp();
    auto holder = wan::PlatformImpHolder::sharedInstance();
    const auto before = holder->app_monitor.load();
    auto mine = std::make_shared<wan::DummyAppMonitor>();
    WANSDKEntrance::injectAppMonitor(mine);
    // What `CreateEntrance` runs first.
    WANSDKEntrance::Bootstrap();
    EXPECT_EQ(holder->app_monitor.load(), mine);
    if (before) holder->app_monitor = before;
}

}  // namespace sdk_entrance_bootstrap
