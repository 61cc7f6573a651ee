// Which web page may reach which bridge object of the core.
//
// The desktop host asks this object, per view and page address, which
// objects it may attach: the service's own pages (contacts, notes, settings)
// get the web-container module, the bundled compose page only the compose
// object, mail bodies and every other page nothing. A page counts only when
// its address has an allowed origin: the account's "webmail", "help" and
// "sso" bases (HTTPS; plain HTTP only on a loopback host, for the local test
// service) or the application's own scheme, compared by scheme, host and
// port. The host attaches a bridge only once the main frame shows such an
// address, asks again on every call and detaches on navigation elsewhere.
//
// Immutable once made; any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wan {

class RPCConfig;

// The kind of view a page is shown in; the host knows it when it makes the
// view.
enum class PageView : int32_t {
    ServicePage = 0,  // the service's contacts, notes and settings pages
    ComposePage = 1,  // the bundled compose editor
    MailBody = 2,     // a mail's own HTML
    Other = 3,        // anything else (links open in the system browser)
};

// Bridge objects a page may be given (a bit set).
enum PageGrant : uint32_t {
    kGrantNothing = 0,
    kGrantWebContainerModule = 1u << 0,
    kGrantWebCompose = 1u << 1,
};

class PagePolicy {
public:
    // Origins from these base addresses (addresses that are neither HTTPS nor
    // HTTP on a loopback host give no origin) and the application's scheme.
    PagePolicy(const std::vector<std::string>& baseAddresses, std::string appScheme);
    // The "webmail", "help" and "sso" bases of an account's configuration.
    static PagePolicy ForConfig(const std::shared_ptr<RPCConfig>& config, const std::string& appScheme);

    bool IsAllowedOrigin(const std::string& url) const;
    // The objects a page at `url` in a view of this kind may be given.
    uint32_t GrantFor(PageView view, const std::string& url) const;
    // Whether a call on `object` from a page at `url` may go through.
    bool MayCall(PageView view, const std::string& url, PageGrant object) const;

private:
    struct Origin {
        std::string scheme;
        std::string host;
        std::string port;
    };
    static bool originOf(const std::string& url, Origin& out);

    std::vector<Origin> origins_;
    std::string appScheme_;
};

}  // namespace wan
