/*
 * Makes or loads an RSA key with a matching certificate, and decrypts what was encrypted with the
 * public half. generate() and fromPem() both end by handing a complete pair to a PasswordKey,
 * which owns it and encodes the certificate once in its constructor. processKey() shares one
 * generated instance across the process. pem() writes the key and then the certificate, the order
 * fromPem() needs to read them back.
 */
#include "tests/service/password_key.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <memory>
#include <mutex>
#include <vector>

#include "tests/service/auth_crypto.h"
#include "tests/service/crypto.h"

namespace quenrak::testservice {

namespace {

// A key of 2048 bits makes each encrypted block 256 bytes long, the unit decrypt() works in.
constexpr int kKeyBits = 2048;
constexpr long kCertificateDays = 3650;

// These deleters let unique_ptr free the OpenSSL objects on each early return below.
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct X509Free {
    void operator()(X509* certificate) const { X509_free(certificate); }
};

using Bio = std::unique_ptr<BIO, BioFree>;
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using Certificate = std::unique_ptr<X509, X509Free>;

void fail(std::string* error, const char* what) {
    if (!error) return;
    *error = what;
    // Takes the oldest entry of this thread's OpenSSL error queue, usually the nearest to the
    // cause. The rest is cleared afterwards, so that a later failure does not report it as its
    // own.
    const unsigned long code = ERR_get_error();
    if (code != 0) {
        char text[256];
        ERR_error_string_n(code, text, sizeof text);
        *error += ": ";
        *error += text;
    }
    ERR_clear_error();
}

std::string bioText(BIO* bio) {
    char* data = nullptr;
    // `data` points into the BIO's own memory, so the text has to be copied before the BIO is
    // freed.
    const long size = BIO_get_mem_data(bio, &data);
    return size > 0 ? std::string(data, static_cast<size_t>(size)) : std::string();
}

Certificate selfSigned(EVP_PKEY* key, std::string* error) {
    Certificate certificate(X509_new());
    if (!certificate) {
        fail(error, "cannot make a certificate");
        return nullptr;
    }
    // A random serial: two runs never hand out certificates that look alike.
    const std::string serialHex = randomHex(8);
    BIGNUM* serial = nullptr;
    // Version numbers count from zero, so 2 means X.509 v3. BN_hex2bn() allocates the number
    // because `serial` is null on entry.
    bool ok = X509_set_version(certificate.get(), 2) == 1 && BN_hex2bn(&serial, serialHex.c_str()) > 0 &&
              BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(certificate.get())) != nullptr;
    // The certificate holds its own copy of the serial by now. BN_free() accepts null, so this
    // also fits the case where the number was never made.
    BN_free(serial);
    // Validity starts a day in the past, so a client whose clock runs somewhat behind still finds
    // the certificate valid.
    ok = ok && X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -24L * 3600) != nullptr &&
         X509_gmtime_adj(X509_getm_notAfter(certificate.get()), kCertificateDays * 24 * 3600) != nullptr &&
         X509_set_pubkey(certificate.get(), key) == 1;
    // `name` belongs to the certificate and must not be freed here. Setting it as the issuer too
    // makes the certificate self-issued. Signing comes last because the signature covers all the
    // fields set before it.
    X509_NAME* name = X509_get_subject_name(certificate.get());
    ok = ok && name &&
         X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                    reinterpret_cast<const unsigned char*>("Quenrak local test service password key"),
                                    -1, -1, 0) == 1 &&
         X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Quenrak tests"),
                                    -1, -1, 0) == 1 &&
         X509_set_issuer_name(certificate.get(), name) == 1 && X509_sign(certificate.get(), key, EVP_sha256()) > 0;
    if (!ok) {
        fail(error, "cannot sign the certificate");
        return nullptr;
    }
    return certificate;
}

}  // namespace

// Takes ownership of both pointers; the caller must have released them.
PasswordKey::PasswordKey(void* key, void* certificate) : key_(key), certificate_(certificate) {
    auto* x509 = static_cast<X509*>(certificate_);
    // With a null output i2d_X509() only reports the size of the DER form. The second call writes
    // it and moves `out` past the end, which is why it gets a pointer of its own.
    const int size = i2d_X509(x509, nullptr);
    if (size > 0) {
        std::string der(static_cast<size_t>(size), '\0');
        auto* out = reinterpret_cast<unsigned char*>(der.data());
        i2d_X509(x509, &out);
        certificateBase64_ = base64Encode(der);
    }
}

