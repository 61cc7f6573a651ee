#include "tests/service/router.h"

#include <optional>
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

std::vector<Router::Segment> compile(std::string_view pattern) {
    std::vector<Router::Segment> compiled;
    for (const std::string_view w : segments(pattern)) {
        Router::Segment segment;
        const size_t open = w.find('{');
        const size_t close = w.find('}');
        if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
            segment.before = std::string(w);
        } else {
            segment.before = std::string(w.substr(0, open));
            segment.after = std::string(w.substr(close + 1));
            segment.capture = true;
        }
        compiled.push_back(std::move(segment));
    }
    return compiled;
}

// The captures in order, or none when the path does not match.
std::optional<std::vector<std::string>> match(const std::vector<Router::Segment>& want,
                                              const std::vector<std::string_view>& have) {
    if (want.size() != have.size()) return std::nullopt;
    std::vector<std::string> captures;
    for (size_t i = 0; i < want.size(); ++i) {
        const Router::Segment& w = want[i];
        const std::string_view h = have[i];
        if (!w.capture) {
            if (w.before != h) return std::nullopt;
            continue;
        }
        if (h.size() <= w.before.size() + w.after.size() || h.substr(0, w.before.size()) != w.before ||
            h.substr(h.size() - w.after.size()) != w.after) {
            return std::nullopt;
        }
        captures.emplace_back(h.substr(w.before.size(), h.size() - w.before.size() - w.after.size()));
    }
    return captures;
}

}  // namespace

std::optional<std::vector<std::string>> matchPattern(const std::string& pattern, const std::string& path) {
    return match(compile(pattern), segments(path));
}

void Router::add(Route route) {
    for (Route& existing : routes_) {
        if (existing.service == route.service && existing.method == route.method && existing.pattern == route.pattern) {
            existing = std::move(route);
            return;
        }
    }
    patterns_.push_back(compile(route.pattern));
    routes_.push_back(std::move(route));
}

Router::Match Router::find(const std::string& service, const std::string& method, const std::string& path) const {
    Match match;
    const auto have = segments(path);
    for (size_t i = 0; i < routes_.size(); ++i) {
        const Route& route = routes_[i];
        if (route.service != service || patterns_[i].size() != have.size()) continue;
        auto captures = testservice::match(patterns_[i], have);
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
