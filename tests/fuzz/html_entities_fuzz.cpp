// libFuzzer target of the HTML character reference decoder. Decoding never
// makes a text longer (so the documented buffer always suffices), gives the
// same whether in place or into another buffer, leaves a text without "&"
// alone, brings in no NUL, and keeps well-formed UTF-8 well-formed.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/common/util/html_entities.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The decoder reads NUL-terminated text: the input up to its first NUL.
    const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));

    // Exactly strlen + 1 bytes, so that any write past them is caught.
    std::vector<char> out(text.size() + 1, '\x55');
    const size_t length = decode_html_entities_utf8(out.data(), text.c_str());
    FUZZ_CHECK(length <= text.size());
    FUZZ_CHECK(out[length] == '\0');
    FUZZ_CHECK(std::strlen(out.data()) == length);
    const std::string decoded(out.data(), length);

    std::vector<char> in_place(text.begin(), text.end());
    in_place.push_back('\0');
    FUZZ_CHECK(decode_html_entities_utf8(in_place.data(), nullptr) == length);
    FUZZ_CHECK(std::string(in_place.data(), length) == decoded);

    if (text.find('&') == std::string::npos) FUZZ_CHECK(decoded == text);
    if (quenrak::fuzz::isUtf8(text)) FUZZ_CHECK(quenrak::fuzz::isUtf8(decoded));
    return 0;
}
