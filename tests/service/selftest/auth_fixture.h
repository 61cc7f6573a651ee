// What the sign-in self-tests share: a service with seeded accounts, and a
// client's side of the exchanges (password encryption with the certificate,
// PKCE values, signed requests) written here with OpenSSL directly, apart
// from the service's own code.
#pragma once

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

#include <string>
#include <vector>

#include "tests/service/selftest/service_fixture.h"

namespace quenrak::testservice::selftest {

inline std::string standardBase64(const std::string& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
    out.resize(size_t(n));
    return out;
}

// What a client does with a password: RSA PKCS #1 v1.5 with the public key
// of the certificate, in blocks of the key size minus 11, joined, Base64.
inline std::string encryptPassword(const std::string& certificateBase64, const std::string& password) {
    std::string der(certificateBase64.size(), '\0');
    const int size = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(der.data()),
                                     reinterpret_cast<const unsigned char*>(certificateBase64.data()),
                                     int(certificateBase64.size()));
    if (size <= 0) return {};
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
    X509* certificate = d2i_X509(nullptr, &p, size);
    if (!certificate) return {};
    EVP_PKEY* key = X509_get0_pubkey(certificate);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
    EVP_PKEY_encrypt_init(ctx);
    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
    const size_t block = size_t(EVP_PKEY_get_size(key));
    std::string cipher;
    for (size_t at = 0; at < password.size(); at += block - 11) {
        std::string out(block, '\0');
        size_t length = out.size();
        const size_t piece = std::min(block - 11, password.size() - at);
        EVP_PKEY_encrypt(ctx, reinterpret_cast<unsigned char*>(out.data()), &length,
                         reinterpret_cast<const unsigned char*>(password.data()) + at, piece);
        cipher += out.substr(0, length);
    }
    EVP_PKEY_CTX_free(ctx);
    X509_free(certificate);
    return standardBase64(cipher);
}

// The client's PKCE challenge of a verifier: Base64url of SHA-256, no "=".
inline std::string s256(const std::string& verifier) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
    std::string text = standardBase64(std::string(reinterpret_cast<const char*>(digest), sizeof digest));
    while (!text.empty() && text.back() == '=') text.pop_back();
    for (char& c : text) c = c == '+' ? '-' : c == '/' ? '_' : c;
    return text;
}

// The value of `name` in the query of `url`, as it stands.
inline std::string queryValue(const std::string& url, const std::string& name) {
    const size_t question = url.find('?');
    if (question == std::string::npos) return {};
    const std::string query = url.substr(question + 1);
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(start, end - start);
        if (pair.compare(0, name.size() + 1, name + "=") == 0) return pair.substr(name.size() + 1);
        start = end + 1;
    }
    return {};
}

constexpr const char* kAnn = "ann@quenrak.test";
constexpr const char* kAnnPassword = "Ann's pass wörd +/=";
constexpr const char* kBob = "bob@quenrak.test";
constexpr const char* kBobPassword = "bob-password";

class AuthTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        AccountSeed ann;
        ann.email = kAnn;
        ann.password = kAnnPassword;
        ann.nickname = "Ann";
        ann.userId = "u-ann";
        ann.securityPhone = "13812345678";
        ann.questions = {{"q1", "First school?", "Elm Street"}, {"q2", "First pet?", "Rex"}};
        service.auth().seedAccount(ann);
        AccountSeed bob;
        bob.email = kBob;
        bob.password = kBobPassword;
        bob.nickname = "Bob";
        service.auth().seedAccount(bob);
        certificate = service.certificateBase64();
    }

    // A signed request of the client, with "data" and the other parameters.
    Params request(const nlohmann::json& data, Params params = {}) const {
        params.emplace_back("fp", "fp-test");
        params.emplace_back("data", data.dump());
        return signedNow(std::move(params));
    }

    HttpResponse login(const nlohmann::json& data, const std::string& authtype) {
        return http.postForm(url("auth", "v1/system/login"), request(data, {{"authtype", authtype}}));
    }

    nlohmann::json passwordData(const std::string& email, const std::string& password,
                                const nlohmann::json& more = nlohmann::json::object()) const {
        nlohmann::json data = {{"account", email},
                               {"password", encryptPassword(certificate, password)},
                               {"ev", 1},
                               {"face", 1},
                               {"supportDoubleAuth", true},
                               {"canChat", true}};
        data.update(more);
        return data;
    }

    // A successful password sign-in's "data".
    nlohmann::json signIn(const std::string& email, const std::string& password) {
        const nlohmann::json answer = login(passwordData(email, password), "1").json();
        EXPECT_EQ(answer["resultCode"], 200) << answer.dump();
        return answer["data"];
    }

    // A signed "api" request carrying the access token as a signing client does.
    HttpResponse api(const std::string& method, const std::string& path, const std::string& token,
                     const nlohmann::json& data = nlohmann::json::object()) {
        const Params params = request(data, {{"accessToken", token}, {"lang", "en"}});
        return method == "GET" ? http.get(url("api", path), params) : http.postForm(url("api", path), params);
    }

    CurlSession http;
    std::string certificate;
};

}  // namespace quenrak::testservice::selftest
