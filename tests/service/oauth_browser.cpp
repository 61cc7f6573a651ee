/*
 * Runs one sign-in round trip over plain sockets: split() takes the URL apart, exchange() sends a
 * GET, take() copies the answer into the outcome, and the form found in that HTML becomes a POST
 * to the same host. The HTML is searched for fixed strings rather than parsed, so the spacing and
 * attribute order of the page's markup matter. Redirects are reported, not followed. Transport
 * problems travel back as text in the outcome's error.
 */
#include "tests/service/oauth_browser.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/service/auth_support.h"

namespace quenrak::testservice {

namespace {

struct Address {
    std::string host;       // numeric IPv4
    int port = 80;
    std::string hostField;  // "host:port", for the Host header
    std::string target;     // path and query
    std::string directory;  // path up to its last "/"
};

// Gives nullopt for any scheme but lower-case http. For a path and query of "/a/b?x=1", target is
// "/a/b?x=1" and directory is "/a/".
std::optional<Address> split(const std::string& url) {
    const std::string scheme = "http://";
    if (url.compare(0, scheme.size(), scheme) != 0) return std::nullopt;
    const size_t slash = url.find('/', scheme.size());
    Address address;
    // npos as a length makes substr() take the rest of the string, which covers a URL without a
    // path; the target then becomes "/".
    const size_t hostLength = slash == std::string::npos ? std::string::npos : slash - scheme.size();
    address.hostField = url.substr(scheme.size(), hostLength);
    const size_t colon = address.hostField.rfind(':');
    // Without a colon this substr() also takes everything, and port keeps its default of 80.
    address.host = address.hostField.substr(0, colon);
    if (colon != std::string::npos) address.port = std::atoi(address.hostField.c_str() + colon + 1);
    address.target = slash == std::string::npos ? "/" : url.substr(slash);
    // The query is cut off first, so a "/" inside it cannot be taken for the end of the directory.
    const std::string path = address.target.substr(0, address.target.find('?'));
    address.directory = path.substr(0, path.rfind('/') + 1);
    return address;
}

struct Page {
    int status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    std::optional<std::string> header(std::string_view name) const {
        for (const auto& [key, value] : headers) {
            // The sizes are compared first because strncasecmp() looks at no more than name.size()
            // characters; without that check "Location-X" would match "Location".
            if (key.size() == name.size() && ::strncasecmp(key.data(), name.data(), name.size()) == 0) return value;
        }
        return std::nullopt;
    }
};

// One request on its own connection, read to the end: the header fields
// exactly as sent, which is what a browser acts on.
std::optional<Page> exchange(const Address& address, const std::string& method, const std::string& target,
                             const std::string& body, std::string* error) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = "no socket";
        return std::nullopt;
    }
    // Ten seconds for each blocking send or receive, so a silent server cannot hang the test for
    // good.
    timeval timeout{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(address.port));
    if (::inet_pton(AF_INET, address.host.c_str(), &peer.sin_addr) != 1 ||
        ::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        ::close(fd);
        *error = "cannot connect to " + address.hostField;
        return std::nullopt;
    }
    // "Connection: close" matters here: the receive loop below does not look at Content-Length and
    // takes the server's close as the end of the reply.
    std::string request = method + " " + target + " HTTP/1.1\r\nHost: " + address.hostField +
                          "\r\nAccept: text/html\r\nConnection: close\r\n";
    if (method == "POST") {
        request += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                   std::to_string(body.size()) + "\r\n";
    }
    request += "\r\n" + body;
    bool ok = true;
    // send() may accept only part of the request, so the loop goes on from the first unsent byte.
    // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a SIGPIPE
    // that would end the process.
    for (size_t sent = 0; ok && sent < request.size();) {
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        ok = n > 0;
        if (ok) sent += static_cast<size_t>(n);
    }
    std::string reply;
    char buffer[4096];
    for (ssize_t n; ok && (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, static_cast<size_t>(n));
    ::close(fd);

    const size_t end = reply.find("\r\n\r\n");
    if (!ok || end == std::string::npos || reply.compare(0, 5, "HTTP/") != 0) {
        *error = "no answer from " + address.hostField;
        return std::nullopt;
    }
    Page page;
    const size_t space = reply.find(' ');
    // In "HTTP/1.1 302 Found" the first space is at 8, and atoi() reads 302 from there and stops
    // at the next space. A space found only past the headers does not count, and the status is
    // then 0.
    page.status = space < end ? std::atoi(reply.c_str() + space + 1) : 0;
    // Starts behind the status line. The search for the next line break cannot fail, since the
    // blank line at `end` begins with one; after the last field `line` is end + 2 and the loop
    // stops.
    for (size_t line = reply.find("\r\n") + 2; line < end;) {
        const size_t next = reply.find("\r\n", line);
        const std::string field = reply.substr(line, next - line);
        const size_t colon = field.find(':');
        if (colon != std::string::npos) {
            // Only the spaces ahead of the value are dropped; a field with nothing after its colon
            // is kept with an empty value.
            const size_t value = field.find_first_not_of(' ', colon + 1);
            page.headers.emplace_back(field.substr(0, colon),
                                      value == std::string::npos ? std::string() : field.substr(value));
        }
        line = next + 2;
    }
    page.body = reply.substr(end + 4);
    return page;
}

std::string unescape(std::string text) {
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
    // "&amp;" has to come last: "&amp;lt;" then ends as the text "&lt;", whereas decoding it first
    // would turn it into "<". Searching on from at + 1 likewise keeps a freshly written "&" from
    // being decoded again.
    for (const auto& [entity, plain] : kEntities) {
        for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
            text.replace(at, std::char_traits<char>::length(entity), plain);
        }
    }
    return text;
}

