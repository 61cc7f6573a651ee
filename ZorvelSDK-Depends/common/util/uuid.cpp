#include "ZorvelSDK-Depends/common/util/uuid.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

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

// Counts the forks of this process: a child must not hand out the
// identifiers its parent hands out from the same pooled bytes.
std::atomic<uint32_t> g_forks{0};

// 16 strong random bytes for one identifier. They are read from the kernel
// for many identifiers at a time: every request sent makes two (its "fp" and
// its nonce), and a system call for each was a tenth of the sending
// thread's work per request.
bool identifierBytes(uint8_t out[16]) {
    constexpr size_t kIdentifiers = 32;
    static const bool watched = ::pthread_atfork(nullptr, nullptr, [] { g_forks.fetch_add(1); }) == 0;
    if (!watched) return strongRandom(out, 16);
    thread_local uint8_t pool[kIdentifiers * 16];
    thread_local size_t used = kIdentifiers;
    thread_local uint32_t poolFork = 0;
    const uint32_t forks = g_forks.load();
    if (used == kIdentifiers || poolFork != forks) {
        used = kIdentifiers;  // nothing left to take until the pool is full again
        if (!strongRandom(pool, sizeof pool)) return false;
        used = 0;
        poolFork = forks;
    }
    uint8_t* taken = pool + 16 * used++;
    std::memcpy(out, taken, 16);
    // Handed out once: the pool keeps no copy of an identifier in use.
    std::memset(taken, 0, 16);
    return true;
}

}  // namespace

std::string random_uuid() {
    uint8_t bytes[16];
    if (!identifierBytes(bytes)) return std::string();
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
    // A random identifier's 32 digits without its dashes, written straight
    // rather than made with dashes and squeezed: every signed request has one.
    uint8_t bytes[16];
    if (!identifierBytes(bytes)) return std::string();
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0f) | 0x40);  // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3f) | 0x80);  // variant 10xx
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(32, '0');
    char* out = text.data();
    for (const uint8_t byte : bytes) {
        *out++ = kDigits[byte >> 4];
        *out++ = kDigits[byte & 0x0f];
    }
    return text;
}

}  // namespace zorvel
