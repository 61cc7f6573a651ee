#include "gem/cipher/page_codec.h"

#include <cstring>

#include "gem/cipher/page_cipher.h"

namespace gem {
namespace {

constexpr std::uint8_t kMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                     'o', 'r', 'm', 'a', 't', ' ', '3', 0};

// Keys are completed in a buffer of this size before the AES key is taken
// from its start; the size is kept so that the filling rule stays the one the
// file format was defined with.
constexpr std::size_t kKeyBufferSize = 44;

void wipe(void* p, std::size_t n) {
    volatile std::uint8_t* b = static_cast<volatile std::uint8_t*>(p);
    for (std::size_t i = 0; i < n; ++i) b[i] = 0;
}

}  // namespace

void PageCodec::prepareKey(const void* key, std::size_t n, std::uint8_t out[16]) {
    std::uint8_t buffer[kKeyBufferSize];
    std::memset(buffer, kKeyFillByte, sizeof buffer);
    std::memcpy(buffer, key, n < kKeyBufferSize ? n : kKeyBufferSize);
    std::memcpy(out, buffer, 16);
    wipe(buffer, sizeof buffer);
}

bool PageCodec::isPlainHeader(const std::uint8_t* page1) {
    const unsigned size = (unsigned{page1[16]} << 8) | page1[17];
    const unsigned page_size = size == 1 ? 65536u : size;
    const bool power_of_two = page_size >= 512 && page_size <= 65536 && (page_size & (page_size - 1)) == 0;
    return power_of_two && page1[21] == 64 && page1[22] == 32 && page1[23] == 32;
}

PageCodec::PageCodec(const void* key, std::size_t n) {
    std::uint8_t aes_key[16];
    prepareKey(key, n, aes_key);
    aesExpandEncryptKey128(aes_key, encrypt_);
    aesExpandDecryptKey128(aes_key, decrypt_);
    wipe(aes_key, sizeof aes_key);
}

PageCodec::~PageCodec() {
    aesWipe(encrypt_);
    aesWipe(decrypt_);
}

bool PageCodec::sameKey(const PageCodec& other) const {
    // The first four round-key words are the AES key itself.
    return std::memcmp(encrypt_.round_keys, other.encrypt_.round_keys, 16) == 0;
}

void PageCodec::encryptPage(const std::uint8_t* plain, std::uint8_t* out, std::size_t page_size,
                            std::uint32_t pgno) const {
    std::size_t start = 0;
    if (pgno == 1) {
        aesEncryptBlock(encrypt_, plain, out);
        start = 16;
    }
    aesEncryptBlocks(encrypt_, plain + start, out + start, (page_size - start) / 16);
    if (pgno == 1) {
        std::memcpy(out + 8, out + 16, 8);
        std::memcpy(out + 16, plain + 16, 8);
    }
}

bool PageCodec::decryptPage(std::uint8_t* data, std::size_t page_size, std::uint32_t pgno) const {
    std::size_t start = 0;
    std::uint8_t clear_header[8];
    const bool page1 = pgno == 1 && isPlainHeader(data);
    if (page1) {
        std::memcpy(clear_header, data + 16, 8);
        std::memcpy(data + 16, data + 8, 8);
        start = 16;
    }
    aesDecryptBlocks(decrypt_, data + start, data + start, (page_size - start) / 16);
    if (pgno != 1) return true;
    if (page1 && std::memcmp(data + 16, clear_header, 8) == 0) {
        std::memcpy(data, kMagic, 16);
        return true;
    }
    // Wrong key, or a file that was never encrypted: bytes 0..15 are zeroed
    // rather than left as on disk, because a plain file still holds "SQLite
    // format 3" there and could be read with a garbled header instead of
    // failing as not a database (SQLITE_NOTADB), which is how a key shows
    // that it does not fit.
    std::memset(data, 0, 16);
    return false;
}

}  // namespace gem
