// libFuzzer target of Base64. Any bytes encode to the padded alphabet at
// four characters per three bytes and decode back to themselves; both
// directions append to what the output held; decoding anything at all stays
// within three bytes per four characters and re-encodes to a text that
// decodes the same.
#include <cstdint>
#include <string>

#include "ZorvelSDK-Depends/common/util/base64.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

bool inAlphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    std::string encoded = "kept";
    zorvel::Base64_Encode(encoded, bytes);
    FUZZ_CHECK(encoded.compare(0, 4, "kept") == 0);
    encoded.erase(0, 4);
    FUZZ_CHECK(encoded.size() == (size + 2) / 3 * 4);
    const size_t padding = size % 3 == 0 ? 0 : 3 - size % 3;
    for (size_t i = 0; i < encoded.size(); ++i) {
        FUZZ_CHECK(i + padding >= encoded.size() ? encoded[i] == '=' : inAlphabet(encoded[i]));
    }
    std::string decoded = "kept";
    zorvel::Base64_Decode(decoded, encoded);
    FUZZ_CHECK(decoded == "kept" + bytes);

    // The input read as Base64 text.
    std::string loose;
    zorvel::Base64_Decode(loose, bytes);
    FUZZ_CHECK(loose.size() <= (size + 3) / 4 * 3);
    std::string again;
    zorvel::Base64_Encode(again, loose);
    std::string twice;
    zorvel::Base64_Decode(twice, again);
    FUZZ_CHECK(twice == loose);
    return 0;
}
