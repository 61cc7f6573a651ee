/*
 * Turns the "resultCode" of an answer, which may arrive as a number or as text, into one integer,
 * and stores it with the message. Codes made locally skip that parsing through the second
 * constructor.
 */
#include "driver/rpc/api_base_response.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace wan {

namespace {

constexpr int32_t kSuccess = 200;
constexpr int32_t kSignCheckFail = -7;
constexpr int32_t kNotANumber = -100;

// The whole text must be one base-10 integer that fits 32 bits.
int32_t parseDecimal(const std::string& text) {
    if (text.empty()) return kNotANumber;
    // strtoll sets errno on overflow but does not reset it on success, so a value left by an
    // earlier call would reject a good number.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // "12a" stops at the "a" and gives -100; "-7" is read to its end and gives -7.
    if (errno != 0 || end == text.c_str() || *end != '\0') return kNotANumber;
    // strtoll skips leading white space; a result code has none.
    if (text.front() != '-' && text.front() != '+' && (text.front() < '0' || text.front() > '9')) return kNotANumber;
    // 2147483648 fits a long long and passes the checks above, so it must be refused before the
    // cast.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
        return kNotANumber;
    }
    return static_cast<int32_t>(value);
}

}  // namespace

int32_t parseResultCode(const json11::Json& resultCode) {
    switch (resultCode.type()) {
        case json11::Json::NUMBER:
            return resultCode.int_value();
        case json11::Json::STRING: {
            const std::string& text = resultCode.string_value();
            if (text == "success") return kSuccess;
            if (text == "RequestSignCheckFail") return kSignCheckFail;
            return parseDecimal(text);
        }
        case json11::Json::NUL:
            return kSuccess;
        default:
            return 0;
    }
}

// Indexing a json11 value that lacks the member yields null, so an empty object gives code 200 and
// an empty message.
ApiBaseResponse::ApiBaseResponse(const json11::Json& answer)
    : resultCode(parseResultCode(answer["resultCode"])),
      resultMsg(answer["resultMsg"].is_string() ? answer["resultMsg"].string_value() : std::string()) {}

ApiBaseResponse::ApiBaseResponse(int32_t code, const std::string& message) : resultCode(code), resultMsg(message) {}

}  // namespace wan
