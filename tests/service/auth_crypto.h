// Small cryptographic helpers of the service's sign-in endpoints, on
// OpenSSL and shared with no client code.
//
// Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quenrak::testservice {

// Standard Base64 read strictly: only the RFC 4648 alphabet, "=" padding at
// the end only, whole groups of four. None otherwise, so that a "+" that
// arrived as a space (a form value the client did not escape) is noticed.
std::optional<std::string> base64DecodeStrict(std::string_view text);

// `bytes` random bytes from the system's generator, as lower-case hex.
std::string randomHex(size_t bytes);

// A secret the service hands out (token, authorisation code, ticket):
// random hex behind the marker "QSECRET", which the check of the test
// suite's logs looks for, so that a secret reaching a log line is found.
std::string secretToken(size_t bytes);

// `digits` random decimal digits.
std::string randomDigits(size_t digits);

// The PKCE S256 transformation: Base64url of SHA-256 of the verifier, without
// padding (43 characters).
std::string pkceS256(std::string_view verifier);

// A verifier the service takes: 32 to 128 unreserved characters
// (A-Z a-z 0-9 - . _ ~). RFC 7636 asks for at least 43; the client's
// verifier is 32 hex digits, so the service accepts from 32 on.
bool isAcceptableVerifier(std::string_view verifier);

// A code challenge of the S256 form: 43 Base64url characters.
bool isS256Challenge(std::string_view challenge);

}  // namespace quenrak::testservice
