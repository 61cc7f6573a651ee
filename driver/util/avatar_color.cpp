#include "driver/util/avatar_color.h"

namespace wan {

namespace {

constexpr int32_t kPalette[] = {0x07A9EA, 0xFB7560, 0xFFB500, 0x82C188, 0x59CCCE, 0xAB97C2, 0x50A5F2};

}  // namespace

int32_t AvatarColorForName(const std::string& name) {
    if (name.empty()) return kPalette[0];
    // A string-hash over the ASCII-lower-cased bytes, each taken as a signed
    // byte, with 32-bit wrap-around (done unsigned, which wraps by rule).
    uint32_t h = 0;
    for (char ch : name) {
        const char lower = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
        h = h * 31u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(lower)));
    }
    const auto signedHash = static_cast<int32_t>(h);
    const uint32_t magnitude = signedHash < 0 ? 0u - h : h;
    return kPalette[magnitude % 7];
}

}  // namespace wan
