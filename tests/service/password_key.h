// The key pair that protects login passwords on their way to the service:
// the client encrypts with the public key of the certificate it is given in
// its settings, the service decrypts with the private key kept here.
//
// Keys are made at run time (or read from a file the program was pointed
// at); none is ever part of the source tree. Immutable once made, so one key
// may be shared by every thread and every service of the process.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quenrak::testservice {

class PasswordKey final {
public:
    // A new RSA key (2048 bits) with a self-signed certificate for it; none
    // when OpenSSL fails, with the reason in `error`.
    static std::shared_ptr<const PasswordKey> generate(std::string* error = nullptr);
    // The key and certificate from PEM text as written by pem().
    static std::shared_ptr<const PasswordKey> fromPem(std::string_view pem, std::string* error = nullptr);
    // One key for the whole process, made on first use: making a key takes
    // long enough that every service of a test run shares one.
    static std::shared_ptr<const PasswordKey> processKey();

    ~PasswordKey();
    PasswordKey(const PasswordKey&) = delete;
    PasswordKey& operator=(const PasswordKey&) = delete;

    // The private key (PKCS #8) followed by the certificate, both PEM.
    std::string pem() const;
    // Base64 of the certificate's DER form, on one line: what the client's
    // settings hold.
    const std::string& certificateBase64() const { return certificateBase64_; }
    // Bytes per cipher block (the key's modulus size).
    int blockSize() const;

    // Reads what the client sends: standard Base64 of RSA PKCS #1 v1.5
    // blocks, each encrypting the next piece of the password. None when the
    // text is not strict Base64, is not whole blocks, or a block does not
    // decrypt with this key.
    std::optional<std::string> decrypt(std::string_view base64) const;

private:
    PasswordKey(void* key, void* certificate);

    void* key_;          // EVP_PKEY
    void* certificate_;  // X509
    std::string certificateBase64_;
};

}  // namespace quenrak::testservice
