// The service's own sign-in cryptography: strict Base64, PKCE S256, which
// verifiers it takes, and the password key.
#include <gtest/gtest.h>

#include "tests/service/auth_crypto.h"
#include "tests/service/password_key.h"
#include "tests/service/selftest/auth_fixture.h"

namespace quenrak::testservice {
namespace {

TEST(AuthCrypto, Base64IsReadStrictly) {
    const struct {
        const char* text;
        std::optional<std::string> bytes;
    } cases[] = {
        {"", std::string()},
        {"TWFu", std::string("Man")},
        {"TWE=", std::string("Ma")},
        {"TQ==", std::string("M")},
        {"+/+/", std::string("\xfb\xff\xbf", 3)},
        {"TWF", std::nullopt},        // not whole groups
        {"TW E", std::nullopt},       // a "+" that arrived as a space
        {"TQ==TWFu", std::nullopt},   // padding before the end
        {"T===", std::nullopt},       // too much padding
        {"TW-_", std::nullopt},       // the URL-safe alphabet is another one
        {"TWFu\n", std::nullopt},     // no line breaks
    };
    for (const auto& c : cases) EXPECT_EQ(base64DecodeStrict(c.text), c.bytes) << c.text;
}

TEST(AuthCrypto, S256MatchesTheStandardsExampleAndVerifiersFrom32Characters) {
    // RFC 7636, appendix B.
    EXPECT_EQ(pkceS256("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    EXPECT_TRUE(isS256Challenge(pkceS256("9F86D081884C7D659A2FEAA0C55AD015")));
    const struct {
        std::string verifier;
        bool accepted;
    } cases[] = {
        {"9F86D081884C7D659A2FEAA0C55AD015", true},  // the client's: 32 hex digits
        {std::string(31, 'A'), false},
        {std::string(128, '~'), true},
        {std::string(129, 'a'), false},
        {std::string(40, 'a') + "+", false},
        {std::string(40, 'a') + "=", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isAcceptableVerifier(c.verifier), c.accepted) << c.verifier;
    EXPECT_FALSE(isS256Challenge("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM="));
    EXPECT_FALSE(isS256Challenge("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw+cM"));
}

TEST(PasswordKey, DecryptsWhatTheCertificatesKeyEncryptedAndNothingElse) {
    const auto key = PasswordKey::processKey();
    ASSERT_TRUE(key);
    const std::string password(500, 'x');  // three blocks
    const std::string cipher = selftest::encryptPassword(key->certificateBase64(), password);
    EXPECT_EQ(key->decrypt(cipher), password);

    const auto cut = selftest::standardBase64(base64DecodeStrict(cipher)->substr(0, 300));
    EXPECT_EQ(key->decrypt(cut), std::nullopt) << "not whole blocks";
    EXPECT_EQ(key->decrypt(selftest::standardBase64(std::string(256, '\x01'))), std::nullopt) << "not a block of ours";
    EXPECT_EQ(key->decrypt(""), std::nullopt);

    // What the program keeps in its key file reads back as the same key.
    std::string error;
    const auto again = PasswordKey::fromPem(key->pem(), &error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(again->certificateBase64(), key->certificateBase64());
    EXPECT_EQ(again->decrypt(cipher), password);
    EXPECT_FALSE(PasswordKey::fromPem("not a key", &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace quenrak::testservice
