#include "bridge/assistant/wan_display_name.h"

// The module's and the service's forwarders are generated
// (wan_display_name_ops.cpp, from wan_display_name.proxy.json); here are the
// callback objects over closures.

std::shared_ptr<WANMatchDisplayNameCallbackImp> WANMatchDisplayNameCallbackImp::create(Block block) {
    return std::make_shared<WANMatchDisplayNameCallbackImp>(std::move(block));
}

void WANMatchDisplayNameCallbackImp::call(const QString& address, const QString& displayName) {
    if (block_) block_(address, displayName);
}

std::shared_ptr<WANMatchDisplayNamesCallbackImp> WANMatchDisplayNamesCallbackImp::create(Block block) {
    return std::make_shared<WANMatchDisplayNamesCallbackImp>(std::move(block));
}

void WANMatchDisplayNamesCallbackImp::call(const WANDisplayNameMaps& names) {
    if (block_) block_(names);
}
