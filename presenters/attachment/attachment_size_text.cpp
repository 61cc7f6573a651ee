/*
 * Picks the unit by comparing the exact integer, then scales a float by a power of two, so 1536
 * gives "1.50 kB".
 */
#include "presenters/attachment/attachment_size_text.h"

#include "ZorvelSDK-Depends/common/util/string_utils.h"

namespace wan {

std::string AttachmentSizeText(int64_t bytes) {
    using zorvel::StringUtils;
    if (bytes <= 1023) return StringUtils::string_format("%lld B", static_cast<long long>(bytes));
    // Only this conversion loses digits when scaling; multiplying by a power of two is exact.
    const float size = static_cast<float>(bytes);
    if (bytes <= 1048575) return StringUtils::string_format("%.2f kB", static_cast<double>(size * 0x1p-10f));
    if (bytes <= 1073741823) return StringUtils::string_format("%.2f MB", static_cast<double>(size * 0x1p-20f));
    return StringUtils::string_format("%.2f GB", static_cast<double>(size * 0x1p-30f));
}

}  // namespace wan