PasswordKey::~PasswordKey() {
    EVP_PKEY_free(static_cast<EVP_PKEY*>(key_));
    X509_free(static_cast<X509*>(certificate_));
}

std::shared_ptr<const PasswordKey> PasswordKey::generate(std::string* error) {
    Pkey key(EVP_RSA_gen(kKeyBits));
    if (!key) {
        fail(error, "cannot make an RSA key");
        return nullptr;
    }
    Certificate certificate = selfSigned(key.get(), error);
    if (!certificate) return nullptr;
    // release() gives up both smart pointers, so that the PasswordKey's destructor is the one
    // place that frees the pair.
    return std::shared_ptr<const PasswordKey>(new PasswordKey(key.release(), certificate.release()));
}

std::shared_ptr<const PasswordKey> PasswordKey::fromPem(std::string_view pem, std::string* error) {
    // The BIO reads the caller's text in place without copying it, so `pem` must stay valid until
    // this function returns.
    Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio) {
        fail(error, "cannot read the key text");
        return nullptr;
    }
    Pkey key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) {
        fail(error, "the text holds no RSA private key");
        return nullptr;
    }
    // Reading goes on from where the key ended, so a certificate placed ahead of the key is not
    // found.
    Certificate certificate(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    if (!certificate) {
        fail(error, "the text holds no certificate after the key");
        return nullptr;
    }
    // Compares the certificate's public key with the private one. With a mismatched pair, clients
    // would encrypt for a key that this object does not hold.
    if (X509_check_private_key(certificate.get(), key.get()) != 1) {
        fail(error, "the certificate is not the key's");
        return nullptr;
    }
    return std::shared_ptr<const PasswordKey>(new PasswordKey(key.release(), certificate.release()));
}

std::shared_ptr<const PasswordKey> PasswordKey::processKey() {
    static std::once_flag once;
    static std::shared_ptr<const PasswordKey> key;
    // call_once() makes concurrent first callers wait for a single generation. A null from a
    // failed generate() is kept as well, and later calls return it without trying again.
    std::call_once(once, [] { key = generate(); });
    return key;
}

// The private key is written unencrypted, as no cipher is passed. Any failure gives an empty
// string and leaves no entries in the error queue.
std::string PasswordKey::pem() const {
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio ||
        PEM_write_bio_PrivateKey(bio.get(), static_cast<EVP_PKEY*>(key_), nullptr, nullptr, 0, nullptr, nullptr) !=
            1 ||
        PEM_write_bio_X509(bio.get(), static_cast<X509*>(certificate_)) != 1) {
        ERR_clear_error();
        return {};
    }
    return bioText(bio.get());
}

int PasswordKey::blockSize() const { return EVP_PKEY_get_size(static_cast<EVP_PKEY*>(key_)); }

std::optional<std::string> PasswordKey::decrypt(std::string_view base64) const {
    const std::optional<std::string> cipher = base64DecodeStrict(base64);
    const size_t block = static_cast<size_t>(blockSize());
    // Ciphertext must be one or more whole blocks: with a 2048-bit key 512 bytes are two blocks,
    // while 300 bytes are refused before any decryption.
    if (!cipher || cipher->empty() || block == 0 || cipher->size() % block != 0) return std::nullopt;

    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new(static_cast<EVP_PKEY*>(key_), nullptr));
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1) {
        ERR_clear_error();
        return std::nullopt;
    }
    std::string plain;
    std::vector<unsigned char> out(block);
    // Blocks are decrypted one by one and joined in order. PKCS #1 v1.5 padding takes at least 11
    // bytes, so a 256-byte block carries at most 245 bytes of text and a longer one spans several
    // blocks.
    for (size_t offset = 0; offset < cipher->size(); offset += block) {
        // Reset for each block, because the call reads `size` as the room in `out` and overwrites
        // it with the number of bytes decrypted.
        size_t size = out.size();
        if (EVP_PKEY_decrypt(ctx.get(), out.data(), &size,
                             reinterpret_cast<const unsigned char*>(cipher->data()) + offset, block) != 1) {
            ERR_clear_error();
            return std::nullopt;
        }
        plain.append(reinterpret_cast<const char*>(out.data()), size);
    }
    return plain;
}

}  // namespace quenrak::testservice
