/*
 * Encrypts, decrypts, signs and hashes strings with OpenSSL, with binary results leaving as
 * base64. Failure is reported as an empty string, so a caller cannot tell a failed decryption from
 * an empty plaintext. `Encrypt` and `Decrypt` share one AES routine and undo each other under the
 * same key, provided the text is valid UTF-8. HMAC signing reuses digest state between calls on a
 * thread, while the AES and RSA paths make a new context in each call.
 */
#include "platform/linux/linux_security_util.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/linux/text_decoding.h"

namespace zorvel::platform {

namespace base64 {

namespace {

// Values run from 0 to 25 for capitals, 26 to 51 for small letters and 52 to 61 for digits, so 'b'
// gives 27; "=" gives -1 like any foreign character.
int valueOf(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// `text` holds only alphabet characters and "=".
bool decodeClean(const std::string& text, std::string& out) {
    // Both refusals below come before the first byte is appended, so a false result leaves `out`
    // empty.
    out.clear();
    if (text.size() % 4 != 0) return false;
    size_t padding = 0;
    if (!text.empty() && text.back() == '=') ++padding;
    if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
    // Up to two closing "=" count as padding, and one anywhere earlier is refused. In "ab=c" the
    // second-last place counts as one, and the scan of the first three characters then meets that
    // same "=".
    for (size_t i = 0; i < text.size() - padding; ++i) {
        if (text[i] == '=') return false;
    }
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        uint32_t group = 0;
        int chars = 0;
        // Each character fills six bits from the top of a 24-bit group. "TWE=" gives 19, 22 and 4,
        // so the group is 0x4D6100; three characters yield two bytes, "Ma", and the "=" ends the
        // group.
        for (size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            if (c == '=') break;
            group |= static_cast<uint32_t>(valueOf(static_cast<unsigned char>(c))) << (18 - 6 * k);
            ++chars;
        }
        out.push_back(static_cast<char>((group >> 16) & 0xFF));
        if (chars >= 3) out.push_back(static_cast<char>((group >> 8) & 0xFF));
        if (chars >= 4) out.push_back(static_cast<char>(group & 0xFF));
        // Bits below the last whole byte must be zero in canonical text;
        // other decoders accept them, so this one does too.
    }
    return true;
}

}  // namespace

std::string encode(const std::string& bytes) {
    if (bytes.empty()) return "";
    // Four characters for every started group of three bytes, plus one for the NUL that
    // EVP_EncodeBlock appends: 4 bytes need 9 places, and the resize cuts the result back to 8.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                        reinterpret_cast<const unsigned char*>(bytes.data()),
                                        static_cast<int>(bytes.size()));
    out.resize(written > 0 ? static_cast<size_t>(written) : 0);
    return out;
}

// Drops line breaks and other foreign characters before decoding. Letters always count as data, so
// the text must be bare base64 without label lines such as BEGIN CERTIFICATE.
bool decodeLenient(const std::string& text, std::string& out) {
    std::string clean;
    clean.reserve(text.size());
    for (unsigned char c : text) {
        if (valueOf(c) >= 0 || c == '=') clean.push_back(static_cast<char>(c));
    }
    return decodeClean(clean, out);
}

bool decodeStrict(const std::string& text, std::string& out) {
    for (unsigned char c : text) {
        if (valueOf(c) < 0 && c != '=') {
            out.clear();
            return false;
        }
    }
    return decodeClean(text, out);
}

}  // namespace base64

