// Which web page may reach which bridge object of the core.
//
// The desktop host asks this object, per view and page address, which
// objects it may attach: the service's own pages (contacts, notes, settings)
// get the web-container module, the bundled compose page only the compose
// object, the reader's page of a mail in the reader's view only the
// reader's objects, mail bodies and every other page nothing.
//
// Addresses are read as a browser reads them: for "http", "https" and the
// application's scheme the authority ends at "\" too, and a control
// character, space or "\" in the authority refuses the address. A service
// page counts only when its origin is one of the account's "webmail",
// "help" and "sso" bases (HTTPS; plain HTTP only on a loopback host, for the
// local test service): scheme, host and port, hosts lower-cased with one
// final dot dropped and default ports the same as none; any other spelling
// is another origin. Under the application's scheme the host and the path
// count, not the scheme: only the pages listed in BundledPages() get an
// object, each in its own view; mail bodies and attachments shown under the
// same scheme get nothing. The reader's page of one mail,
// "<scheme>://mail/<account>/<item id>" exactly (no further segment, so
// none of the mail's images or attachments), gets the reader's objects in
// the reader's view. The host attaches a bridge only once the main
// frame shows such an address, asks again on every call and detaches on
// navigation elsewhere.
//
// Immutable once made; any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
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
    MailReader = 4,   // the reader's page of one mail (our template, the body as content)
};

// Bridge objects a page may be given (a bit set).
enum PageGrant : uint32_t {
    kGrantNothing = 0,
    kGrantWebContainerModule = 1u << 0,
    kGrantWebCompose = 1u << 1,
    kGrantMailReader = 1u << 2,
};

// A page the application ships and serves under its own scheme, at
// "<scheme>://<host><path>" (a query or fragment may follow).
struct BundledPage {
    const char* host;
    const char* path;
    PageView view;
};

// Every bundled page that may be given a bridge object; the one list the
// host's scheme handler and this policy share.
const std::vector<BundledPage>& BundledPages();

class PagePolicy {
public:
    // Origins from these base addresses (addresses that are neither HTTPS nor
    // HTTP on a loopback host give no origin) and the application's scheme.
    // None when `appScheme` is no scheme name or names one a browser gives
    // origins of its own ("http", "https", "file", "blob", ...), since its
    // pages would then be granted by page on hosts nobody checks.
    static std::optional<PagePolicy> Make(const std::vector<std::string>& baseAddresses, const std::string& appScheme);
    // The "webmail", "help" and "sso" bases of an account's configuration.
    static std::optional<PagePolicy> ForConfig(const std::shared_ptr<RPCConfig>& config, const std::string& appScheme);

    // The objects a page at `url` in a view of this kind may be given.
    uint32_t GrantFor(PageView view, const std::string& url) const;
    // Whether a call on `object` from a page at `url` may go through.
    bool MayCall(PageView view, const std::string& url, PageGrant object) const;

    // The parts of an address that decide its grant.
    struct Origin {
        std::string scheme;
        std::string host;  // lower case, without one final dot
        std::string port;  // empty for none and for the scheme's default
        std::string path;  // dot segments resolved, for the application's scheme
    };

private:
    PagePolicy(std::vector<Origin> origins, std::string appScheme);

    bool isServiceOrigin(const Origin& page) const;
    const BundledPage* bundledPage(const Origin& page) const;
    bool isReaderMailPage(const Origin& page) const;

    std::vector<Origin> origins_;
    std::string appScheme_;
};

}  // namespace wan
