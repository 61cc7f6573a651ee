#include "ZorvelSDK-Depends/json11/json11.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <limits>
#include <list>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

using json11::Json;

std::string nested_arrays(int depth, const std::string& inner) {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

std::string nested_objects(int depth, const std::string& inner) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "{\"a\":";
    return text + inner + std::string(depth, '}');
}

// ---- Parsing: one table of texts and what each must give ------------------

struct ParseCase {
    std::string input;
    std::string dump;   // expected dump when the parse succeeds
    std::string error;  // expected error text when it fails
};

std::string bytes(const char* text, size_t n) { return std::string(text, n); }

const std::vector<ParseCase> kParseCases = {
    // Values and whitespace.
    {"  42  ", "42", ""},
    {"\t\r\n null \n", "null", ""},
    {"true", "true", ""},
    {"false", "false", ""},
    {"[]", "[]", ""},
    {"{}", "{}", ""},
    {" [ 1 , 2 ,[ ] ] ", "[1, 2, []]", ""},
    {R"({"b":1,"a":[true,false,null]})", R"({"a": [true, false, null], "b": 1})", ""},
    {R"({"a":1,"a":2})", R"({"a": 2})", ""},
    // Keys in unsigned byte order: the empty key first, a prefix before its
    // extensions, non-ASCII after ASCII.
    {"{\"\xC3\xA9\":1,\"z\":2,\"\":3,\"ab\":4,\"a\":5}",
     "{\"\": 3, \"a\": 5, \"ab\": 4, \"z\": 2, \"\xC3\xA9\": 1}", ""},
    // Numbers.
    {"-0", "0", ""},
    {"1.0", "1", ""},
    {"1E2", "100", ""},
    {"1e+2", "100", ""},
    {"25e-1", "2.5", ""},
    {"0.1", "0.10000000000000001", ""},
    {"1e21", "1e+21", ""},
    {"-0.0", "-0", ""},
    {"1e400", "inf", ""},
    {"-1e400", "-inf", ""},
    {"1e-400", "0", ""},
    {"-1e-400", "-0", ""},
    {"4.9e-324", "4.9406564584124654e-324", ""},
    // Strings and escapes.
    {R"("\/\\\"\b\f\n\r\t")", R"("/\\\"\b\f\n\r\t")", ""},
    {R"("\u00e9\u00C9A")", "\"\xC3\xA9\xC3\x89" "A\"", ""},
    {R"("\u0000")", R"("\u0000")", ""},
    {R"("\u2028")", R"("\u2028")", ""},
    {R"("\ud83d\ude00")", "\"\xF0\x9F\x98\x80\"", ""},
    {R"("\uD83D\uDE00")", "\"\xF0\x9F\x98\x80\"", ""},
    {R"("\ud83dx")", "\"\xED\xA0\xBDx\"", ""},
    {R"("\ud83d")", "\"\xED\xA0\xBD\"", ""},
    {R"("\ude00\ud83d")", "\"\xED\xB8\x80\xED\xA0\xBD\"", ""},
    {R"("\ud83d\ud83d\ude00")", "\"\xED\xA0\xBD\xF0\x9F\x98\x80\"", ""},
    {R"("\ud83d\n\ude00")", "\"\xED\xA0\xBD\\n\xED\xB8\x80\"", ""},
    // Bytes are not validated as UTF-8, and DEL is not a control byte.
    {"\"\xFF\xFE\x7F\"", "\"\xFF\xFE\x7F\"", ""},
    // Nesting: 200 levels below the top-level value parse; an empty array at
    // depth 200 parses too, since nothing inside it is parsed as a value.
    {nested_arrays(200, "1"), nested_arrays(200, "1"), ""},
    {nested_arrays(201, ""), nested_arrays(201, ""), ""},
    {nested_objects(200, "1"), "", ""},  // dump checked separately (spaces)

    // Ends of input.
    {"", "", "unexpected end of input"},
    {"   ", "", "unexpected end of input"},
    {"[", "", "unexpected end of input"},
    {"[1", "", "unexpected end of input"},
    {"[1,", "", "unexpected end of input"},
    {"{", "", "unexpected end of input"},
    {"{\"a\"", "", "unexpected end of input"},
    {"{\"a\":", "", "unexpected end of input"},
    {"\"abc", "", "unexpected end of input in string"},
    {"\"abc\\", "", "unexpected end of input in string"},
    // Trailing garbage.
    {"42 43", "", "unexpected trailing '4' (52)"},
    {"12abc", "", "unexpected trailing 'a' (97)"},
    {"[1]]", "", "unexpected trailing ']' (93)"},
    {bytes("1\0", 2), "", "unexpected trailing (0)"},
    {"{} x", "", "unexpected trailing 'x' (120)"},
    // Numbers.
    {"01", "", "leading 0s not permitted in numbers"},
    {"-01", "", "leading 0s not permitted in numbers"},
    {"00.5", "", "leading 0s not permitted in numbers"},
    {"-", "", "invalid (0) in number"},
    {"-a", "", "invalid 'a' (97) in number"},
    {"--1", "", "invalid '-' (45) in number"},
    {"-Infinity", "", "invalid 'I' (73) in number"},
    {"1.", "", "at least one digit required in fractional part"},
    {"1.e5", "", "at least one digit required in fractional part"},
    {"[1.]", "", "at least one digit required in fractional part"},
    {"1e", "", "at least one digit required in exponent"},
    {"1e+", "", "at least one digit required in exponent"},
    {"1E-x", "", "at least one digit required in exponent"},
    {".5", "", "expected value, got '.' (46)"},
    {"+1", "", "expected value, got '+' (43)"},
    // Values and words.
    {"[1,]", "", "expected value, got ']' (93)"},
    {"[,1]", "", "expected value, got ',' (44)"},
    {"True", "", "expected value, got 'T' (84)"},
    {"NaN", "", "expected value, got 'N' (78)"},
    {"/* c */ 1", "", "expected value, got '/' (47)"},
    {"\v1", "", "expected value, got (11)"},
    {"\f1", "", "expected value, got (12)"},
    {"\xC3\xA9", "", "expected value, got (-61)"},
    {"\xEF\xBB\xBF{}", "", "expected value, got (-17)"},
    {"\x7F", "", "expected value, got '\x7F' (127)"},
    {bytes("\0", 1), "", "expected value, got (0)"},
    {"trux", "", "parse error: expected true, got trux"},
    {"tru", "", "parse error: expected true, got tru"},
    {"fals", "", "parse error: expected false, got fals"},
    {"nan", "", "parse error: expected null, got nan"},
    {"[nul]", "", "parse error: expected null, got nul]"},
    // Lists and objects.
    {"[1 2]", "", "expected ',' in list, got '2' (50)"},
    {"[1:2]", "", "expected ',' in list, got ':' (58)"},
    {"{a:1}", "", "expected '\"' in object, got 'a' (97)"},
    {"{\"a\":1,}", "", "expected '\"' in object, got '}' (125)"},
    {"{\"a\" 1}", "", "expected ':' in object, got '1' (49)"},
    {"{\"a\":1 \"b\":2}", "", "expected ',' in object, got '\"' (34)"},
    {"{\"a\":1]", "", "expected ',' in object, got ']' (93)"},
    // Strings.
    {"\"a\tb\"", "", "unescaped (9) in string"},
    {"\"a\nb\"", "", "unescaped (10) in string"},
    {"\"\x1F\"", "", "unescaped (31) in string"},
    {"{\"k\x01\":1}", "", "unescaped (1) in string"},
    {R"("\x")", "", "invalid escape character 'x' (120)"},
    {R"("\'")", "", "invalid escape character ''' (39)"},
    {"\"\\\xC3\xA9\"", "", "invalid escape character (-61)"},
    {R"("\u12")", "", "bad \\u escape: 12\""},
    {R"("\u12G4")", "", "bad \\u escape: 12G4"},
    {R"("\u)", "", "bad \\u escape: "},
    {R"("\u-123")", "", "bad \\u escape: -123"},
    // Only the first failure is reported.
    {R"(["\x", 01])", "", "invalid escape character 'x' (120)"},
    // Nesting beyond the limit.
    {nested_arrays(201, "1"), "", "exceeded maximum nesting depth"},
    {nested_arrays(202, ""), "", "exceeded maximum nesting depth"},
    {nested_objects(201, "1"), "", "exceeded maximum nesting depth"},
    {nested_arrays(100, nested_objects(101, "1")), "", "exceeded maximum nesting depth"},
};

TEST(JsonParse, TableOfTextsGivesExactValuesOrExactErrors) {
    for (const ParseCase& c : kParseCases) {
        SCOPED_TRACE("input: " + c.input.substr(0, 60));
        std::string err;
        const Json value = Json::parse(c.input, err);
        EXPECT_EQ(err, c.error);
        if (c.error.empty()) {
            if (!c.dump.empty()) {
                EXPECT_EQ(value.dump(), c.dump);
            }
        } else {
            EXPECT_TRUE(value.is_null());
        }
    }
}

TEST(JsonParse, SuccessLeavesTheCallersErrorTextAlone) {
    std::string err = "earlier failure";
    EXPECT_EQ(Json::parse("[1]", err).dump(), "[1]");
    EXPECT_EQ(err, "earlier failure");
}

TEST(JsonParse, DeepObjectsAtTheLimitKeepTheirInnermostValue) {
    std::string err;
    const Json value = Json::parse(nested_objects(200, "\"deep\""), err);
    ASSERT_EQ(err, "");
    const Json* node = &value;
    for (int i = 0; i < 200; ++i) node = &(*node)["a"];
    EXPECT_EQ(node->string_value(), "deep");
}

// The three number representations are visible through the accessors and
// dump: a 32-bit integer cannot hold more than 32 bits, a 64-bit one keeps
// every digit and wraps int_value to the low 32 bits, a double keeps only 17
// significant digits.
struct NumberCase {
    std::string text;
    std::string dump;
    int int_value;
    int64_t long_value;
    double number_value;
};

TEST(JsonParse, IntegerLiteralLengthChoosesTheRepresentation) {
    const int kIntMax = std::numeric_limits<int>::max();
    const int64_t kLongMax = std::numeric_limits<int64_t>::max();
    const std::vector<NumberCase> cases = {
        // Up to 9 characters: 32-bit.
        {"123456789", "123456789", 123456789, 123456789, 123456789.0},
        {"-12345678", "-12345678", -12345678, -12345678, -12345678.0},
        // 10 to 18 characters: 64-bit, low 32 bits in int_value.
        {"-123456789", "-123456789", -123456789, -123456789, -123456789.0},
        {"2147483648", "2147483648", std::numeric_limits<int>::min(), 2147483648LL, 2147483648.0},
        {"4294967301", "4294967301", 5, 4294967301LL, 4294967301.0},
        {"-4294967297", "-4294967297", -1, -4294967297LL, -4294967297.0},
        {"123456789012345678", "123456789012345678", -1506741426, 123456789012345678LL, 123456789012345678.0},
        {"999999999999999999", "999999999999999999", -1486618625, 999999999999999999LL, 1e18},
        {"-99999999999999999", "-99999999999999999", -1569325055, -99999999999999999LL, -99999999999999999.0},
        // 19 characters and more: double, truncated and saturated.
        {"1234567890123456789", "1.2345678901234568e+18", kIntMax, 1234567890123456768LL, 1234567890123456789.0},
        {"-123456789012345678", "-1.2345678901234568e+17", std::numeric_limits<int>::min(), -123456789012345680LL,
         -123456789012345678.0},
        {"9223372036854775807", "9.2233720368547758e+18", kIntMax, kLongMax, 9223372036854775807.0},
        {"100000000000000000000000", "9.9999999999999992e+22", kIntMax, kLongMax, 1e23},
        // Fractions and exponents: double whatever the length.
        {"1e2", "100", 100, 100, 100.0},
        {"-1.9", "-1.8999999999999999", -1, -1, -1.9},
        {"2.5E+0", "2.5", 2, 2, 2.5},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::string err;
        const Json value = Json::parse(c.text, err);
        ASSERT_EQ(err, "");
        EXPECT_EQ(value.type(), Json::NUMBER);
        EXPECT_EQ(value.dump(), c.dump);
        EXPECT_EQ(value.int_value(), c.int_value);
        EXPECT_EQ(value.longLong_value(), c.long_value);
        EXPECT_EQ(value.number_value(), c.number_value);
    }
}

TEST(JsonParseMulti, SequencesOfValues) {
    struct Case {
        std::string input;
        std::string dumps;  // the values' dumps joined by "|"
        std::string error;
    };
    const std::vector<Case> cases = {
        {"", "", "untouched"},
        {"1", "1", "untouched"},
        {"1 2 [3]", "1|2|[3]", "untouched"},
        {" {}{} \n", "{}|{}", "untouched"},
        {"truefalse", "true|false", "untouched"},
        {"1-2", "1|-2", "untouched"},
        {"   ", "null", "unexpected end of input"},
        {"1 x 2", "1|null", "expected value, got 'x' (120)"},
        {"[1, 2", "null", "unexpected end of input"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        std::string err = "untouched";
        const std::vector<Json> values = Json::parse_multi(c.input, err);
        std::string dumps;
        for (size_t i = 0; i < values.size(); ++i) dumps += (i ? "|" : "") + values[i].dump();
        EXPECT_EQ(dumps, c.dumps);
        EXPECT_EQ(err, c.error);
    }
}

// ---- Round trips: parse or build, dump, parse again -----------------------

// A text that must parse.
Json parsed(const std::string& text) {
    std::string err;
    Json value = Json::parse(text, err);
    EXPECT_EQ(err, "") << text.substr(0, 60);
    return value;
}

// Arrays around an inner value, built in code, so deeper than the parser
// would read.
Json built_arrays(int depth, Json inner) {
    for (int i = 0; i < depth; ++i) inner = Json(Json::array{inner});
    return inner;
}

struct RoundTrip {
    std::string name;
    Json value;
    std::string dump;   // value.dump()
    std::string again;  // the dump of that text parsed again; "" when it is `dump` itself
    std::string error;  // the failure of parsing `dump`, when it does not parse
};

TEST(JsonRoundTrip, DumpsReadBackToTheSameValueOrTheKnownDifference) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const int64_t kLongMax = std::numeric_limits<int64_t>::max();
    const int64_t kLongMin = std::numeric_limits<int64_t>::min();
    const std::string long_a(40, 'a');
    const std::vector<RoundTrip> cases = {
        // Integers near the representation limits. Literals of up to 18
        // characters keep every digit; longer ones, and 64-bit values built
        // in code that print longer, come back as doubles.
        {"32-bit edge as text", parsed("2147483647"), "2147483647", "", ""},
        {"32-bit minimum as text", parsed("-2147483648"), "-2147483648", "", ""},
        {"largest 18-character literal", parsed("999999999999999999"), "999999999999999999", "", ""},
        {"smallest 18-character literal", parsed("-99999999999999999"), "-99999999999999999", "", ""},
        {"19 characters", parsed("1000000000000000000"), "1e+18", "", ""},
        {"int64 maximum as text", parsed("9223372036854775807"), "9.2233720368547758e+18", "", ""},
        {"int64 minimum as text", parsed("-9223372036854775808"), "-9.2233720368547758e+18", "", ""},
        {"beyond 64 bits", parsed("18446744073709551616"), "1.8446744073709552e+19", "", ""},
        {"int64 maximum built", Json(kLongMax), "9223372036854775807", "9.2233720368547758e+18", ""},
        {"int64 minimum built", Json(kLongMin), "-9223372036854775808", "-9.2233720368547758e+18", ""},
        {"2^53 + 1 built", Json((int64_t{1} << 53) + 1), "9007199254740993", "", ""},
        {"int minimum built", Json(std::numeric_limits<int>::min()), "-2147483648", "", ""},
        // Doubles: 17 significant digits, so every finite one reads back.
        {"0.1", parsed("0.1"), "0.10000000000000001", "", ""},
        {"largest double", parsed("1.7976931348623157e308"), "1.7976931348623157e+308", "", ""},
        {"smallest normal", parsed("2.2250738585072014e-308"), "2.2250738585072014e-308", "", ""},
        {"smallest subnormal", parsed("5e-324"), "4.9406564584124654e-324", "", ""},
        {"integral double", parsed("100.0"), "100", "", ""},
        {"1e21", parsed("1E21"), "1e+21", "", ""},
        {"negative zero", parsed("-0.0"), "-0", "0", ""},
        {"overflow", parsed("1e400"), "inf", "", "expected value, got 'i' (105)"},
        {"negative overflow", parsed("-1e400"), "-inf", "", "invalid 'i' (105) in number"},
        {"not a number", Json(nan), "nan", "", "parse error: expected null, got nan"},
        {"negative not a number", Json(-nan), "-nan", "", "invalid 'n' (110) in number"},
        // Escapes: the seven short ones and \u for the other control bytes;
        // "/" and DEL are written raw, U+2028 and U+2029 never.
        {"short escapes", parsed(R"("\b\f\n\r\t\"\\\/")"), R"("\b\f\n\r\t\"\\/")", "", ""},
        {"control bytes", parsed(R"("\u0000\u0001\u001F\u007f")"), "\"\\u0000\\u0001\\u001f\x7F\"", "", ""},
        {"line separators", parsed("\"\xE2\x80\xA8\\u2029\""), R"("\u2028\u2029")", "", ""},
        {"escapes inside a long run", parsed("\"" + long_a + "\\t" + long_a + "\\u00e9\""),
         "\"" + long_a + "\\t" + long_a + "\xC3\xA9\"", "", ""},
        // Surrogates: a pair becomes one 4-byte sequence; a lone half keeps
        // its 3-byte form, which then reads back as raw bytes.
        {"surrogate pair", parsed(R"("\uD834\uDD1E")"), "\"\xF0\x9D\x84\x9E\"", "", ""},
        {"lone high surrogate", parsed(R"("a\ud800b")"), "\"a\xED\xA0\x80" "b\"", "", ""},
        {"lone low surrogate", parsed(R"("\udc00")"), "\"\xED\xB0\x80\"", "", ""},
        {"low before high", parsed(R"("\udfff\udbff")"), "\"\xED\xBF\xBF\xED\xAF\xBF\"", "", ""},
        // Bytes that are not UTF-8 pass through untouched.
        {"invalid UTF-8", parsed("\"\xFF\xC0\x80\xED\xA0\x80\xF8\""), "\"\xFF\xC0\x80\xED\xA0\x80\xF8\"", "", ""},
        {"cut-short sequence", parsed("[\"\xE2\x80\", \"\xF0\x9F\x98\"]"), "[\"\xE2\x80\", \"\xF0\x9F\x98\"]", "", ""},
        // Duplicate keys: the last one wins, wherever the others stand and
        // however the key is spelt.
        {"adjacent duplicates", parsed(R"({"a":1,"a":2})"), R"({"a": 2})", "", ""},
        {"scattered duplicates", parsed(R"({"b":1,"a":2,"c":0,"b":3,"a":4,"a":5})"), R"({"a": 5, "b": 3, "c": 0})",
         "", ""},
        // Past a handful of members the parser sorts another way; the same
        // rules hold.
        {"many members, descending, with duplicates",
         [] {
             std::string text = "{";
             for (int i = 19; i >= 0; --i) text += "\"k" + std::to_string(100 + i) + "\":" + std::to_string(i) + ",";
             return parsed(text + R"("k105":50,"k119":60,"k105":70})");
         }(),
         [] {
             std::string text = "{";
             for (int i = 0; i < 20; ++i) {
                 const int value = i == 5 ? 70 : i == 19 ? 60 : i;
                 text += (i ? ", \"k" : "\"k") + std::to_string(100 + i) + "\": " + std::to_string(value);
             }
             return text + "}";
         }(),
         "", ""},
        {"escaped duplicate", parsed(R"({"a":1,"\u0061":2})"), R"({"a": 2})", "", ""},
        {"duplicate of another kind", parsed(R"({"a":{"x":[1]},"a":[2]})"), R"({"a": [2]})", "", ""},
        // Keys in unsigned byte order, whatever the document's order.
        {"key order", parsed(R"({"b":0,"a\u0000":1,"\u00e9":2,"":3,"a":4,"B":5})"),
         "{\"\": 3, \"B\": 5, \"a\": 4, \"a\\u0000\": 1, \"b\": 0, \"\xC3\xA9\": 2}", "", ""},
        // Nesting: 200 levels below the top-level value read back; one more
        // is refused with the parser's own message.
        {"arrays at the limit", parsed(nested_arrays(200, "1")), nested_arrays(200, "1"), "", ""},
        {"objects at the limit", parsed(nested_objects(200, "1")),
         [] {
             std::string text;
             for (int i = 0; i < 200; ++i) text += "{\"a\": ";
             return text + "1" + std::string(200, '}');
         }(),
         "", ""},
        {"empty array one level deeper", built_arrays(200, Json::array{}), nested_arrays(201, ""), "", ""},
        {"arrays past the limit", built_arrays(201, 1), nested_arrays(201, "1"), "", "exceeded maximum nesting depth"},
        {"mixed past the limit", Json(Json::object{{"a", built_arrays(200, Json::object{{"b", 1}})}}),
         "{\"a\": " + nested_arrays(200, "{\"b\": 1}") + "}", "", "exceeded maximum nesting depth"},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.value.dump(), c.dump);
        std::string err;
        const Json back = Json::parse(c.dump, err);
        EXPECT_EQ(err, c.error);
        if (!c.error.empty()) {
            EXPECT_TRUE(back.is_null());
            continue;
        }
        const std::string again = c.again.empty() ? c.dump : c.again;
        EXPECT_EQ(back.dump(), again);
        EXPECT_TRUE(back == c.value);
        EXPECT_FALSE(back < c.value || c.value < back);
        // The second text is a fixed point.
        EXPECT_EQ(parsed(again).dump(), again);
    }
}

// Strings are scanned many bytes at a time: a byte that ends the plain run
// must be found at every position of a block, and in the bytes after the
// last whole block.
TEST(JsonParse, StringBytesThatNeedAttentionAtEveryPosition) {
    struct Special {
        std::string text;   // as written inside the quotes
        std::string value;  // what it reads as
        std::string error;  // or the failure it causes
    };
    const std::vector<Special> specials = {
        {"\\\"", "\"", ""},
        {"\\\\", "\\", ""},
        {"\\n", "\n", ""},
        {"\\u20ac", "\xE2\x82\xAC", ""},
        {"\n", "", "unescaped (10) in string"},
        {std::string(1, '\0'), "", "unescaped (0) in string"},
        {"\x1F", "", "unescaped (31) in string"},
        // Plain bytes close to the ones above.
        {" ", " ", ""},
        {"!", "!", ""},
        {"#", "#", ""},
        {"[", "[", ""},
        {"]", "]", ""},
        {"\x7F", "\x7F", ""},
        {"\x80", "\x80", ""},
        {"\x9F", "\x9F", ""},
        {"\xA2", "\xA2", ""},
        {"\xDC", "\xDC", ""},
        {"\xFF", "\xFF", ""},
    };
    for (size_t length = 1; length <= 40; ++length) {
        for (size_t at = 0; at < length; ++at) {
            for (const Special& special : specials) {
                const std::string before(at, 'x');
                const std::string after(length - at - 1, 'y');
                const std::string inner = before + special.text + after;
                SCOPED_TRACE("length " + std::to_string(length) + ", at " + std::to_string(at) + ": " +
                             std::to_string(static_cast<unsigned char>(special.text[0])));
                std::string err;
                const Json value = Json::parse("\"" + inner + "\"", err);
                ASSERT_EQ(err, special.error);
                if (special.error.empty()) {
                    ASSERT_EQ(value.string_value(), before + special.value + after);
                }
                // Keys are read by the same code.
                err.clear();
                const Json object = Json::parse("{\"" + inner + "\": 1}", err);
                ASSERT_EQ(err, special.error);
                if (special.error.empty()) {
                    ASSERT_EQ(object[before + special.value + after].int_value(), 1);
                }
                // Cut short inside or right after the run.
                err.clear();
                Json::parse("\"" + inner, err);
                ASSERT_EQ(err, special.error.empty() ? "unexpected end of input in string" : special.error);
            }
        }
    }
}

// Objects keep their members sorted in one block; lookups, the map view and
// the dump must agree whatever order and duplicates the text had.
TEST(JsonParse, ObjectMembersAgreeAcrossLookupMapAndDump) {
    struct Case {
        std::string text;
        std::map<std::string, int> members;
    };
    std::vector<Case> cases = {
        {R"({})", {}},
        {R"({"only":1})", {{"only", 1}}},
        {R"({"a":1,"b":2,"c":3})", {{"a", 1}, {"b", 2}, {"c", 3}}},
        {R"({"c":3,"b":2,"a":1})", {{"a", 1}, {"b", 2}, {"c", 3}}},
        {R"({"k":1,"k":2,"k":3})", {{"k", 3}}},
        {R"({"m":1,"z":2,"a":3,"m":4,"":5,"z":6})", {{"", 5}, {"a", 3}, {"m", 4}, {"z", 6}}},
        {R"({"a long key of more than sixteen bytes":1,"a":2})", {{"a", 2}, {"a long key of more than sixteen bytes", 1}}},
    };
    // Small objects are scanned and larger ones searched: both, around the
    // size where one gives way to the other, with keys of several lengths.
    for (int size : {16, 17, 40}) {
        Case large{"{", {}};
        for (int i = size - 1; i >= 0; --i) {
            const std::string key = std::string(static_cast<size_t>(i % 3), 'x') + std::to_string(i);
            large.text += (i == size - 1 ? "\"" : ",\"") + key + "\":" + std::to_string(i);
            large.members[key] = i;
        }
        large.text += "}";
        cases.push_back(large);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Json value = parsed(c.text);
        std::map<std::string, int> seen;
        for (const auto& [key, member] : value.object_items()) seen[key] = member.int_value();
        EXPECT_EQ(seen, c.members);
        EXPECT_EQ(value.object_items().size(), c.members.size());
        std::string dump = "{";
        for (const auto& [key, number] : c.members) {
            EXPECT_EQ(value[key].int_value(), number) << key;
            dump += (dump.size() > 1 ? ", \"" : "\"") + key + "\": " + std::to_string(number);
        }
        EXPECT_EQ(value.dump(), dump + "}");
        for (const std::string missing : {"", "b", "zz", "a long key of more than sixteen bytes!"}) {
            if (!c.members.count(missing)) {
                EXPECT_TRUE(value[missing].is_null()) << missing;
            }
        }
        // The map is made once and shared by every copy.
        const Json copy = value;  // NOLINT(performance-unnecessary-copy-initialization)
        EXPECT_EQ(&value.object_items(), &copy.object_items());
    }
}

// ---- Serialisation ------------------------------------------------------------

TEST(JsonDump, StringEscaping) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "\"plain\""},
        {"\"\\", "\"\\\"\\\\\""},
        {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
        {bytes("\0", 1), "\"\\u0000\""},
        {"\x01", "\"\\u0001\""},
        {"\x1F", "\"\\u001f\""},
        {"\x0B", "\"\\u000b\""},
        {"/", "\"/\""},
        {"\x7F", "\"\x7F\""},
        {"\xC3\xA9\xF0\x9F\x98\x80", "\"\xC3\xA9\xF0\x9F\x98\x80\""},
        {"\xE2\x80\xA8", "\"\\u2028\""},
        {"\xE2\x80\xA9", "\"\\u2029\""},
        {"a\xE2\x80\xA8" "b\xE2\x80\xA9" "c", "\"a\\u2028b\\u2029c\""},
        {"\xE2\x80\xAA", "\"\xE2\x80\xAA\""},
        {"\xE2\x80", "\"\xE2\x80\""},  // cut short at the end: copied as is
        {"\xE2", "\"\xE2\""},
        {"\xFF", "\"\xFF\""},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(Json(text).dump(), expected);
        // The escaped form reads back to the same bytes.
        std::string err;
        EXPECT_EQ(Json::parse(expected, err).string_value(), text);
        EXPECT_EQ(err, "");
    }
}

