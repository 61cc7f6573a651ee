#include "tests/service/captcha_image.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace quenrak::testservice {

namespace {

// Digits 0-9 on a 3 x 5 grid, one row per entry, the high bit of three the
// left column.
constexpr uint8_t kGlyphs[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

void putLe(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

std::string captchaBmp(std::string_view digits, int width, int height) {
    width = std::clamp(width, 16, 512);
    height = std::clamp(height, 16, 512);
    // Top-down pixels, one byte per pixel: 0 ground, 1 ink.
    std::vector<uint8_t> ink(static_cast<size_t>(width) * static_cast<size_t>(height), 0);

    const int count = std::max<int>(1, static_cast<int>(digits.size()));
    // Each glyph takes 3 cells plus one cell of space; the whole text is
    // centred and as large as both sides allow.
    const int cell = std::max(1, std::min(width / (count * 4 + 1), height / 7));
    const int left = (width - (count * 4 - 1) * cell) / 2;
    const int top = (height - 5 * cell) / 2;
    for (int g = 0; g < static_cast<int>(digits.size()); ++g) {
        const char c = digits[static_cast<size_t>(g)];
        if (c < '0' || c > '9') continue;
        const uint8_t* glyph = kGlyphs[c - '0'];
        for (int row = 0; row < 5; ++row) {
            for (int col = 0; col < 3; ++col) {
                if (!(glyph[row] & (4 >> col))) continue;
                for (int y = 0; y < cell; ++y) {
                    for (int x = 0; x < cell; ++x) {
                        const int px = left + (g * 4 + col) * cell + x;
                        const int py = top + row * cell + y;
                        if (px >= 0 && px < width && py >= 0 && py < height) {
                            ink[static_cast<size_t>(py) * static_cast<size_t>(width) + static_cast<size_t>(px)] = 1;
                        }
                    }
                }
            }
        }
    }

    const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    const uint32_t pixelBytes = rowBytes * static_cast<uint32_t>(height);
    std::string bmp;
    bmp.reserve(54 + pixelBytes);
    bmp += "BM";
    putLe(bmp, 54 + pixelBytes, 4);
    putLe(bmp, 0, 4);
    putLe(bmp, 54, 4);
    putLe(bmp, 40, 4);
    putLe(bmp, static_cast<uint32_t>(width), 4);
    putLe(bmp, static_cast<uint32_t>(height), 4);  // positive: rows run bottom-up
    putLe(bmp, 1, 2);
    putLe(bmp, 24, 2);
    putLe(bmp, 0, 4);  // no compression
    putLe(bmp, pixelBytes, 4);
    putLe(bmp, 2835, 4);  // 72 dpi
    putLe(bmp, 2835, 4);
    putLe(bmp, 0, 4);
    putLe(bmp, 0, 4);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const bool on = ink[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] != 0;
            // Blue-green-red: dark blue ink on a pale ground.
            bmp.push_back(static_cast<char>(on ? 0x80 : 0xf4));
            bmp.push_back(static_cast<char>(on ? 0x30 : 0xf0));
            bmp.push_back(static_cast<char>(on ? 0x20 : 0xe8));
        }
        bmp.append(rowBytes - static_cast<uint32_t>(width) * 3, '\0');
    }
    return bmp;
}

}  // namespace quenrak::testservice
