#include "bridge/start.h"

#include <memory>

#include "ZorvelSDK-Depends/common/util/debug_check.h"
#include "bridge/foundation/qt_main_dispatcher.h"
#include "platform/linux/main_loop.h"

namespace bridge {

void Start() {
    auto current = zorvel::platform::mainDispatcher();
    if (std::dynamic_pointer_cast<QtMainDispatcher>(current)) return;
    auto headless = zorvel::platform::MainLoop::instance();
    zorvel::platform::setMainDispatcher(std::make_shared<QtMainDispatcher>());
    // From here on every post goes to Qt; what was queued before runs now,
    // still on this (the main) thread and before anything posted to Qt.
    if (headless && headless->isCurrentThread()) headless->runUntilIdle();
}

void Stop() {
    auto current = zorvel::platform::mainDispatcher();
    if (!std::dynamic_pointer_cast<QtMainDispatcher>(current)) return;
    zorvel::platform::setMainDispatcher(zorvel::platform::MainLoop::instance());
}

}  // namespace bridge
