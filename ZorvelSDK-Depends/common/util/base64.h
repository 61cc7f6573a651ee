// Base64 (RFC 4648 section 4, "+" and "/", "=" padding, no line breaks).
// Both directions append to their output without clearing it first. Safe on
// any thread.
#pragma once

#include <string>

#include "ZorvelSDK-Depends/export.h"

namespace zorvel {

ZORVEL_EXPORT void Base64_Encode(std::string& out, const std::string& in);

// Decodes each group of four characters; "=" counts as padding only in the
// third and fourth place of a group. Characters outside the alphabet are not
// rejected (they decode to wrong bytes). A trailing group of two or three
// characters decodes like a padded one; a single trailing character carries
// no whole byte and is dropped.
ZORVEL_EXPORT void Base64_Decode(std::string& out, const std::string& in);

// The alphabet character at `value` (0-63, 64 is "="); larger values give "=".
ZORVEL_EXPORT char Encode_GetChar(unsigned char value);
// The value of an alphabet character ("=" gives 64); other characters get a
// value by the arithmetic of the range they fall in.
ZORVEL_EXPORT unsigned char Decode_GetByte(char c);

}  // namespace zorvel
