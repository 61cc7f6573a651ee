#include "ZorvelSDK-Depends/common/util/base64.h"

namespace zorvel {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";

inline unsigned char byteAt(const std::string& s, size_t i) { return static_cast<unsigned char>(s[i]); }

}  // namespace

char Encode_GetChar(unsigned char value) { return value <= 64 ? kAlphabet[value] : '='; }

unsigned char Decode_GetByte(char c) {
    if (c == '+') return 62;
    if (c == '/') return 63;
    if (c == '=') return 64;
    // Plain char is signed here, so bytes from 0x80 up fall in the first range.
    const int code = static_cast<signed char>(c);
    if (code <= '9') return static_cast<unsigned char>(code + 4);
    if (code <= 'Z') return static_cast<unsigned char>(code - 65);
    if (code <= 'z') return static_cast<unsigned char>(code - 71);
    return 64;
}

void Base64_Encode(std::string& out, const std::string& in) {
    const size_t n = in.size();
    out.reserve(out.size() + (n + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < n; i += 3) {
        const unsigned char x = byteAt(in, i), y = byteAt(in, i + 1), z = byteAt(in, i + 2);
        out.push_back(Encode_GetChar(x >> 2));
        out.push_back(Encode_GetChar(static_cast<unsigned char>(((x & 3) << 4) | (y >> 4))));
        out.push_back(Encode_GetChar(static_cast<unsigned char>(((y & 15) << 2) | (z >> 6))));
        out.push_back(Encode_GetChar(z & 63));
    }
    if (n - i == 1) {
        const unsigned char x = byteAt(in, i);
        out.push_back(Encode_GetChar(x >> 2));
        out.push_back(Encode_GetChar(static_cast<unsigned char>((x & 3) << 4)));
        out.append("==");
    } else if (n - i == 2) {
        const unsigned char x = byteAt(in, i), y = byteAt(in, i + 1);
        out.push_back(Encode_GetChar(x >> 2));
        out.push_back(Encode_GetChar(static_cast<unsigned char>(((x & 3) << 4) | (y >> 4))));
        out.push_back(Encode_GetChar(static_cast<unsigned char>((y & 15) << 2)));
        out.push_back('=');
    }
}

void Base64_Decode(std::string& out, const std::string& in) {
    const size_t n = in.size();
    out.reserve(out.size() + n / 4 * 3 + 2);
    for (size_t i = 0; i + 1 < n; i += 4) {
        const size_t left = n - i;
        const unsigned a = Decode_GetByte(in[i]);
        const unsigned b = Decode_GetByte(in[i + 1]);
        out.push_back(static_cast<char>(((a << 2) | (b >> 4)) & 0xff));
        // A missing character counts as padding, so short tails never read
        // past the input.
        if (left < 3 || in[i + 2] == '=') {
            // Padding in the third place ends the group: whatever stands in
            // the fourth place cannot carry a byte of its own.
            continue;
        }
        const unsigned c = Decode_GetByte(in[i + 2]);
        out.push_back(static_cast<char>(((b << 4) | (c >> 2)) & 0xff));
        if (left < 4 || in[i + 3] == '=') continue;
        const unsigned d = Decode_GetByte(in[i + 3]);
        out.push_back(static_cast<char>(((c << 6) | d) & 0xff));
    }
}

}  // namespace zorvel
