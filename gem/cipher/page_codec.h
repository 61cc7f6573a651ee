#pragma once

// The page transformation of encrypted database files.
//
// Every 16-byte block of a page is AES-128-encrypted on its own (ECB), with
// no reserved bytes and no per-page IV. Page 1 keeps bytes 16..23 (page size,
// file-format versions, reserved-space byte, payload fractions) in the clear
// so that SQLite can learn the page size before it has a key:
//   bytes  0..7   first half of E(plain[0..16))
//   bytes  8..15  first half of E(plain[16..32))
//   bytes 16..23  plain[16..24)
//   bytes 24..31  second half of E(plain[16..32))
//   bytes 32..    E of each block
// The second half of E(plain[0..16)) is dropped: plain[0..16) is always
// "SQLite format 3\0" and is put back on decryption when the key checks out.
//
// A PageCodec is immutable after construction and may be shared between
// threads.

#include <cstddef>
#include <cstdint>

#include "gem/cipher/aes128.h"

namespace gem {

class PageCodec {
public:
    // key: n >= 1 bytes; only the first 16 count, shorter keys are filled
    // with kKeyFillByte (see page_cipher.h).
    PageCodec(const void* key, std::size_t n);
    ~PageCodec();
    PageCodec(const PageCodec&) = delete;
    PageCodec& operator=(const PageCodec&) = delete;

    // Encrypts the page of size page_size (a multiple of 16, at least 32)
    // from plain into out; plain is left untouched.
    void encryptPage(const std::uint8_t* plain, std::uint8_t* out, std::size_t page_size,
                     std::uint32_t pgno) const;

    // Decrypts in place. For page 1, returns false when the key does not
    // match the file; bytes 0..15 are then zeroed so that SQLite reports the
    // file as not a database. Other pages always return true.
    bool decryptPage(std::uint8_t* data, std::size_t page_size, std::uint32_t pgno) const;

    // Whether two codecs use the same 16-byte AES key.
    bool sameKey(const PageCodec& other) const;

    // The 16-byte AES key a key of n bytes stands for.
    static void prepareKey(const void* key, std::size_t n, std::uint8_t out[16]);

    // Whether bytes 16..23 of page 1 look like SQLite's header fields.
    static bool isPlainHeader(const std::uint8_t* page1);

private:
    AesSchedule encrypt_;
    AesSchedule decrypt_;
};

}  // namespace gem