TEST(JsonDump, ContainersUseCommaBlankAndColonBlankOnly) {
    const Json value = Json::object{
        {"list", Json::array{1, "two", nullptr, Json::array{}, Json::object{}}},
        {"map", Json::object{{"b", false}, {"a", 0.5}}},
    };
    EXPECT_EQ(value.dump(), R"({"list": [1, "two", null, [], {}], "map": {"a": 0.5, "b": false}})");
    std::string out = "prefix:";
    value["map"].dump(out);
    EXPECT_EQ(out, R"(prefix:{"a": 0.5, "b": false})");
}

// dump writes doubles as printf's "%.17g" in the "C" locale does.
TEST(JsonDump, DoublesMatchPrintfSeventeenSignificantDigits) {
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.1,
                                  100.0,
                                  1e21,
                                  1e-7,
                                  123456789012.0,
                                  std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN()};
    std::mt19937_64 rng(20240611);
    for (int i = 0; i < 20000; ++i) {
        const uint64_t bits = rng();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        values.push_back(d);
    }
    for (double d : values) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.17g", d);
        ASSERT_EQ(Json(d).dump(), expected);
    }
}

// A process that set a locale with a decimal comma (as GUI toolkits do on
// start-up) must still read and write JSON numbers with a decimal point.
class CommaLocale {
public:
    CommaLocale() {
        previous_ = std::setlocale(LC_NUMERIC, nullptr);
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE"}) {
            if (std::setlocale(LC_NUMERIC, name)) {
                active_ = true;
                return;
            }
        }
        // Not installed: build one into a private folder when the tools are there.
        if (std::system("command -v localedef >/dev/null 2>&1") != 0) return;
        const std::string command = "localedef -i de_DE -f UTF-8 '" + dir_.file("de_DE.UTF-8") + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) > 1) return;  // 1 means built with warnings
        ::setenv("LOCPATH", dir_.path().c_str(), 1);
        active_ = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
        ::unsetenv("LOCPATH");
    }
    ~CommaLocale() { std::setlocale(LC_NUMERIC, previous_.c_str()); }
    bool active() const { return active_; }

