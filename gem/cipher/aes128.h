#pragma once

// AES block cipher (FIPS-197) for the page cipher: 128-bit key expansion, and
// table-driven encryption and decryption of single 16-byte blocks. Decryption
// uses the equivalent inverse cipher, whose round keys have InvMixColumns
// applied to the inner rounds. The block routines take the round count from
// the schedule and accept 10, 12 or 14 rounds; only the 128-bit expansion is
// provided because the file format fixes AES-128.
//
// Pure functions on caller-owned data: safe to call from any thread.

#include <cstddef>
#include <cstdint>

namespace gem {

struct AesSchedule {
    std::uint32_t round_keys[60];  // 4 * (rounds + 1) words are used
    int rounds;
};

void aesExpandEncryptKey128(const std::uint8_t key[16], AesSchedule& schedule);
void aesExpandDecryptKey128(const std::uint8_t key[16], AesSchedule& schedule);

// in and out may be the same buffer.
void aesEncryptBlock(const AesSchedule& schedule, const std::uint8_t in[16], std::uint8_t out[16]);
void aesDecryptBlock(const AesSchedule& schedule, const std::uint8_t in[16], std::uint8_t out[16]);

// n consecutive 16-byte blocks, each on its own (ECB); in and out may be the
// same buffer. Uses the processor's AES instructions when it has them (the
// same cipher, with the same round keys), else the table routines above.
void aesEncryptBlocks(const AesSchedule& schedule, const std::uint8_t* in, std::uint8_t* out, std::size_t n);
void aesDecryptBlocks(const AesSchedule& schedule, const std::uint8_t* in, std::uint8_t* out, std::size_t n);

// Overwrites the schedule so that no round key outlives its use.
void aesWipe(AesSchedule& schedule);

}  // namespace gem
