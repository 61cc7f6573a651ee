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
