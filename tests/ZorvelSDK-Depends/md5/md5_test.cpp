#include "ZorvelSDK-Depends/md5/md5.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "tests/support/temp_dir.h"

namespace {

std::string md5Text(const std::string& bytes) {
    char text[33];
    EXPECT_EQ(getBytesMD5(bytes.data(), static_cast<int>(bytes.size()), text), 0);
    return text;
}

std::string opensslMd5(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_md5(), nullptr), 1);
    std::string text;
    char hex[3];
    for (unsigned i = 0; i < len; ++i) {
        std::snprintf(hex, sizeof(hex), "%02X", digest[i]);
        text += hex;
    }
    return text;
}

std::string md5RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string out(n, '\0');
    for (char& c : out) c = static_cast<char>(byte(gen));
    return out;
}

void writeRaw(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
}

TEST(Md5, Rfc1321VectorsInUpperCase) {
    const struct {
        const char* input;
        const char* digest;
    } cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto& c : cases) {
        char text[33];
        ASSERT_EQ(getStringMD5(c.input, text), 0) << c.input;
        EXPECT_STREQ(text, c.digest) << c.input;
        EXPECT_EQ(zorvel::StringUtils::md5(c.input), c.digest) << c.input;
    }
}

// Lengths around the 56- and 64-byte padding boundaries are where a wrong
// block or length handling shows.
TEST(Md5, MatchesOpensslAcrossBlockBoundaries) {
    for (size_t n : {55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u}) {
        const std::string bytes = md5RandomBytes(n, static_cast<uint32_t>(n));
        EXPECT_EQ(md5Text(bytes), opensslMd5(bytes)) << n;
    }
}

TEST(Md5, PiecewiseUpdatesEqualOneShot) {
    const std::string bytes = md5RandomBytes(5000, 7);
    std::mt19937 gen(11);
    std::uniform_int_distribution<size_t> piece(0, 150);
    MD5_CTX2 context;
    MD5Init2(&context);
    for (size_t at = 0; at < bytes.size();) {
        const size_t n = std::min(piece(gen), bytes.size() - at);
        MD5Update2(&context, reinterpret_cast<const unsigned char*>(bytes.data()) + at, static_cast<uint32_t>(n));
        at += n;
    }
    unsigned char digest[16];
    MD5Final2(digest, &context);
    char text[33];
    for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02X", digest[i]);
    EXPECT_EQ(std::string(text), opensslMd5(bytes));

    const MD5_CTX2 zero{};
    EXPECT_EQ(std::memcmp(&context, &zero, sizeof(zero)), 0) << "the context is cleared after the digest";
}

TEST(Md5, BadArgumentsReturnMinusOneAndLeaveTheBuffer) {
    char text[33] = "untouched";
    EXPECT_EQ(getBytesMD5(nullptr, 3, text), -1);
    EXPECT_EQ(getBytesMD5("abc", -1, text), -1);
    EXPECT_EQ(getStringMD5(nullptr, text), -1);
    EXPECT_EQ(getFileMD5(nullptr, text), -1);
    EXPECT_STREQ(text, "untouched");
    EXPECT_EQ(getBytesMD5("abc", 3, nullptr), -1);

    // Zero bytes behind a valid pointer is the empty message.
    EXPECT_EQ(getBytesMD5("", 0, text), 0);
    EXPECT_STREQ(text, "D41D8CD98F00B204E9800998ECF8427E");
}

TEST(Md5, StringDigestStopsAtTheFirstNul) {
    EXPECT_EQ(zorvel::StringUtils::md5(std::string("abc\0def", 7)), "900150983CD24FB0D6963F7D28E17F72");
}

TEST(Md5, FileDigests) {
    quenrak::test::TempDir dir;
    const std::string big = md5RandomBytes(1 << 20, 42);
    writeRaw(dir.file("big.bin"), big);
    writeRaw(dir.file("empty.bin"), "");

    char text[33];
    ASSERT_EQ(getFileMD5(dir.file("big.bin").c_str(), text), 0);
    EXPECT_EQ(std::string(text), opensslMd5(big));

    ASSERT_EQ(getFileMD5(dir.file("empty.bin").c_str(), text), 0);
    EXPECT_STREQ(text, "D41D8CD98F00B204E9800998ECF8427E");

    std::strcpy(text, "untouched");
    EXPECT_EQ(getFileMD5(dir.file("missing.bin").c_str(), text), -1);
    // A folder opens but cannot be read: that is no digest of an empty file.
    EXPECT_EQ(getFileMD5(dir.path().c_str(), text), -1);
    EXPECT_STREQ(text, "untouched");
}

}  // namespace
