// The security utility on OpenSSL 3: RSA (PKCS #1 v1.5) under a
// certificate's public key, HMAC-SHA1, SHA-256 and AES-CBC, every result as
// text. Holds no state; any thread may call any operation at any time.
#pragma once

#include <string>

#include "driver/zorvel_gen/security_util.h"

namespace zorvel::platform {

class LinuxSecurityUtil final : public zorvel_gen::SecurityUtil {
public:
    std::string GetCipherDataWithTimestamp(const std::string& timestamp, const std::string& key) override;
    std::string RSAEncrypt(const std::string& plaintext, const std::string& certificate) override;
    std::string HMacSHA1(const std::string& data, const std::string& key) override;
    std::string SHA256Hash(const std::string& text) override;
    std::string GetSecurityToken() override;
    std::string Encrypt(const std::string& plaintext, const std::string& key) override;
    std::string Decrypt(const std::string& ciphertext, const std::string& key) override;
};

// Base64 helpers of the utility, exposed for tests.
namespace base64 {
// Standard alphabet with "=" padding, no line breaks.
std::string encode(const std::string& bytes);
// Every character outside the alphabet and "=" is skipped first; false when
// what remains is not whole, correctly padded Base64.
bool decodeLenient(const std::string& text, std::string& out);
// False for any character outside the alphabet, misplaced padding or a
// length that is not a multiple of four.
bool decodeStrict(const std::string& text, std::string& out);
}  // namespace base64

}  // namespace zorvel::platform
