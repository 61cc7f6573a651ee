#include "web_container/policy/page_policy.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "driver/rpc/base_address.h"
#include "driver/rpc/rpc_config.h"

namespace wan {

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string defaultPort(const std::string& scheme) {
    if (scheme == "https") return "443";
    if (scheme == "http") return "80";
    return std::string();
}

}  // namespace

bool PagePolicy::originOf(const std::string& url, Origin& out) {
    BaseAddress address;
    if (!ParseBaseAddress(url, address)) return false;
    out.scheme = address.scheme;
    out.host = lower(address.host);
    out.port = address.port.empty() ? defaultPort(address.scheme) : address.port;
    return true;
}

PagePolicy::PagePolicy(const std::vector<std::string>& baseAddresses, std::string appScheme)
    : appScheme_(lower(std::move(appScheme))) {
    for (const auto& base : baseAddresses) {
        Origin origin;
        if (!originOf(base, origin)) continue;
        const bool secure = origin.scheme == "https";
        const bool localTest = origin.scheme == "http" && IsLoopbackHost(origin.host);
        if (secure || localTest) origins_.push_back(std::move(origin));
    }
}

PagePolicy PagePolicy::ForConfig(const std::shared_ptr<RPCConfig>& config, const std::string& appScheme) {
    std::vector<std::string> bases;
    if (config) {
        for (const char* key : {"webmail", "help", "sso"}) bases.push_back(config->getUrl(key));
    }
    return PagePolicy(bases, appScheme);
}

bool PagePolicy::IsAllowedOrigin(const std::string& url) const {
    // The application's own pages: "<scheme>:..." whatever follows, since
    // the host serves that scheme itself.
    const size_t colon = url.find(':');
    if (!appScheme_.empty() && colon != std::string::npos && lower(url.substr(0, colon)) == appScheme_) return true;
    Origin page;
    if (!originOf(url, page)) return false;
    return std::any_of(origins_.begin(), origins_.end(), [&](const Origin& allowed) {
        return allowed.scheme == page.scheme && allowed.host == page.host && allowed.port == page.port;
    });
}

uint32_t PagePolicy::GrantFor(PageView view, const std::string& url) const {
    switch (view) {
        case PageView::ServicePage:
            return IsAllowedOrigin(url) ? kGrantWebContainerModule : kGrantNothing;
        case PageView::ComposePage:
            return IsAllowedOrigin(url) ? kGrantWebCompose : kGrantNothing;
        case PageView::MailBody:
        case PageView::Other:
            break;
    }
    return kGrantNothing;
}

bool PagePolicy::MayCall(PageView view, const std::string& url, PageGrant object) const {
    return object != kGrantNothing && (GrantFor(view, url) & object) == object;
}

}  // namespace wan
