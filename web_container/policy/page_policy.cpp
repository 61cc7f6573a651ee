/*
 * Reduces an address to scheme, host, port and resolved path, then grants by comparing those parts
 * exactly. Service origins pass through the same reduction when the policy is made as page
 * addresses do on each question, so equal origins compare equal as plain strings. A page under the
 * application's scheme is matched by host and path, a service page by origin alone. An address
 * that cannot be reduced gets nothing.
 */
#include "web_container/policy/page_policy.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

#include "driver/rpc/base_address.h"
#include "driver/rpc/rpc_config.h"

namespace wan {

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char above 127 may be.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Other schemes have no default, so an explicit port under the application's scheme stays in the
// Origin and makes bundledPage and isReaderMailPage refuse the page.
std::string defaultPort(const std::string& scheme) {
    if (scheme == "https") return "443";
    if (scheme == "http") return "80";
    return std::string();
}

bool isSingleDot(std::string_view segment) {
    return segment == "." || lower(std::string(segment)) == "%2e";
}

bool isDoubleDot(std::string_view segment) {
    const std::string text = lower(std::string(segment));
    return text == ".." || text == ".%2e" || text == "%2e." || text == "%2e%2e";
}

// The path a browser would load: "\" read as "/", "." and ".." segments
// (also percent-encoded) resolved, never above the root.
std::string resolvedPath(std::string_view path) {
    std::vector<std::string_view> segments;
    // One leading separator goes because the join below puts "/" before each segment; kept, it
    // would turn "/a" into "//a".
    if (!path.empty() && (path.front() == '/' || path.front() == '\\')) path.remove_prefix(1);
    while (true) {
        const size_t end = path.find_first_of("/\\");
        const std::string_view segment = path.substr(0, end);
        const bool last = end == std::string_view::npos;
        // A dot segment at the end leaves an empty last segment, so the result keeps its final
        // slash: "/a/b/.." gives "/a/". With nothing left to pop, "/../x" gives "/x".
        if (isDoubleDot(segment)) {
            if (!segments.empty()) segments.pop_back();
            if (last) segments.emplace_back();
        } else if (isSingleDot(segment)) {
            if (last) segments.emplace_back();
        } else {
            // Empty segments are kept, so "/a//b" stays as it is and does not match "/a/b".
            segments.push_back(segment);
        }
        if (last) break;
        path.remove_prefix(end + 1);
    }
    std::string out;
    for (const auto& segment : segments) {
        out += '/';
        out += segment;
    }
    return out.empty() ? "/" : out;
}

// Schemes whose pages a browser gives origins of its own, or none at all.
bool isBrowserScheme(const std::string& scheme) {
    // The comparison is exact, so the caller must pass the scheme in lower case, as Make does.
    for (const char* name : {"http", "https", "ws", "wss", "ftp", "file", "blob", "data", "javascript", "about"}) {
        if (scheme == name) return true;
    }
    return false;
}

bool isSchemeName(const std::string& scheme) {
    if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme.front()))) return false;
    return std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '+' || c == '-' || c == '.';
    });
}

// Reads `url` as a browser would for its origin; false for an address that
// has none the policy could grant (opaque, malformed or refused).
constexpr std::string_view kBlob = "blob:";

bool isBlob(const std::string& url) { return lower(url.substr(0, kBlob.size())) == kBlob; }

// Use `out` only after true: on a refused host its scheme and host have already been written.
bool originOf(const std::string& url, const std::string& appScheme, PagePolicy::Origin& out) {
    if (isBlob(url)) {
        // A blob's origin is that of the page that made it, when that page
        // has an HTTP(S) origin; any other blob's origin is opaque.
        const std::string innerUrl = url.substr(kBlob.size());
        PagePolicy::Origin inner;
        // A blob inside a blob is refused before the recursive call, so the recursion goes one
        // level deep at most.
        if (isBlob(innerUrl) || !originOf(innerUrl, appScheme, inner)) return false;
        if (inner.scheme != "http" && inner.scheme != "https") return false;
        out = std::move(inner);
        return true;
    }
    BaseAddress address;
    if (!ParseBaseAddress(url, address, appScheme)) return false;
    out.scheme = address.scheme;
    out.host = address.host;
    // Just one dot is dropped: "h." equals "h", while "h.." becomes "h." and stays another host. A
    // host of "." ends up empty and is refused below.
    if (!out.host.empty() && out.host.back() == '.') out.host.pop_back();
    if (out.host.empty()) return false;
    // Port 443 under https becomes empty, as if none were given; port 80 under https is kept and
    // makes a different origin.
    out.port = address.port == defaultPort(address.scheme) ? std::string() : address.port;
    out.path = resolvedPath(address.path);
    return true;
}

}  // namespace

