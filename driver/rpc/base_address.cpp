#include "driver/rpc/base_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <string_view>

#include "driver/util/log_line.h"

namespace wan {

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

bool ParseBaseAddress(const std::string& url, BaseAddress& out, std::string_view backslashScheme) {
    // The scheme: a letter, then letters, digits, "+", "-" and ".", then "://".
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0]))) return false;
    BaseAddress address;
    address.scheme = lower(url.substr(0, colon));
    for (char c : address.scheme) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    if (url.compare(colon + 1, 2, "//") != 0) return false;
    // A browser ends the authority of these schemes at a backslash as well;
    // reading past it would take the host from text the browser reads as
    // the path ("https://evil.example\@mail.example.com/").
    const bool backslashEnds = address.scheme == "http" || address.scheme == "https" ||
                               (!backslashScheme.empty() && address.scheme == lower(std::string(backslashScheme)));
    const size_t authorityStart = colon + 3;
    const size_t authorityEnd = url.find_first_of(backslashEnds ? "/?#\\" : "/?#", authorityStart);
    std::string authority = url.substr(authorityStart, authorityEnd == std::string::npos ? std::string::npos
                                                                                           : authorityEnd - authorityStart);
    // Browsers drop or reinterpret these where we would keep them; an
    // address that holds one is nobody's origin.
    for (char c : authority) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f || c == '\\') return false;
    }
    if (const size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos) return false;
        // IPv6 hosts are compared in their one canonical spelling.
        const std::string literal = authority.substr(1, close - 1);
        in6_addr v6{};
        char canonical[INET6_ADDRSTRLEN] = {};
        if (inet_pton(AF_INET6, literal.c_str(), &v6) != 1 ||
            inet_ntop(AF_INET6, &v6, canonical, sizeof canonical) == nullptr) {
            return false;
        }
        address.host = canonical;
        const std::string rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return false;
            address.port = rest.substr(1);
        }
    } else {
        const size_t portColon = authority.rfind(':');
        address.host = authority.substr(0, portColon);
        if (portColon != std::string::npos) address.port = authority.substr(portColon + 1);
        for (char c : address.host) {
            if (std::string_view("<>[]^|\"").find(c) != std::string_view::npos) return false;
        }
    }
    if (address.host.empty()) return false;
    for (char c : address.port) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    // "0443" is port 443; a port past 65535 is no address.
    if (!address.port.empty()) {
        const size_t firstDigit = std::min(address.port.find_first_not_of('0'), address.port.size() - 1);
        address.port.erase(0, firstDigit);
        if (address.port.size() > 5 || std::stoul(address.port) > 65535) return false;
    }
    address.host = lower(address.host);
    if (authorityEnd != std::string::npos && url[authorityEnd] != '?' && url[authorityEnd] != '#') {
        const size_t pathEnd = url.find_first_of("?#", authorityEnd);
        address.path = url.substr(authorityEnd, pathEnd == std::string::npos ? std::string::npos : pathEnd - authorityEnd);
    }
    out = std::move(address);
    return true;
}

bool IsLoopbackHost(const std::string& rawHost) {
    std::string host = lower(rawHost);
    if (!host.empty() && host.back() == '.') host.pop_back();
    if (host == "localhost") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
        static const in6_addr loopback = IN6ADDR_LOOPBACK_INIT;
        return std::equal(std::begin(v6.s6_addr), std::end(v6.s6_addr), std::begin(loopback.s6_addr));
    }
    return false;
}

bool IsAllowedBaseAddress(const std::string& url, bool localTestEnvironment) {
    BaseAddress address;
    if (!ParseBaseAddress(url, address)) return false;
    if (address.scheme == "https") return true;
    if (address.scheme != "http") return false;
    return localTestEnvironment || IsLoopbackHost(address.host);
}

std::string LoggableAddress(const std::string& url) {
    BaseAddress address;
    if (!ParseBaseAddress(url, address)) return "(invalid address)";
    std::string out = address.scheme + "://";
    out += address.host.find(':') != std::string::npos ? "[" + address.host + "]" : address.host;
    if (!address.port.empty()) out += ":" + address.port;
    out += address.path;
    // Per-account addresses come from the service's answers.
    return LogSafeText(out);
}

json11::Json LoggableAddresses(const json11::Json& json) {
    switch (json.type()) {
        case json11::Json::STRING:
            return json11::Json(json.string_value().empty() ? std::string() : LoggableAddress(json.string_value()));
        case json11::Json::ARRAY: {
            json11::Json::array items;
            for (const auto& item : json.array_items()) items.push_back(LoggableAddresses(item));
            return json11::Json(std::move(items));
        }
        case json11::Json::OBJECT: {
            json11::Json::object members;
            for (const auto& [key, value] : json.object_items()) members.emplace(key, LoggableAddresses(value));
            return json11::Json(std::move(members));
        }
        default:
            return json;
    }
}

}  // namespace wan
