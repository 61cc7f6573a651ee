#include "ZorvelSDK-Depends/md5/md5.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned char kPadding[64] = {0x80};

inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return (x & z) | (y & ~z); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }
inline uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

template <uint32_t (*Fn)(uint32_t, uint32_t, uint32_t)>
inline void step(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t ac) {
    a += Fn(b, c, d) + x + ac;
    a = rotl(a, s) + b;
}

// Little-endian byte order regardless of the host's.
void encode(unsigned char* out, const uint32_t* in, unsigned len) {
    for (unsigned i = 0, j = 0; j < len; ++i, j += 4) {
        out[j] = static_cast<unsigned char>(in[i] & 0xff);
        out[j + 1] = static_cast<unsigned char>((in[i] >> 8) & 0xff);
        out[j + 2] = static_cast<unsigned char>((in[i] >> 16) & 0xff);
        out[j + 3] = static_cast<unsigned char>((in[i] >> 24) & 0xff);
    }
}

void decode(uint32_t* out, const unsigned char* in, unsigned len) {
    for (unsigned i = 0, j = 0; j < len; ++i, j += 4) {
        out[i] = static_cast<uint32_t>(in[j]) | (static_cast<uint32_t>(in[j + 1]) << 8) |
                 (static_cast<uint32_t>(in[j + 2]) << 16) | (static_cast<uint32_t>(in[j + 3]) << 24);
    }
}

void toText(const unsigned char digest[16], char* md5_text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int i = 0; i < 16; ++i) {
        md5_text[2 * i] = kDigits[digest[i] >> 4];
        md5_text[2 * i + 1] = kDigits[digest[i] & 0x0f];
    }
    md5_text[32] = '\0';
}

// Feeds lengths beyond 32 bits in pieces, since MD5Update2 takes 32 bits.
void updateLarge(MD5_CTX2* context, const unsigned char* bytes, size_t length) {
    constexpr size_t kPiece = 1u << 30;
    while (length > 0) {
        const size_t n = length < kPiece ? length : kPiece;
        MD5Update2(context, bytes, static_cast<uint32_t>(n));
        bytes += n;
        length -= n;
    }
}

}  // namespace

void MD5Init2(MD5_CTX2* context) {
    context->count[0] = context->count[1] = 0;
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
    std::memset(context->buffer, 0, sizeof(context->buffer));
}

void MD5Update2(MD5_CTX2* context, const unsigned char* input, uint32_t input_len) {
    if (input_len == 0) return;
    unsigned index = (context->count[0] >> 3) & 0x3f;
    // The bit count is 64 bits wide across two words.
    const uint32_t bits = input_len << 3;
    if ((context->count[0] += bits) < bits) context->count[1]++;
    context->count[1] += input_len >> 29;

    const unsigned part_len = 64 - index;
    uint32_t i = 0;
    if (input_len >= part_len) {
        std::memcpy(&context->buffer[index], input, part_len);
        MD5Transform2(context->state, context->buffer);
        for (i = part_len; i + 63 < input_len; i += 64) MD5Transform2(context->state, &input[i]);
        index = 0;
    }
    std::memcpy(&context->buffer[index], &input[i], input_len - i);
}

