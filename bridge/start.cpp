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
    auto current = std::dynamic_pointer_cast<QtMainDispatcher>(zorvel::platform::mainDispatcher());
    if (!current) return;
    zorvel::platform::setMainDispatcher(zorvel::platform::MainLoop::instance());
    // What was posted to Qt and has not run yet would go with the
    // dispatcher (a live list waiting for its delivery would wait for
    // good): it runs now, and what it posts goes to the headless loop.
    current->runPosted();
}

}  // namespace bridge
