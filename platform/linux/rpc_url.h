// Addresses of the platform RPC client: checking a base URL, resolving a
// request path against it, encoding parameters, and the host-and-path form
// that logs carry. Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorvel::platform {

struct BaseAddress {
    std::string scheme;  // lower case: "http" or "https"
    std::string host;    // as written, IPv6 addresses in brackets
    std::string port;    // "" when none is written
    std::string path;    // "/" when none is written
    bool loopback = false;
};

// Parses an "http" or "https" base URL; none for anything else.
std::optional<BaseAddress> parseBaseAddress(const std::string& baseUrl);

// 127.0.0.0/8, ::1 and "localhost" (any case, with or without a final dot).
bool isLoopbackHost(std::string_view host);

// Why a transfer to `base` must not go out, or "" when it may: plain "http"
// is allowed only to loopback hosts or inside a local test environment.
std::string transportRefusal(const BaseAddress& base, bool localTestEnvironment);

struct ResolvedUrl {
    std::string url;   // absolute, with the path's own query if it has one
    std::string host;
    std::string path;  // without query
};

// `path` resolved against `baseUrl` as a relative reference (RFC 3986). A
// non-empty base path first gets a trailing "/", so that "http://h/mailapi"
// with "v1/x" reaches "/mailapi/v1/x"; a path that begins with "/" replaces
// the base path. A path that would leave the base's scheme, host or port
// gives none and sets `error`.
std::optional<ResolvedUrl> resolveRequestUrl(const std::string& baseUrl, const std::string& path,
                                             std::string& error);

// A base URL read once, so that the requests sent to it resolve their paths
// without reading it again: a plain relative or absolute path (letters,
// digits, "-._~" and single "/" between segments, no "." or ".." segment)
// is joined to it directly, anything else goes through `resolveRequestUrl`.
// Either way the result is what `resolveRequestUrl` gives. Immutable once
// made; any thread.
class RequestBase {
public:
    // None for a base URL that `parseBaseAddress` refuses.
    static std::optional<RequestBase> parse(const std::string& baseUrl);

    const BaseAddress& address() const { return address_; }
    // `hostAndPath` of the base URL.
    const std::string& logName() const { return logName_; }
    std::optional<ResolvedUrl> resolve(const std::string& path, std::string& error) const;

private:
    std::string baseUrl_;
    BaseAddress address_;
    std::string logName_;
    // Set when the base can take plain paths directly: the URL up to its
    // path, the base path with its trailing "/", and the host as libcurl
    // writes them.
    bool joinable_ = false;
    std::string origin_;
    std::string directory_;
    std::string host_;
};

// Whether `location` (absolute, or relative to `fromUrl`) keeps the scheme,
// host and port of `fromUrl`. False when either cannot be read.
bool redirectKeepsOrigin(const std::string& fromUrl, const std::string& location);

// RFC 3986 percent-encoding: everything but A-Z a-z 0-9 "-._~" as "%XX"
// (so a space is "%20").
std::string percentEncode(std::string_view text);

// "k1=v1&k2=v2", keys in byte order (the order carries no meaning; a fixed
// one keeps requests comparable).
std::string encodeParameters(std::vector<std::pair<std::string, std::string>> params);
// The same for pairs already in byte order, without copying them.
std::string encodeSortedParameters(const std::vector<std::pair<std::string, std::string>>& params);

// `url` with `query` appended after "?" or "&"; unchanged for an empty query.
std::string appendQuery(const std::string& url, const std::string& query);
// The same, changing `url` itself.
void appendQueryInPlace(std::string& url, std::string_view query);

// Host followed by path: what logs may name of a URL (never its query).
std::string hostAndPath(const std::string& url);

}  // namespace zorvel::platform
