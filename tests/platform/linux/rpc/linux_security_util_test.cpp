// The security utility against published test vectors and against OpenSSL
// operations the test performs itself (decryption with the private key of a
// certificate made here).
#include "platform/linux/linux_security_util.h"

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace zorvel::platform {
namespace {

// Two digits make one byte, so "6bc1" gives 0x6b and 0xc1. The condition i + 1 < size leaves out a
// last digit without a partner, and empty text gives an empty string. Text such as "zz" makes
// std::stoi throw.
std::string fromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string toHex(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    // The bytes are read as unsigned char because a signed char of 0x80 or more would be negative,
    // and so would the index c >> 4. The byte 0xb6 gives 11 and 6, so "b6".
    for (unsigned char c : bytes) {
        out.push_back(kDigits[c >> 4]);
        out.push_back(kDigits[c & 15]);
    }
    return out;
}

// EXPECT is used here because ASSERT only works in functions that return void. After a failed
// decode the test is marked as failed but goes on with whatever out holds.
std::string decode(const std::string& text) {
    std::string out;
    EXPECT_TRUE(base64::decodeStrict(text, out)) << text;
    return out;
}

TEST(SecurityUtil, Sha256IsUnpaddedBase64Url) {
    LinuxSecurityUtil util;
    // SHA-256("abc") and the code challenge example of RFC 7636 appendix B.
    EXPECT_EQ(util.SHA256Hash("abc"), "ungWv48Bz-pBQUDeXa4iI7ADYaOWF3qctBD_YfIAFa0");
    EXPECT_EQ(util.SHA256Hash("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    for (const char* text : {"", "a", "\xE9\x82\xAE"}) {
        const std::string hash = util.SHA256Hash(text);
        // A digest of 32 bytes takes 44 Base64 characters, the last of them '='. Without that
        // padding 43 remain, whatever the length of the text, the empty one included.
        EXPECT_EQ(hash.size(), 43u);
        EXPECT_EQ(hash.find_first_of("+/="), std::string::npos);
    }
}

TEST(SecurityUtil, HmacSha1MatchesRfc2202AndStopsAtTheFirstZeroByte) {
    LinuxSecurityUtil util;
    const struct {
        std::string data;
        std::string key;
        std::string macHex;
    } vectors[] = {
        {"Hi There", std::string(20, '\x0b'), "b617318655057264e28bc0b6fb378c8ef146be00"},
        {"what do ya want for nothing?", "Jefe", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {std::string(50, '\xdd'), std::string(20, '\xaa'), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        // A key longer than the block is hashed first.
        {"Test Using Larger Than Block-Size Key - Hash Key First", std::string(80, '\xaa'),
         "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
    };
    // One utility object serves all vectors, so state left over from an earlier key would spoil a
    // later MAC. The expected values are in hex, so the Base64 result is decoded before it is
    // compared.
    for (const auto& v : vectors) {
        const std::string mac = util.HMacSHA1(v.data, v.key);
        // A SHA-1 MAC has 20 bytes: six groups of three and two left over, which makes 7 * 4 = 28
        // characters ending in one '='. Unlike the SHA-256 hash above, this form keeps its
        // padding.
        EXPECT_EQ(mac.size(), 28u);
        EXPECT_EQ(mac.back(), '=');
        EXPECT_EQ(toHex(decode(mac)), v.macHex) << v.data;
    }
    // The explicit lengths 7 and 4 carry the zero byte into the std::string; a plain literal would
    // already end there. Bytes after the first zero, in the data or in the key, do not change the
    // MAC.
    EXPECT_EQ(util.HMacSHA1(std::string("abc\0def", 7), "k"), util.HMacSHA1("abc", "k"));
    EXPECT_EQ(util.HMacSHA1("abc", std::string("k\0zz", 4)), util.HMacSHA1("abc", "k"));
    // An empty key after others: the MAC of that key, not of the last one.
    EXPECT_EQ(util.HMacSHA1("", ""), "+9sdGxiqbAgyS31ktx+3Y3BpDh0=");
    EXPECT_EQ(util.HMacSHA1("what do ya want for nothing?", ""), "IumZxg+U0PLWNcpM8bF05ctRTTg=");
}

TEST(SecurityUtil, AesUsesCbcWithAZeroIvAndTheKeyLengthSelectsTheVariant) {
    LinuxSecurityUtil util;
    // With a zero IV the first CBC block is the plain AES block of
    // SP 800-38A F.1 (ECB); the second block is the padding.
    const std::string plain = fromHex("6bc1bee22e409f96e93d7e117393172a");
    // Keys of 32, 48 and 64 hex digits are 16, 24 and 32 bytes, which select AES-128, AES-192 and
    // AES-256.
    const struct {
        const char* keyHex;
        const char* firstBlockHex;
    } vectors[] = {
        {"2b7e151628aed2a6abf7158809cf4f3c", "3ad77bb40d7a3660a89ecaf32466ef97"},
        {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b", "bd334f1d6e45f25ff712a214571fa5cc"},
        {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4", "f3eed1bdb5d2a03c064b5a7e3db181f8"},
    };
    for (const auto& v : vectors) {
        const std::string cipher = decode(util.Encrypt(plain, fromHex(v.keyHex)));
        // The text fills one block of 16 bytes exactly, and the padding then adds a whole block,
        // so 32 bytes come out. Only the first 16 can be compared with the published block.
        ASSERT_EQ(cipher.size(), 32u) << v.keyHex;
        EXPECT_EQ(toHex(cipher.substr(0, 16)), v.firstBlockHex) << v.keyHex;
    }
}

TEST(SecurityUtil, TextEncryptedWithAKeyIsReadBackWithThatKeyOnly) {
    LinuxSecurityUtil util;
    const std::string key16 = "0123456789abcdef";
    const std::string key24 = "0123456789abcdefghijklmn";
    const std::string key32 = "0123456789abcdefghijklmnopqrstuv";
    for (const std::string& key : {key16, key24, key32}) {
        // The texts cover a partly filled block (10 bytes), a full one (16) and UTF-8 characters
        // of three and four bytes (11 bytes in all).
        for (const std::string& text : {std::string("draft body"), std::string(16, 'x'),
                                        std::string("\xE9\x82\xAE\xE4\xBB\xB6 \xF0\x9F\x93\xA7")}) {
            const std::string cipher = util.Encrypt(text, key);
            EXPECT_EQ(cipher.find('\n'), std::string::npos);
            EXPECT_EQ(util.Decrypt(cipher, key), text) << key.size();
            // The same text and key always give the same cipher text, so
            // backups stay readable across restarts.
            EXPECT_EQ(util.Encrypt(text, key), cipher);
            // This key also has 32 bytes, a length that is accepted, so the check is about a wrong
            // key and not a refused one. The result may be empty or other bytes, just not the
            // text.
            EXPECT_NE(util.Decrypt(cipher, "another key 32 characters long!!"), text);
        }
    }
    // The empty text is one padding block.
    const std::string empty = util.Encrypt("", key32);
    // One block of 16 bytes is 24 Base64 characters.
    EXPECT_EQ(empty.size(), 24u);
    // Decrypt returns "" for this text and for each failure below as well, so a caller can't tell
    // the two apart by the result.
    EXPECT_EQ(util.Decrypt(empty, key32), "");

    // Each row breaks one condition and leaves the others intact. For "not whole blocks", the
    // first 8 characters are valid Base64 but decode to 6 bytes, which is no multiple of 16. For
    // "line breaks", the newline stands between groups of four, and strict decoding still refuses
    // it.
    const struct {
        const char* what;
        std::string cipher;
        std::string key;
    } failures[] = {
        {"key of 10 characters", util.Encrypt("x", key32), "0123456789"},
        {"not Base64", "not base64!!", key32},
        {"line breaks", empty.substr(0, 12) + "\n" + empty.substr(12), key32},
        {"not whole blocks", util.Encrypt("abc", key32).substr(0, 8), key32},
        {"empty", "", key32},
    };
    for (const auto& f : failures) EXPECT_EQ(util.Decrypt(f.cipher, f.key), "") << f.what;
    EXPECT_EQ(util.Encrypt("x", "0123456789"), "");
    EXPECT_EQ(util.Encrypt("x", ""), "");
}

// The two deleters let std::unique_ptr own OpenSSL objects, so they are freed even when an ASSERT
// leaves the test early.
struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct X509Free {
    void operator()(X509* cert) const { X509_free(cert); }
};

// A self-signed certificate over a fresh key: Base64 of its DER form.
std::string makeCertificate(EVP_PKEY* key) {
    std::unique_ptr<X509, X509Free> cert(X509_new());
    // The version field counts from zero: 2 means X.509 version 3.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
    X509_set_pubkey(cert.get(), key);
    // The name still belongs to the certificate: the entry is added in place, and the pointer must
    // not be freed here.
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("test"), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    // Signing comes last because the signature covers the fields set above; a later change would
    // invalidate it. X509_sign returns the size of the signature, or 0 on failure.
    EXPECT_GT(X509_sign(cert.get(), key, EVP_sha256()), 0);
    // With der null, i2d_X509 allocates the buffer itself and points der at it, so it has to be
    // released with OPENSSL_free once the bytes are copied.
    unsigned char* der = nullptr;
    const int length = i2d_X509(cert.get(), &der);
    std::string bytes(reinterpret_cast<char*>(der), static_cast<size_t>(length));
    OPENSSL_free(der);
    return base64::encode(bytes);
}

std::string privateDecrypt(EVP_PKEY* key, const std::string& block) {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
    EVP_PKEY_decrypt_init(ctx);
    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
    std::string out(512, '\0');
    // Goes in as the room in out and comes back as the length of the plain text. 512 bytes are
    // more than a block of a 2048-bit key, which is 256.
    size_t length = out.size();
    const int ok = EVP_PKEY_decrypt(ctx, reinterpret_cast<unsigned char*>(out.data()), &length,
                                    reinterpret_cast<const unsigned char*>(block.data()), block.size());
    EVP_PKEY_CTX_free(ctx);
    EXPECT_EQ(ok, 1);
    out.resize(ok == 1 ? length : 0);
    return out;
}

TEST(SecurityUtil, RsaEncryptsChunksUnderTheCertificatesKey) {
    LinuxSecurityUtil util;
    std::unique_ptr<EVP_PKEY, PkeyFree> key(EVP_RSA_gen(2048));
    ASSERT_TRUE(key);
    std::string certificate = makeCertificate(key.get());
    // Line breaks and other characters outside the alphabet are skipped.
    for (size_t at = 64; at < certificate.size(); at += 65) certificate.insert(at, "\n");

    // PKCS #1 v1.5 padding takes at least 11 of a block's 256 bytes, which leaves 245 for text. So
    // 245 fits in one block, 246 needs a second for its last byte, and 600 splits into 245 + 245 +
    // 110.
    const struct {
        size_t length;
        size_t blocks;
    } cases[] = {{1, 1}, {245, 1}, {246, 2}, {600, 3}};
    for (const auto& c : cases) {
        std::string plain(c.length, '\0');
        // 245 is no multiple of 26, so the second chunk starts with 'l' and not 'a', and chunks
        // that were swapped or repeated would show in the comparison.
        for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>('a' + i % 26);
        const std::string cipher = decode(util.RSAEncrypt(plain, certificate));
        ASSERT_EQ(cipher.size(), c.blocks * 256) << c.length;
        std::string recovered;
        for (size_t b = 0; b < c.blocks; ++b) recovered += privateDecrypt(key.get(), cipher.substr(b * 256, 256));
        EXPECT_EQ(recovered, plain) << c.length;
    }
    // PKCS #1 v1.5 padding is random: two encryptions differ.
    EXPECT_NE(util.RSAEncrypt("secret", certificate), util.RSAEncrypt("secret", certificate));

    std::unique_ptr<EVP_PKEY, PkeyFree> ecKey(EVP_EC_gen("P-256"));
    // The rows fail at different depths: text that is no Base64, Base64 that is no certificate,
    // and a valid certificate whose key is of the wrong kind.
    const struct {
        const char* what;
        std::string plain;
        std::string certificate;
    } failures[] = {
        {"empty plaintext", "", certificate},
        {"not Base64", "secret", "not a certificate at all!"},
        {"Base64 of no certificate", "secret", base64::encode("hello world!")},
        {"a key that is not RSA", "secret", makeCertificate(ecKey.get())},
        {"cut certificate", "secret", certificate.substr(0, certificate.size() / 2)},
    };
    for (const auto& f : failures) EXPECT_EQ(util.RSAEncrypt(f.plain, f.certificate), "") << f.what;
}

TEST(SecurityUtil, DeviceValuesAreEmptyOnThisPlatform) {
    LinuxSecurityUtil util;
    EXPECT_EQ(util.GetCipherDataWithTimestamp("1700000000", "key"), "");
    EXPECT_EQ(util.GetSecurityToken(), "");
}

TEST(SecurityUtil, Base64DecodingIsStrictOrLenientAsAsked) {
    std::string out;
    EXPECT_TRUE(base64::decodeStrict("aGVsbG8=", out));
    EXPECT_EQ(out, "hello");
    EXPECT_TRUE(base64::decodeLenient("aGV s\nbG8=", out));
    EXPECT_EQ(out, "hello");
    EXPECT_FALSE(base64::decodeStrict("aGV sbG8=", out));
    // Seven characters: the strict form wants the padding written out.
    EXPECT_FALSE(base64::decodeStrict("aGVsbG8", out));
    EXPECT_FALSE(base64::decodeStrict("aG=sbG8=", out));
    // Lenient decoding skips foreign characters but does not make up for missing padding.
    EXPECT_FALSE(base64::decodeLenient("aGVsbG", out));
    // The bits of FF EF split into 63, 62 and 60, which are '/', '+' and '8'. This is the standard
    // alphabet, not the URL one that SHA256Hash uses.
    EXPECT_EQ(base64::encode(std::string("\xFF\xEF", 2)), "/+8=");
}

}  // namespace
}  // namespace zorvel::platform