private:
    quenrak::test::TempDir dir_;
    std::string previous_;
    bool active_ = false;
};

TEST(JsonLocale, NumbersIgnoreTheProcessLocale) {
    CommaLocale locale;
    if (!locale.active()) GTEST_SKIP() << "no locale with a decimal comma available";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    ASSERT_STREQ(probe, "0,5");  // the locale really is in effect

    EXPECT_EQ(Json(0.5).dump(), "0.5");
    EXPECT_EQ(Json(-1234.25).dump(), "-1234.25");
    std::string err;
    EXPECT_EQ(Json::parse("[1.5, 2.5e1, 1e400]", err).dump(), "[1.5, 25, inf]");
    EXPECT_EQ(err, "");
}

// ---- Construction and access -------------------------------------------------

TEST(JsonConstruct, EachSourceTypeGivesItsKindAndText) {
    const int64_t big = int64_t{1} << 40;
    const char* no_text = nullptr;
    const std::vector<std::pair<Json, std::string>> cases = {
        {Json(), "null"},
        {Json(nullptr), "null"},
        {Json(true), "true"},
        {Json(false), "false"},
        {Json(7), "7"},
        {Json(big), "1099511627776"},
        {Json(static_cast<long long>(big)), "1099511627776"},
        {Json(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
        {Json(0.5), "0.5"},
        {Json(-0.0), "-0"},
        {Json(3.0f), "3"},
        {Json("text"), "\"text\""},
        {Json(no_text), "\"\""},
        {Json(std::string("a\"b")), "\"a\\\"b\""},
        {Json(std::set<std::string>{"b", "a"}), "[\"a\", \"b\"]"},
        {Json(std::vector<int>{3, 1, 2}), "[3, 1, 2]"},
        {Json(std::list<double>{0.25}), "[0.25]"},
        {Json(std::vector<std::vector<bool>>{{true}, {}}), "[[true], []]"},
        {Json(Json::array{Json::object{{"k", Json::array{1, 2}}}}), "[{\"k\": [1, 2]}]"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(value.dump(), text);

    EXPECT_EQ(Json(no_text).type(), Json::STRING);
    EXPECT_EQ(Json(std::set<int>{}).type(), Json::ARRAY);
}

// Text-like types and arbitrary pointers must not slip into an unintended
// constructor (an array of character codes, or the boolean true).
static_assert(!std::is_constructible_v<Json, std::string_view>);
static_assert(!std::is_constructible_v<Json, int*>);
static_assert(std::is_constructible_v<Json, std::set<std::string>>);
static_assert(!std::is_constructible_v<Json, std::vector<void*>>);

TEST(JsonAccess, AccessorsAnswerTheirKindOrTheDefault) {
    struct Case {
        Json value;
        Json::Type type;
        double number;
        int int_value;
        int64_t long_value;
        bool boolean;
        std::string text;
        size_t items;
        size_t members;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const int kIntMin = std::numeric_limits<int>::min();
    const int kIntMax = std::numeric_limits<int>::max();
    const int64_t kLongMin = std::numeric_limits<int64_t>::min();
    const int64_t kLongMax = std::numeric_limits<int64_t>::max();
    const std::vector<Case> cases = {
        {Json(), Json::NUL, 0, 0, 0, false, "", 0, 0},
        {Json(true), Json::BOOL, 0, 0, 0, true, "", 0, 0},
        {Json(false), Json::BOOL, 0, 0, 0, false, "", 0, 0},
        {Json(0), Json::NUMBER, 0, 0, 0, false, "", 0, 0},
        {Json(1), Json::NUMBER, 1, 1, 1, false, "", 0, 0},
        {Json(-7), Json::NUMBER, -7, -7, -7, false, "", 0, 0},
        {Json((int64_t{1} << 32) + 5), Json::NUMBER, 4294967301.0, 5, 4294967301LL, false, "", 0, 0},
        {Json(int64_t{-1}), Json::NUMBER, -1, -1, -1, false, "", 0, 0},
        {Json((int64_t{1} << 53) + 1), Json::NUMBER, 9007199254740992.0, 1, (int64_t{1} << 53) + 1, false, "", 0,
         0},
        {Json(-1.9), Json::NUMBER, -1.9, -1, -1, false, "", 0, 0},
        {Json(2.99), Json::NUMBER, 2.99, 2, 2, false, "", 0, 0},
        {Json(1e300), Json::NUMBER, 1e300, kIntMax, kLongMax, false, "", 0, 0},
        {Json(-1e300), Json::NUMBER, -1e300, kIntMin, kLongMin, false, "", 0, 0},
        {Json(2147483648.0), Json::NUMBER, 2147483648.0, kIntMax, 2147483648LL, false, "", 0, 0},
        {Json(-2147483648.5), Json::NUMBER, -2147483648.5, kIntMin, -2147483648LL, false, "", 0, 0},
        {Json(9223372036854775808.0), Json::NUMBER, 9223372036854775808.0, kIntMax, kLongMax, false, "", 0, 0},
        {Json(-9223372036854775808.0), Json::NUMBER, -9223372036854775808.0, kIntMin, kLongMin, false, "", 0, 0},
        {Json(std::numeric_limits<double>::infinity()), Json::NUMBER, std::numeric_limits<double>::infinity(),
         kIntMax, kLongMax, false, "", 0, 0},
        {Json(nan), Json::NUMBER, nan, 0, 0, false, "", 0, 0},
        {Json("1"), Json::STRING, 0, 0, 0, false, "1", 0, 0},
        {Json("true"), Json::STRING, 0, 0, 0, false, "true", 0, 0},
        {Json(Json::array{1, 2}), Json::ARRAY, 0, 0, 0, false, "", 2, 0},
        {Json(Json::object{{"k", 1}}), Json::OBJECT, 0, 0, 0, false, "", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(c.value.type(), c.type);
        EXPECT_EQ(c.value.is_null(), c.type == Json::NUL);
        EXPECT_EQ(c.value.is_number(), c.type == Json::NUMBER);
        EXPECT_EQ(c.value.is_bool(), c.type == Json::BOOL);
        EXPECT_EQ(c.value.is_string(), c.type == Json::STRING);
        EXPECT_EQ(c.value.is_array(), c.type == Json::ARRAY);
        EXPECT_EQ(c.value.is_object(), c.type == Json::OBJECT);
        if (std::isnan(c.number)) {
            EXPECT_TRUE(std::isnan(c.value.number_value()));
        } else {
            EXPECT_EQ(c.value.number_value(), c.number);
        }
        EXPECT_EQ(c.value.int_value(), c.int_value);
        EXPECT_EQ(c.value.longLong_value(), c.long_value);
        EXPECT_EQ(c.value.bool_value(), c.boolean);
        EXPECT_EQ(c.value.string_value(), c.text);
        EXPECT_EQ(c.value.array_items().size(), c.items);
        EXPECT_EQ(c.value.object_items().size(), c.members);
    }
}

TEST(JsonAccess, MissingMembersAndElementsAnswerTheSharedNull) {
    const Json array = Json::array{10, 20};
    const Json object = Json::object{{"k", "v"}};
    EXPECT_EQ(array[1].int_value(), 20);
    EXPECT_EQ(object["k"].string_value(), "v");
    for (const Json* missing : {&array[2], &array[size_t(-1)], &object["K"], &object[0], &array["k"],
                                &Json(5)[0], &Json("s")["s"], &Json()["x"]}) {
        EXPECT_EQ(missing, &json11::static_null());
        EXPECT_TRUE(missing->is_null());
    }
    // Defaults of other kinds are the shared constants, valid for the process.
    EXPECT_EQ(&Json(1).string_value(), &json11::statics().empty_string);
    EXPECT_EQ(&Json(1).array_items(), &json11::statics().empty_vector);
    EXPECT_EQ(&Json(1).object_items(), &json11::statics().empty_map);
}

TEST(JsonAccess, CopiesShareOneRepresentation) {
    const Json original = Json::array{"shared"};
    const Json copy = original;  // NOLINT(performance-unnecessary-copy-initialization)
    EXPECT_EQ(&original.array_items(), &copy.array_items());
    EXPECT_EQ(&original[0].string_value(), &copy[0].string_value());
}

// Json::shape is an initializer_list, which lives only as long as the call
// that receives it, so each row is one call.
void expect_shape(const Json& subject, Json::shape shape, bool ok, const std::string& error) {
    SCOPED_TRACE(subject.dump() + " / " + error);
    std::string err = "untouched";
    EXPECT_EQ(subject.has_shape(shape, err), ok);
    EXPECT_EQ(err, error);
}

TEST(JsonShape, ChecksMemberKindsInOrder) {
    const Json value = Json::object{{"a", 1}, {"b", "x"}};
    expect_shape(value, {{"a", Json::NUMBER}, {"b", Json::STRING}}, true, "untouched");
    expect_shape(value, {}, true, "untouched");
    expect_shape(value, {{"missing", Json::NUL}}, true, "untouched");
    expect_shape(value, {{"a", Json::STRING}}, false, R"(bad type for a in {"a": 1, "b": "x"})");
    expect_shape(value, {{"b", Json::STRING}, {"a", Json::BOOL}, {"c", Json::NUMBER}}, false,
                 R"(bad type for a in {"a": 1, "b": "x"})");
    expect_shape(value, {{"missing", Json::OBJECT}}, false, R"(bad type for missing in {"a": 1, "b": "x"})");
    expect_shape(Json::array{1}, {}, false, "expected JSON object, got [1]");
    expect_shape(Json(), {{"a", Json::NUL}}, false, "expected JSON object, got null");
}

// ---- Comparison -------------------------------------------------------------------

TEST(JsonCompare, EqualityAndOrderingTable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const int64_t two53 = int64_t{1} << 53;
    struct Case {
        Json a;
        Json b;
        bool equal;
        bool a_less;
        bool b_less;
    };
    const std::vector<Case> cases = {
        // Numbers of any representation compare by double value.
        {Json(1), Json(1.0), true, false, false},
        {Json(1), Json(int64_t{1}), true, false, false},
        {Json(int64_t{1}), Json(1.0), true, false, false},
        {Json(1), Json(2.5), false, true, false},
        {Json(int64_t{-5}), Json(-4), false, true, false},
        {Json(0), Json(-0.0), true, false, false},
        {Json(two53 + 1), Json(two53), true, false, false},  // same double
        {Json(nan), Json(nan), false, false, false},
        {Json(nan), Json(1), false, false, false},
        {Json(1), Json(nan), false, false, false},
        // Different kinds: never equal, ordered by kind number.
        {Json(), Json(0), false, true, false},
        {Json(1), Json(true), false, true, false},
        {Json(1e300), Json(false), false, true, false},
        {Json("1"), Json(1), false, false, true},
        {Json(true), Json(""), false, true, false},
        {Json(""), Json(Json::array{}), false, true, false},
        {Json(Json::array{}), Json(Json::object{}), false, true, false},
        {Json(Json::array{0}), Json(0), false, false, true},
        // Same kind.
        {Json(), Json(nullptr), true, false, false},
        {Json(false), Json(true), false, true, false},
        {Json(true), Json(true), true, false, false},
        {Json("a"), Json("ab"), false, true, false},
        {Json("ab"), Json("b"), false, true, false},
        {Json("z"), Json("\xC3\xA9"), false, true, false},  // unsigned bytes
        {Json(bytes("a\0b", 3)), Json("a"), false, false, true},
        {Json(Json::array{1, 2}), Json(Json::array{1.0, 2.0}), true, false, false},
        {Json(Json::array{1, 2}), Json(Json::array{1, 3}), false, true, false},
        {Json(Json::array{1}), Json(Json::array{1, 0}), false, true, false},
        {Json(Json::array{2}), Json(Json::array{1, 5}), false, false, true},
        {Json(Json::array{nan}), Json(Json::array{nan}), false, false, false},
        {Json(Json::object{{"a", 1}}), Json(Json::object{{"a", 1.0}}), true, false, false},
        {Json(Json::object{{"a", 1}}), Json(Json::object{{"a", 2}}), false, true, false},
        {Json(Json::object{{"a", 9}}), Json(Json::object{{"b", 0}}), false, true, false},
        {Json(Json::object{{"a", 1}}), Json(Json::object{{"a", 1}, {"b", 0}}), false, true, false},
        {Json(Json::object{{"a", 1}}), Json(Json::object{{"b", 1}}), false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a.dump() + " vs " + c.b.dump());
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.b == c.a, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
        EXPECT_EQ(c.a < c.b, c.a_less);
        EXPECT_EQ(c.b < c.a, c.b_less);
    }
}

// Runs `work` on a thread of its own and waits for it at most `guard`. A
// thread that is still busy cannot be stopped, so running out of time ends
// the program with the failure.
void within_hang_guard(std::chrono::seconds guard, const std::function<void()>& work) {
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread([&work, done = std::move(done)]() mutable {
        work();
        done.set_value();
    }).detach();
    if (finished.wait_for(guard) == std::future_status::ready) return;
    ADD_FAILURE() << "still busy after " << guard.count() << " s";
    std::fflush(stdout);
    std::_Exit(1);
}

// Two equal documents 24 levels deep whose innermost level is a long array.
// Comparing them takes each pair of children once, so the work is about the
// size of the documents. A comparison that asked both "a < b" and "b < a" of
// every pair of children would walk the innermost array 2^24 times, which
// takes hours: the hang guard then fails the test.
TEST(JsonCompare, EqualDeepDocumentsCompareInTimeProportionalToTheirSize) {
    std::string inner = "[";
    for (int i = 0; i < 100000; ++i) {
        if (i) inner += ',';
        inner += std::to_string(i % 1000);
    }
    inner += "]";
    std::string text = inner;
    for (int level = 0; level < 24; ++level) {
        text = level % 2 ? "[0, " + text + ", \"tail\"]" : "{\"a\": 0, \"next\": " + text + ", \"z\": true}";
    }
    // Parsed twice, so that no node is shared between the two.
    const Json a = parsed(text);
    const Json b = parsed(text);
    // The same shape with the innermost array's last element changed.
    const Json c = parsed(text.replace(text.find("999]"), 4, "1000]"));
    within_hang_guard(std::chrono::seconds(120), [&] {
        EXPECT_TRUE(a == b);
        EXPECT_FALSE(a < b);
        EXPECT_FALSE(b < a);
        EXPECT_FALSE(a == c);
        EXPECT_TRUE(a < c);
        EXPECT_FALSE(c < a);
    });
}

TEST(JsonCompare, NanNeverEqualsItselfEvenWhenShared) {
    const Json nan = std::numeric_limits<double>::quiet_NaN();
    const Json list = Json::array{nan};
    EXPECT_FALSE(nan == nan);
    EXPECT_FALSE(list == list);
}

// ---- Values built in code, nested far beyond the parser's limit ---------------

// Each kind of container on its own: a chain of only arrays or only objects
// must neither dump nor die recursively.
TEST(JsonDeep, DumpAndDestroyOfHalfAMillionLevelsDoNotUseTheStack) {
    constexpr int kDepth = 500000;
    struct Case {
        bool arrays;
        std::string open;
        std::string close;
    };
    for (const Case& c : {Case{true, "[", "]"}, Case{false, "{\"k\": ", "}"}}) {
        SCOPED_TRACE(c.open);
        std::string text;
        {
            Json value = 7;
            for (int i = 0; i < kDepth; ++i) {
                value = c.arrays ? Json(Json::array{value}) : Json(Json::object{{"k", value}});
            }
            text = value.dump();
        }  // destroyed here, one level at a time
        ASSERT_EQ(text.size(), kDepth * (c.open.size() + c.close.size()) + 1);
        EXPECT_EQ(text.substr(0, c.open.size() * 2), c.open + c.open);
        EXPECT_EQ(text.substr(kDepth * c.open.size(), 1 + c.close.size()), "7" + c.close);

        std::string err;
        EXPECT_TRUE(Json::parse(text, err).is_null());
        EXPECT_EQ(err, "exceeded maximum nesting depth");
    }
}

// Comparison walks as deep as dump and destruction do; a recursive one
// would need some ten times the stack a thread has.
TEST(JsonDeep, TwoHundredThousandLevelsCompareWithoutUsingTheStack) {
    constexpr int kDepth = 200000;
    for (const bool arrays : {true, false}) {
        SCOPED_TRACE(arrays ? "arrays" : "objects");
        auto chain = [&](Json inner) {
            for (int i = 0; i < kDepth; ++i) inner = arrays ? Json(Json::array{inner}) : Json(Json::object{{"k", inner}});
            return inner;
        };
        const Json a = chain(7);
        const Json b = chain(7);
        const Json c = chain(8);
        EXPECT_TRUE(a == b);
        EXPECT_FALSE(a < b);
        EXPECT_FALSE(b < a);
        EXPECT_FALSE(a == c);
        EXPECT_TRUE(a < c);
        EXPECT_FALSE(c < a);
    }
}

// An object whose map view was made holds its members twice over; freeing a
// deep chain of them must still take one level at a time.
TEST(JsonDeep, ObjectsWithTheirMapsMadeAreFreedWithoutUsingTheStack) {
    constexpr int kDepth = 500000;
    Json value = "leaf";
    for (int i = 0; i < kDepth; ++i) value = Json(Json::object{{"k", value}});
    const Json* level = &value;
    while (level->is_object()) level = &level->object_items().begin()->second;
    EXPECT_EQ(level->string_value(), "leaf");
    value = Json();  // freed here
    EXPECT_TRUE(value.is_null());
}

TEST(JsonDeep, SharedSubtreesSurviveTheirParents) {
    Json leaf = Json::array{Json::object{{"x", "kept"}}};
    {
        Json parent = Json::array{leaf, Json::array{leaf}};
        Json grand = Json::object{{"p", parent}};
    }
    EXPECT_EQ(leaf.dump(), R"([{"x": "kept"}])");
}

TEST(JsonDeep, PartsOfAParsedDocumentOutliveIt) {
    Json items;
    Json subject;
    {
        const Json document = parsed(R"({"items": [{"subject": "a subject of more than sixteen bytes"}, [1]]})");
        items = document["items"];
        subject = document["items"][0]["subject"];
        static_cast<void>(document["items"][0].object_items());
    }
    EXPECT_EQ(items.dump(), R"([{"subject": "a subject of more than sixteen bytes"}, [1]])");
    EXPECT_EQ(subject.string_value(), "a subject of more than sixteen bytes");
    EXPECT_EQ(items[0].object_items().at("subject"), subject);
}

}  // namespace
