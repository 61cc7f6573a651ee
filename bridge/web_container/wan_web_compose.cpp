/*
 * Fetches compose objects from the core under a guard and gives each its Qt proxy.
 */
#include "bridge/web_container/wan_web_compose.h"

#include "bridge/foundation/border.h"
#include "bridge/foundation/guard.h"
#include "bridge/foundation/proxy_cache.h"
#include "web_container/zorvel_gen/web_compose.h"

std::shared_ptr<WANWebCompose> WANWebCompose::GetWebCompose(const QString& email, qint64 type) {
    // A throw inside the guard leaves a null core object, which `fromCore` turns into a null
    // proxy.
    return fromCore(bridge::guarded("GetWebCompose", [&] {
        return zorvel_gen::WebCompose::GetWebCompose(bridge::toStd(email), static_cast<int32_t>(type));
    }));
}

std::shared_ptr<WANWebCompose> WANWebCompose::fromCore(std::shared_ptr<zorvel_gen::WebCompose> core) {
    // Never deleted, so it stays usable during static destruction.
    static auto* const proxies = new bridge::ProxyCache<WANWebCompose, zorvel_gen::WebCompose>;
    return proxies->get(core, [](const auto& c) { return std::make_shared<WANWebCompose>(c); });
}
