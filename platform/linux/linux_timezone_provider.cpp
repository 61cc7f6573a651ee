/*
 * Finds the id of the system's time zone, such as "Asia/Shanghai". A usable $TZ is looked up on
 * every call and returned without touching the lock or the cache. Otherwise systemSetting reads
 * the files, and its answer, even an empty one, is served to all threads for one second.
 */
#include "platform/linux/linux_timezone_provider.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace zorvel::platform {

namespace {

// "/usr/share/zoneinfo/Asia/Shanghai" -> "Asia/Shanghai".
std::string afterZoneinfo(const std::string& path) {
    static const std::string marker = "zoneinfo/";
    // The last match counts, so a directory of the same name higher in the path does no harm.
    const auto at = path.rfind(marker);
    if (at == std::string::npos) return {};
    auto id = path.substr(at + marker.size());
    // "posix/" and "right/" hold the same zones with other leap-second rules.
    for (const char* prefix : {"posix/", "right/"}) {
        if (id.rfind(prefix, 0) == 0) id = id.substr(std::char_traits<char>::length(prefix));
    }
    return id;
}

std::string trim(std::string s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// What the system files say, without $TZ.
std::string systemSetting() {
    {
        std::ifstream file("/etc/timezone");
        std::string line;
        if (file && std::getline(file, line)) {
            line = trim(line);
            if (!line.empty()) return line;
        }
    }
    std::error_code ec;
    // Where the link is missing or is a regular file, this sets ec and the answer is empty.
    const auto target = std::filesystem::read_symlink("/etc/localtime", ec);
    if (!ec) return afterZoneinfo(target.string());
    return {};
}

}  // namespace

std::string LinuxTimezoneProvider::CurrentSystemTimeZoneID() {
    if (const char* tz = std::getenv("TZ"); tz && *tz) {
        std::string id = tz;
        if (id[0] == ':') id = id.substr(1);
        // An absolute path without the marker, such as ":/etc/localtime", gives no id, and the
        // system files decide.
        if (!id.empty() && id[0] == '/') {
            if (auto zone = afterZoneinfo(id); !zone.empty()) return zone;
        } else if (!id.empty()) {
            return id;
        }
    }
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(mutex_);
    if (has_cached_ && now - read_at_ < std::chrono::seconds(1)) return cached_;
    cached_ = systemSetting();
    read_at_ = now;
    has_cached_ = true;
    return cached_;
}

}  // namespace zorvel::platform
