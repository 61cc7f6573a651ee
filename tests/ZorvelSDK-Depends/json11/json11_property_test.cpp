// Randomised checks of the parser and serialiser: round trips of generated
// values, robustness against garbage and truncation, and agreement with an
// independent parser on which texts are JSON at all.
#include "ZorvelSDK-Depends/json11/json11.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using json11::Json;
using Rng = std::mt19937_64;

// Uniform index from 0 to n - 1. n must be at least 1: with 0 the upper bound wraps to the largest
// size_t, and the result would index far outside the caller's table.
size_t pick(Rng& rng, size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); }

// pick yields 0 to 99, so 0 percent never holds and 100 percent always does.
bool chance(Rng& rng, int percent) { return static_cast<int>(pick(rng, 100)) < percent; }

// Non-printable bytes as \xHH, for readable failure messages.
std::string printable(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        // The backslash is escaped too, so a literal \x41 in the text cannot be mistaken for an
        // escaped byte. The unsigned loop variable keeps 0xFF from being sign-extended and printed
        // with more than two digits.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

// ---- Values built in code ------------------------------------------------------

std::string random_bytes(Rng& rng, bool utf8_only) {
    static const std::vector<std::string> kPieces = {
        "a", "Z", "0", " ", "~", "\"", "\\", "/", "\x7F", "\b", "\f", "\n", "\r", "\t", std::string(1, '\0'),
        "\x01", "\x1F", "\x0B", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\xE2\x80\xA8", "\xE2\x80\xA9",
        "u2028", "\\u"};
    // Truncated sequences, a stray continuation byte, an encoded surrogate and bytes that UTF-8
    // never uses. They are mixed in when utf8_only is false.
    static const std::vector<std::string> kRaw = {"\xE2", "\xE2\x80", "\x80", "\xFF", "\xED\xA0\xBD", "\xC0"};
    std::string out;
    const size_t length = pick(rng, 12);
    for (size_t i = 0; i < length; ++i) {
        if (!utf8_only && chance(rng, 10)) {
            out += kRaw[pick(rng, kRaw.size())];
        } else {
            out += kPieces[pick(rng, kPieces.size())];
        }
    }
    return out;
}

// An integer literal of exactly `length` characters, a minus sign included.
int64_t integer_of_length(Rng& rng, size_t length) {
    // A single character has no room for both a sign and a digit, so length 1 is never negative.
    const bool negative = length > 1 && chance(rng, 50);
    std::string digits = negative ? "-" : "";
    // The first digit is never 0, so the number keeps its full length when printed again. Lengths
    // up to 18 fit int64_t; from 19 characters on, stoll could throw.
    digits += static_cast<char>('1' + pick(rng, 9));
    while (digits.size() < length) digits += static_cast<char>('0' + pick(rng, 10));
    return std::stoll(digits);
}

double random_double(Rng& rng) {
    double d;
    do {
        if (chance(rng, 50)) {
            // Random bits reach the whole range of exponents, subnormals included, which the
            // uniform range below hardly touches. They can also form infinities and NaN, which the
            // loop draws again.
            const uint64_t bits = rng();
            std::memcpy(&d, &bits, sizeof d);
        } else {
            d = std::uniform_real_distribution<double>(-1e6, 1e6)(rng);
            // Whole-valued doubles test the border between integer and floating-point output.
            if (chance(rng, 30)) d = std::round(d);
        }
    } while (!std::isfinite(d));
    // -0.0 dumps as "-0", which reads back as the integer 0 and dumps as "0":
    // equal, but not the same text. Tables cover it.
    return d == 0 ? 0.0 : d;
}

Json random_value(Rng& rng, int depth, bool utf8_only) {
    // From depth 5 on, only the six scalar kinds are drawn, so recursion ends after at most five
    // nested containers.
    const size_t kind = depth >= 5 ? pick(rng, 6) : pick(rng, 8);
    switch (kind) {
    case 0: return Json();
    case 1: return Json(chance(rng, 50));
    // Takes the low 32 bits of the draw, so negative values and both ends of the int range can
    // occur.
    case 2: return Json(static_cast<int>(static_cast<uint32_t>(rng())));
    case 3: return Json(integer_of_length(rng, 10 + pick(rng, 9)));  // 10 to 18 characters
    case 4: return Json(random_double(rng));
    case 5: return Json(random_bytes(rng, utf8_only));
    case 6: {
        Json::array items;
        for (size_t n = pick(rng, 6); n > 0; --n) items.push_back(random_value(rng, depth + 1, utf8_only));
        return Json(std::move(items));
    }
    default: {
        Json::object members;
        for (size_t n = pick(rng, 6); n > 0; --n) {
            // A repeated key overwrites the earlier member, so the object may end up with fewer
            // members than the loop has rounds.
            members[random_bytes(rng, utf8_only)] = random_value(rng, depth + 1, utf8_only);
        }
        return Json(std::move(members));
    }
    }
}

TEST(JsonProperty, GeneratedValuesRoundTripAndDumpIsStable) {
    // The fixed seed makes a failure repeat with the same standard library. The distributions may
    // give other values under another library, so no test relies on a particular one.
    Rng rng(7001);
    for (int i = 0; i < 3000; ++i) {
        // Invalid UTF-8 is wanted here: the parser does not validate it, so such bytes must come
        // back unchanged as well.
        const Json value = random_value(rng, 0, /*utf8_only=*/false);
        const std::string text = value.dump();
        std::string err;
        const Json back = Json::parse(text, err);
        ASSERT_EQ(err, "") << printable(text);
        ASSERT_TRUE(back == value) << printable(text);
        // Equality goes through doubles; the text shows every digit.
        ASSERT_EQ(back.dump(), text);
    }
}

TEST(JsonProperty, IntegersOfEveryLengthKeepTheirDigits) {
    Rng rng(7002);
    for (size_t length = 1; length <= 18; ++length) {
        for (int i = 0; i < 200; ++i) {
            const int64_t n = integer_of_length(rng, length);
            const std::string text = std::to_string(n);
            std::string err;
            const Json value = Json::parse(text, err);
            ASSERT_EQ(err, "");
            ASSERT_EQ(value.longLong_value(), n) << text;
            ASSERT_EQ(value.dump(), text);
            // int_value is expected to keep the low 32 bits instead of clamping: 4294967297, which
            // is 2^32 + 1, gives 1.
            ASSERT_EQ(value.int_value(), static_cast<int32_t>(static_cast<uint32_t>(n))) << text;
        }
    }
}

// ---- Texts ------------------------------------------------------------------------

void append_whitespace(Rng& rng, std::string& out) {
    // These four are the whole of JSON's whitespace; any other blank would make the text invalid.
    static const char kBlanks[] = {' ', '\t', '\n', '\r'};
    while (chance(rng, 25)) out += kBlanks[pick(rng, 4)];
}

void append_number(Rng& rng, std::string& out) {
    if (chance(rng, 30)) out += '-';
    if (chance(rng, 20)) {
        // A leading zero stands alone, since JSON forbids forms such as 012.
        out += '0';
    } else {
        out += static_cast<char>('1' + pick(rng, 9));
        // Up to 1 + 21 = 22 digits, more than a 64-bit integer holds, so the parser's path for
        // oversized integers is reached too.
        for (size_t n = pick(rng, 22); n > 0; --n) out += static_cast<char>('0' + pick(rng, 10));
    }
    if (chance(rng, 30)) {
        out += '.';
        for (size_t n = 1 + pick(rng, 5); n > 0; --n) out += static_cast<char>('0' + pick(rng, 10));
    }
    if (chance(rng, 20)) {
        out += chance(rng, 50) ? 'e' : 'E';
        if (chance(rng, 60)) out += chance(rng, 50) ? '+' : '-';
        // With at most two exponent digits the value stays far inside the double range, near 1e121
        // at the largest. Infinity needs an edit by mutate, such as a 9 inserted into e99.
        for (size_t n = 1 + pick(rng, 2); n > 0; --n) out += static_cast<char>('0' + pick(rng, 10));
    }
}

// unit must not exceed 0xFFFF. The escape then takes six characters, and with the terminating NUL
// it fits the buffer. Hex digits come in either case, as JSON allows both.
void append_hex4(Rng& rng, unsigned unit, std::string& out) {
    char buf[8];
    std::snprintf(buf, sizeof buf, chance(rng, 50) ? "\\u%04x" : "\\u%04X", unit);
    out += buf;
}

void append_string(Rng& rng, std::string& out) {
    static const std::vector<std::string> kPieces = {"a", "Q", " ", "9", "/", "\x7F", "\xC3\xA9", "\xE4\xB8\xAD",
                                                      "\xF0\x9F\x98\x80", "\xE2\x80\xA8", "\\\"", "\\\\", "\\/",
                                                      "\\b", "\\f", "\\n", "\\r", "\\t"};
    out += '"';
    for (size_t n = pick(rng, 8); n > 0; --n) {
        const size_t choice = pick(rng, kPieces.size() + 2);
        if (choice < kPieces.size()) {
            out += kPieces[choice];
        } else if (choice == kPieces.size()) {
            unsigned unit;
            // Redraws surrogates, since one on its own would make has_lone_surrogate_escape drop
            // the text from the comparison.
            do unit = static_cast<unsigned>(pick(rng, 0x10000));
            while (unit >= 0xD800 && unit <= 0xDFFF);
            append_hex4(rng, unit, out);
        } else {
            // High half first, then low half: 0xD800 to 0xDBFF followed by 0xDC00 to 0xDFFF. The
            // reverse order would be two lone surrogates.
            append_hex4(rng, 0xD800 + static_cast<unsigned>(pick(rng, 0x400)), out);
            append_hex4(rng, 0xDC00 + static_cast<unsigned>(pick(rng, 0x400)), out);
        }
    }
    out += '"';
}

// Appends one valid JSON value with random whitespace around it. Callers rely on the validity:
// unmutated texts must be accepted, and a container must stay incomplete until its last bracket.
void append_text(Rng& rng, int depth, std::string& out) {
    append_whitespace(rng, out);
    // Kinds 5 and 6 are the containers, so from depth 4 on there are none and nesting stops at
    // four levels. Strings own two of the kinds and turn up twice as often as null.
    const size_t kind = depth >= 4 ? pick(rng, 5) : pick(rng, 7);
    switch (kind) {
    case 0: out += "null"; break;
    case 1: out += chance(rng, 50) ? "true" : "false"; break;
    case 2: append_number(rng, out); break;
    case 3:
    case 4: append_string(rng, out); break;
    case 5:
        out += '[';
        for (size_t n = pick(rng, 5), i = 0; i < n; ++i) {
            if (i) out += ',';
            append_text(rng, depth + 1, out);
        }
        append_whitespace(rng, out);
        out += ']';
        break;
    default:
        out += '{';
        for (size_t n = pick(rng, 5), i = 0; i < n; ++i) {
            if (i) out += ',';
            append_whitespace(rng, out);
            // Keys are drawn independently, so one object may hold the same key twice.
            append_string(rng, out);
            append_whitespace(rng, out);
            out += ':';
            append_text(rng, depth + 1, out);
        }
        append_whitespace(rng, out);
        out += '}';
        break;
    }
    append_whitespace(rng, out);
}

// Makes one to three byte edits. The result may still be valid JSON, so a caller cannot take a
// mutated text to be wrong and has to ask the oracle.
std::string mutate(Rng& rng, std::string text) {
    static const std::string kAlphabet =
        std::string("{}[]\":,\\/ -+.eE019tfnrulax\t\n\x01\x7F\xC3\xA9\xE2\x80\xA8\xFF") + std::string(1, '\0');
    for (size_t edits = 1 + pick(rng, 3); edits > 0; --edits) {
        // An empty text gets position 0, because pick must not be called with 0. Otherwise the
        // position is that of an existing byte, so an insertion lands before some byte and never
        // at the very end.
        const size_t at = text.empty() ? 0 : pick(rng, text.size());
        switch (pick(rng, 5)) {
        case 0:
            if (!text.empty()) text.erase(at, 1);
            break;
        case 1: text.insert(text.begin() + at, kAlphabet[pick(rng, kAlphabet.size())]); break;
        case 2:
            if (!text.empty()) text[at] = kAlphabet[pick(rng, kAlphabet.size())];
            break;
        // Truncation: at is below the size of a non-empty text, so at least one byte goes.
        case 3: text.resize(at); break;
        default:
            // Repeats a slice of 1 to 6 bytes somewhere else. substr clips the slice at the end of
            // the text and returns a copy, so the insertion does not disturb its own source.
            if (!text.empty()) text.insert(at, text.substr(pick(rng, text.size()), 1 + pick(rng, 6)));
            break;
        }
    }
    return text;
}

// ---- Where this parser and RFC 8259 knowingly part -----------------------------

// Strict UTF-8: no overlong forms, no encoded surrogates, nothing past U+10FFFF.
bool valid_utf8(const std::string& text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned c = s[i];
        size_t extra;
        unsigned min;
        unsigned cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            // min is the smallest code point that needs this many bytes. C0 AF decodes to 0x2F,
            // below 0x80, and is thus refused as overlong.
            extra = 1, min = 0x80, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, min = 0x800, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, min = 0x10000, cp = c & 0x07;
        } else {
            return false;
        }
        // i + extra is the index of the last byte of the sequence, so a sequence cut off by the
        // end of the text fails before anything past it is read.
        if (i + extra >= n) return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E4 B8 AD starts as 0x4, becomes 0x138 and ends
            // as 0x4E2D.
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // ED A0 BD has the right shape but decodes to 0xD83D, a surrogate, and fails here.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

// A \u escape of a surrogate that is not half of a high-low pair.
bool has_lone_surrogate_escape(const std::string& text) {
    auto unit_at = [&](size_t i) -> long {
        if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
        long unit = 0;
        for (size_t k = i + 2; k < i + 6; ++k) {
            const char c = text[k];
            int v;
            if (c >= '0' && c <= '9') v = c - '0';
            else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
            else return -1;
            unit = unit * 16 + v;
        }
        return unit;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') continue;
        const long unit = unit_at(i);
        if (unit < 0) {
            // Without this, the second backslash of an escaped backslash followed by uD800 would
            // be taken for the start of an escape.
            ++i;  // skip the escaped byte
            continue;
        }
        // A low half that follows a high one is skipped together with it below, so one met here
        // has no partner.
        if (unit >= 0xDC00 && unit <= 0xDFFF) return true;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const long next = unit_at(i + 6);
            if (next < 0xDC00 || next > 0xDFFF) return true;
            // 6 here, 5 below and 1 from the loop make 12 characters, the length of a full pair.
            i += 6;
        }
        i += 5;
    }
    return false;
}

