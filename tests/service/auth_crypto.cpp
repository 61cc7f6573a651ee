#include "tests/service/auth_crypto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "tests/service/crypto.h"

namespace quenrak::testservice {

namespace {

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool isUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

std::vector<unsigned char> randomBytes(size_t size) {
    std::vector<unsigned char> bytes(size);
    // The generator failing leaves nothing safe to hand out as a token.
    if (size > 0 && RAND_bytes(bytes.data(), static_cast<int>(size)) != 1) {
        throw std::runtime_error("the random generator failed");
    }
    return bytes;
}

}  // namespace

std::optional<std::string> base64DecodeStrict(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int values[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            if (c == '=' && last && k >= 2) {
                values[k] = 0;
                ++padding;
                continue;
            }
            // Padding may only close the text, and nothing may follow it.
            if (padding > 0) return std::nullopt;
            values[k] = base64Value(c);
            if (values[k] < 0) return std::nullopt;
        }
        const uint32_t n = (uint32_t(values[0]) << 18) | (uint32_t(values[1]) << 12) | (uint32_t(values[2]) << 6) |
                           uint32_t(values[3]);
        out.push_back(static_cast<char>((n >> 16) & 0xff));
        if (padding < 2) out.push_back(static_cast<char>((n >> 8) & 0xff));
        if (padding < 1) out.push_back(static_cast<char>(n & 0xff));
    }
    return out;
}

std::string randomHex(size_t bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes * 2);
    for (unsigned char b : randomBytes(bytes)) {
        hex.push_back(kDigits[b >> 4]);
        hex.push_back(kDigits[b & 0x0f]);
    }
    return hex;
}

std::string secretToken(size_t bytes) { return "QSECRET" + randomHex(bytes); }

std::string randomDigits(size_t digits) {
    std::string text;
    text.reserve(digits);
    // 250 is the largest multiple of 10 below 256: larger bytes are redrawn
    // so that every digit is equally likely.
    while (text.size() < digits) {
        for (unsigned char b : randomBytes(digits)) {
            if (b < 250 && text.size() < digits) text.push_back(static_cast<char>('0' + b % 10));
        }
    }
    return text;
}

std::string pkceS256(std::string_view verifier) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    if (EVP_Digest(verifier.data(), verifier.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1) return {};
    std::string text = base64Encode(std::string_view(reinterpret_cast<const char*>(digest.data()), size));
    while (!text.empty() && text.back() == '=') text.pop_back();
    for (char& c : text) {
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    return text;
}

bool isAcceptableVerifier(std::string_view verifier) {
    if (verifier.size() < 32 || verifier.size() > 128) return false;
    for (char c : verifier) {
        if (!isUnreserved(c)) return false;
    }
    return true;
}

bool isS256Challenge(std::string_view challenge) {
    if (challenge.size() != 43) return false;
    for (char c : challenge) {
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                              c == '-' || c == '_';
        if (!alphabet) return false;
    }
    return true;
}

}  // namespace quenrak::testservice
