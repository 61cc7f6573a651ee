// A test standing in for the user at the service's sign-in page: it opens
// the authorisation address as a browser would, fills in the form the page
// shows and submits it, and hands back the address the page redirects to,
// which a client's user interface would catch.
//
// Blocking HTTP on the calling thread, one connection per request; any
// thread. Plain http to a numeric IPv4 address only (the local test service).
#pragma once

#include <optional>
#include <string>

namespace quenrak::testservice {

struct BrowserOutcome {
    // The page answered with a redirect.
    bool redirected = false;
    std::string location;
    // Status and HTML of the last page when there was no redirect.
    int status = 0;
    std::string page;
    // A transport problem or a page without a sign-in form.
    std::string error;
};

enum class PageAction { SignIn, Cancel };

// Opens `authorizationUrl`, and submits its form with `password` (and
// `email` in place of the address the page filled in, when given).
BrowserOutcome signInAtPage(const std::string& authorizationUrl, const std::string& password,
                            PageAction action = PageAction::SignIn,
                            const std::optional<std::string>& email = std::nullopt);

}  // namespace quenrak::testservice
