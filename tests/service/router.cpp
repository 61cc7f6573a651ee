#include "tests/service/router.h"

#include <string_view>

namespace quenrak::testservice {

namespace {

std::vector<std::string_view> segments(std::string_view text) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t slash = text.find('/', start);
        parts.push_back(text.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) return parts;
        start = slash + 1;
    }
}

}  // namespace

std::optional<std::vector<std::string>> matchPattern(const std::string& pattern, const std::string& path) {
    const auto want = segments(pattern);
    const auto have = segments(path);
    if (want.size() != have.size()) return std::nullopt;
    std::vector<std::string> captures;
    for (size_t i = 0; i < want.size(); ++i) {
        const std::string_view w = want[i];
        const std::string_view h = have[i];
        const size_t open = w.find('{');
        const size_t close = w.find('}');
        if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
            if (w != h) return std::nullopt;
            continue;
        }
        const std::string_view before = w.substr(0, open);
        const std::string_view after = w.substr(close + 1);
        if (h.size() <= before.size() + after.size() || h.substr(0, before.size()) != before ||
            h.substr(h.size() - after.size()) != after) {
            return std::nullopt;
        }
        captures.emplace_back(h.substr(before.size(), h.size() - before.size() - after.size()));
    }
    return captures;
}

void Router::add(Route route) {
    for (Route& existing : routes_) {
        if (existing.service == route.service && existing.method == route.method && existing.pattern == route.pattern) {
            existing = std::move(route);
            return;
        }
    }
    routes_.push_back(std::move(route));
}

Router::Match Router::find(const std::string& service, const std::string& method, const std::string& path) const {
    Match match;
    for (const Route& route : routes_) {
        if (route.service != service) continue;
        auto captures = matchPattern(route.pattern, path);
        if (!captures) continue;
        if (route.method != method) {
            match.wrongMethod = true;
            continue;
        }
        match.route = &route;
        match.wrongMethod = false;
        match.captures = std::move(*captures);
        return match;
    }
    return match;
}

}  // namespace quenrak::testservice
