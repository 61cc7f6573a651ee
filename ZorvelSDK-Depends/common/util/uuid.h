// Random identifiers: version-4 UUIDs (RFC 4122) and nonces, from the
// kernel's cryptographically strong random source. Safe on any thread.
#pragma once

#include <cstdint>
#include <string>

#include "ZorvelSDK-Depends/export.h"

namespace zorvel {

// 36 characters: lower-case hex in groups of 8-4-4-4-12. The empty text in
// the (practically impossible) case that no strong random bytes can be had;
// a predictable identifier is never handed out instead.
ZORVEL_EXPORT std::string random_uuid();
// The version-4 UUID text of 16 random bytes, which it marks with the
// version and variant (for callers that read their random bytes in bulk).
ZORVEL_EXPORT std::string uuid_from_random_bytes(uint8_t bytes[16]);
// A new random_uuid without its "-" (32 lower-case hex digits).
ZORVEL_EXPORT std::string nonce();

}  // namespace zorvel