// The quoted value that follows `opening` in `html`, unescaped.
std::optional<std::string> attribute(std::string_view html, std::string_view opening) {
    const size_t start = html.find(opening);
    if (start == std::string_view::npos) return std::nullopt;
    const size_t from = start + opening.size();
    const size_t end = html.find('"', from);
    if (end == std::string_view::npos) return std::nullopt;
    return unescape(std::string(html.substr(from, end - from)));
}

// Fills the outcome from a page; false when the page redirected.
bool take(const Page& page, BrowserOutcome& outcome) {
    // A 3xx answer without a Location header is treated as an ordinary page, with its body kept.
    outcome.status = page.status;
    const std::optional<std::string> location = page.header("Location");
    if (page.status >= 300 && page.status < 400 && location) {
        outcome.redirected = true;
        outcome.location = *location;
        return false;
    }
    outcome.page = page.body;
    return true;
}

}  // namespace

BrowserOutcome signInAtPage(const std::string& authorizationUrl, const std::string& password, PageAction action,
                            const std::optional<std::string>& email) {
    BrowserOutcome outcome;
    const std::optional<Address> address = split(authorizationUrl);
    if (!address) {
        outcome.error = "not an http address";
        return outcome;
    }
    std::optional<Page> page = exchange(*address, "GET", address->target, "", &outcome.error);
    // A GET that already redirects ends the call here with its location filled in, and no form is
    // submitted.
    if (!page || !take(*page, outcome)) return outcome;
    if (outcome.status != 200) {
        outcome.error = "the page answered " + std::to_string(outcome.status);
        return outcome;
    }

    // The form as the page wrote it: its action, its hidden fields and the
    // address it filled in.
    const std::optional<std::string> formAction = attribute(outcome.page, "<form method=\"post\" action=\"");
    if (!formAction) {
        outcome.error = "the page shows no sign-in form";
        return outcome;
    }
    std::vector<std::pair<std::string, std::string>> fields;
    const std::string hidden = "<input type=\"hidden\" name=\"";
    for (size_t at = outcome.page.find(hidden); at != std::string::npos; at = outcome.page.find(hidden, at + 1)) {
        // `rest` points into outcome.page, which must stay unchanged during this loop; attribute()
        // returns copies, so the collected fields outlive it. Since `rest` starts at the input
        // just found, the name read is that input's own.
        const std::string_view rest = std::string_view(outcome.page).substr(at);
        const std::optional<std::string> name = attribute(rest, hidden);
        // The leading quote is the one that closes the name, so this matches an input whose value
        // directly follows its name.
        const std::optional<std::string> value = attribute(rest, "\" value=\"");
        if (name && value) fields.emplace_back(*name, *value);
    }
    const std::string filled =
        attribute(outcome.page, "<input type=\"email\" name=\"email\" value=\"").value_or(std::string());
    // A given email wins even when it is an empty string; the page's own value is used only for
    // nullopt.
    fields.emplace_back("email", email.value_or(filled));
    fields.emplace_back("password", password);
    // Cancelling submits the same form, password included; only this field differs.
    fields.emplace_back("action", action == PageAction::SignIn ? "signin" : "cancel");

    // A relative action is resolved against the page's directory: "login" on the page "/a/b"
    // becomes "/a/login". One starting with "/" is used as it is.
    const std::string target =
        formAction->empty() || formAction->front() != '/' ? address->directory + *formAction : *formAction;
    // Drops the form's HTML, so that a redirect or a failed POST does not leave it behind as if it
    // were the final page.
    outcome.page.clear();
    page = exchange(*address, "POST", target, auth_support::query(fields), &outcome.error);
    if (page) take(*page, outcome);
    return outcome;
}

}  // namespace quenrak::testservice