// Searches nested arrays and objects to any depth and stops at the first infinity.
bool has_infinite_number(const Json& value) {
    switch (value.type()) {
    case Json::NUMBER: return std::isinf(value.number_value());
    case Json::ARRAY:
        for (const Json& item : value.array_items()) {
            if (has_infinite_number(item)) return true;
        }
        return false;
    case Json::OBJECT:
        for (const auto& member : value.object_items()) {
            if (has_infinite_number(member.second)) return true;
        }
        return false;
    default: return false;
    }
}

// What every parse must keep, whatever the input: a failure is the null
// value with a message, a success re-reads from its own dump, and parse_multi
// agrees with parse on a text that holds one value.
void check_invariants(const std::string& text, const Json& value, const std::string& err) {
    // The ASSERT macros return from the enclosing function, which must therefore be void, and they
    // do not end the calling test. Callers have to look at HasFatalFailure afterwards.
    if (!err.empty()) {
        ASSERT_TRUE(value.is_null()) << printable(text);
        return;
    }
    std::string multi_err;
    const std::vector<Json> values = Json::parse_multi(text, multi_err);
    ASSERT_EQ(multi_err, "") << printable(text);
    ASSERT_EQ(values.size(), 1u) << printable(text);
    ASSERT_TRUE(values[0] == value) << printable(text);
    if (has_infinite_number(value)) return;  // dumps as "inf", which is not JSON
    std::string again_err;
    const Json again = Json::parse(value.dump(), again_err);
    ASSERT_EQ(again_err, "") << printable(text);
    ASSERT_TRUE(again == value) << printable(text);
}

