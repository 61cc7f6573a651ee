#include "presenters/attachment/attachment_size_text.h"

#include <cmath>
#include <cstdio>

namespace wan {

std::string AttachmentSizeText(int64_t bytes) {
    constexpr double kKilo = 1024.0, kMega = kKilo * 1024.0, kGiga = kMega * 1024.0;
    char text[32];
    if (bytes < 0) bytes = 0;
    if (bytes < 1024) {
        std::snprintf(text, sizeof text, "%lld B", static_cast<long long>(bytes));
        return text;
    }
    const double size = static_cast<double>(bytes);
    // A size that rounds to the next unit is shown in it ("1.0 MB", never
    // "1024 KB").
    const double kilobytes = std::round(size / kKilo);
    if (kilobytes < 1024.0) {
        std::snprintf(text, sizeof text, "%.0f KB", kilobytes);
        return text;
    }
    const double megabytes = std::round(size / kMega * 10.0) / 10.0;
    if (megabytes < 1024.0) {
        std::snprintf(text, sizeof text, "%.1f MB", megabytes);
        return text;
    }
    std::snprintf(text, sizeof text, "%.1f GB", std::round(size / kGiga * 10.0) / 10.0);
    return text;
}

}  // namespace wan
