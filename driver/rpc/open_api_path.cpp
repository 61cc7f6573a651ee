#include "driver/rpc/open_api_path.h"

namespace wan {

namespace {

bool isWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

bool IsOpenApiWord(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (!isWordChar(c)) return false;
    }
    return true;
}

bool IsOpenApiRoute(std::string_view route) {
    constexpr std::string_view kSuffix = ".txt";
    if (route.substr(0, kOpenApiRoutePrefix.size()) != kOpenApiRoutePrefix) return false;
    route.remove_prefix(kOpenApiRoutePrefix.size());
    if (route.size() < kSuffix.size() || route.substr(route.size() - kSuffix.size()) != kSuffix) return false;
    route.remove_suffix(kSuffix.size());
    const size_t slash = route.find('/');
    if (slash == std::string_view::npos) return false;
    return IsOpenApiWord(route.substr(0, slash)) && IsOpenApiWord(route.substr(slash + 1));
}

std::optional<std::string> OpenApiRouteOfMethod(std::string_view method) {
    if (!method.empty() && method.front() == '/') method.remove_prefix(1);
    if (!method.empty() && method.back() == '?') method.remove_suffix(1);
    if (!IsOpenApiRoute(method)) return std::nullopt;
    return std::string(method);
}

}  // namespace wan
