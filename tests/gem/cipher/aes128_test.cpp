/*
 * Checks the AES-128 block functions in two ways: against fixed vectors with known answers, and
 * against OpenSSL's ECB mode on random blocks. Encryption and decryption each expand the same
 * 16-byte key into a schedule of their own, and the block calls then work from that schedule. The
 * last test also covers encrypting and decrypting within one buffer and clearing a schedule after
 * use.
 */
#include "gem/cipher/aes128.h"

#include <openssl/evp.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using AesBlock = std::vector<std::uint8_t>;

AesBlock fromHex(const std::string& hex) {
    AesBlock out;
    // Two digits make one byte, so "2b7e" gives 0x2b, 0x7e. The bound i + 1 drops an odd last
    // digit, and std::stoi throws if a pair does not start with a hex digit.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

AesBlock openssl(bool encrypt, const AesBlock& key, const AesBlock& in) {
    AesBlock out(in.size());
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key.data(), nullptr, encrypt ? 1 : 0);
    // With padding on, decryption would hold back the last block until a final call, and none is
    // made here. With it off, 16 bytes in give 16 bytes out of the single update.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    int len = 0;
    EVP_CipherUpdate(ctx, out.data(), &len, in.data(), static_cast<int>(in.size()));
    EVP_CIPHER_CTX_free(ctx);
    return out;
}

struct Vector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// FIPS-197 appendices B and C.1, and the first two known-answer tests of
// the AES algorithm validation suite (GFSbox, VarKey).
const Vector kVectors[] = {
    {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32"},
    {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"00000000000000000000000000000000", "f34481ec3cc627bacd5dc3fb08f273e6", "0336763e966d92595a567cc9ce537f5e"},
    {"80000000000000000000000000000000", "00000000000000000000000000000000", "0edd33d3c621e546455bd8ba1418bec8"},
};

TEST(Aes128, KnownAnswerVectorsEncryptAndDecrypt) {
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.key);
        const AesBlock key = fromHex(v.key), plain = fromHex(v.plain), cipher = fromHex(v.cipher);
        gem::AesSchedule enc, dec;
        gem::aesExpandEncryptKey128(key.data(), enc);
        gem::aesExpandDecryptKey128(key.data(), dec);
        EXPECT_EQ(enc.rounds, 10);
        AesBlock out(16), back(16);
        gem::aesEncryptBlock(enc, plain.data(), out.data());
        EXPECT_EQ(out, cipher);
        gem::aesDecryptBlock(dec, cipher.data(), back.data());
        EXPECT_EQ(back, plain);
    }
}

TEST(Aes128, KeyExpansionMatchesFips197AppendixA1) {
    const AesBlock key = fromHex("2b7e151628aed2a6abf7158809cf4f3c");
    gem::AesSchedule enc;
    gem::aesExpandEncryptKey128(key.data(), enc);
    // The schedule is a flat run of 4 * (10 + 1) = 44 words: word 4 opens round key 1, word 23
    // ends round key 5, and word 43 is the last of all.
    EXPECT_EQ(enc.round_keys[4], 0xa0fafe17u);
    EXPECT_EQ(enc.round_keys[23], 0x11f915bcu);
    EXPECT_EQ(enc.round_keys[43], 0xb6630ca6u);
}

TEST(Aes128, RandomBlocksAgreeWithOpenSsl) {
    std::mt19937 rng(20240611);
    auto randomBlock = [&] {
        AesBlock b(16);
        for (auto& x : b) x = static_cast<std::uint8_t>(rng());
        return b;
    };
    for (int i = 0; i < 2000; ++i) {
        const AesBlock key = randomBlock(), plain = randomBlock();
        gem::AesSchedule enc, dec;
        gem::aesExpandEncryptKey128(key.data(), enc);
        gem::aesExpandDecryptKey128(key.data(), dec);
        AesBlock out(16), back(16);
        gem::aesEncryptBlock(enc, plain.data(), out.data());
        ASSERT_EQ(out, openssl(true, key, plain)) << "block " << i;
        // Decrypts the random block itself, not the ciphertext from above, so decryption is
        // compared with OpenSSL on its own and not merely as the inverse of encryption.
        gem::aesDecryptBlock(dec, plain.data(), back.data());
        ASSERT_EQ(back, openssl(false, key, plain)) << "block " << i;
    }
}

TEST(Aes128, InPlaceOperationAndWipe) {
    const AesBlock key = fromHex("000102030405060708090a0b0c0d0e0f");
    AesBlock data = fromHex("00112233445566778899aabbccddeeff");
    gem::AesSchedule enc, dec;
    gem::aesExpandEncryptKey128(key.data(), enc);
    gem::aesExpandDecryptKey128(key.data(), dec);
    // Input and output are the same buffer, so the block functions must read all 16 bytes before
    // they overwrite any.
    gem::aesEncryptBlock(enc, data.data(), data.data());
    EXPECT_EQ(data, fromHex("69c4e0d86a7b0430d8cdb78070b4c55a"));
    gem::aesDecryptBlock(dec, data.data(), data.data());
    EXPECT_EQ(data, fromHex("00112233445566778899aabbccddeeff"));
    gem::aesWipe(enc);
    for (std::uint32_t w : enc.round_keys) EXPECT_EQ(w, 0u);
    EXPECT_EQ(enc.rounds, 0);
}

}  // namespace