// The list is built once and never changed, so the pointers bundledPage returns into it stay
// valid. Paths are compared by exact case after dot segments are resolved, so entries must be
// written in resolved form.
const std::vector<BundledPage>& BundledPages() {
    static const std::vector<BundledPage> pages = {
        {"pages", "/compose.html", PageView::ComposePage},
        {"pages", "/compose/compose.html", PageView::ComposePage},
        {"pages", "/compose/mail_compose.html", PageView::ComposePage},
        {"pages", "/compose/signature_compose.html", PageView::ComposePage},
        {"pages", "/compose/compose_calendar.html", PageView::ComposePage},
        {"pages", "/contacts/index.html", PageView::ServicePage},
    };
    return pages;
}

PagePolicy::PagePolicy(std::vector<Origin> origins, std::string appScheme)
    : origins_(std::move(origins)), appScheme_(std::move(appScheme)) {}

std::optional<PagePolicy> PagePolicy::Make(const std::vector<std::string>& baseAddresses,
                                           const std::string& appScheme) {
    // Lower-casing comes first so that "HTTPS" is recognised as a browser scheme and turned down.
    const std::string scheme = lower(appScheme);
    if (!isSchemeName(scheme) || isBrowserScheme(scheme)) return std::nullopt;
    std::vector<Origin> origins;
    for (const auto& base : baseAddresses) {
        Origin origin;
        // An unusable base is skipped rather than failing the whole policy. With no origin left,
        // service pages get nothing, but bundled and reader pages are still granted.
        if (isBlob(base) || !originOf(base, std::string(), origin)) continue;
        const bool secure = origin.scheme == "https";
        const bool localTest = origin.scheme == "http" && IsLoopbackHost(origin.host);
        if (secure || localTest) origins.push_back(std::move(origin));
    }
    return PagePolicy(std::move(origins), scheme);
}

std::optional<PagePolicy> PagePolicy::ForConfig(const std::shared_ptr<RPCConfig>& config,
                                                const std::string& appScheme) {
    std::vector<std::string> bases;
    if (config) {
        for (const char* key : {"webmail", "help", "sso"}) bases.push_back(config->getUrl(key));
    }
    return Make(bases, appScheme);
}

// The path is ignored: any page on an allowed origin counts.
bool PagePolicy::isServiceOrigin(const Origin& page) const {
    return std::any_of(origins_.begin(), origins_.end(), [&](const Origin& allowed) {
        return allowed.scheme == page.scheme && allowed.host == page.host && allowed.port == page.port;
    });
}

const BundledPage* PagePolicy::bundledPage(const Origin& page) const {
    if (page.scheme != appScheme_ || !page.port.empty()) return nullptr;
    for (const auto& bundled : BundledPages()) {
        if (page.host == bundled.host && page.path == bundled.path) return &bundled;
    }
    return nullptr;
}

bool PagePolicy::isReaderMailPage(const Origin& page) const {
    if (page.scheme != appScheme_ || !page.port.empty() || page.host != "mail") return false;
    // "/<account>/<item id>": two segments, neither empty.
    const std::string& path = page.path;
    // The shortest accepted path, "/a/b", has four characters.
    if (path.size() < 4 || path.front() != '/') return false;
    const size_t second = path.find('/', 1);
    // For "/a/b" the second slash is at 2, text follows it and no third slash comes. "//ab" fails
    // because the first segment is empty, "/a/b/" because of its third slash.
    return second != std::string::npos && second > 1 && second + 1 < path.size() &&
           path.find('/', second + 1) == std::string::npos;
}

uint32_t PagePolicy::GrantFor(PageView view, const std::string& url) const {
    Origin page;
    if (!originOf(url, appScheme_, page)) return kGrantNothing;
    const BundledPage* bundled = bundledPage(page);
    switch (view) {
        case PageView::ServicePage:
            // A bundled page is decided by its listed view alone, so the compose page shown in a
            // service view gets nothing.
            if (bundled) return bundled->view == view ? kGrantWebContainerModule : kGrantNothing;
            return isServiceOrigin(page) ? kGrantWebContainerModule : kGrantNothing;
        case PageView::ComposePage:
            return bundled && bundled->view == view ? kGrantWebCompose : kGrantNothing;
        case PageView::MailReader:
            return isReaderMailPage(page) ? kGrantMailReader : kGrantNothing;
        case PageView::MailBody:
        case PageView::Other:
            break;
    }
    return kGrantNothing;
}

bool PagePolicy::MayCall(PageView view, const std::string& url, PageGrant object) const {
    // Without the first test kGrantNothing would pass for every page, since masking with 0 gives
    // 0. For a combination of bits, all of them must be granted.
    return object != kGrantNothing && (GrantFor(view, url) & object) == object;
}

}  // namespace wan
