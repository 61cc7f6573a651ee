// Public-key encryption, message authentication, hashing and symmetric
// encryption for the core. Every argument and result is UTF-8 text; binary
// results are Base64. No operation reports an error: every failure (bad
// Base64, a bad certificate, a key of the wrong length, bad padding, a result
// that is not UTF-8) gives "", which callers treat as "not available".
//
// Stateless: any thread may call any operation at any time; calls are
// synchronous. Keys and certificates are the callers' values (settings); the
// service holds none.
#pragma once

#include <string>

namespace zorvel_gen {

class SecurityUtil {
public:
    virtual ~SecurityUtil() = default;

    // Device cipher data; "" on platforms that have none.
    virtual std::string GetCipherDataWithTimestamp(const std::string& timestamp, const std::string& key) = 0;
    // RSA with PKCS #1 v1.5 padding under the public key of `certificate`
    // (Base64 of its DER form; characters outside the alphabet are skipped).
    // The plaintext is cut into chunks of (key size - 11) bytes, one block
    // each, concatenated; Base64 without line breaks. "" for an empty
    // plaintext.
    virtual std::string RSAEncrypt(const std::string& plaintext, const std::string& certificate) = 0;
    // HMAC-SHA1 of `data` under `key` (each up to its first zero byte), as
    // standard Base64 (28 characters).
    virtual std::string HMacSHA1(const std::string& data, const std::string& key) = 0;
    // SHA-256 of the text as Base64url without padding (43 characters), as
    // the PKCE S256 code challenge.
    virtual std::string SHA256Hash(const std::string& text) = 0;
    // The device security token; "" on platforms that have none.
    virtual std::string GetSecurityToken() = 0;
    // AES-CBC with PKCS #7 padding and a zero IV; the key's 16, 24 or 32
    // bytes select AES-128, -192 or -256. Standard Base64 of the ciphertext.
    virtual std::string Encrypt(const std::string& plaintext, const std::string& key) = 0;
    // Reverses `Encrypt` with the same key; "" on any failure.
    virtual std::string Decrypt(const std::string& ciphertext, const std::string& key) = 0;
};

}  // namespace zorvel_gen
