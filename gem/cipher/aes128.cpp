/*
 * Encrypts and decrypts 16-byte blocks with AES-128, using lookup tables that are computed at
 * compile time, or the processor's AES instructions where it has them. A key is first expanded
 * into an AesSchedule, and the block functions then work from that schedule alone. Encryption and
 * decryption need different schedules, each made by its own expand function, and a schedule does
 * not record which kind it is. Blocks are handled independently of each other, so any chaining or
 * counter is up to the caller. The schedule holds key material until aesWipe clears it.
 */
#include "gem/cipher/aes128.h"

#include <array>
#include <cstddef>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace gem {
namespace {

// Doubles an element of GF(2^8). When the top bit is shifted out, the field polynomial is
// subtracted by the XOR with 0x1b: 0x57 gives 0xAE, and 0xAE gives 0x15C ^ 0x1b = 0x147, which the
// cast cuts to 0x47.
constexpr std::uint8_t xtime(std::uint8_t x) {
    return static_cast<std::uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1b : 0x00));
}

// Multiplies in GF(2^8) by doubling a for each bit of b and adding, by XOR, the doublings whose
// bit is set: gmul(0x57, 3) is 0x57 ^ 0xAE = 0xF9.
constexpr std::uint8_t gmul(std::uint8_t a, std::uint8_t b) {
    std::uint8_t r = 0;
    while (b != 0) {
        if (b & 1) r ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return r;
}

constexpr std::uint8_t rotl8(std::uint8_t x, int s) {
    return static_cast<std::uint8_t>((x << s) | (x >> (8 - s)));
}

// The S-box is the multiplicative inverse in GF(2^8) followed by the affine
// map of FIPS-197 section 5.1.1; computing it avoids a hand-typed table.
// p runs through every non-zero element as the powers of 3, a generator of
// the field's multiplicative group, while q runs through the powers of its
// inverse, so q is the inverse of p at every step.
constexpr std::array<std::uint8_t, 256> makeSbox() {
    std::array<std::uint8_t, 256> s{};
    std::uint8_t p = 1;
    std::uint8_t q = 1;
    // The test has to come last, since p starts at the value that also ends the loop after all 255
    // non-zero elements. The first pass gives p = 3 and q = 0xF6, whose product is 1, and stores
    // s[3] = 0x7B; the last pass fills s[1].
    do {
        p = static_cast<std::uint8_t>(p ^ xtime(p));  // p * 3
        q = static_cast<std::uint8_t>(q ^ (q << 1));  // q / 3
        q = static_cast<std::uint8_t>(q ^ (q << 2));
        q = static_cast<std::uint8_t>(q ^ (q << 4));
        if (q & 0x80) q ^= 0x09;
        s[p] = static_cast<std::uint8_t>(q ^ rotl8(q, 1) ^ rotl8(q, 2) ^ rotl8(q, 3) ^ rotl8(q, 4) ^ 0x63);
    } while (p != 1);
    s[0] = 0x63;  // 0 has no inverse and is mapped as 0
    return s;
}

constexpr std::array<std::uint8_t, 256> kSbox = makeSbox();

constexpr std::array<std::uint8_t, 256> makeInvSbox() {
    std::array<std::uint8_t, 256> s{};
    // The S-box is a permutation, so this reaches every entry: kSbox[0] is 0x63, hence s[0x63]
    // becomes 0.
    for (int i = 0; i < 256; ++i) s[kSbox[i]] = static_cast<std::uint8_t>(i);
    return s;
}

constexpr std::array<std::uint8_t, 256> kInvSbox = makeInvSbox();

// The first byte becomes the most significant one, so a state column reads from row 0 at the top
// to row 3 at the bottom.
constexpr std::uint32_t word(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
    return (std::uint32_t{b0} << 24) | (std::uint32_t{b1} << 16) | (std::uint32_t{b2} << 8) |
           std::uint32_t{b3};
}

constexpr std::uint32_t ror8(std::uint32_t x) { return (x >> 8) | (x << 24); }

// Te0[x] is the column (2s, s, s, 3s) for s = S[x]; Te1..Te3 are its byte
// rotations, so one round is sixteen lookups and XORs.
struct Tables {
    // Joins SubBytes and MixColumns for one byte; the first index is the row the byte comes from.
    // For x = 0, s is 0x63, so te[0][0] is 0xC66363A5 and te[1][0] is 0xA5C66363.
    std::uint32_t te[4][256];
    // The same for decryption: InvSubBytes and InvMixColumns, with the factors 14, 9, 13 and 11.
    std::uint32_t td[4][256];
};

constexpr Tables makeTables() {
    Tables t{};
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t s = kSbox[i];
        std::uint32_t e = word(gmul(s, 2), s, s, gmul(s, 3));
        const std::uint8_t v = kInvSbox[i];
        std::uint32_t d = word(gmul(v, 14), gmul(v, 9), gmul(v, 13), gmul(v, 11));
        for (int k = 0; k < 4; ++k) {
            t.te[k][i] = e;
            t.td[k][i] = d;
            e = ror8(e);
            d = ror8(d);
        }
    }
    return t;
}

