#include "bridge/assistant/wan_system_module.h"

#include "bridge/foundation/border.h"

// The module's forwarders are generated (wan_system_module_ops.cpp, from
// wan_system_module.proxy.json); here is the callback object over a closure.

std::shared_ptr<WANCheckAppVersionCallbackImp> WANCheckAppVersionCallbackImp::create(Block block) {
    return std::make_shared<WANCheckAppVersionCallbackImp>(std::move(block));
}

void WANCheckAppVersionCallbackImp::call(const WANAppVersionInfo& info) {
    if (block_) block_(info);
}

