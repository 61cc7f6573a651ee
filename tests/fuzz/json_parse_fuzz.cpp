// libFuzzer target of the JSON parser. Whatever the input, parsing returns
// (never throws, never reads out of bounds); a value that parses dumps to a
// text that parses again to an equal value, and dumping reaches a fixed
// point by the second round (the first may still change how a number is
// held: "-0e4" is the double -0, dumped "-0", read back as the integer 0,
// equal to it). A number literal beyond
// the range of a double (1e400) parses to an infinity, which has no JSON
// text: values holding one are only parsed.
#include <cmath>
#include <cstdint>
#include <string>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

bool finiteThroughout(const json11::Json& value) {
    if (value.is_number()) return std::isfinite(value.number_value());
    for (const auto& item : value.array_items()) {
        if (!finiteThroughout(item)) return false;
    }
    for (const auto& [key, item] : value.object_items()) {
        if (!finiteThroughout(item)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string err;
    const json11::Json value = json11::Json::parse(text, err);
    if (!err.empty()) {
        FUZZ_CHECK(value.is_null());
        return 0;
    }
    if (!finiteThroughout(value)) return 0;
    const std::string first = value.dump();
    std::string again_err;
    const json11::Json again = json11::Json::parse(first, again_err);
    FUZZ_CHECK(again_err.empty());
    FUZZ_CHECK(again == value);
    const std::string second = again.dump();
    std::string third_err;
    FUZZ_CHECK(json11::Json::parse(second, third_err).dump() == second && third_err.empty());

    // The sequence parser reads the same first value.
    std::string multi_err;
    const auto values = json11::Json::parse_multi(text, multi_err);
    FUZZ_CHECK(multi_err.empty() && values.size() == 1 && values[0].dump() == first);
    return 0;
}