namespace {

struct EvpPkeyCtxFree {
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct X509Free {
    void operator()(X509* cert) const { X509_free(cert); }
};
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// The calling thread's HMAC-SHA1 context, keyed anew for every MAC. Looking
// the algorithms up for each signature, as EVP_Q_mac does, cost more than
// the MAC itself; a context per thread needs no lock.
// SHA-1 and the two digest contexts of an HMAC, kept per thread: the
// generic MAC interface made and copied three digest states (five
// allocations) for every signature, where two digests of a padded key do.
struct ThreadSha1 {
    EVP_MD* md = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    EVP_MD_CTX* inner = EVP_MD_CTX_new();
    EVP_MD_CTX* outer = EVP_MD_CTX_new();
    ThreadSha1() = default;
    ~ThreadSha1() {
        EVP_MD_CTX_free(outer);
        EVP_MD_CTX_free(inner);
        EVP_MD_free(md);
    }
    ThreadSha1(const ThreadSha1&) = delete;
    ThreadSha1& operator=(const ThreadSha1&) = delete;
    // Set-up runs once per thread and is not retried: if a part is null, each later HMAC on that
    // thread fails.
    bool ready() const { return md && inner && outer; }
};

ThreadSha1& threadSha1() {
    thread_local ThreadSha1 owned;
    return owned;
}

constexpr size_t kSha1Block = 64;

// HMAC-SHA1 of RFC 2104: H((K ^ opad) || H((K ^ ipad) || text)), a key
// longer than the block hashed first. Every key-derived buffer is wiped.
bool hmacSha1(std::string_view secret, std::string_view message, unsigned char* mac, unsigned int& macLength) {
    ThreadSha1& sha1 = threadSha1();
    if (!sha1.ready()) return false;
    // Zero-filled because a key shorter than 64 bytes is padded with zeros; a longer one leaves
    // its 20-byte digest followed by 44 zeros.
    unsigned char key[kSha1Block] = {};
    unsigned char pad[kSha1Block];
    unsigned char innerHash[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Failures are carried in `ok` instead of returned at once, so that the wiping at the end is
    // reached on every path from here.
    bool ok = true;
    if (secret.size() > kSha1Block) {
        ok = EVP_Digest(secret.data(), secret.size(), key, &length, sha1.md, nullptr) == 1;
    } else {
        std::memcpy(key, secret.data(), secret.size());
    }
    for (size_t i = 0; i < kSha1Block; ++i) pad[i] = key[i] ^ 0x36;
    ok = ok && EVP_DigestInit_ex2(sha1.inner, sha1.md, nullptr) == 1 &&
         EVP_DigestUpdate(sha1.inner, pad, kSha1Block) == 1 &&
         EVP_DigestUpdate(sha1.inner, message.data(), message.size()) == 1 &&
         EVP_DigestFinal_ex(sha1.inner, innerHash, &length) == 1;
    for (size_t i = 0; i < kSha1Block; ++i) pad[i] = key[i] ^ 0x5c;
    ok = ok && EVP_DigestInit_ex2(sha1.outer, sha1.md, nullptr) == 1 &&
         EVP_DigestUpdate(sha1.outer, pad, kSha1Block) == 1 && EVP_DigestUpdate(sha1.outer, innerHash, length) == 1 &&
         EVP_DigestFinal_ex(sha1.outer, mac, &macLength) == 1;
    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(pad, sizeof pad);
    OPENSSL_cleanse(innerHash, sizeof innerHash);
    return ok;
}

const EVP_CIPHER* aesCbcForKeyLength(size_t length) {
    switch (length) {
        case 16: return EVP_aes_128_cbc();
        case 24: return EVP_aes_192_cbc();
        case 32: return EVP_aes_256_cbc();
        default: return nullptr;
    }
}

// AES-CBC, PKCS #7 padding, zero IV. False on any cipher error (a key of the
// wrong length, bad padding on decryption).
bool doAes(bool encrypt, const std::string& input, const std::string& key, std::string& output) {
    const EVP_CIPHER* cipher = aesCbcForKeyLength(key.size());
    if (!cipher) return false;
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return false;
    const unsigned char iv[16] = {};
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.data());
    if (EVP_CipherInit_ex2(ctx.get(), cipher, keyBytes, iv, encrypt ? 1 : 0, nullptr) != 1) return false;
    // Padding adds 1 to 16 bytes, so 16 spare bytes hold any result: 5 bytes of input encrypt to
    // 16, and 16 to 32. The true size is set only at the end.
    output.assign(input.size() + 16, '\0');
    int first = 0;
    int last = 0;
    auto* out = reinterpret_cast<unsigned char*>(output.data());
    if (EVP_CipherUpdate(ctx.get(), out, &first, reinterpret_cast<const unsigned char*>(input.data()),
                         static_cast<int>(input.size())) != 1) {
        return false;
    }
    // A bad final block leaves `output` at its scratch size, perhaps with partial data in it, so
    // callers must go by the returned bool.
    if (EVP_CipherFinal_ex(ctx.get(), out + first, &last) != 1) return false;
    output.resize(static_cast<size_t>(first + last));
    return true;
}

}  // namespace

std::string LinuxSecurityUtil::GetCipherDataWithTimestamp(const std::string&, const std::string&) { return ""; }

std::string LinuxSecurityUtil::GetSecurityToken() { return ""; }

std::string LinuxSecurityUtil::RSAEncrypt(const std::string& plaintext, const std::string& certificate) {
    if (plaintext.empty()) return "";
    std::string der;
    if (!base64::decodeLenient(certificate, der) || der.empty()) return "";
    const auto* derBytes = reinterpret_cast<const unsigned char*>(der.data());
    std::unique_ptr<X509, X509Free> cert(d2i_X509(nullptr, &derBytes, static_cast<long>(der.size())));
    if (!cert) return "";
    // Trust in the certificate is not a condition: the key is used as it is.
    EVP_PKEY* key = X509_get0_pubkey(cert.get());
    // The key is only lent by `cert`, which frees it: `cert` must outlive its use, and no separate
    // free belongs here.
    if (!key || EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) return "";
    const int blockSize = EVP_PKEY_get_size(key);
    // PKCS #1 v1.5 padding takes at least 11 bytes of each block, so a 2048-bit key has 256-byte
    // blocks that carry up to 245 bytes. A 300-byte text goes out as chunks of 245 and 55, giving
    // 512 bytes, or 684 base64 characters.
    const int chunkSize = blockSize - 11;
    if (chunkSize <= 0) return "";

    std::unique_ptr<EVP_PKEY_CTX, EvpPkeyCtxFree> ctx(EVP_PKEY_CTX_new(key, nullptr));
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1) {
        return "";
    }
    std::string cipher;
    cipher.reserve((plaintext.size() / chunkSize + 1) * blockSize);
    std::vector<unsigned char> block(static_cast<size_t>(blockSize));
    for (size_t offset = 0; offset < plaintext.size(); offset += static_cast<size_t>(chunkSize)) {
        const size_t length = std::min(static_cast<size_t>(chunkSize), plaintext.size() - offset);
        // Must hold the buffer's capacity before each call, which replaces it with the length
        // written; hence the reset in every round.
        size_t outLength = block.size();
        if (EVP_PKEY_encrypt(ctx.get(), block.data(), &outLength,
                             reinterpret_cast<const unsigned char*>(plaintext.data()) + offset, length) != 1) {
            return "";
        }
        cipher.append(reinterpret_cast<const char*>(block.data()), outLength);
    }
    return base64::encode(cipher);
}