// Accepts exactly the texts an independent RFC 8259 parser accepts, except
// where this parser deliberately differs: it does not validate UTF-8 or
// escaped surrogates, reads numbers beyond the double range as infinity, and
// does not skip a byte-order mark.
TEST(JsonProperty, AcceptsExactlyWhatAnIndependentParserAccepts) {
    Rng rng(7003);
    int compared_valid = 0;
    int compared_invalid = 0;
    int mismatches = 0;
    for (int i = 0; i < 30000; ++i) {
        std::string text;
        append_text(rng, 0, text);
        // Every fourth text stays whole. These 7500 of 30000 are valid by construction, which
        // carries compared_valid over its 5000 however the mutated ones turn out.
        if (i % 4 != 0) text = mutate(rng, text);

        std::string err;
        const Json value = Json::parse(text, err);
        check_invariants(text, value, err);
        if (HasFatalFailure()) return;

        // The invariants above hold for these texts too; just the verdict on validity is not
        // compared, since the two parsers differ there by design.
        if (!valid_utf8(text) || has_lone_surrogate_escape(text) || text.rfind("\xEF\xBB\xBF", 0) == 0) continue;
        const bool ours = err.empty();
        // The oracle refuses a number such as 1e999 as out of range, while this parser takes it as
        // infinity.
        if (ours && has_infinite_number(value)) continue;
        // The oracle reads a NUL byte as the end of its input; RFC 8259 allows
        // one nowhere (not even raw inside a string), so such texts are invalid.
        const bool theirs = text.find('\0') == std::string::npos && nlohmann::json::accept(text);
        (theirs ? compared_valid : compared_invalid)++;
        // Counts every mismatch but prints the first ten, so a broad failure does not flood the
        // log.
        if (ours != theirs && ++mismatches <= 10) {
            ADD_FAILURE() << "ours " << ours << " (" << err << "), oracle " << theirs << ": " << printable(text);
        }
    }
    EXPECT_EQ(mismatches, 0);
    // The comparison must have seen plenty of both answers to mean anything.
    EXPECT_GT(compared_valid, 5000);
    // Nearly all of these come from mutate, so weakening its edits could bring the count below the
    // limit.
    EXPECT_GT(compared_invalid, 5000);
}