void MD5Transform2(uint32_t state[4], const unsigned char block[64]) {
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t x[16];
    decode(x, block, 64);

    step<F>(a, b, c, d, x[0], 7, 0xd76aa478);
    step<F>(d, a, b, c, x[1], 12, 0xe8c7b756);
    step<F>(c, d, a, b, x[2], 17, 0x242070db);
    step<F>(b, c, d, a, x[3], 22, 0xc1bdceee);
    step<F>(a, b, c, d, x[4], 7, 0xf57c0faf);
    step<F>(d, a, b, c, x[5], 12, 0x4787c62a);
    step<F>(c, d, a, b, x[6], 17, 0xa8304613);
    step<F>(b, c, d, a, x[7], 22, 0xfd469501);
    step<F>(a, b, c, d, x[8], 7, 0x698098d8);
    step<F>(d, a, b, c, x[9], 12, 0x8b44f7af);
    step<F>(c, d, a, b, x[10], 17, 0xffff5bb1);
    step<F>(b, c, d, a, x[11], 22, 0x895cd7be);
    step<F>(a, b, c, d, x[12], 7, 0x6b901122);
    step<F>(d, a, b, c, x[13], 12, 0xfd987193);
    step<F>(c, d, a, b, x[14], 17, 0xa679438e);
    step<F>(b, c, d, a, x[15], 22, 0x49b40821);

    step<G>(a, b, c, d, x[1], 5, 0xf61e2562);
    step<G>(d, a, b, c, x[6], 9, 0xc040b340);
    step<G>(c, d, a, b, x[11], 14, 0x265e5a51);
    step<G>(b, c, d, a, x[0], 20, 0xe9b6c7aa);
    step<G>(a, b, c, d, x[5], 5, 0xd62f105d);
    step<G>(d, a, b, c, x[10], 9, 0x02441453);
    step<G>(c, d, a, b, x[15], 14, 0xd8a1e681);
    step<G>(b, c, d, a, x[4], 20, 0xe7d3fbc8);
    step<G>(a, b, c, d, x[9], 5, 0x21e1cde6);
    step<G>(d, a, b, c, x[14], 9, 0xc33707d6);
    step<G>(c, d, a, b, x[3], 14, 0xf4d50d87);
    step<G>(b, c, d, a, x[8], 20, 0x455a14ed);
    step<G>(a, b, c, d, x[13], 5, 0xa9e3e905);
    step<G>(d, a, b, c, x[2], 9, 0xfcefa3f8);
    step<G>(c, d, a, b, x[7], 14, 0x676f02d9);
    step<G>(b, c, d, a, x[12], 20, 0x8d2a4c8a);

    step<H>(a, b, c, d, x[5], 4, 0xfffa3942);
    step<H>(d, a, b, c, x[8], 11, 0x8771f681);
    step<H>(c, d, a, b, x[11], 16, 0x6d9d6122);
    step<H>(b, c, d, a, x[14], 23, 0xfde5380c);
    step<H>(a, b, c, d, x[1], 4, 0xa4beea44);
    step<H>(d, a, b, c, x[4], 11, 0x4bdecfa9);
    step<H>(c, d, a, b, x[7], 16, 0xf6bb4b60);
    step<H>(b, c, d, a, x[10], 23, 0xbebfbc70);
    step<H>(a, b, c, d, x[13], 4, 0x289b7ec6);
    step<H>(d, a, b, c, x[0], 11, 0xeaa127fa);
    step<H>(c, d, a, b, x[3], 16, 0xd4ef3085);
    step<H>(b, c, d, a, x[6], 23, 0x04881d05);
    step<H>(a, b, c, d, x[9], 4, 0xd9d4d039);
    step<H>(d, a, b, c, x[12], 11, 0xe6db99e5);
    step<H>(c, d, a, b, x[15], 16, 0x1fa27cf8);
    step<H>(b, c, d, a, x[2], 23, 0xc4ac5665);

    step<I>(a, b, c, d, x[0], 6, 0xf4292244);
    step<I>(d, a, b, c, x[7], 10, 0x432aff97);
    step<I>(c, d, a, b, x[14], 15, 0xab9423a7);
    step<I>(b, c, d, a, x[5], 21, 0xfc93a039);
    step<I>(a, b, c, d, x[12], 6, 0x655b59c3);
    step<I>(d, a, b, c, x[3], 10, 0x8f0ccc92);
    step<I>(c, d, a, b, x[10], 15, 0xffeff47d);
    step<I>(b, c, d, a, x[1], 21, 0x85845dd1);
    step<I>(a, b, c, d, x[8], 6, 0x6fa87e4f);
    step<I>(d, a, b, c, x[15], 10, 0xfe2ce6e0);
    step<I>(c, d, a, b, x[6], 15, 0xa3014314);
    step<I>(b, c, d, a, x[13], 21, 0x4e0811a1);
    step<I>(a, b, c, d, x[4], 6, 0xf7537e82);
    step<I>(d, a, b, c, x[11], 10, 0xbd3af235);
    step<I>(c, d, a, b, x[2], 15, 0x2ad7d2bb);
    step<I>(b, c, d, a, x[9], 21, 0xeb86d391);

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    std::memset(x, 0, sizeof(x));
}

void MD5Final2(unsigned char digest[16], MD5_CTX2* context) {
    unsigned char bits[8];
    encode(bits, context->count, 8);
    const unsigned index = (context->count[0] >> 3) & 0x3f;
    const unsigned pad_len = index < 56 ? 56 - index : 120 - index;
    MD5Update2(context, kPadding, pad_len);
    MD5Update2(context, bits, 8);
    encode(digest, context->state, 16);
    std::memset(context, 0, sizeof(*context));
}

int getBytesMD5(const void* bytes, int length, char* md5_text) {
    if (bytes == nullptr || md5_text == nullptr || length < 0) return -1;
    MD5_CTX2 context;
    MD5Init2(&context);
    MD5Update2(&context, static_cast<const unsigned char*>(bytes), static_cast<uint32_t>(length));
    unsigned char digest[16];
    MD5Final2(digest, &context);
    toText(digest, md5_text);
    return 0;
}

int getStringMD5(const char* text, char* md5_text) {
    if (text == nullptr || md5_text == nullptr) return -1;
    MD5_CTX2 context;
    MD5Init2(&context);
    updateLarge(&context, reinterpret_cast<const unsigned char*>(text), std::strlen(text));
    unsigned char digest[16];
    MD5Final2(digest, &context);
    toText(digest, md5_text);
    return 0;
}

int getFileMD5(const char* path, char* md5_text) {
    if (path == nullptr || md5_text == nullptr) return -1;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return -1;
    MD5_CTX2 context;
    MD5Init2(&context);
    unsigned char block[1024];
    size_t n = 0;
    while ((n = std::fread(block, 1, sizeof(block), file)) > 0) {
        MD5Update2(&context, block, static_cast<uint32_t>(n));
    }
    // A read error part-way must not pass for the digest of a shorter file.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    unsigned char digest[16];
    MD5Final2(digest, &context);
    if (failed) return -1;
    toText(digest, md5_text);
    return 0;
}
