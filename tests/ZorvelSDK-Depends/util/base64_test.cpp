#include "ZorvelSDK-Depends/common/util/base64.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

namespace {

using zorvel::Base64_Decode;
using zorvel::Base64_Encode;

std::string encode(const std::string& in) {
    std::string out;
    Base64_Encode(out, in);
    return out;
}

std::string decode(const std::string& in) {
    std::string out;
    Base64_Decode(out, in);
    return out;
}

TEST(Base64, Rfc4648VectorsBothWays) {
    const struct {
        std::string plain;
        std::string coded;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        // The last two alphabet places and bytes with the high bit set.
        {"\xfb\xff", "+/8="},
        {"\xff\xfe\xfd", "//79"},
        {std::string(3, '\0'), "AAAA"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encode(c.plain), c.coded);
        EXPECT_EQ(decode(c.coded), c.plain) << c.coded;
    }
}

TEST(Base64, BothDirectionsAppendToTheirOutput) {
    std::string out = "pre:";
    Base64_Encode(out, "f");
    EXPECT_EQ(out, "pre:Zg==");
    out = "pre:";
    Base64_Decode(out, "Zm8=");
    EXPECT_EQ(out, "pre:fo");
}

TEST(Base64, RandomRoundTrips) {
    std::mt19937 gen(1234);
    std::uniform_int_distribution<int> byte(0, 255);
    for (size_t n = 0; n <= 100; ++n) {
        std::string plain(n, '\0');
        for (char& c : plain) c = static_cast<char>(byte(gen));
        const std::string coded = encode(plain);
        EXPECT_EQ(coded.size(), (n + 2) / 3 * 4);
        EXPECT_EQ(coded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);
        EXPECT_EQ(decode(coded), plain) << n;
    }
}

// Input that is not well-formed Base64 never reads past its end and gives
// a defined result.
TEST(Base64, IrregularInput) {
    const struct {
        std::string coded;
        std::string plain;
    } cases[] = {
        {"Zg", "f"},             // unpadded tails decode like padded ones
        {"Zm8", "fo"},
        {"Z", ""},               // six bits are no byte
        {"Zm9vZ", "foo"},
        {"Zg=A", "f"},           // padding in the third place ends the group
        {"Zg==Zm8=", "ffo"},     // groups after a padded group are decoded too
        {"Zm9v\nYmFy", "foo9\x89\x85"},  // a line feed gives wrong bytes, no failure
    };
    for (const auto& c : cases) EXPECT_EQ(decode(c.coded), c.plain) << c.coded;
}

TEST(Base64, CharacterValues) {
    const struct {
        char c;
        int value;
    } cases[] = {
        {'A', 0}, {'Z', 25}, {'a', 26}, {'z', 51}, {'0', 52}, {'9', 61}, {'+', 62}, {'/', 63}, {'=', 64},
        // Outside the alphabet: the range arithmetic modulo 256.
        {'\n', 14}, {' ', 36}, {'-', 49}, {':', 249}, {'[', 20}, {'{', 64}, {'\x80', 132}, {'\xff', 3},
    };
    for (const auto& c : cases) EXPECT_EQ(zorvel::Decode_GetByte(c.c), c.value) << int(c.c);

    EXPECT_EQ(zorvel::Encode_GetChar(0), 'A');
    EXPECT_EQ(zorvel::Encode_GetChar(63), '/');
    EXPECT_EQ(zorvel::Encode_GetChar(64), '=');
    EXPECT_EQ(zorvel::Encode_GetChar(200), '=');
    for (unsigned v = 0; v < 64; ++v) EXPECT_EQ(zorvel::Decode_GetByte(zorvel::Encode_GetChar(v)), v);
}

}  // namespace
