#include "driver/util/log_line.h"

#include <cstdarg>
#include <cstdio>

#include "ZorvelSDK-Depends/common/logger/logger.h"

namespace wan {

namespace {

std::string vformat(const char* format, va_list args) {
    char small[512];
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (length < 0) return std::string();
    if (static_cast<size_t>(length) < sizeof small) return std::string(small, static_cast<size_t>(length));
    std::string out(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(length));
    return out;
}

enum class Level { kInfo, kWarning, kDebug, kError };

void write(Level level, const std::string& module, const std::string& point, const std::string& fp,
           const char* format, va_list args) {
    // Without a logger every line would be dropped: skip the formatting.
    if (!zorvel::Logger::_log_imp) return;
    const std::string line = zorvel::GenerateLogPrefix(module, point, vformat(format, args), fp);
    switch (level) {
        case Level::kInfo: zorvel::Logger::info(line); break;
        case Level::kWarning: zorvel::Logger::warning(line); break;
        case Level::kDebug: zorvel::Logger::debug(line); break;
        case Level::kError: zorvel::Logger::error(line); break;
    }
}

}  // namespace

std::string LogSafeText(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0f]);
        } else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            // C1 controls (U+0080 to U+009F), next line (U+0085) among them.
            const auto code = static_cast<unsigned char>(text[++i]);
            out += "\\u00";
            out.push_back(kHex[code >> 4]);
            out.push_back(kHex[code & 0x0f]);
        } else if (c == 0xe2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (text[i + 2] == '\xa8' || text[i + 2] == '\xa9')) {
            // The line and paragraph separators U+2028 and U+2029.
            out += text[i + 2] == '\xa8' ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

std::string LogSafePath(std::string_view path) { return LogSafeText(path.substr(0, path.find_first_of("?#"))); }

std::string FormatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = vformat(format, args);
    va_end(args);
    return out;
}

#define DRIVER_LOG_FUNCTION(name, level)                                                                     \
    void name(const std::string& module, const std::string& point, const std::string& fp, const char* format, \
              ...) {                                                                                         \
        va_list args;                                                                                        \
        va_start(args, format);                                                                              \
        write(level, module, point, fp, format, args);                                                       \
        va_end(args);                                                                                        \
    }

DRIVER_LOG_FUNCTION(LogInfo, Level::kInfo)
DRIVER_LOG_FUNCTION(LogWarning, Level::kWarning)
DRIVER_LOG_FUNCTION(LogDebug, Level::kDebug)
DRIVER_LOG_FUNCTION(LogError, Level::kError)

#undef DRIVER_LOG_FUNCTION

}  // namespace wan