constexpr Tables kTables = makeTables();

inline std::uint32_t load32(const std::uint8_t* p) { return word(p[0], p[1], p[2], p[3]); }

inline void store32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

inline std::uint32_t subWord(std::uint32_t w) {
    return word(kSbox[w >> 24], kSbox[(w >> 16) & 0xff], kSbox[(w >> 8) & 0xff], kSbox[w & 0xff]);
}

// InvMixColumns of one column, expressed through the tables: Td[k][S[b]]
// applies InvMixColumns to InvSubBytes(S[b]) = b.
inline std::uint32_t invMixColumn(std::uint32_t w) {
    return kTables.td[0][kSbox[w >> 24]] ^ kTables.td[1][kSbox[(w >> 16) & 0xff]] ^
           kTables.td[2][kSbox[(w >> 8) & 0xff]] ^ kTables.td[3][kSbox[w & 0xff]];
}

// These four undo word: they take the byte of row 0, 1, 2 or 3 out of a column.
inline std::uint8_t b0(std::uint32_t w) { return static_cast<std::uint8_t>(w >> 24); }
inline std::uint8_t b1(std::uint32_t w) { return static_cast<std::uint8_t>(w >> 16); }
inline std::uint8_t b2(std::uint32_t w) { return static_cast<std::uint8_t>(w >> 8); }
inline std::uint8_t b3(std::uint32_t w) { return static_cast<std::uint8_t>(w); }

}  // namespace

// Fills 44 words, four for each of the ten rounds and four for the XOR before the first round. The
// first four are the key itself, so a schedule is as secret as the key.
void aesExpandEncryptKey128(const std::uint8_t key[16], AesSchedule& schedule) {
    static constexpr std::uint8_t kRcon[10] = {0x01, 0x02, 0x04, 0x08, 0x10,
                                               0x20, 0x40, 0x80, 0x1b, 0x36};
    std::uint32_t* w = schedule.round_keys;
    for (int i = 0; i < 4; ++i) w[i] = load32(key + 4 * i);
    for (int i = 4; i < 44; ++i) {
        std::uint32_t t = w[i - 1];
        if (i % 4 == 0) {
            // The first word of each round key gets the extra step: its predecessor is rotated
            // left by one byte, substituted, and XORed with the round constant. i runs over 4, 8,
            // ... 40 here, so i / 4 - 1 covers the indexes 0 to 9.
            t = subWord((t << 8) | (t >> 24)) ^ (std::uint32_t{kRcon[i / 4 - 1]} << 24);
        }
        w[i] = w[i - 4] ^ t;
    }
    // The array has room for 60 words; clearing the rest leaves nothing behind from an earlier use
    // of the schedule.
    for (int i = 44; i < 60; ++i) w[i] = 0;
    schedule.rounds = 10;
}

void aesExpandDecryptKey128(const std::uint8_t key[16], AesSchedule& schedule) {
    // A separate schedule is needed because the words are read in a different order from the one
    // they are written in.
    AesSchedule enc;
    aesExpandEncryptKey128(key, enc);
    const int rounds = enc.rounds;
    // Round keys in reverse round order; the inner ones get InvMixColumns.
    for (int r = 0; r <= rounds; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Reverses the rounds but not the words within a round: with 10 rounds, r = 0 takes
            // words 40 to 43 and r = 10 takes words 0 to 3.
            std::uint32_t k = enc.round_keys[4 * (rounds - r) + c];
            // aesDecryptBlock applies InvMixColumns before it adds an inner round key, so that key
            // must have gone through the same map. The first and last keys are added without it
            // and stay as they are.
            if (r != 0 && r != rounds) k = invMixColumn(k);
            schedule.round_keys[4 * r + c] = k;
        }
    }
    for (int i = 4 * (rounds + 1); i < 60; ++i) schedule.round_keys[i] = 0;
    schedule.rounds = rounds;
    // The local copy contains the original key and would otherwise remain on the stack.
    aesWipe(enc);
}

