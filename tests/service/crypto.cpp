/*
 * Computes Base64, HMAC-SHA1 and SHA-256 on OpenSSL's EVP interface. hmacSha1Base64() runs init,
 * update and final on a context kept for the calling thread and encodes the raw result, while
 * sha256Hex() is a single pass through Sha256, which holds a context of its own. The costly
 * algorithm lookups happen once per thread for HMAC and once per process for SHA-256.
 */
#include "tests/service/crypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <cstdint>

namespace quenrak::testservice {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string toHex(const unsigned char* bytes, size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        // The high half goes first: 0xAF becomes "af".
        hex.push_back(kDigits[bytes[i] >> 4]);
        hex.push_back(kDigits[bytes[i] & 0x0f]);
    }
    return hex;
}

// The calling thread's HMAC-SHA1 context, keyed anew for every MAC. Looking
// the algorithms up for each request, as EVP_Q_mac does, cost several times
// the MAC itself; a context of its own per thread needs no lock.
EVP_MAC_CTX* threadHmacSha1() {
    struct Owned {
        EVP_MAC_CTX* ctx = nullptr;
        Owned() {
            EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
            if (!mac) return;
            ctx = EVP_MAC_CTX_new(mac);
            // The context holds its own reference to the algorithm, so this one can go at once.
            EVP_MAC_free(mac);
            char digest[] = "SHA1";
            // The length 0 tells OpenSSL to measure the string itself. The array is there because
            // the call takes a non-const pointer.
            const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                         OSSL_PARAM_construct_end()};
            if (ctx && EVP_MAC_CTX_set_params(ctx, params) != 1) {
                EVP_MAC_CTX_free(ctx);
                // Null marks a failed setup, which is not retried on this thread; the destructor
                // may pass it on, as freeing null does nothing.
                ctx = nullptr;
            }
        }
        ~Owned() { EVP_MAC_CTX_free(ctx); }
        Owned(const Owned&) = delete;
        Owned& operator=(const Owned&) = delete;
    };
    // Built at a thread's first MAC and freed when that thread ends.
    thread_local Owned owned;
    return owned.ctx;
}

// Fetched once: EVP_sha256() is looked up again on every initialisation.
const EVP_MD* sha256Digest() {
    static const EVP_MD* const digest = [] {
        const EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
        return fetched ? fetched : EVP_sha256();
    }();
    return digest;
}

}  // namespace

std::string base64Encode(std::string_view bytes) {
    std::string out;
    // Four characters for every three bytes begun: the 20 bytes of a SHA-1 MAC need 22 / 3 * 4 =
    // 28.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Each byte goes through uint8_t first, since a signed char of 0x80 or more would spread
        // its sign over the upper bits. "Man" packs to 0x4D616E, whose four groups of six bits
        // read "TWFu".
        const uint32_t n = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8) |
                           uint32_t(uint8_t(bytes[i + 2]));
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.push_back(kAlphabet[(n >> 6) & 63]);
        out.push_back(kAlphabet[n & 63]);
    }
    const size_t rest = bytes.size() - i;
    // One byte left over fills two characters, the second padded with zero bits: "M" gives "TQ==".
    // Two bytes fill three: "Ma" gives "TWE=".
    if (rest == 1) {
        const uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.append("==");
    } else if (rest == 2) {
        const uint32_t n = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8);
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.push_back(kAlphabet[(n >> 6) & 63]);
        out.push_back('=');
    }
    return out;
}

std::string hmacSha1Base64(std::string_view key, std::string_view message) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    size_t size = 0;
    EVP_MAC_CTX* ctx = threadHmacSha1();
    // A null key would keep the last one: an empty key is given as such.
    static const unsigned char kNoKey = 0;
    const auto* keyBytes = key.empty() ? &kNoKey : reinterpret_cast<const unsigned char*>(key.data());
    // Init starts a new MAC with this key and discards what an earlier one left in the context.
    // The null parameters keep the digest chosen at setup.
    if (!ctx || EVP_MAC_init(ctx, keyBytes, key.size(), nullptr) != 1 ||
        EVP_MAC_update(ctx, reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1 ||
        EVP_MAC_final(ctx, digest.data(), &size, digest.size()) != 1) {
        // Any failed step gives an empty string instead of the usual 28 characters.
        return {};
    }
    return base64Encode(std::string_view(reinterpret_cast<const char*>(digest.data()), size));
}

std::string sha256Hex(std::string_view bytes) {
    Sha256 sha;
    sha.update(bytes);
    return sha.finishHex();
}

// Texts of different length are told apart at once, so only the contents are compared in constant
// time. Two empty views are equal without their data pointers, which may be null, being read.
bool constantTimeEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
    EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), sha256Digest(), nullptr);
}

Sha256::~Sha256() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_)); }

void Sha256::update(std::string_view bytes) {
    EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), bytes.data(), bytes.size());
}

std::string Sha256::finishHex() {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), digest.data(), &size);
    // `size` is 32 for SHA-256, so only that part of the larger buffer is turned into the 64
    // digits.
    return toHex(digest.data(), size);
}

}  // namespace quenrak::testservice
