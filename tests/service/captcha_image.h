// The picture of a captcha: the code's digits drawn large on a light ground,
// as an uncompressed 24-bit BMP that any image viewer opens.
//
// Pure function; any thread.
#pragma once

#include <string>
#include <string_view>

namespace quenrak::testservice {

// `digits` (0-9 only; other characters are left blank) in an image of
// width x height pixels, each clamped to 16..512.
std::string captchaBmp(std::string_view digits, int width, int height);

}  // namespace quenrak::testservice
