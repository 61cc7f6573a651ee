// What the fuzz targets share: a check that stops the run where a property
// fails, and a UTF-8 validity test.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

// FUZZ_CHECK reports a failed condition with its place and then traps, so that the fuzzer records
// the input as a crash; isUtf8 gives targets a yes or no to put in such checks. The do/while makes
// the macro a single statement, usable after an unbraced if.
#define FUZZ_CHECK(condition)                                                               \
    do {                                                                                    \
        if (!(condition)) {                                                                 \
            std::fprintf(stderr, "property failed at %s:%d: %s\n", __FILE__, __LINE__, #condition); \
            __builtin_trap();                                                               \
        }                                                                                   \
    } while (false)

namespace quenrak::fuzz {

// Well-formed UTF-8: no overlong forms, surrogates or values above U+10FFFF.
inline bool isUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        size_t len;
        // Bounds of the first continuation byte only; later ones may be anything from 0x80 to
        // 0xBF.
        unsigned char lo = 0x80, hi = 0xBF;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            // E0 80 to E0 9F would be overlong, and ED A0 to ED BF would be the surrogates from
            // U+D800.
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        // Must precede the loop, which reads up to s[i + len - 1].
        if (i + len > s.size()) return false;
        for (size_t k = 1; k < len; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return false;
        }
        i += len;
    }
    return true;
}

}  // namespace quenrak::fuzz
