// Fills the framework's holder while libZorvelSDK-Depends.so loads, before
// the application's main() runs, as the core expects: the process's main
// thread becomes "main", served by the headless main loop until the
// application installs its own event loop as the main dispatcher.
#include <chrono>

#include "ZorvelSDK-Depends/common/util/monotonic_clock.h"
#include "ZorvelSDK-Depends/zorvel_gen/util_entrance.h"
#include "platform/linux/linux_file_manager.h"
#include "platform/linux/linux_thread.h"
#include "platform/linux/linux_timer.h"
#include "platform/linux/linux_timezone_provider.h"
#include "platform/linux/main_loop.h"

namespace {

struct PlatformLoader {
    PlatformLoader() {
        zorvel::platform::setMainDispatcher(zorvel::platform::MainLoop::instance());
        auto thread_factory = std::make_shared<zorvel::platform::LinuxThreadFactory>();
        auto file_manager = std::make_shared<zorvel::platform::LinuxFileManager>();
        auto timer = std::make_shared<zorvel::platform::LinuxTimer>();
        auto timezone_provider = std::make_shared<zorvel::platform::LinuxTimezoneProvider>();
        zorvel_gen::UtilEntrance::InjectPlatformImp(thread_factory, file_manager, timer, timezone_provider);
        // The core measures its waits on the clock the timers run on.
        zorvel::SetMonotonicMillisSource([] {
            auto dispatcher = zorvel::platform::mainDispatcher();
            const auto now = dispatcher ? dispatcher->now() : zorvel::platform::Clock::now();
            return std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
        });
    }
};

const PlatformLoader kLoader;

}  // namespace
