// The digests the local test service checks requests with. They are the
// service's own (on OpenSSL), shared with no client code, so that a fault in
// the client's signing cannot hide behind the same fault here.
//
// Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace quenrak::testservice {

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
std::string base64Encode(std::string_view bytes);

// Base64 of HMAC-SHA1(key, message): always 28 characters.
std::string hmacSha1Base64(std::string_view key, std::string_view message);

// SHA-256 as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);

// Compares in time independent of where the texts differ.
bool constantTimeEquals(std::string_view a, std::string_view b);

// Incremental SHA-256 for bodies too large to hold.
class Sha256 final {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::string_view bytes);
    // Hex digest of everything fed so far; the object is spent afterwards.
    std::string finishHex();

private:
    void* ctx_;
};

}  // namespace quenrak::testservice
