#include "platform/linux/rpc_url.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <memory>

namespace zorvel::platform {

namespace {

struct UrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlFree>;

std::string part(CURLU* url, CURLUPart which, unsigned flags = 0) {
    char* value = nullptr;
    if (curl_url_get(url, which, &value, flags) != CURLUE_OK || !value) return "";
    std::string out(value);
    curl_free(value);
    return out;
}

std::string rpcUrlLower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// The port a URL reaches, with the scheme's default filled in.
std::string effectivePort(CURLU* url) { return part(url, CURLUPART_PORT, CURLU_DEFAULT_PORT); }

}  // namespace

bool isLoopbackHost(std::string_view host) {
    std::string name = rpcUrlLower(std::string(host));
    if (!name.empty() && name.back() == '.') name.pop_back();
    if (name == "localhost") return true;
    if (name.size() > 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
    in6_addr v6{};
    if (inet_pton(AF_INET6, name.c_str(), &v6) == 1) {
        if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
        // ::ffff:127.x.x.x
        if (IN6_IS_ADDR_V4MAPPED(&v6)) return v6.s6_addr[12] == 127;
        return false;
    }
    in_addr v4{};
    if (inet_pton(AF_INET, name.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    return false;
}

namespace {

// The base address of the URL `url` holds; none for anything but "http" and
// "https".
std::optional<BaseAddress> baseAddressOf(CURLU* url) {
    BaseAddress base;
    base.scheme = rpcUrlLower(part(url, CURLUPART_SCHEME));
    if (base.scheme != "http" && base.scheme != "https") return std::nullopt;
    base.host = part(url, CURLUPART_HOST);
    if (base.host.empty()) return std::nullopt;
    base.port = part(url, CURLUPART_PORT);
    base.path = part(url, CURLUPART_PATH);
    if (base.path.empty()) base.path = "/";
    base.loopback = isLoopbackHost(base.host);
    return base;
}

// No scheme guessing: "host/path" is not a URL here.
UrlHandle parseBase(const std::string& baseUrl) {
    if (baseUrl.empty()) return nullptr;
    UrlHandle url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, baseUrl.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        return nullptr;
    }
    return url;
}

// Whether `path` resolves against a base by plain joining: nothing in it can
// name another origin, carry a query or fragment, need encoding, or be a dot
// segment that relative resolution would remove.
bool isPlainPath(std::string_view path) {
    if (path.empty()) return true;
    if (path.rfind("//", 0) == 0) return false;
    size_t segmentStart = path.front() == '/' ? 1 : 0;
    for (size_t i = segmentStart; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            const std::string_view segment = path.substr(segmentStart, i - segmentStart);
            if (segment == "." || segment == "..") return false;
            if (segment.empty() && i != path.size()) return false;  // "a//b"
            segmentStart = i + 1;
            continue;
        }
        const char c = path[i];
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (!unreserved) return false;
    }
    return true;
}

}  // namespace

std::optional<BaseAddress> parseBaseAddress(const std::string& baseUrl) {
    UrlHandle url = parseBase(baseUrl);
    if (!url) return std::nullopt;
    return baseAddressOf(url.get());
}

std::string transportRefusal(const BaseAddress& base, bool localTestEnvironment) {
    if (base.scheme == "https") return "";
    if (base.scheme == "http" && (base.loopback || localTestEnvironment)) return "";
    return "insecure base address refused (https required): " + base.host;
}

std::optional<ResolvedUrl> resolveRequestUrl(const std::string& baseUrl, const std::string& path,
                                             std::string& error) {
    UrlHandle url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, baseUrl.c_str(), 0) != CURLUE_OK) {
        error = "malformed base address";
        return std::nullopt;
    }
    const std::string scheme = rpcUrlLower(part(url.get(), CURLUPART_SCHEME));
    const std::string host = rpcUrlLower(part(url.get(), CURLUPART_HOST));
    const std::string port = effectivePort(url.get());

    // Relative resolution drops the last segment of a base path without a
    // trailing "/"; base addresses are written without one, so add it.
    std::string basePath = part(url.get(), CURLUPART_PATH);
    if (basePath.empty()) basePath = "/";
    if (basePath.back() != '/') basePath.push_back('/');
    if (curl_url_set(url.get(), CURLUPART_PATH, basePath.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_QUERY, nullptr, 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_FRAGMENT, nullptr, 0) != CURLUE_OK) {
        error = "malformed base address";
        return std::nullopt;
    }
    if (!path.empty() &&
        curl_url_set(url.get(), CURLUPART_URL, path.c_str(), CURLU_URLENCODE) != CURLUE_OK) {
        error = "malformed request path";
        return std::nullopt;
    }
    if (rpcUrlLower(part(url.get(), CURLUPART_SCHEME)) != scheme || rpcUrlLower(part(url.get(), CURLUPART_HOST)) != host ||
        effectivePort(url.get()) != port) {
        // Parameters carry tokens: they go to the base's origin or nowhere.
        error = "request path leaves the base address";
        return std::nullopt;
    }
    ResolvedUrl resolved;
    resolved.url = part(url.get(), CURLUPART_URL);
    resolved.host = part(url.get(), CURLUPART_HOST);
    resolved.path = part(url.get(), CURLUPART_PATH);
    if (resolved.url.empty()) {
        error = "malformed request path";
        return std::nullopt;
    }
    return resolved;
}

