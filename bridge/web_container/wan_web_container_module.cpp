/*
 * Looks up web container modules by account or by user, with the core call guarded, and maps each
 * module to its shared Qt proxy.
 */
#include "bridge/web_container/wan_web_container_module.h"

#include "bridge/foundation/guard.h"
#include "bridge/foundation/proxy_cache.h"
#include "src/skeleton/user/user.h"
#include "web_container/zorvel_gen/web_container_module.h"

std::shared_ptr<WANWebContainerModule> WANWebContainerModule::webContainerModule(const WANAccount& account) {
    return fromCore(bridge::guarded("webContainerModule", [&] {
        return zorvel_gen::WebContainerModule::webContainerModule(account.toCore());
    }));
}

std::shared_ptr<WANWebContainerModule> WANWebContainerModule::webContainerModuleForUser(const WANUser& user) {
    return fromCore(bridge::guarded("webContainerModuleForUser", [&] {
        // The core wants a `wan::User`, so the row is cast down; a null row or one of another
        // class becomes null here.
        return zorvel_gen::WebContainerModule::webContainerModuleForUser(
            std::dynamic_pointer_cast<wan::User>(user.toCore()));
    }));
}

std::shared_ptr<WANWebContainerModule> WANWebContainerModule::fromCore(
    const std::shared_ptr<zorvel_gen::WebContainerModule>& core) {
    // Allocated once and never deleted, so proxies can still be looked up while statics are
    // destroyed at exit.
    static auto* const proxies = new bridge::ProxyCache<WANWebContainerModule, zorvel_gen::WebContainerModule>;
    return proxies->get(core, [](const auto& c) { return std::make_shared<WANWebContainerModule>(c); });
}
