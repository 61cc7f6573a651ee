#include "bridge/assistant/wan_big_attachment.h"

#include "bridge/foundation/guard.h"
#include "bridge/foundation/proxy_cache.h"

namespace {

bridge::ProxyCache<WANBigAttachmentService, zorvel_gen::BigAttachmentService>& bigAttachmentProxies() {
    static auto* const instance = new bridge::ProxyCache<WANBigAttachmentService, zorvel_gen::BigAttachmentService>;
    return *instance;
}

}  // namespace

void WANBigAttachmentService::Install() {
    bridge::guardedVoid("Install", [] { zorvel_gen::BigAttachmentService::Install(); });
}

std::shared_ptr<WANBigAttachmentService> WANBigAttachmentService::GetInstance() {
    auto core = bridge::guarded("GetInstance", [] { return zorvel_gen::BigAttachmentService::GetInstance(); });
    if (!core) return nullptr;
    return bigAttachmentProxies().get(core, [](const std::shared_ptr<zorvel_gen::BigAttachmentService>& c) {
        return std::make_shared<WANBigAttachmentService>(c);
    });
}
