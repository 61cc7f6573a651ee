// libFuzzer target of the reduction of outside names to a path component.
// Whatever the bytes, the result names exactly one entry inside the folder
// it is joined to: not empty, at most 255 bytes, no "/", NUL or other
// control byte, not starting with "." (so neither "." nor ".."); it keeps a
// safe name as it is, so reducing twice changes nothing; and a long name
// keeps its short extension.
#include <cstdint>
#include <string>

#include "driver/cache/safe_path_component.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

bool isSafeByte(unsigned char c) { return c >= 0x20 && c != 0x7F && c != '/' && c != '\\'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string name(reinterpret_cast<const char*>(data), size);
    const std::string safe = wan::SafePathComponent(name);
    FUZZ_CHECK(!safe.empty() && safe.size() <= 255);
    FUZZ_CHECK(safe[0] != '.');
    for (const unsigned char c : safe) FUZZ_CHECK(isSafeByte(c));
    FUZZ_CHECK(wan::SafePathComponent(safe) == safe);

    bool plain = size > 0 && name[0] != '.';
    for (const unsigned char c : name) plain = plain && isSafeByte(c);
    if (plain && size <= 255) FUZZ_CHECK(safe == name);

    const size_t dot = name.rfind('.');
    if (size > 255 && dot != std::string::npos && dot > 0 && size - dot <= 32) {
        std::string extension = name.substr(dot);
        for (char& c : extension) {
            if (!isSafeByte(static_cast<unsigned char>(c))) c = '_';
        }
        FUZZ_CHECK(safe.size() > extension.size() &&
                   safe.compare(safe.size() - extension.size(), extension.size(), extension) == 0);
    }
    return 0;
}
