#include "bridge/assistant/wan_system_module.h"

#include "bridge/foundation/border.h"

// The module's forwarders are generated (wan_system_module_ops.cpp, from
// wan_system_module.proxy.json); here are the version record and the callback
// object over a closure.

WANAppVersionInfo WANAppVersionInfo::fromCore(const zorvel_gen::AppVersionInfo& core) {
    WANAppVersionInfo info;
    info.appName = bridge::toQString(core.appName);
    info.appVersion = bridge::toQString(core.appVersion);
    info.filePath = bridge::toQString(core.filePath);
    info.fileSize = core.fileSize;
    info.info = bridge::toQString(core.info);
    info.updateStatus = core.updateStatus;
    info.originalName = bridge::toQString(core.originalName);
    info.isFullVersionForDesktop = core.isFullVersionForDesktop;
    return info;
}

std::shared_ptr<WANCheckAppVersionCallbackImp> WANCheckAppVersionCallbackImp::create(Block block) {
    return std::make_shared<WANCheckAppVersionCallbackImp>(std::move(block));
}

void WANCheckAppVersionCallbackImp::call(const WANAppVersionInfo& info) {
    if (block_) block_(info);
}

