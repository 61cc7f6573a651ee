// Turning reply bodies into UTF-8 text by the charset their content type
// names. Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorvel::platform {

// Whether `bytes` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// The media type of a Content-Type value, lower-cased, without parameters:
// "Application/JSON; charset=GBK" gives "application/json".
std::string mediaTypeOf(std::string_view contentType);
// Whether the media type of `contentType` is `lowerType` (given in lower
// case), compared as `mediaTypeOf` would give it, without a copy.
bool mediaTypeIs(std::string_view contentType, std::string_view lowerType);

// The "charset" parameter of a Content-Type value (quotes removed), or "".
std::string charsetOf(std::string_view contentType);

// `body` as UTF-8 text, decoded from `charset` ("" means UTF-8). None when
// the body is not valid in that charset or the charset is unknown.
std::optional<std::string> decodeToUtf8(const std::string& body, const std::string& charset);
// The same for a body the caller gives up: UTF-8 text is checked and handed
// back as it is, without a copy.
std::optional<std::string> decodeToUtf8(std::string&& body, const std::string& charset);

}  // namespace zorvel::platform
