// MD5 digest (RFC 1321) and its text form: the 16 digest bytes as 32
// upper-case hexadecimal digits followed by a NUL, so text buffers must hold
// at least 33 bytes. MD5 identifies content (cache keys, file digests); it is
// not a security primitive.
//
// The functions keep no shared state and may run on any thread at once.
#pragma once

#include <cstdint>

#include "ZorvelSDK-Depends/export.h"

// The RFC 1321 reference context.
struct MD5_CTX2 {
    uint32_t state[4];      // running digest
    uint32_t count[2];      // number of input bits so far, low word first
    unsigned char buffer[64];  // input not yet transformed
};

ZORVEL_EXPORT void MD5Init2(MD5_CTX2* context);
// Adds bytes, transforming every completed 64-byte block.
ZORVEL_EXPORT void MD5Update2(MD5_CTX2* context, const unsigned char* input, uint32_t input_len);
// The compression function over one 64-byte block.
ZORVEL_EXPORT void MD5Transform2(uint32_t state[4], const unsigned char block[64]);
// Pads, appends the bit count, writes the digest, then zeroes the context.
ZORVEL_EXPORT void MD5Final2(unsigned char digest[16], MD5_CTX2* context);

// 0 and the digest text in `md5_text`; -1 (nothing written) when a pointer is
// null or the length is negative.
ZORVEL_EXPORT int getBytesMD5(const void* bytes, int length, char* md5_text);
// The digest of a NUL-terminated text without its NUL.
ZORVEL_EXPORT int getStringMD5(const char* text, char* md5_text);
// The digest of a file's bytes; -1 when a pointer is null or the file cannot
// be opened for reading.
ZORVEL_EXPORT int getFileMD5(const char* path, char* md5_text);
