/*
 * Fetches the start-up object of an address under a guard, and maps start-up objects and company
 * directory caches to their shared Qt proxies.
 */
#include "bridge/web_container/wan_web_startup.h"

#include "bridge/foundation/border.h"
#include "bridge/foundation/guard.h"
#include "bridge/foundation/proxy_cache.h"
#include "web_container/zorvel_gen/web_startup.h"

std::shared_ptr<WANWebStartup> WANWebStartup::GetStartupInstance(const QString& email) {
    return fromCore(bridge::guarded(
        "GetStartupInstance", [&] { return zorvel_gen::WebStartup::GetStartupInstance(bridge::toStd(email)); }));
}

std::shared_ptr<WANWebStartup> WANWebStartup::fromCore(const std::shared_ptr<zorvel_gen::WebStartup>& core) {
    // Built on the first call and never deleted, so exit order does not matter.
    static auto* const proxies = new bridge::ProxyCache<WANWebStartup, zorvel_gen::WebStartup>;
    return proxies->get(core, [](const auto& c) { return std::make_shared<WANWebStartup>(c); });
}

std::shared_ptr<WANCompanyContactQuery> WANCompanyContactQuery::fromCore(
    const std::shared_ptr<zorvel_gen::CompanyContactQuery>& core) {
    // A cache apart from the start-up one, since each `ProxyCache` pairs one proxy class with one
    // core class.
    static auto* const proxies = new bridge::ProxyCache<WANCompanyContactQuery, zorvel_gen::CompanyContactQuery>;
    return proxies->get(core, [](const auto& c) { return std::make_shared<WANCompanyContactQuery>(c); });
}