std::optional<RequestBase> RequestBase::parse(const std::string& baseUrl) {
    UrlHandle url = parseBase(baseUrl);
    if (!url) return std::nullopt;
    std::optional<BaseAddress> address = baseAddressOf(url.get());
    if (!address) return std::nullopt;
    RequestBase base;
    base.baseUrl_ = baseUrl;
    base.address_ = std::move(*address);
    base.logName_ = part(url.get(), CURLUPART_HOST) + part(url.get(), CURLUPART_PATH);

    // The base as `resolveRequestUrl` prepares it before it resolves a path.
    std::string directory = base.address_.path;
    if (directory.back() != '/') directory.push_back('/');
    if (curl_url_set(url.get(), CURLUPART_PATH, directory.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_QUERY, nullptr, 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_FRAGMENT, nullptr, 0) != CURLUE_OK) {
        return base;
    }
    const std::string prepared = part(url.get(), CURLUPART_URL);
    base.directory_ = part(url.get(), CURLUPART_PATH);
    base.host_ = part(url.get(), CURLUPART_HOST);
    const size_t originSize = prepared.size() - base.directory_.size();
    // Joining is only sound where the prepared URL is its origin followed by
    // its path; otherwise every path takes the full resolution.
    base.joinable_ = !base.directory_.empty() && base.directory_.back() == '/' && prepared.size() > base.directory_.size() &&
                     prepared.compare(originSize, std::string::npos, base.directory_) == 0;
    if (base.joinable_) base.origin_ = prepared.substr(0, originSize);
    return base;
}

std::optional<ResolvedUrl> RequestBase::resolve(const std::string& path, std::string& error) const {
    if (!joinable_ || !isPlainPath(path)) return resolveRequestUrl(baseUrl_, path, error);
    ResolvedUrl resolved;
    resolved.host = host_;
    if (!path.empty() && path.front() == '/') {
        resolved.path = path;
    } else {
        resolved.path.reserve(directory_.size() + path.size());
        resolved.path = directory_;
        resolved.path += path;
    }
    resolved.url.reserve(origin_.size() + resolved.path.size());
    resolved.url = origin_;
    resolved.url += resolved.path;
    return resolved;
}

bool redirectKeepsOrigin(const std::string& fromUrl, const std::string& location) {
    UrlHandle url(curl_url());
    if (!url || location.empty() || curl_url_set(url.get(), CURLUPART_URL, fromUrl.c_str(), 0) != CURLUE_OK) {
        return false;
    }
    const std::string scheme = rpcUrlLower(part(url.get(), CURLUPART_SCHEME));
    const std::string host = rpcUrlLower(part(url.get(), CURLUPART_HOST));
    const std::string port = effectivePort(url.get());
    // Setting a URL on a handle that holds one resolves it as a reference.
    if (curl_url_set(url.get(), CURLUPART_URL, location.c_str(), CURLU_URLENCODE | CURLU_NON_SUPPORT_SCHEME) !=
        CURLUE_OK) {
        return false;
    }
    return rpcUrlLower(part(url.get(), CURLUPART_SCHEME)) == scheme && rpcUrlLower(part(url.get(), CURLUPART_HOST)) == host &&
           effectivePort(url.get()) == port;
}

namespace {

// Whether a byte stands for itself in a query (RFC 3986 unreserved).
constexpr std::array<bool, 256> kUnreserved = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                   c == '.' || c == '_' || c == '~';
    }
    return table;
}();

size_t encodedSize(std::string_view text) {
    size_t size = 0;
    for (unsigned char c : text) size += kUnreserved[c] ? 1 : 3;
    return size;
}

// Writes the encoding of `text` at `out`, which has room for
// `encodedSize(text)` bytes; returns the end of what it wrote.
char* writePercentEncoded(char* out, std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : text) {
        if (kUnreserved[c]) {
            *out++ = static_cast<char>(c);
        } else {
            *out++ = '%';
            *out++ = kHex[c >> 4];
            *out++ = kHex[c & 0x0F];
        }
    }
    return out;
}

}  // namespace

std::string percentEncode(std::string_view text) {
    std::string out(encodedSize(text), '\0');
    writePercentEncoded(out.data(), text);
    return out;
}

std::string encodeParameters(std::vector<std::pair<std::string, std::string>> params) {
    std::sort(params.begin(), params.end());
    return encodeSortedParameters(params);
}

std::string encodeSortedParameters(const std::vector<std::pair<std::string, std::string>>& params) {
    // Sized first, so that a query of many parameters is one allocation
    // rather than a string per key and value and the regrowth of the whole.
    size_t size = params.empty() ? 0 : params.size() * 2 - 1;
    for (const auto& [key, value] : params) size += encodedSize(key) + encodedSize(value);
    std::string out(size, '\0');
    char* at = out.data();
    for (const auto& [key, value] : params) {
        if (at != out.data()) *at++ = '&';
        at = writePercentEncoded(at, key);
        *at++ = '=';
        at = writePercentEncoded(at, value);
    }
    return out;
}

void appendQueryInPlace(std::string& url, std::string_view query) {
    if (query.empty()) return;
    const size_t fragment = std::min(url.find('#'), url.size());
    const size_t question = url.find('?');
    std::string_view separator;
    if (question >= fragment) {
        separator = "?";
    } else if (question + 1 != fragment && url[fragment - 1] != '&') {
        separator = "&";
    }
    std::string tail = url.substr(fragment);
    url.resize(fragment);
    url.reserve(fragment + separator.size() + query.size() + tail.size());
    url += separator;
    url += query;
    url += tail;
}

std::string appendQuery(const std::string& url, const std::string& query) {
    std::string out = url;
    appendQueryInPlace(out, query);
    return out;
}

std::string hostAndPath(const std::string& url) {
    UrlHandle handle(curl_url());
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        // Not a URL we can read: name nothing rather than risk a query.
        const size_t cut = url.find_first_of("?#");
        return url.substr(0, cut);
    }
    return part(handle.get(), CURLUPART_HOST) + part(handle.get(), CURLUPART_PATH);
}

}  // namespace zorvel::platform
