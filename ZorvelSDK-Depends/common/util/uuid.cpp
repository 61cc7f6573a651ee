#include "ZorvelSDK-Depends/common/util/uuid.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace zorvel {

namespace {

bool readUrandom(uint8_t* out, size_t len) {
    const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    size_t got = 0;
    while (got < len) {
        const ssize_t n = ::read(fd, out + got, len - got);
        if (n > 0) {
            got += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    ::close(fd);
    return got == len;
}

bool strongRandom(uint8_t* out, size_t len) {
    size_t got = 0;
    while (got < len) {
        const ssize_t n = ::getrandom(out + got, len - got, 0);
        if (n > 0) {
            got += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // Kernels without getrandom(2) still have the device.
            return readUrandom(out, len);
        }
    }
    return true;
}

}  // namespace

std::string random_uuid() {
    uint8_t bytes[16];
    if (!strongRandom(bytes, sizeof(bytes))) return std::string();
    return uuid_from_random_bytes(bytes);
}

std::string uuid_from_random_bytes(uint8_t bytes[16]) {
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0f) | 0x40);  // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3f) | 0x80);  // variant 10xx

    // Written in place: a sync makes one for every new row it stores, and
    // appending digit by digit cost a capacity check per character.
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(36, '-');
    char* out = text.data();
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) ++out;  // past a '-'
        *out++ = kDigits[bytes[i] >> 4];
        *out++ = kDigits[bytes[i] & 0x0f];
    }
    return text;
}

std::string nonce() {
    std::string text = random_uuid();
    std::string out;
    out.reserve(32);
    for (char c : text) {
        if (c != '-') out.push_back(c);
    }
    return out;
}

}  // namespace zorvel