// Needs a schedule from aesExpandEncryptKey128. The whole input is loaded before anything is
// stored, so in and out may be the same buffer.
void aesEncryptBlock(const AesSchedule& schedule, const std::uint8_t in[16], std::uint8_t out[16]) {
    const std::uint32_t* rk = schedule.round_keys;
    const auto& te = kTables.te;
    std::uint32_t s0 = load32(in) ^ rk[0];
    std::uint32_t s1 = load32(in + 4) ^ rk[1];
    std::uint32_t s2 = load32(in + 8) ^ rk[2];
    std::uint32_t s3 = load32(in + 12) ^ rk[3];
    for (int r = 1; r < schedule.rounds; ++r) {
        rk += 4;
        // Picking row k from the column k places further on is ShiftRows, wrapping round after s3.
        // The results go to t0 to t3 first because each new column needs bytes of all four old
        // ones.
        const std::uint32_t t0 = te[0][b0(s0)] ^ te[1][b1(s1)] ^ te[2][b2(s2)] ^ te[3][b3(s3)] ^ rk[0];
        const std::uint32_t t1 = te[0][b0(s1)] ^ te[1][b1(s2)] ^ te[2][b2(s3)] ^ te[3][b3(s0)] ^ rk[1];
        const std::uint32_t t2 = te[0][b0(s2)] ^ te[1][b1(s3)] ^ te[2][b2(s0)] ^ te[3][b3(s1)] ^ rk[2];
        const std::uint32_t t3 = te[0][b0(s3)] ^ te[1][b1(s0)] ^ te[2][b2(s1)] ^ te[3][b3(s2)] ^ rk[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    rk += 4;
    const auto& sb = kSbox;
    // The last round has no MixColumns, so it uses the plain S-box instead of the tables and stays
    // outside the loop.
    store32(out, word(sb[b0(s0)], sb[b1(s1)], sb[b2(s2)], sb[b3(s3)]) ^ rk[0]);
    store32(out + 4, word(sb[b0(s1)], sb[b1(s2)], sb[b2(s3)], sb[b3(s0)]) ^ rk[1]);
    store32(out + 8, word(sb[b0(s2)], sb[b1(s3)], sb[b2(s0)], sb[b3(s1)]) ^ rk[2]);
    store32(out + 12, word(sb[b0(s3)], sb[b1(s0)], sb[b2(s1)], sb[b3(s2)]) ^ rk[3]);
}

// Has the same shape as encryption, which the rearranged schedule of aesExpandDecryptKey128 makes
// possible; a schedule made for encryption gives wrong output here.
void aesDecryptBlock(const AesSchedule& schedule, const std::uint8_t in[16], std::uint8_t out[16]) {
    const std::uint32_t* rk = schedule.round_keys;
    const auto& td = kTables.td;
    std::uint32_t s0 = load32(in) ^ rk[0];
    std::uint32_t s1 = load32(in + 4) ^ rk[1];
    std::uint32_t s2 = load32(in + 8) ^ rk[2];
    std::uint32_t s3 = load32(in + 12) ^ rk[3];
    for (int r = 1; r < schedule.rounds; ++r) {
        rk += 4;
        // InvShiftRows moves the rows the other way, so row k comes from the column k places back:
        // s0, s3, s2, s1 for the first column.
        const std::uint32_t t0 = td[0][b0(s0)] ^ td[1][b1(s3)] ^ td[2][b2(s2)] ^ td[3][b3(s1)] ^ rk[0];
        const std::uint32_t t1 = td[0][b0(s1)] ^ td[1][b1(s0)] ^ td[2][b2(s3)] ^ td[3][b3(s2)] ^ rk[1];
        const std::uint32_t t2 = td[0][b0(s2)] ^ td[1][b1(s1)] ^ td[2][b2(s0)] ^ td[3][b3(s3)] ^ rk[2];
        const std::uint32_t t3 = td[0][b0(s3)] ^ td[1][b1(s2)] ^ td[2][b2(s1)] ^ td[3][b3(s0)] ^ rk[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    rk += 4;
    const auto& isb = kInvSbox;
    store32(out, word(isb[b0(s0)], isb[b1(s3)], isb[b2(s2)], isb[b3(s1)]) ^ rk[0]);
    store32(out + 4, word(isb[b0(s1)], isb[b1(s0)], isb[b2(s3)], isb[b3(s2)]) ^ rk[1]);
    store32(out + 8, word(isb[b0(s2)], isb[b1(s1)], isb[b2(s0)], isb[b3(s3)]) ^ rk[2]);
    store32(out + 12, word(isb[b0(s3)], isb[b1(s2)], isb[b2(s1)], isb[b3(s0)]) ^ rk[3]);
}

namespace {

#if defined(__x86_64__)
// Round keys are kept as big-endian words; the instructions want the bytes
// in key order.
__attribute__((target("aes,ssse3"))) inline void loadRoundKeys(const AesSchedule& schedule, __m128i* keys) {
    // Reverses the bytes within each 32-bit word. The word 0x00010203 lies in memory as 03 02 01
    // 00 on x86 and becomes 00 01 02 03; the arguments run from the highest byte down to the
    // lowest.
    const __m128i swap = _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);
    for (int r = 0; r <= schedule.rounds; ++r) {
        const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(schedule.round_keys + 4 * r));
        keys[r] = _mm_shuffle_epi8(k, swap);
    }
}

__attribute__((target("aes,ssse3"))) void encryptBlocksNi(const AesSchedule& schedule, const std::uint8_t* in,
                                                          std::uint8_t* out, std::size_t n) {
    // Room for the 15 round keys that 60 words can hold; with 10 rounds, 11 are filled and used.
    __m128i keys[15];
    loadRoundKeys(schedule, keys);
    const int rounds = schedule.rounds;
    std::size_t i = 0;
    // Independent blocks keep the pipeline full.
    for (; i + 8 <= n; i += 8) {
        __m128i b[8];
        for (int j = 0; j < 8; ++j) {
            b[j] = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * (i + j))), keys[0]);
        }
        for (int r = 1; r < rounds; ++r) {
            for (int j = 0; j < 8; ++j) b[j] = _mm_aesenc_si128(b[j], keys[r]);
        }
        for (int j = 0; j < 8; ++j) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * (i + j)), _mm_aesenclast_si128(b[j], keys[rounds]));
        }
    }
    // Takes the blocks left over, at most seven: with n = 19 the loop above handles 16 and this
    // one 3.
    for (; i < n; ++i) {
        __m128i b = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * i)), keys[0]);
        for (int r = 1; r < rounds; ++r) b = _mm_aesenc_si128(b, keys[r]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * i), _mm_aesenclast_si128(b, keys[rounds]));
    }
}

