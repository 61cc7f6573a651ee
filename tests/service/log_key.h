// The sync keys of the service's change logs: "<epoch>:<position>". A key
// names a position only in a log of the same epoch, between the first change
// that epoch serves and the log's end; any other text names none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quenrak::testservice {

inline std::string logKey(uint64_t epoch, size_t position) {
    return std::to_string(epoch) + ":" + std::to_string(position);
}

inline std::optional<size_t> logPosition(const std::string& key, uint64_t epoch, size_t epochStart, size_t end) {
    const auto colon = key.find(':');
    if (colon == std::string::npos) return std::nullopt;
    try {
        size_t used = 0;
        const uint64_t keyEpoch = std::stoull(key.substr(0, colon), &used);
        if (used != colon || keyEpoch != epoch) return std::nullopt;
        const std::string rest = key.substr(colon + 1);
        const size_t position = std::stoull(rest, &used);
        if (used != rest.size() || position < epochStart || position > end) return std::nullopt;
        return position;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace quenrak::testservice