// A container is complete only with its final bracket, so each shorter prefix must fail, the empty
// one included. Scalars would not do: 1 is a valid prefix of 12.
TEST(JsonProperty, EveryProperPrefixOfAContainerFails) {
    Rng rng(7004);
    for (int i = 0; i < 300; ++i) {
        std::string text;
        do {
            text.clear();
            append_text(rng, 0, text);
            // Trailing whitespace has to go first, or a prefix that lacks nothing but blanks would
            // still be a whole value.
            while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' ||
                                     text.back() == '\r')) {
                text.pop_back();
            }
        } while (text.empty() || (text.back() != ']' && text.back() != '}'));
        for (size_t length = 0; length < text.size(); ++length) {
            const std::string prefix = text.substr(0, length);
            std::string err;
            const Json value = Json::parse(prefix, err);
            ASSERT_NE(err, "") << printable(prefix);
            ASSERT_TRUE(value.is_null());
        }
    }
}

TEST(JsonProperty, GarbageNeverCrashesAndAlwaysAnswersConsistently) {
    Rng rng(7005);
    static const std::string kJsonish = "{}[]\":,\\/ -+.eE0123456789tfnrulsau\t\n";
    for (int i = 0; i < 40000; ++i) {
        std::string text;
        const size_t length = pick(rng, 48);
        // Even rounds draw from all 256 byte values, odd ones from characters common in JSON,
        // which get further into the parser before it gives up.
        const bool bytes = i % 2 == 0;
        for (size_t k = 0; k < length; ++k) {
            text += bytes ? static_cast<char>(pick(rng, 256)) : kJsonish[pick(rng, kJsonish.size())];
        }
        std::string err;
        const Json value = Json::parse(text, err);
        // Whether garbage parses is left open; what counts is that the value, the error and
        // parse_multi agree with one another.
        check_invariants(text, value, err);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
