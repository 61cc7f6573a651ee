// Strict readings of the values of one sync item, for the checks that
// decide whether an answer can be applied before anything of it is.
//
// The JSON reader keeps integers of up to 18 digits exactly and turns
// longer ones into doubles; its int_value keeps the low 32 bits of a
// 64-bit integer. Read loosely, an action code of 2^32 + 3 is a deletion
// and a time past 64 bits saturates: these readings say "unreadable"
// instead.
//
// Threads: pure functions, any thread.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "ZorvelSDK-Depends/json11/json11.h"

namespace wan {

// The largest integer every JSON writer that goes through doubles keeps
// exactly (2^53): ids and times beyond it may already have lost digits.
inline constexpr int64_t kSafeJsonInteger = int64_t{1} << 53;

// Whether `value` is a whole number of at most kSafeJsonInteger in size;
// stores it in `out`.
inline bool readSafeInteger(const json11::Json& value, int64_t& out) {
    if (!value.is_number()) return false;
    const double number = value.number_value();
    if (!std::isfinite(number) || std::trunc(number) != number) return false;
    if (std::fabs(number) > static_cast<double>(kSafeJsonInteger)) return false;
    // The double of a 64-bit integer just past 2^53 rounds down to it: the
    // integer itself is compared too.
    const int64_t whole = value.longLong_value();
    if (whole > kSafeJsonInteger || whole < -kSafeJsonInteger) return false;
    if (static_cast<double>(whole) != number) return false;
    out = whole;
    return true;
}

// Whether `value`, when present (not null), is a safe integer.
inline bool absentOrSafeInteger(const json11::Json& value) {
    int64_t ignored = 0;
    return value.is_null() || readSafeInteger(value, ignored);
}

// Whether `value` is a whole number in the 32-bit range; stores it in
// `out`. A number sent as 1e12 or 2^32 + 3 is no 32-bit integer, whatever
// a cast of it would make.
inline bool readInt32(const json11::Json& value, int32_t& out) {
    int64_t whole = 0;
    if (!readSafeInteger(value, whole) || whole < INT32_MIN || whole > INT32_MAX) return false;
    out = static_cast<int32_t>(whole);
    return true;
}

// An item's "action": absent, or of another kind than a number, reads as
// `absent` (as the services always read it); false when it is a number but
// not a whole one in the 32-bit range.
inline bool readActionCode(const json11::Json& item, int32_t absent, int32_t& out) {
    const json11::Json& value = item["action"];
    if (!value.is_number()) {
        out = absent;
        return true;
    }
    return readInt32(value, out);
}

// Whether `value` is a non-empty text (an id the rows can be matched by).
inline bool isIdText(const json11::Json& value) { return value.is_string() && !value.string_value().empty(); }

}  // namespace wan
