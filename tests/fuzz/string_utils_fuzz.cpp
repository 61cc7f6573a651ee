// libFuzzer target of the string and URL utilities. Percent-coding round
// trips and writes only unreserved characters and escapes; UTF-8 to UTF-32
// and back gives well-formed UTF-8, unchanged when it was well-formed
// already; a file path survives the trip through a file URL (less its empty
// components); split pieces are non-empty and hold no separator; masking for
// display gives well-formed UTF-8 for well-formed input; escaping every "%"
// with replace_all_distinct decodes back to the text.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using zorvel::StringUtils;

bool isUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

bool isLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte, when there is one, is a separator for the split.
    const std::string all(reinterpret_cast<const char*>(data), size);
    const std::string separators = size > 0 ? all.substr(0, 1) + "/" : "/";
    const std::string text = size > 0 ? all.substr(1) : all;

    const std::string encoded = StringUtils::url_encode(text);
    for (size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] == '%') {
            FUZZ_CHECK(i + 2 < encoded.size() && isLowerHex(encoded[i + 1]) && isLowerHex(encoded[i + 2]));
            i += 2;
        } else {
            FUZZ_CHECK(isUnreserved(encoded[i]));
        }
    }
    FUZZ_CHECK(StringUtils::url_decode(encoded) == text);
    StringUtils::url_decode(text);  // anything at all decodes

    const std::wstring wide = StringUtils::s2ws(text);
    const std::string narrow = StringUtils::ws2s(wide);
    FUZZ_CHECK(quenrak::fuzz::isUtf8(narrow));
    FUZZ_CHECK(StringUtils::s2ws(narrow) == wide);
    if (quenrak::fuzz::isUtf8(text)) FUZZ_CHECK(narrow == text);

    const auto pieces = StringUtils::string_split(text, separators);
    for (const auto& piece : pieces) {
        FUZZ_CHECK(!piece.empty() && piece.find_first_of(separators) == std::string::npos);
    }

    const auto components = StringUtils::string_split(text, "/");
    const std::string url = StringUtils::URLFromFilePath(text);
    FUZZ_CHECK(StringUtils::hasPrefix(url, "file:///"));
    FUZZ_CHECK(StringUtils::FilePathFromURL(url) == "/" + StringUtils::componentsJoinedByString(components, "/"));

    const std::string masked = StringUtils::ConvertToSensitiveDisplay(text);
    if (quenrak::fuzz::isUtf8(text)) FUZZ_CHECK(quenrak::fuzz::isUtf8(masked));

    std::unordered_map<std::string, std::string> params;
    StringUtils::getUrlParams(text, params);
    for (const auto& [key, value] : params) {
        FUZZ_CHECK(!key.empty() && !value.empty() && key.find_first_of("&=") == std::string::npos &&
                   value.find_first_of("&=") == std::string::npos);
    }
    // Replaced text is not searched again: escaping every "%" as "%25"
    // makes a text that decodes to the original.
    std::string escaped = text;
    StringUtils::replace_all_distinct(escaped, "%", "%25");
    FUZZ_CHECK(StringUtils::url_decode(escaped) == text);
    StringUtils::isValidEmail(text);
    StringUtils::lastPathComponent(text, '/');
    StringUtils::relativePath2Path(text, "/a/b");
    StringUtils::fullPathFromRelativePath(text, "/a/b");
    return 0;
}