// The decryption schedule is that of the equivalent inverse cipher, which is
// what the decryption instructions expect.
__attribute__((target("aes,ssse3"))) void decryptBlocksNi(const AesSchedule& schedule, const std::uint8_t* in,
                                                          std::uint8_t* out, std::size_t n) {
    __m128i keys[15];
    loadRoundKeys(schedule, keys);
    const int rounds = schedule.rounds;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m128i b[8];
        for (int j = 0; j < 8; ++j) {
            b[j] = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * (i + j))), keys[0]);
        }
        for (int r = 1; r < rounds; ++r) {
            // This instruction applies InvMixColumns before it XORs the key, just as the table
            // version does, so both paths share one schedule and give the same result.
            for (int j = 0; j < 8; ++j) b[j] = _mm_aesdec_si128(b[j], keys[r]);
        }
        for (int j = 0; j < 8; ++j) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * (i + j)), _mm_aesdeclast_si128(b[j], keys[rounds]));
        }
    }
    for (; i < n; ++i) {
        __m128i b = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * i)), keys[0]);
        for (int r = 1; r < rounds; ++r) b = _mm_aesdec_si128(b, keys[r]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * i), _mm_aesdeclast_si128(b, keys[rounds]));
    }
}

// Asks the processor once and keeps the answer. Both features are required, since loadRoundKeys
// shuffles bytes with an SSSE3 instruction; running the functions above without them would stop
// the program with an illegal instruction.
bool hasAesInstructions() {
    static const bool has = __builtin_cpu_supports("aes") && __builtin_cpu_supports("ssse3");
    return has;
}
#endif

}  // namespace

// n counts blocks, not bytes, so both buffers must hold 16 * n bytes; with n = 0 neither is
// touched. No alignment is needed.
void aesEncryptBlocks(const AesSchedule& schedule, const std::uint8_t* in, std::uint8_t* out, std::size_t n) {
#if defined(__x86_64__)
    if (hasAesInstructions()) return encryptBlocksNi(schedule, in, out, n);
#endif
    for (std::size_t i = 0; i < n; ++i) aesEncryptBlock(schedule, in + 16 * i, out + 16 * i);
}

// The counterpart of aesEncryptBlocks, with the same rules for the buffers, but the schedule must
// come from aesExpandDecryptKey128.
void aesDecryptBlocks(const AesSchedule& schedule, const std::uint8_t* in, std::uint8_t* out, std::size_t n) {
#if defined(__x86_64__)
    if (hasAesInstructions()) return decryptBlocksNi(schedule, in, out, n);
#endif
    for (std::size_t i = 0; i < n; ++i) aesDecryptBlock(schedule, in + 16 * i, out + 16 * i);
}

void aesWipe(AesSchedule& schedule) {
    // Writing through a volatile pointer keeps the compiler from dropping the stores as useless,
    // which it could otherwise do for a schedule that is about to go out of scope.
    volatile std::uint32_t* p = schedule.round_keys;
    for (std::size_t i = 0; i < 60; ++i) p[i] = 0;
    // The round count is cleared too, so the schedule must be expanded again before its next use.
    volatile int* r = &schedule.rounds;
    *r = 0;
}

}  // namespace gem