std::string LinuxSecurityUtil::HMacSHA1(const std::string& data, const std::string& key) {
    // C-string semantics of the original interface: text ends at its first
    // NUL. Views, not copies: no second copy of the key is left in memory.
    const std::string_view message(data.c_str());
    const std::string_view secret(key.c_str());
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macLength = 0;
    if (!hmacSha1(secret, message, mac, macLength)) return "";
    return base64::encode(std::string(reinterpret_cast<const char*>(mac), macLength));
}

// The 32-byte digest encodes to 44 characters with one "=", so the result is 43 characters of
// URL-safe base64 without padding.
std::string LinuxSecurityUtil::SHA256Hash(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) return "";
    std::string out = base64::encode(std::string(reinterpret_cast<const char*>(digest), length));
    while (!out.empty() && out.back() == '=') out.pop_back();
    for (char& c : out) {
        if (c == '+') c = '-';
        else if (c == '/') c = '_';
    }
    return out;
}

// An empty plaintext still encrypts to one padding block, so an empty result here means failure.
std::string LinuxSecurityUtil::Encrypt(const std::string& plaintext, const std::string& key) {
    std::string cipher;
    if (!doAes(true, plaintext, key, cipher)) return "";
    return base64::encode(cipher);
}

std::string LinuxSecurityUtil::Decrypt(const std::string& ciphertext, const std::string& key) {
    std::string cipher;
    if (!base64::decodeStrict(ciphertext, cipher)) return "";
    std::string plain;
    if (!doAes(false, cipher, key, plain)) return "";
    // A wrong key can by chance leave valid padding; this check turns away results that are not
    // text.
    if (!isValidUtf8(plain)) return "";
    return plain;
}

}  // namespace zorvel::platform
